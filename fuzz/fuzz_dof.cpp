// Feeds arbitrary bytes to the reader of Delphi 7's project options (.dof, an INI file) and
// writes the 2007 project file from what it read. It never fails: lines it does not know are
// skipped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)projects::WriteProjectFile("F.dpr", projects::ProjectKind::Package,
                                   projects::ParseDof(bytes), {});
  return 0;
}
