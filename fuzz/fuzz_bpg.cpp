// Feeds arbitrary bytes to the Delphi 7 group reader (.bpg, a make file) and writes what it lists
// as a .groupproj. Faults must be projects::Error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/OlderProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const projects::GroupListing listing = projects::ParseBpg(bytes, "C:\\Fuzz\\G.bpg");
    if (listing.active >= static_cast<int>(listing.projects.size())) __builtin_trap();
    (void)projects::WriteGroupFile(listing.projects);
  } catch (const projects::Error&) {
  }
  return 0;
}
