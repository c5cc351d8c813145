// Resource type and name values.
#include <stdexcept>
#include <string>

#include "base/Unicode.h"
#include "res/ResId.h"

namespace res {

// Builds, reads and compares resource ids, held in v_ as either a 16-bit ordinal or a UTF-16 name.
// The accessors check which kind is held and throw std::logic_error on the wrong one, so Matches
// compares the kinds before it calls them.
ResId ResId::FromAscii(std::string_view name) {
  std::u16string wide;
  wide.reserve(name.size());
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the check below.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80)
      throw std::invalid_argument("resource name is not ASCII: " + std::string(name));
    wide += static_cast<char16_t>(byte);
  }
  return ResId(std::move(wide));
}

std::uint16_t ResId::ordinal() const {
  if (!IsOrdinal())
    throw std::logic_error("resource id " + ToString() + " is a name, not an ordinal");
  return std::get<std::uint16_t>(v_);
}

const std::u16string& ResId::name() const {
  if (IsOrdinal())
    throw std::logic_error("resource id " + ToString() + " is an ordinal, not a name");
  return std::get<std::u16string>(v_);
}

std::string ResId::ToString() const {
  if (IsOrdinal()) return std::to_string(std::get<std::uint16_t>(v_));
  return "\"" + base::Utf16ToUtf8(std::get<std::u16string>(v_)) + "\"";
}

bool ResId::Matches(const ResId& other) const {
  if (IsOrdinal() != other.IsOrdinal()) return false;
  if (IsOrdinal()) return ordinal() == other.ordinal();
  const auto& a = name();
  const auto& b = other.name();
  if (a.size() != b.size()) return false;
  // Without regard to ASCII case, unit by unit: "Icon" matches "ICON".
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::AsciiUpper(a[i]) != base::AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace res
