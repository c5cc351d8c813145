#include "rtl/Text.h"

#include <gtest/gtest.h>

#include "support/CodePageGuard.h"

namespace {

using testsupport::CodePageGuard;

// Shows bytes of code-page text readably in a failure message.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

struct NameRow {
  int codePage;
  const char* a;
  const char* b;
  bool same;
};

TEST(FileNameComparison, TableInEachSystemCodePage) {
  const NameRow rows[] = {
      // ASCII letters fold in every code page
      {1252, "C:\\Work\\App.dproj", "c:\\WORK\\app.DPROJ", true},
      {932, "C:\\Work\\App.dproj", "c:\\WORK\\app.DPROJ", true},
      {936, "App.dproj", "APP.DPROJ", true},
      {949, "App.dproj", "APP.DPROJ", true},
      {950, "App.dproj", "APP.DPROJ", true},
      {1252, "App1.dproj", "App2.dproj", false},
      {1252, "App.dproj", "App.dpro", false},
      // a single-byte code page folds its own letters too
      {1252, "B\xFCro", "B\xDCRO", true},  // Büro, BÜRO
      {1252, "\xFF", "\x9F", true},        // ÿ, Ÿ
      {1252,
       "Stra\xDF"
       "e",
       "STRASSE", false},                    // ß has no one-letter capital
      {1252, "\x83\x41", "\x83\x61", true},  // ƒA, ƒa: two characters each
      // the trail byte of a double-byte character never folds, whatever ASCII letter it is
      {932, "\x83\x41.dproj", "\x83\x61.dproj", false},  // ア, ヂ
      {932, "\x83\x41.dproj", "\x83\x41.DPROJ", true},
      {932, "\x82\x60", "\x82\x81", false},  // full-width Ａ, ａ: the platform leaves them
      {932,
       "\xB1"
       "a",
       "\xB1"
       "A",
       true},                         // a half-width katakana is one byte of its own
      {932, "a\x83", "A\x83", true},  // a lead byte at the very end stands alone
      {936, "\xB0\x41", "\xB0\x61", false},
      {936, "x\xB0\x41y", "X\xB0\x41Y", true},
      {949, "\x81\x41", "\x81\x61", false},
      {949, "\x81\x5A", "\x81\x7A", false},
      {950, "\xA4\x41", "\xA4\x61", false},
      {950, "\xA4\x40z", "\xA4\x40Z", true},
  };
  for (const NameRow& r : rows) {
    CodePageGuard guard(r.codePage);
    SCOPED_TRACE("'" + Shown(r.a) + "' and '" + Shown(r.b) + "' in code page " +
                 std::to_string(r.codePage));
    EXPECT_EQ(rtl::SameFileName(r.a, r.b), r.same);
    EXPECT_EQ(rtl::SameFileName(r.b, r.a), r.same);
    EXPECT_EQ(rtl::AnsiCompareFileName(r.a, r.b) == 0, r.same);
    EXPECT_EQ(rtl::AnsiSameText(r.a, r.b), r.same);
    EXPECT_EQ(rtl::AnsiUpperCaseFileName(r.a) == rtl::AnsiUpperCaseFileName(r.b), r.same);
  }
}

TEST(FileNameComparison, OrderFoldsAndChangesNoCharacterItKeeps) {
  CodePageGuard guard(932);
  EXPECT_LT(rtl::AnsiCompareFileName("a", "B"), 0);
  EXPECT_GT(rtl::AnsiCompareFileName("b", "A"), 0);
  EXPECT_LT(rtl::AnsiCompareFileName("ab", "ABC"), 0);
  EXPECT_LT(rtl::AnsiCompareFileName("z", "\x83\x41"), 0);  // bytes compare unsigned
  EXPECT_EQ(rtl::AnsiUpperCaseFileName("c:\\\x83\x61\\x.pas"), "C:\\\x83\x61\\X.PAS");
  CodePageGuard western(1252);
  EXPECT_EQ(rtl::AnsiUpperCaseFileName("c:\\b\xFCro\\\xB5"), "C:\\B\xDCRO\\\xB5");  // µ stays
}

TEST(IdentifierComparison, AsciiLettersOnly) {
  EXPECT_TRUE(rtl::SameText("Caption", "CAPTION"));
  EXPECT_FALSE(rtl::SameText("Caption", "Captions"));
  EXPECT_FALSE(rtl::SameText("\xE9", "\xC9"));  // é and É are not identifier letters
  EXPECT_LT(rtl::CompareText("abc", "ABD"), 0);
  EXPECT_GT(rtl::CompareText("abd", "ABC"), 0);
  EXPECT_GT(rtl::CompareText("abc", "AB"), 0);
  EXPECT_EQ(rtl::CompareText("Width", "wIDTH"), 0);
  EXPECT_GT(rtl::CompareText("_", "a"), 0);  // letters compare as capitals, below "_"
  EXPECT_EQ(rtl::UpperCase("tForm1_x\xE9"), "TFORM1_X\xE9");
  EXPECT_EQ(rtl::LowerCase("TForm1_X\xC9"), "tform1_x\xC9");
  EXPECT_TRUE(rtl::ContainsText("C:\\Work\\App.DPROJ", "app.dproj"));
  EXPECT_FALSE(rtl::ContainsText("App", "apps"));
  EXPECT_TRUE(rtl::ContainsText("App", ""));
}

TEST(TrimSpace, DropsWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(rtl::TrimSpace(" \t..\\bin\r\n\v\f"), "..\\bin");
  EXPECT_EQ(rtl::TrimSpace(" a b "), "a b");
  EXPECT_EQ(rtl::TrimSpace("\a"
                           "bin"
                           "\x1b "),
            "\a"
            "bin"
            "\x1b");  // not white space
  EXPECT_EQ(rtl::TrimSpace(" \r\n "), "");
  EXPECT_EQ(rtl::TrimSpace("\x83\x41 "), "\x83\x41");  // a double-byte character stays whole
}

TEST(WideUpperCase, FoldsEachUnitWithTheUnicodeTables) {
  EXPECT_EQ(rtl::WideUpperCase(u"b\u00FCro \u0430\u0431"), u"B\u00DCRO \u0410\u0411");
  EXPECT_EQ(rtl::WideUpperCase(u"\u00DF\u30A2"), u"\u00DF\u30A2");  // nothing to fold
  const std::u16string pair = u"\U0001F600";
  EXPECT_EQ(rtl::WideUpperCase(pair), pair);  // surrogates stay as they are
}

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
    for (std::size_t i = 0; i < r.bytes.size();) {
      const std::size_t before = i;
      decoded += rtl::DecodeUtf8(r.bytes, i);
      ASSERT_GT(i, before);
      const std::size_t n = rtl::Utf8SequenceLength(r.bytes, before);
      EXPECT_EQ(i - before, n == 0 ? 1 : n);
    }
    EXPECT_EQ(decoded, r.chars);
  }
}

