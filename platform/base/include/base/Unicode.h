// The one UTF-8 / UTF-16 codec of the tree and ASCII letter case, on the ground floor so that
// res, rtl and win share it; rtl re-exports it for the floors above.
// Uses only the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0 when the bytes there do not
// form one: a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF or
// a sequence cut short.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Decodes one character at text[i] and advances i; a byte that starts no well-formed sequence
// gives U+FFFD and is consumed alone, so decoding always moves forward.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);

// The UTF-8 bytes of one character; a surrogate or a value past U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t ch);
std::string EncodeUtf8(char32_t ch);

// Whole-text conversions. Malformed input becomes U+FFFD (one for each byte that starts no
// character, one for each lone surrogate), never an error.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// ASCII letters only: every other value, a byte of a multi-byte character above all, is
// returned as it is.
template <class Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}
template <class Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

}  // namespace base
