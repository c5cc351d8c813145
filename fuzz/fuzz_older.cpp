// Feeds arbitrary bytes to the readers of the older project files: as a .bdsproj, .dof, .cfg,
// .bdsgroup and .bpg, and as a main source's uses clause; what they read is written back as a
// 2007 project and group file. Faults must be projects::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<projects::UnitReference> units = projects::ParseUsesClause(bytes);
  for (const projects::ImportedOptions& options :
       {projects::ParseDof(bytes), projects::ParseCfg(bytes)})
    (void)projects::WriteProjectFile("F.dpr", projects::ProjectKind::Program, options, units);
  try {
    (void)projects::WriteProjectFile("F.dpr", projects::ProjectKind::Package,
                                     projects::ParseBdsproj(bytes, "C:\\Fuzz\\F.bdsproj"), units);
  } catch (const projects::Error&) {
  }
  for (auto parse : {&projects::ParseBdsgroup, &projects::ParseBpg}) {
    try {
      (void)projects::WriteGroupFile(parse(bytes, "C:\\Fuzz\\G").projects);
    } catch (const projects::Error&) {
    }
  }
  return 0;
}
