// Encodes entry headers. Every header, the empty first entry included, goes through the same
// steps: a placeholder prefix, type, name, alignment, the suffix, then the sizes patched in.
#include <stdexcept>
#include <string>

#include "Format.h"
#include "Layout.h"

namespace res::detail {
namespace {

using namespace layout;

// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12.
void AppendWord(std::vector<std::uint8_t>& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// An ordinal takes exactly two words, the flag and then the value. A name takes one word per
// UTF-16 unit plus a zero word that ends it, so an empty name is just that zero.
void AppendId(std::vector<std::uint8_t>& out, const ResId& id) {
  if (id.IsOrdinal()) {
    AppendWord(out, kOrdinalFlag);
    AppendWord(out, id.ordinal());
    return;
  }
  for (char16_t c : id.name()) AppendWord(out, static_cast<std::uint16_t>(c));
  AppendWord(out, 0);
}

// `out` holds nothing but the header, so alignment counts from the header's first byte.
void PadTo(std::vector<std::uint8_t>& out, std::uint64_t align) {
  out.resize(static_cast<std::size_t>(AlignUp(out.size(), align)), 0);
}

}  // namespace

std::vector<std::uint8_t> EncodeHeader(const Entry& entry) {
  std::vector<std::uint8_t> out(sizeof(EntryPrefix), 0);
  AppendId(out, entry.type);
  AppendId(out, entry.name);
  PadTo(out, kSuffixAlign);

  EntrySuffix suffix{};
  suffix.dataVersion.set(entry.dataVersion);
  suffix.memoryFlags.set(entry.memoryFlags);
  suffix.languageId.set(entry.languageId);
  suffix.version.set(entry.version);
  suffix.characteristics.set(entry.characteristics);
  const auto* s = reinterpret_cast<const std::uint8_t*>(&suffix);
  out.insert(out.end(), s, s + sizeof suffix);

  // Checked before the cast below, which would silently drop the high bits of a larger size.
  if (out.size() > UINT32_MAX) throw std::length_error("resource name too long to be written");
  EntryPrefix prefix{};
  prefix.dataSize.set(entry.dataSize);
  // The total is known only now, and it counts the prefix, padding and suffix too.
  prefix.headerSize.set(static_cast<std::uint32_t>(out.size()));
  std::memcpy(out.data(), &prefix, sizeof prefix);
  return out;
}

std::vector<std::uint8_t> EncodeEmptyEntry() {
  Entry empty;
  empty.type = ResId::Ordinal(0);
  empty.name = ResId::Ordinal(0);
  empty.memoryFlags = 0;
  return EncodeHeader(empty);
}

// EncodeHeader does not make these checks itself. An embedded NUL would end the written name
// early, and what follows it would be read as the next field.
void CheckWritable(const ResId& id, const char* what) {
  if (id.IsOrdinal()) return;
  const auto& name = id.name();
  if (name.find(u'\0') != std::u16string::npos)
    throw std::invalid_argument(std::string("resource ") + what + " must not contain a NUL");
  // An empty name passes; testing for it first keeps front() off an empty string.
  if (!name.empty() && name.front() == static_cast<char16_t>(kOrdinalFlag))
    throw std::invalid_argument(std::string("resource ") + what +
                                " must not start with U+FFFF, which marks an ordinal");
}

}  // namespace res::detail
