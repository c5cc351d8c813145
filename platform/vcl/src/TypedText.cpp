#include "vcl/TypedText.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "vcl/Forms.h"

namespace vcl {

TypedText FromTyped(std::string_view utf8) {
  TypedText out{rtl::Utf8ToAnsi(utf8), {}};
  // As many "?" out as in: nothing was replaced. No code page of the platform has "?" as a
  // trail byte, so the count is exact for the double-byte ones too.
  if (std::count(out.text.begin(), out.text.end(), '?') ==
      std::count(utf8.begin(), utf8.end(), '?'))
    return out;
  // Each distinct character is converted once, so a long paste costs one pass and a lookup a
  // character.
  std::unordered_set<char32_t> seen;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = rtl::Utf8SequenceLength(utf8, i);
    if (length <= 1) {  // ASCII, which every code page holds, or a byte that is not UTF-8
      ++i;
      continue;
    }
    const std::string_view ch = utf8.substr(i, length);
    std::size_t at = i;
    const char32_t code = rtl::DecodeUtf8(utf8, at);
    i += length;
    if (!seen.insert(code).second) continue;
    if (rtl::Utf8ToAnsi(ch) == "?") out.lost += ch;
  }
  return out;
}

namespace {

// Characters named in one message; the rest are counted.
constexpr std::size_t kNamedAtMost = 5;

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

void TApplication::TellLostCharacters(std::string_view lost) {
  std::vector<char32_t> fresh;
  std::string freshUtf8;
  for (std::size_t i = 0; i < lost.size();) {
    const std::size_t start = i;
    const char32_t c = rtl::DecodeUtf8(lost, i);
    if (!toldLost_.insert(c).second) continue;
    fresh.push_back(c);
    freshUtf8 += lost.substr(start, i - start);
  }
  if (fresh.empty()) return;
  // The code page to suggest is one that holds all of them; the message itself is code-page
  // text, so the characters are named by their code points.
  rtl::Unholdable why;
  rtl::Utf8ToAnsiName(freshUtf8, &why);
  const int holding = why.holding ? why.holding : 65001;
  std::string names;
  const std::size_t named = std::min(fresh.size(), kNamedAtMost);
  for (std::size_t k = 0; k < named; ++k) {
    if (k > 0) names += k + 1 == named && named == fresh.size() ? " and " : ", ";
    names += CodePoint(fresh[k]);
  }
  if (named < fresh.size()) names += " and " + std::to_string(fresh.size() - named) + " more";
  // Short enough for the messages pane at the smallest screen when it names one.
  Log("Warning: code page " + std::to_string(rtl::GetACP()) + " lacks " + names +
      ", typed as \"?\"; --codepage " + std::to_string(holding) + " has " +
      (fresh.size() == 1 ? "it" : "them"));
}

}  // namespace vcl
