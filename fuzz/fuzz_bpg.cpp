// Feeds arbitrary bytes to the Delphi 7 group reader (.bpg, a make file) and writes what it lists
// as a .groupproj. Faults must be ide::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ide/Ide.h"
#include "ide/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ide::GroupListing listing = ide::ParseBpg(bytes, "C:\\Fuzz\\G.bpg");
    if (listing.active >= static_cast<int>(listing.projects.size())) __builtin_trap();
    (void)ide::WriteGroupFile(listing.projects);
  } catch (const ide::Error&) {
  }
  return 0;
}
