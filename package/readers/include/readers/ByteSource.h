// Where a reader takes its bytes from: a file read piece by piece at offsets, or bytes in memory.
// The readers ask for small pieces only, so a large file is never held whole. Standard library
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace readers {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Fills `out` with the bytes at `offset`; false when they are not all there or cannot be read.
  virtual bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Little-endian fields of a piece read.
inline std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The bytes at [offset, offset + size) when they are there and size is at most `limit`; the
// reason otherwise, in words a message can quote.
struct Piece {
  std::string bytes;
  std::string error;
};
Piece ReadPiece(const ByteSource& source, std::uint64_t offset, std::uint64_t size,
                std::uint64_t limit);

}  // namespace readers
