// Feeds arbitrary bytes to the add-in's reader of an executable's resource directory: whatever
// it finds lies inside the bytes and within the limits; a fault is a reason, never a crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "readers/PeReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const readers::MemorySource source(std::span(data, size));
  const readers::PeScan scan = readers::ScanPe(source);
  if (scan.manifests.size() > readers::kMaxManifests) std::abort();
  for (const readers::ResManifest& m : scan.manifests) {
    if (m.dataOffset > size || m.dataSize > size - m.dataOffset) std::abort();
    const readers::Piece piece = readers::ReadPeManifest(source, m);
    if (!piece.error.empty() && m.dataSize <= readers::kMaxManifestSize) std::abort();
  }
  return 0;
}
