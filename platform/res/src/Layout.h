// On-disk layout of a 32-bit resource file: the fixed parts of an entry header as little-endian
// structs, and the alignments the format uses. Private to the res library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace res::layout {

// Every entry starts on a DWORD boundary, the fixed suffix follows the type and name on a DWORD
// boundary, and data is padded up to one.
inline constexpr std::uint64_t kEntryAlign = 4;
inline constexpr std::uint64_t kSuffixAlign = 4;
inline constexpr std::uint64_t kDataAlign = 4;

// A type or name whose first WORD is this is an ordinal; the next WORD holds its value.
inline constexpr std::uint16_t kOrdinalFlag = 0xFFFF;

inline constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t align) {
  return (value + align - 1) / align * align;
}

// A little-endian integer stored as bytes, so the structs below have no padding and can be
// copied to and from any offset.
template <typename T>
struct Le {
  std::uint8_t bytes[sizeof(T)];

  T get() const {
    T v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | bytes[i]);
    return v;
  }
  void set(T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

// The sizes that open every entry header.
struct EntryPrefix {
  Le<std::uint32_t> dataSize;
  Le<std::uint32_t> headerSize;  // counts from the start of this prefix to the start of the data
};
static_assert(sizeof(EntryPrefix) == 8);

// What follows the type and name.
struct EntrySuffix {
  Le<std::uint32_t> dataVersion;
  Le<std::uint16_t> memoryFlags;
  Le<std::uint16_t> languageId;
  Le<std::uint32_t> version;
  Le<std::uint32_t> characteristics;
};
static_assert(sizeof(EntrySuffix) == 16);

// The smallest header: prefix, ordinal type, ordinal name, suffix. The empty first entry of
// every file is exactly this, with zero everywhere apart from its header size and the two
// ordinal flags.
inline constexpr std::uint64_t kOrdinalSize = 4;
inline constexpr std::uint64_t kMinHeaderSize =
    sizeof(EntryPrefix) + 2 * kOrdinalSize + sizeof(EntrySuffix);
static_assert(kMinHeaderSize == 32);
inline constexpr std::uint64_t kEmptyEntrySize = kMinHeaderSize;

template <typename T>
T LoadStruct(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace res::layout
