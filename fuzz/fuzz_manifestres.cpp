// Feeds arbitrary bytes to the add-in's reader of a .res: whatever it finds lies inside the
// bytes, in file order, within the limits, and reading each manifest gives its bytes or a reason.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "readers/ResReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const readers::MemorySource source(std::span(data, size));
  const readers::ResScan scan = readers::ScanRes(source);
  if (scan.manifests.size() > readers::kMaxManifests) std::abort();
  std::uint64_t last = 0;
  for (const readers::ResManifest& m : scan.manifests) {
    if (m.dataOffset < last || m.dataOffset > size || m.dataSize > size - m.dataOffset)
      std::abort();
    last = m.dataOffset + m.dataSize;
    const readers::Piece piece = readers::ReadResManifest(source, m);
    if (piece.error.empty() != (piece.bytes.size() == m.dataSize)) std::abort();
  }
  return 0;
}
