#include "readers/ByteSource.h"

#include <algorithm>

namespace readers {

bool MemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return true;
}

Piece ReadPiece(const ByteSource& source, std::uint64_t offset, std::uint64_t size,
                std::uint64_t limit) {
  Piece piece;
  if (size > limit) {
    piece.error = "its manifest is " + std::to_string(size) + " bytes long, more than the " +
                  std::to_string(limit) + " a manifest may take";
    return piece;
  }
  const std::uint64_t total = source.Size();
  if (offset > total || size > total - offset) {
    piece.error = "its manifest's data runs past the end of the file";
    return piece;
  }
  piece.bytes.resize(static_cast<std::size_t>(size));
  if (!source.Read(offset, std::span(reinterpret_cast<std::uint8_t*>(piece.bytes.data()),
                                     piece.bytes.size()))) {
    piece.bytes.clear();
    piece.error = "its manifest's data could not be read";
  }
  return piece;
}

}  // namespace readers
