// Feeds arbitrary bytes to the BDS 2006 project reader (.bdsproj, XML) and writes the 2007
// project file from what it read. Faults must be ide::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ide/Ide.h"
#include "ide/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)ide::WriteProjectFile("F.dpr", ide::ProjectKind::Program,
                                ide::ParseBdsproj(bytes, "C:\\Fuzz\\F.bdsproj"), {});
  } catch (const ide::Error&) {
  }
  return 0;
}
