// Feeds arbitrary bytes to the reader of the command-line compiler's options (.cfg, switches
// with quoted words) and writes the 2007 project file from what it read. It never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)projects::WriteProjectFile("F.dpr", projects::ProjectKind::Library,
                                   projects::ParseCfg(bytes), {});
  return 0;
}