TEST(Utf8, EncodesAndConvertsToUtf16AndBack) {
  for (const char32_t c : {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\u8868', U'\uFFFD',
                           U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    const std::string bytes = rtl::EncodeUtf8(c);
    std::size_t i = 0;
    EXPECT_EQ(rtl::DecodeUtf8(bytes, i), c) << static_cast<unsigned>(c);
    EXPECT_EQ(i, bytes.size());
  }
  // what UTF-8 cannot carry is written as U+FFFD
  EXPECT_EQ(rtl::EncodeUtf8(0xD800), "\uFFFD");
  EXPECT_EQ(rtl::EncodeUtf8(0x110000), "\uFFFD");
  const std::u16string wide = u"a\u00E9\u8868\U0001F600";
  EXPECT_EQ(rtl::Utf16ToUtf8(wide), "a\u00E9\u8868\U0001F600");
  EXPECT_EQ(rtl::Utf8ToUtf16(rtl::Utf16ToUtf8(wide)), wide);
  // a lone surrogate at either end or in the middle, and a pair in the wrong order
  EXPECT_EQ(rtl::Utf16ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\uFFFDx\uFFFD");
  EXPECT_EQ(rtl::Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
  EXPECT_EQ(rtl::Utf8ToUtf16("\xF0\x9F\x98\x80\xFF"), u"\U0001F600\uFFFD");
}

}  // namespace
