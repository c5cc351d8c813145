// Feeds arbitrary bytes to the readers of the older project files: as a .bdsproj, .dof, .cfg,
// .bdsgroup and .bpg, and as a main source's uses clause; what they read is written back as a
// 2007 project and group file. Faults must be ide::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ide/Ide.h"
#include "ide/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<ide::UnitReference> units = ide::ParseUsesClause(bytes);
  for (const ide::ImportedOptions& options : {ide::ParseDof(bytes), ide::ParseCfg(bytes)})
    (void)ide::WriteProjectFile("F.dpr", ide::ProjectKind::Program, options, units);
  try {
    (void)ide::WriteProjectFile("F.dpr", ide::ProjectKind::Package,
                                ide::ParseBdsproj(bytes, "C:\\Fuzz\\F.bdsproj"), units);
  } catch (const ide::Error&) {
  }
  for (auto parse : {&ide::ParseBdsgroup, &ide::ParseBpg}) {
    try {
      (void)ide::WriteGroupFile(parse(bytes, "C:\\Fuzz\\G").projects);
    } catch (const ide::Error&) {
    }
  }
  return 0;
}
