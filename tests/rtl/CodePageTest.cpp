#include "rtl/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/CodePageGuard.h"

namespace {

using testsupport::CodePageGuard;

TEST(CodePageTest, DefaultIs1252AndEveryDoubleByteCodePageIsAvailable) {
  EXPECT_EQ(rtl::GetACP(), 1252);
  for (int cp : {1252, 932, 936, 949, 950}) {
    CodePageGuard guard(cp);
    EXPECT_EQ(rtl::GetACP(), cp);
    EXPECT_EQ(rtl::IsDoubleByteCodePage(cp), cp != 1252);
  }
  EXPECT_EQ(rtl::GetACP(), 1252);
}

TEST(CodePageTest, UnknownCodePageIsRefusedAndKeepsTheSetting) {
  for (int cp : {0, -1, 37, 437, 12345}) {
    EXPECT_THROW(rtl::SetSystemCodePage(cp), rtl::EConvertError) << cp;
    EXPECT_EQ(rtl::GetACP(), 1252);
  }
}

TEST(CodePageTest, LeadBytesOfEachDoubleByteCodePage) {
  struct Row {
    int cp;
    unsigned char b;
    bool lead;
  };
  const Row rows[] = {
      {932, 0x80, false},  {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false},
      {932, 0xDF, false},  {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false},
      {932, 0x5C, false},  {936, 0x80, false}, {936, 0x81, true},  {936, 0xFE, true},
      {936, 0xFF, false},  {949, 0x81, true},  {949, 0xFE, true},  {949, 0x7F, false},
      {950, 0x81, true},   {950, 0xFE, true},  {950, 0xFF, false}, {1252, 0x81, false},
      {1252, 0xE0, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(rtl::IsDBCSLeadByteEx(r.cp, r.b), r.lead)
        << "code page " << r.cp << " byte 0x" << std::hex << int(r.b);

  CodePageGuard guard(932);
  EXPECT_TRUE(rtl::IsDBCSLeadByte(0x95));
  EXPECT_EQ(rtl::CharLength("\x95\x5C"
                            "a",
                            0),
            2u);
  EXPECT_EQ(rtl::CharLength("\x95\x5C"
                            "a",
                            2),
            1u);
  EXPECT_EQ(rtl::CharLength("a\x95", 1), 1u);  // a lead byte with nothing after it
}

TEST(CodePageTest, ConversionsInEachCodePage) {
  struct Row {
    int cp;
    std::string ansi;
    std::string utf8;
  };
  const Row rows[] = {
      {1252, "Caf\xE9 \x80", "Caf\u00E9 \u20AC"}, {932, "\x95\x5C\x8E\xA6", "\u8868\u793A"},
      {932, "C:\\\x95\x5C\\a", "C:\\\u8868\\a"},  {936, "\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
      {949, "\xC7\xD1\xB1\xDB", "\uD55C\uAE00"},  {950, "\xA4\xA4\xA4\xE5", "\u4E2D\u6587"},
  };
  for (const Row& r : rows) {
    CodePageGuard guard(r.cp);
    EXPECT_EQ(rtl::AnsiToUtf8(r.ansi), r.utf8) << r.cp;
    EXPECT_EQ(rtl::Utf8ToAnsi(r.utf8), r.ansi) << r.cp;
    EXPECT_EQ(rtl::Utf16ToAnsi(rtl::AnsiToUtf16(r.ansi)), r.ansi) << r.cp;
    EXPECT_EQ(rtl::Utf16ToUtf8(rtl::Utf8ToUtf16(r.utf8)), r.utf8) << r.cp;
  }
}

TEST(CodePageTest, WhatCannotBeConvertedBecomesAQuestionMarkOrReplacementCharacter) {
  {
    CodePageGuard guard(1252);
    EXPECT_EQ(rtl::Utf8ToAnsi("a\u8868b\u00E9"), "a?b\xE9");  // missing from the code page
    EXPECT_EQ(rtl::Utf8ToAnsi("a\xFF"
                              "b\xC3"),
              "a?b?");                                  // not UTF-8
    EXPECT_EQ(rtl::Utf8ToAnsi("\xED\xA0\x80"), "???");  // an encoded surrogate
    EXPECT_EQ(rtl::Utf8ToAnsi("\U0001F600!"), "?!");    // one character, one "?"
    EXPECT_EQ(rtl::AnsiToUtf8("a\x81"
                              "b"),
              "a\uFFFD"
              "b");                                   // a byte 1252 leaves unused
    EXPECT_EQ(rtl::Utf16ToAnsi(u"x\xD800y"), "x?y");  // an unpaired surrogate
    EXPECT_EQ(rtl::Utf16ToUtf8(std::u16string(u"\xDC00") + u"z"), "\uFFFDz");
    EXPECT_EQ(rtl::Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(rtl::AnsiToUtf8(""), "");
    EXPECT_EQ(rtl::Utf8ToAnsi(""), "");
  }
  {
    CodePageGuard guard(932);
    EXPECT_EQ(rtl::Utf8ToAnsi("\u00E9\u8868"), "?\x95\x5C");
    EXPECT_EQ(rtl::AnsiToUtf8("a\x95"), "a\uFFFD");  // a lead byte at the very end
  }
}

TEST(CodePageTest, LongTextConvertsWhole) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i)
    utf8 +=
        "\u00E9\u20AC"
        "ab";
  CodePageGuard guard(1252);
  const std::string ansi = rtl::Utf8ToAnsi(utf8);
  EXPECT_EQ(ansi.size(), 5000u * 4);
  EXPECT_EQ(rtl::AnsiToUtf8(ansi), utf8);
  EXPECT_EQ(rtl::Utf16ToUtf8(rtl::Utf8ToUtf16(utf8)), utf8);
}

TEST(CodePageTest, CharsetNamesStandForCodePages) {
  struct Row {
    const char* name;
    std::optional<int> codePage;
  };
  const Row rows[] = {
      {"UTF-8", 65001},
      {"utf8", 65001},
      {"UTF-16", 1200},
      {"US-ASCII", 20127},
      {"windows-1252", 1252},
      {"Windows-1250", 1250},
      {"windows-1258", 1258},
      {"cp1251", 1251},
      {"windows-874", 874},
      {"CP932", 932},
      {"ISO-8859-1", 28591},
      {"latin1", 28591},
      {"iso-8859-2", 28592},
      {"ISO-8859-15", 28605},
      {"Shift_JIS", 932},
      {"shift_jis", 932},
      {"GB2312", 936},
      {"EUC-KR", 949},
      {"Big5", 950},
      {"koi8-r", std::nullopt},
      {"windows-1259", std::nullopt},
      {"windows-65001", std::nullopt},
      {"iso-8859-10", std::nullopt},
      {"cp437", std::nullopt},
      {"windows-", std::nullopt},
      {"", std::nullopt},
      {"utf-8 ", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(rtl::CodePageOfCharset(r.name), r.codePage) << r.name;
}

// Nothing is replaced: a character the target lacks, or a byte that is no character, is a
// failure at its offset. Plain ASCII and text already in the target code page stay as they are.
TEST(CodePageTest, AnsiToCodePageReplacesNothing) {
  struct Row {
    int system, target;
    std::string ansi;
    std::optional<std::string> bytes;
    std::size_t missing = 0;
  };
  const Row rows[] = {
      {1252, 65001, "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
      {1252, 28591, "caf\xe9", "caf\xe9"},
      {1252, 28591, "a\x80", std::nullopt, 1},  // the euro sign is not in ISO 8859-1
      {1252, 20127, "ab\xe9", std::nullopt, 2},
      {1252, 1252, "\x81\xe9", "\x81\xe9"},     // the system's own code page: as it stands
      {1252, 65001, "a\x81", std::nullopt, 1},  // no character of 1252
      {1252, 932, "\xe9", std::nullopt, 0},
      {1252, 1200, "a\xe9", std::string("a\0\xe9\0", 4)},
      {932, 65001, "a\x95\x5c", "a\xe8\xa1\xa8"},
      {932, 1252, "a\x95\x5c", std::nullopt, 1},
      {932, 65001, "ab\x83", std::nullopt, 2},  // a lead byte with nothing after it
      {932, 1252, "<plain/>", "<plain/>"},
  };
  for (const Row& r : rows) {
    CodePageGuard guard(r.system);
    std::size_t missing = 99;
    EXPECT_EQ(rtl::AnsiToCodePage(r.ansi, r.target, &missing), r.bytes)
        << r.system << " -> " << r.target << ": " << r.ansi;
    if (!r.bytes) {
      EXPECT_EQ(missing, r.missing) << r.ansi;
    }
  }
}

}  // namespace

namespace {

// A name is never turned into another by "?": it converts whole, or the first character the
// code page lacks is named with a code page that holds the whole name.
TEST(CodePageTest, NamesConvertWholeOrAreRefusedNamingACodePageThatHoldsThem) {
  struct Row {
    int cp;
    const char* name;
    const char* ansi;       // the converted name, nullptr when refused
    const char* character;  // the first one missing
    int holding;
    const char* shown;  // for messages in the code page
  };
  const Row rows[] = {
      {1252, "Demo.dproj", "Demo.dproj", nullptr, 0, "Demo.dproj"},
      {1252, "caf\xC3\xA9.dpr", "caf\xE9.dpr", nullptr, 0, "caf\xE9.dpr"},
      {1252, "\xE6\x97\xA5\xE6\x9C\xAC\\Demo.dproj", nullptr, "\xE6\x97\xA5", 932,
       "<U+65E5><U+672C>\\Demo.dproj"},
      {1252, "\xD0\xA4.pas", nullptr, "\xD0\xA4", 1251, "<U+0424>.pas"},
      {1252, "\xED\x95\x9C.dpr", nullptr, "\xED\x95\x9C", 949, "<U+D55C>.dpr"},
      // Japanese and Cyrillic together: only a double-byte code page has both.
      {1252, "\xE6\x97\xA5\xD0\xA4", nullptr, "\xE6\x97\xA5", 932, "<U+65E5><U+0424>"},
      {1252, "\xF0\x9F\x98\x80", nullptr, "\xF0\x9F\x98\x80", 65001, "<U+1F600>"},
      {932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", nullptr, 0, "\x93\xFA\x96\x7B"},
      {932, "caf\xC3\xA9", nullptr, "\xC3\xA9", 1252, "caf<U+00E9>"},
      {1252,
       "a\xFF"
       "b",
       nullptr, "\xFF", 0, "a<0xFF>b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.cp) + " " + r.name);
    CodePageGuard guard(r.cp);
    rtl::Unholdable why;
    const std::optional<rtl::AnsiString> ansi = rtl::Utf8ToAnsiName(r.name, &why);
    EXPECT_EQ(rtl::Utf8ToAnsiShown(r.name), r.shown);
    if (r.ansi) {
      EXPECT_EQ(ansi, std::optional<rtl::AnsiString>(r.ansi));
      continue;
    }
    ASSERT_FALSE(ansi);
    EXPECT_EQ(why.utf8, r.character);
    EXPECT_EQ(why.codePage, r.cp);
    EXPECT_EQ(why.holding, r.holding);
  }
}

TEST(CodePageTest, ARefusedNameSaysWhichCodePageAndWhichOption) {
  rtl::Unholdable why;
  ASSERT_FALSE(rtl::Utf8ToAnsiName("\xE6\x97\xA5\xE6\x9C\xAC", &why));
  EXPECT_EQ(rtl::Describe(why, true),
            "\"\xE6\x97\xA5\" (U+65E5) is not in code page 1252; run with --codepage 932, a code "
            "page that has it");
  EXPECT_EQ(rtl::Describe(why, false),
            "the character U+65E5 is not in code page 1252; run with --codepage 932, a code page "
            "that has it");
  ASSERT_FALSE(rtl::Utf8ToAnsiName("x\xFF", &why));
  EXPECT_EQ(rtl::Describe(why, false),
            "the byte 0xFF is not UTF-8 text, so the name cannot be read; rename it");
}

TEST(CodePageTest, CodePageToUtf8ReplacesNothingAndSaysWhereItStopped) {
  EXPECT_EQ(rtl::CodePageToUtf8("caf\xE9", 1252), "caf\xC3\xA9");
  EXPECT_EQ(rtl::CodePageToUtf8("\x83\x5C", 932), "\xE3\x82\xBD");
  EXPECT_EQ(rtl::CodePageToUtf8(std::string("a\0\xE9\0", 4), 1200), "a\xC3\xA9");
  EXPECT_EQ(rtl::CodePageToUtf8("plain", 28591), "plain");
  std::size_t bad = 99;
  EXPECT_FALSE(rtl::CodePageToUtf8("ab\xFFz", 65001, &bad));
  EXPECT_EQ(bad, 2u);
  // A character cut short at the end, and a byte no character of the code page starts.
  EXPECT_FALSE(rtl::CodePageToUtf8("xyz\x83", 932, &bad));
  EXPECT_EQ(bad, 3u);
  EXPECT_FALSE(rtl::CodePageToUtf8("ok\x81", 1252, &bad));
  EXPECT_EQ(bad, 2u);
}

}  // namespace
