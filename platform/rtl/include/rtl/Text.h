// Letter case and case-insensitive comparison of text as the platform does them, for
// identifiers (ASCII letters only) and for file names in the system code page; and the UTF-8
// codec, which lives in base so that res and win can use it too.
// Uses the standard library, base/Unicode.h and the code page of CodePage.h.
#pragma once

#include <string>
#include <string_view>

#include "base/Unicode.h"
#include "rtl/System.h"

namespace rtl {

using base::AppendUtf8;
using base::AsciiLower;
using base::AsciiUpper;
using base::DecodeUtf8;
using base::EncodeUtf8;
using base::kReplacementChar;
using base::Utf8SequenceLength;

// Identifiers, keywords, property and component names, and UTF-8 text: ASCII letters fold,
// byte by byte, and nothing else does. For code-page text that may hold double-byte characters
// (a file name above all) use the file-name forms below, which never fold a trail byte.
AnsiString UpperCase(std::string_view text);
AnsiString LowerCase(std::string_view text);
// <0, 0 or >0. Inline: names of properties and files go through here by the thousand for each
// project opened, and equal bytes, most of them, need no folding.
inline int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = AsciiUpper(static_cast<unsigned char>(a[i]));
    const unsigned char y = AsciiUpper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
bool SameText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view text, std::string_view part);
// Without leading and trailing white space (blank, tab, line ends, vertical tab, form feed),
// as MSBuild and the compiler trim what they read; other control characters stay. No byte of a
// double-byte character is white space.
std::string_view TrimSpace(std::string_view text);
// The white space TrimSpace takes, and the ASCII digits: fixed sets, never the C library's
// locale (in a Latin-1 locale isspace takes the no-break space 0xA0 too, which is a character of
// a name there).
constexpr bool IsAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// File names and other text in the system code page, compared as the platform compares file
// names: ASCII letters fold; in a single-byte code page its other letters fold too (é and É in
// 1252); a double-byte character is never changed. AnsiSameText and AnsiCompareText follow the
// same rule.
AnsiString AnsiUpperCaseFileName(std::string_view text);
int AnsiCompareFileName(std::string_view a, std::string_view b);  // <0, 0 or >0
bool SameFileName(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// UTF-16 names upper-cased one unit at a time with the full Unicode tables, as the platform's
// file systems compare names; a surrogate is left as it is.
char16_t WideUpperChar(char16_t c);
std::u16string WideUpperCase(std::u16string_view text);

}  // namespace rtl
