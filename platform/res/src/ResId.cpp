// Resource type and name values.
#include <stdexcept>
#include <string>

#include "res/ResFile.h"

namespace res {
namespace {

char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

ResId ResId::FromAscii(std::string_view name) {
  std::u16string wide;
  wide.reserve(name.size());
  for (char c : name) {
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
  return "\"" + Utf16ToUtf8(std::get<std::u16string>(v_)) + "\"";
}

bool ResId::Matches(const ResId& other) const {
  if (IsOrdinal() != other.IsOrdinal()) return false;
  if (IsOrdinal()) return ordinal() == other.ordinal();
  const auto& a = name();
  const auto& b = other.name();
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace res
