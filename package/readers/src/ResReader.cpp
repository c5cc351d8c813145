#include "readers/ResReader.h"

#include <algorithm>
#include <array>

namespace readers {

namespace {

// DataSize, HeaderSize, then type and name (each 4 bytes at the least), then 16 bytes of
// version, flags, language and characteristics.
constexpr std::uint32_t kMinHeader = 8 + 4 + 4 + 16;
// Two names of at most 256 characters each, with room to spare: no tool writes more.
constexpr std::uint32_t kMaxHeader = 4096;

std::uint64_t Align4(std::uint64_t n) {
  return (n + 3) & ~std::uint64_t{3};
}

// Reads a type or name at `at` of the header; advances `at`, false when it runs past `end`.
bool ReadName(std::span<const std::uint8_t> header, std::size_t& at, ResName& name) {
  if (at + 2 > header.size()) return false;
  if (Le16(header, at) == 0xFFFF) {
    if (at + 4 > header.size()) return false;
    name.id = Le16(header, at + 2);
    at += 4;
    return true;
  }
  for (;;) {
    if (at + 2 > header.size()) return false;
    const char16_t unit = Le16(header, at);
    at += 2;
    if (unit == 0) return true;
    name.text.push_back(unit);
  }
}

}  // namespace

const ResManifest* ResScan::Find(std::uint16_t id) const {
  for (const ResManifest& m : manifests)
    if (m.name.Is(id)) return &m;
  return nullptr;
}

const ResManifest* ResScan::Find(std::u16string_view text) const {
  for (const ResManifest& m : manifests)
    if (m.name.Is(text)) return &m;
  return nullptr;
}

ResScan ScanRes(const ByteSource& source) {
  ResScan scan;
  const std::uint64_t size = source.Size();
  // A 32-bit resource file starts with an empty entry of 32 bytes; a 16-bit one starts with
  // the byte 0xFF, which this never is.
  static constexpr std::array<std::uint8_t, 32> kFirst = {0,    0,    0, 0, 32,   0,    0, 0,
                                                          0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  std::array<std::uint8_t, 32> first{};
  if (size < first.size() || !source.Read(0, first) ||
      !std::equal(first.begin(), first.begin() + 16, kFirst.begin())) {
    scan.error = "it is not a 32-bit resource file";
    return scan;
  }
  std::uint64_t at = 32;
  std::vector<std::uint8_t> header;
  for (std::size_t count = 0; at < size; ++count) {
    if (count == kMaxResEntries) {
      scan.error = "it holds more than " + std::to_string(kMaxResEntries) + " entries";
      return scan;
    }
    std::array<std::uint8_t, 8> sizes{};
    if (size - at < sizes.size() || !source.Read(at, sizes)) {
      scan.error = "an entry's header at offset " + std::to_string(at) + " is cut short";
      return scan;
    }
    const std::uint32_t dataSize = Le32(sizes, 0), headerSize = Le32(sizes, 4);
    if (headerSize < kMinHeader || headerSize > kMaxHeader || headerSize > size - at) {
      scan.error = "an entry's header at offset " + std::to_string(at) + " has the size " +
                   std::to_string(headerSize);
      return scan;
    }
    header.resize(headerSize - 8);
    if (!source.Read(at + 8, header)) {
      scan.error = "an entry's header at offset " + std::to_string(at) + " could not be read";
      return scan;
    }
    ResName type, name;
    std::size_t pos = 0;
    const bool named = ReadName(header, pos, type) && ReadName(header, pos, name);
    pos = static_cast<std::size_t>(Align4(pos + 8)) - 8;
    if (!named || pos + 16 > header.size()) {
      scan.error = "an entry's names at offset " + std::to_string(at) + " run past its header";
      return scan;
    }
    const std::uint64_t dataOffset = at + headerSize;
    if (dataSize > size - dataOffset) {
      scan.error = "an entry's data at offset " + std::to_string(dataOffset) +
                   " runs past the end of the file";
      return scan;
    }
    if (type.Is(kManifestType)) {
      if (scan.manifests.size() == kMaxManifests) {
        scan.error = "it holds more than " + std::to_string(kMaxManifests) + " manifest entries";
        return scan;
      }
      scan.manifests.push_back({std::move(name), Le16(header, pos + 6), dataOffset, dataSize});
    }
    at = Align4(dataOffset + dataSize);
  }
  return scan;
}

Piece ReadResManifest(const ByteSource& source, const ResManifest& entry) {
  return ReadPiece(source, entry.dataOffset, entry.dataSize, kMaxManifestSize);
}

}  // namespace readers
