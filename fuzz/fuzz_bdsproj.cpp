// Feeds arbitrary bytes to the BDS 2006 project reader (.bdsproj, XML) and writes the 2007
// project file from what it read. Faults must be projects::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)projects::WriteProjectFile("F.dpr", projects::ProjectKind::Program,
                                     projects::ParseBdsproj(bytes, "C:\\Fuzz\\F.bdsproj"), {});
  } catch (const projects::Error&) {
  }
  return 0;
}
