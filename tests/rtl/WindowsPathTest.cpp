/*
 * Pins down the Windows path functions of rtl by comparing their results with literal strings and
 * flags, mostly in tables of one case a row. SCOPED_TRACE or the streamed operand names the row
 * that failed, and EXPECT lets the remaining rows run. The last test alone switches the process's
 * code page, through CodePageGuard, because the code page decides whether byte 0x5C is a separator
 * or the second half of a character.
 */
#include "rtl/WindowsPath.h"

#include <gtest/gtest.h>

#include "support/CodePageGuard.h"

namespace {

using testsupport::CodePageGuard;

TEST(WindowsPath, NormalizeAndResolve) {
  struct Row {
    const char* folder;
    const char* path;
    const char* resolved;
  };
  // In the first row the climb takes back App and the closing dot adds nothing, so C:\Work and
  // Bin\Debug remain. A path with its own drive or server ignores the folder, while \Out keeps
  // only the folder's drive. A trailing delimiter goes, except in the bare root C:\.
  const Row rows[] = {
      {"C:\\Work\\App\\", "..\\Bin\\Debug\\.", "C:\\Work\\Bin\\Debug"},
      {"C:\\Work\\App\\", ".\\", "C:\\Work\\App"},
      {"C:\\Work\\App", "out", "C:\\Work\\App\\out"},
      {"C:\\Work\\App\\", "D:\\Out\\", "D:\\Out"},
      {"C:\\Work\\App\\", "d:/out/x", "D:\\out\\x"},
      {"C:\\Work\\App\\", "\\Out", "C:\\Out"},
      {"C:\\Work\\", "..\\..\\..\\x", "C:\\x"},  // never above the root
      {"C:\\", ".", "C:\\"},
      {"C:\\Work\\", "\\\\server\\share\\bin\\..\\lib", "\\\\server\\share\\lib"},
      {"Work", "..\\..\\x", "..\\x"},  // a relative result keeps the climb it cannot resolve
      {"C:\\Work\\\\App\\", "u.pas", "C:\\Work\\App\\u.pas"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " + " + row.path);
    EXPECT_EQ(rtl::ResolvePath(row.folder, row.path), row.resolved);
  }
  const rtl::PathParts parts = rtl::SplitPath("c:/a/./b/../c/");
  EXPECT_EQ(parts.root, "C:\\");
  EXPECT_EQ(parts.names, (std::vector<rtl::AnsiString>{"a", "c"}));
  EXPECT_EQ(rtl::NormalizePath("\\\\server"), "\\\\server");
  EXPECT_EQ(rtl::NormalizePath("C:\\Work\\APP.dproj"), "C:\\Work\\APP.dproj");  // case is kept
}

TEST(WindowsPath, PlainRelativeNames) {
  for (const char* plain : {"uMain.pas", "Units\\uMain.pas", "a.b\\c.pas"})
    EXPECT_TRUE(rtl::IsPlainRelative(plain)) << plain;
  // C:u.pas has no root but names a drive, so it is not plain. The 0x5C in the last name is a
  // trail byte or a separator depending on the code page, and the name is refused with none set
  // here.
  for (const char* other : {"", ".\\u.pas", "..\\u.pas", "a\\.\\u.pas", "a\\\\u.pas", "a/u.pas",
                            "\\u.pas", "C:u.pas", "a\\", "\x83\\.pas"})
    EXPECT_FALSE(rtl::IsPlainRelative(other)) << other;
}

TEST(WindowsPath, SameAndRelative) {
  EXPECT_TRUE(rtl::SamePath("c:\\work\\APP.dproj", "C:\\Work\\.\\App.dproj"));
  EXPECT_FALSE(rtl::SamePath("C:\\Work\\App.dproj", "C:\\Work\\App2.dproj"));
  EXPECT_EQ(rtl::RelativeTo("C:\\Work\\App\\", "C:\\work\\app\\Sub\\u.pas"), "Sub\\u.pas");
  // AppOther begins with the letters of App but is another folder, so a match must end at a name's
  // end; otherwise the path comes back whole.
  EXPECT_EQ(rtl::RelativeTo("C:\\Work\\App\\", "C:\\Work\\AppOther\\u.pas"),
            "C:\\Work\\AppOther\\u.pas");
  EXPECT_EQ(rtl::RelativeTo("C:\\", "c:\\Work\\u.pas"), "Work\\u.pas");
  EXPECT_EQ(rtl::RelativeTo("C:\\Work", "C:\\Work"), "C:\\Work");  // not inside: itself
  EXPECT_EQ(rtl::IncludeTrailingPathDelimiter("C:\\Work"), "C:\\Work\\");
  EXPECT_EQ(rtl::IncludeTrailingPathDelimiter("C:\\"), "C:\\");
}

// 0x95 0x5C (表) and 0x83 0x5C (ソ) end in the backslash's code; 0x83 0x41 (ア) and 0x83 0x61
// (ヂ) differ only in a trail byte that is an ASCII letter's code.
TEST(WindowsPath, PathsBetweenFolders) {
  struct Row {
    const char* folder;
    const char* path;
    const char* relative;  // RelativePath(folder, path)
    bool inside;           // IsPathInside(path, folder)
  };
  // From C:\Work\Group to C:\Lib.dproj only the root is shared, so both folders are climbed.
  // RelativeTo would return such a path unchanged; RelativePath does so when the drives differ.
  const Row rows[] = {
      {"C:\\Work\\Group", "C:\\Work\\Group\\App\\App.dproj", "App\\App.dproj", true},
      {"C:\\Work\\Group\\", "c:\\work\\GROUP\\App.dproj", "App.dproj", true},
      {"C:\\Work\\Group", "C:\\Work\\Other\\B.dproj", "..\\Other\\B.dproj", false},
      {"C:\\Work\\Group", "C:\\Lib.dproj", "..\\..\\Lib.dproj", false},
      {"C:\\Work\\Group", "D:\\Work\\B.dproj", "D:\\Work\\B.dproj", false},  // another drive
      {"C:\\Work\\App", "C:\\Work\\AppOther\\B.dproj", "..\\AppOther\\B.dproj", false},
      {"C:\\Work\\App", "C:\\Work\\App", "..\\App", false},  // a folder is not inside itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " to " + row.path);
    EXPECT_EQ(rtl::RelativePath(row.folder, row.path), row.relative);
    EXPECT_EQ(rtl::IsPathInside(row.path, row.folder), row.inside);
  }
  for (const char* inside : {"u.pas", "Units\\u.pas", "a\\..\\u.pas"})
    EXPECT_TRUE(rtl::StaysInside(inside)) << inside;
  for (const char* outside :
       {"", "..\\u.pas", "a\\..\\..\\u.pas", "\\u.pas", "C:\\u.pas", "C:u.pas"})
    EXPECT_FALSE(rtl::StaysInside(outside)) << outside;
}

TEST(WindowsPath, KeysExtensionsAndBaseNames) {
  EXPECT_EQ(rtl::PathKey("c:\\Work\\.\\app.dproj"), rtl::PathKey("C:\\WORK\\App.DPROJ"));
  EXPECT_NE(rtl::PathKey("C:\\Work\\App.dproj"), rtl::PathKey("C:\\Work\\App2.dproj"));
  EXPECT_TRUE(rtl::HasFileExt("C:\\Work\\App.DPR", ".dpr"));
  // .dproj begins with .dpr, so the whole extension has to match, not its first letters.
  EXPECT_FALSE(rtl::HasFileExt("C:\\Work\\App.dproj", ".dpr"));
  EXPECT_FALSE(rtl::HasFileExt("C:\\Work.dpr\\App", ".dpr"));
  EXPECT_EQ(rtl::ExtractFileBaseName("C:\\Work\\Demo.dproj"), "Demo");
  EXPECT_EQ(rtl::ExtractFileBaseName("C:\\Work\\a.b.dpr"), "a.b");
  EXPECT_EQ(rtl::ExtractFileBaseName("Demo"), "Demo");
}

TEST(WindowsPath, DoubleByteCharactersAreWalkedWhole) {
  struct Row {
    int codePage;
    const char* folder;
    const char* path;
    const char* resolved;
    const char* relative;  // RelativeTo(folder, resolved)
  };
  // In 932 the bytes 95 5C are one character, so the first folder has no trailing delimiter and
  // one is added before u.pas. In 1252 that 5C already is the delimiter. The second row's result
  // lies outside its folder, so its relative form is the full path.
  const Row rows[] = {
      {932, "C:\\\x95\x5C", "u.pas", "C:\\\x95\x5C\\u.pas", "u.pas"},
      {932, "C:\\\x95\x5C\\", "..\\x", "C:\\x", "C:\\x"},
      {932, "C:\\A", "\x83\x5C\\\x83\x41", "C:\\A\\\x83\x5C\\\x83\x41", "\x83\x5C\\\x83\x41"},
      {936, "C:\\\xB1\x5C", "u.pas", "C:\\\xB1\x5C\\u.pas", "u.pas"},
      {949, "C:\\\x81\x41", ".\\u.pas", "C:\\\x81\x41\\u.pas", "u.pas"},
      {950, "C:\\\xA5\x5C", "u.pas", "C:\\\xA5\x5C\\u.pas", "u.pas"},
      // in a single-byte code page the same bytes are a character and a separator
      {1252, "C:\\\x95\x5C", "u.pas", "C:\\\x95\\u.pas", "u.pas"},
  };
  for (const Row& r : rows) {
    CodePageGuard guard(r.codePage);
    SCOPED_TRACE(std::string(r.folder) + " + " + r.path + " in code page " +
                 std::to_string(r.codePage));
    EXPECT_EQ(rtl::ResolvePath(r.folder, r.path), r.resolved);
    EXPECT_EQ(rtl::RelativeTo(r.folder, r.resolved), r.relative);
  }
  {
    CodePageGuard guard(932);
    // A C++ hex escape takes in every hex digit that follows it, so text put straight after one
    // must not start with 0 to 9 or a to f; the x used below is fine.
    EXPECT_EQ(rtl::NormalizePath("C:\\\x95\x5C"), "C:\\\x95\x5C");
    EXPECT_EQ(rtl::IncludeTrailingPathDelimiter("C:\\\x95\x5C"), "C:\\\x95\x5C\\");
    // Folding case byte by byte would turn 0x61 into 0x41 and make two different characters equal;
    // the extension in the next check still folds.
    EXPECT_FALSE(rtl::SamePath("C:\\\x83\x41.dproj", "c:\\.\\\x83\x61.dproj"));
    EXPECT_TRUE(rtl::SamePath("C:\\\x83\x41.dproj", "c:\\.\\\x83\x41.DPROJ"));
    // a folder that ends in a lone lead byte is no prefix of the character it would start
    EXPECT_EQ(rtl::RelativeTo("C:\\\x95", "C:\\\x95\x5Cx"), "C:\\\x95\x5Cx");
    EXPECT_FALSE(rtl::IsPathInside("C:\\\x95\x5Cx", "C:\\\x95"));
    EXPECT_TRUE(rtl::IsPathInside("C:\\\x95\x5C\\x", "C:\\\x95\x5C"));
  }
  // Here 0x41 and 0x61 stand alone as the letters A and a, so the same two paths are equal, and
  // the final 0x5C is a delimiter to drop.
  CodePageGuard guard(1252);
  EXPECT_TRUE(rtl::SamePath("C:\\\x83\x41.dproj", "c:\\.\\\x83\x61.dproj"));
  EXPECT_EQ(rtl::NormalizePath("C:\\\x95\x5C"), "C:\\\x95");
}

}  // namespace
