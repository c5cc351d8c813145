#include "rtl/Text.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <map>
#include <mutex>

#include "rtl/CodePage.h"

namespace rtl {
namespace {

using ByteMap = std::array<unsigned char, 256>;

ByteMap AsciiUpperMap() {
  ByteMap map{};
  for (std::size_t b = 0; b < map.size(); ++b)
    map[b] = static_cast<unsigned char>(AsciiUpper(static_cast<char>(b)));
  return map;
}

// The upper case of each byte of a single-byte code page: the byte's character upper-cased
// through UTF-16, kept only when the code page has the result as one byte of its own.
ByteMap SingleByteUpperMap() {
  ByteMap map = AsciiUpperMap();
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const std::u16string wide = AnsiToUtf16(high);
  if (wide.size() != high.size()) return map;
  std::u16string upper(wide.size(), u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) upper[i] = WideUpperChar(wide[i]);
  const AnsiString back = Utf16ToAnsi(upper);
  if (back.size() != high.size()) return map;
  for (std::size_t i = 0; i < high.size(); ++i) {
    const bool unchanged = upper[i] == wide[i];
    const bool missing = back[i] == '?' || wide[i] == kReplacementChar;
    if (!unchanged && !missing) map[0x80 + i] = static_cast<unsigned char>(back[i]);
  }
  return map;
}

const ByteMap& AsciiUpperTable() {
  static const ByteMap map = AsciiUpperMap();
  return map;
}

const ByteMap& FileNameUpperMap() {
  const int codePage = GetACP();
  // A double-byte code page's single bytes hold no letters beyond ASCII, and UTF-8 as the
  // system code page has no single-byte letters past ASCII either.
  if (IsDoubleByteCodePage(codePage) || codePage == 65001) return AsciiUpperTable();
  static std::mutex mutex;
  static std::map<int, ByteMap> maps;
  std::lock_guard lock(mutex);
  auto it = maps.find(codePage);
  if (it == maps.end()) it = maps.emplace(codePage, SingleByteUpperMap()).first;
  return it->second;
}

// Maps every single-byte character through `map`; a double-byte character is copied whole.
AnsiString MapChars(std::string_view text, const ByteMap& map) {
  AnsiString out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLength(out, i);
    if (n == 1) out[i] = static_cast<char>(map[static_cast<unsigned char>(out[i])]);
    i += n;
  }
  return out;
}

// The code page's map only differs from ASCII's past 0x7F, and building it converts all of
// the code page's characters, so plain ASCII names (nearly all) never ask for it.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int Sign(int c) {
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

AnsiString UpperCase(std::string_view text) {
  AnsiString out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

AnsiString LowerCase(std::string_view text) {
  AnsiString out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool ContainsText(std::string_view text, std::string_view part) {
  return UpperCase(text).find(UpperCase(part)) != AnsiString::npos;
}

AnsiString AnsiUpperCaseFileName(std::string_view text) {
  if (IsAscii(text)) return UpperCase(text);
  return MapChars(text, FileNameUpperMap());
}

int AnsiCompareFileName(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return CompareText(a, b);
  const ByteMap& map = FileNameUpperMap();
  return Sign(MapChars(a, map).compare(MapChars(b, map)));
}

bool SameFileName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareFileName(a, b) == 0;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return AnsiCompareFileName(a, b);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return SameFileName(a, b);
}

char16_t WideUpperChar(char16_t c) {
  if (c < 0x80) return AsciiUpper(c);
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (!utf8Locale) return c;
  const wint_t up = towupper_l(static_cast<wint_t>(c), utf8Locale);
  return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

std::u16string WideUpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = WideUpperChar(c);
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace rtl
