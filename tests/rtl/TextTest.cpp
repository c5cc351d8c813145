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

}  // namespace
