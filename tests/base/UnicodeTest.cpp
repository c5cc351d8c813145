/*
 * Checks the base UTF-8 and UTF-16 conversions against fixed byte strings. One test walks each
 * string with DecodeUtf8, whose index argument moves past what it read, and holds each step
 * against Utf8SequenceLength. The other encodes characters and converts whole strings both ways,
 * with input that has no valid form coming out as U+FFFD.
 */
#include "base/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeRow {
  const char* name;
  std::string bytes;
  std::u32string chars;  // what DecodeUtf8 gives, one call after another
};

TEST(Utf8, DecodesWellFormedTextAndReplacesEachByteOfWhatIsNot) {
  const DecodeRow rows[] = {
      {"ASCII", "Ab~", U"Ab~"},
      {"two, three and four bytes", "\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80",
       U"\u00E9\u8868\U0001F600"},
      {"the highest and lowest of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xF4\x8F\xBF\xBF",
       U"\u0080\u07FF\u0800\U0010FFFF"},
      {"stray continuation byte", "a\x80z", U"a\uFFFDz"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short before ASCII", "\xE8\xA1z", U"\uFFFD\uFFFDz"},
      {"cut short at the end", "\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD"},
      {"bytes that never start one", "\xF8\xFF", U"\uFFFD\uFFFD"},
  };
  for (const DecodeRow& r : rows) {
    SCOPED_TRACE(r.name);
    std::u32string decoded;
    // The call itself advances i, so the loop has no step of its own; the ASSERT_GT ends the test
    // where a call that consumed nothing would loop forever.
    for (std::size_t i = 0; i < r.bytes.size();) {
      const std::size_t before = i;
      decoded += base::DecodeUtf8(r.bytes, i);
      ASSERT_GT(i, before);
      const std::size_t n = base::Utf8SequenceLength(r.bytes, before);
      // A length of 0 means no well-formed sequence starts here, and the decoder must then move
      // exactly one byte. So E8 A1 'z' takes three calls: two replacements, then the z.
      EXPECT_EQ(i - before, n == 0 ? 1 : n);
    }
    EXPECT_EQ(decoded, r.chars);
  }
}

TEST(Utf8, EncodesAndConvertsToUtf16AndBack) {
  // The values sit on both sides of the length changes: U+07FF is the last of two bytes, U+0800
  // the first of three, U+10000 the first of four.
  for (const char32_t c : {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\u8868', U'\uFFFD',
                           U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    const std::string bytes = base::EncodeUtf8(c);
    std::size_t i = 0;
    EXPECT_EQ(base::DecodeUtf8(bytes, i), c) << static_cast<unsigned>(c);
    EXPECT_EQ(i, bytes.size());
  }
  // what UTF-8 cannot carry is written as U+FFFD
  EXPECT_EQ(base::EncodeUtf8(0xD800), "\uFFFD");
  EXPECT_EQ(base::EncodeUtf8(0x110000), "\uFFFD");
  const std::u16string wide = u"a\u00E9\u8868\U0001F600";
  EXPECT_EQ(base::Utf16ToUtf8(wide), "a\u00E9\u8868\U0001F600");
  EXPECT_EQ(base::Utf8ToUtf16(base::Utf16ToUtf8(wide)), wide);
  // a lone surrogate at either end or in the middle, and a pair in the wrong order
  EXPECT_EQ(base::Utf16ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\uFFFDx\uFFFD");
  EXPECT_EQ(base::Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
  EXPECT_EQ(base::Utf8ToUtf16("\xF0\x9F\x98\x80\xFF"), u"\U0001F600\uFFFD");
}

}  // namespace
