/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Decoding goes through
 * Utf8SequenceLength, which validates the bytes before DecodeUtf8 masks and joins them; encoding
 * goes through AppendUtf8. Both sides substitute U+FFFD for what is malformed, so the whole-text
 * loops need no error path.
 */
#include "base/Unicode.h"

namespace base {

// Reads text[i] unchecked, so i must be below text.size().
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only start overlong two-byte forms, so the range begins at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Must precede the reads below: it keeps b(i + 1) and the later indexes inside the text.
  if (i + n > text.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const std::size_t n = Utf8SequenceLength(text, i);
  if (n == 0) {
    ++i;
    return kReplacementChar;
  }
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  // Indexed by sequence length: for E2 82 AC the mask 0x0F leaves 2, and the loop builds 0x82,
  // then 0x20AC.
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = b(0) & kLeadMask[n];
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (b(k) & 0x3F);
  i += n;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the ++i skips the low half.
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = DecodeUtf8(s, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // For 0x1F600 the offset is 0xF600: its top bits, 0x3D, give D83D and its low ten, 0x200,
      // give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace base
