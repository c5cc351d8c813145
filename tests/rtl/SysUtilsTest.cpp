#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include "support/CodePageGuard.h"
#include "support/Throws.h"

namespace {

using testsupport::CodePageGuard;

struct PartsRow {
  std::string path, ext, name, folder, dir;
};

void CheckParts(const PartsRow& r) {
  SCOPED_TRACE("path '" + r.path + "' in code page " + std::to_string(rtl::GetACP()));
  EXPECT_EQ(rtl::ExtractFileExt(r.path), r.ext);
  EXPECT_EQ(rtl::ExtractFileName(r.path), r.name);
  EXPECT_EQ(rtl::ExtractFilePath(r.path), r.folder);
  EXPECT_EQ(rtl::ExtractFileDir(r.path), r.dir);
}

// Paths that read the same in every code page.
const PartsRow kCommonRows[] = {
    // path                  ext      name        folder            dir
    {"C:\\Out\\App.exe", ".exe", "App.exe", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\App.EXE", ".EXE", "App.EXE", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\App", "", "App", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\Rel.2\\App", "", "App", "C:\\Out\\Rel.2\\", "C:\\Out\\Rel.2"},
    {"C:App.exe", ".exe", "App.exe", "C:", "C:"},
    {"C:\\", "", "", "C:\\", "C:\\"},
    {"", "", "", "", ""},
    {"C:\\Out\\App.", ".", "App.", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\App.tar.gz", ".gz", "App.tar.gz", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\.hidden", ".hidden", ".hidden", "C:\\Out\\", "C:\\Out"},
    {"C:\\Out\\", "", "", "C:\\Out\\", "C:\\Out"},
    {"App.exe", ".exe", "App.exe", "", ""},
    {"\\App.exe", ".exe", "App.exe", "\\", "\\"},
    {"\\\\server\\share\\App.exe", ".exe", "App.exe", "\\\\server\\share\\", "\\\\server\\share"},
    // "/" separates names in a path, but file-name parts take only "\" and ":"
    {"C:/Out/App.exe", ".exe", "/Out/App.exe", "C:", "C:"},
    {"C:\\Out/Rel.2/App", ".2/App", "Out/Rel.2/App", "C:\\", "C:\\"},
};

TEST(FileNamePartsTest, TableInCodePage1252) {
  CodePageGuard guard(1252);
  for (const PartsRow& r : kCommonRows) CheckParts(r);
  // Single-byte code page: 0x95 is a character of its own, so 0x5C after it is a separator.
  CheckParts({"C:\\A\x95\\b.x", ".x", "b.x", "C:\\A\x95\\", "C:\\A\x95"});
  CheckParts({"C:\\Out\\A\x95\\", "", "", "C:\\Out\\A\x95\\", "C:\\Out\\A\x95"});
}

TEST(FileNamePartsTest, TableInCodePage932) {
  CodePageGuard guard(932);
  for (const PartsRow& r : kCommonRows) CheckParts(r);
  // 0x95 0x5C is one character whose trail byte is the backslash's code.
  const PartsRow rows[] = {
      // a folder holding the character
      {"C:\\\x95\x5C\\App.exe", ".exe", "App.exe", "C:\\\x95\x5C\\", "C:\\\x95\x5C"},
      // a file named with it, at the very end of the path
      {"C:\\Out\\App\x95\x5C", "", "App\x95\x5C", "C:\\Out\\", "C:\\Out"},
      {"C:\\Out\\\x95\x5C", "", "\x95\x5C", "C:\\Out\\", "C:\\Out"},
      // both, and an extension before it
      {"C:\\\x95\x5C\\A.\x95\x5C", ".\x95\x5C", "A.\x95\x5C", "C:\\\x95\x5C\\", "C:\\\x95\x5C"},
      // the folder directly after the drive, ended by its separator
      {"C:\x95\x5C\\", "", "", "C:\x95\x5C\\", "C:\x95\x5C"},
      // another character with that trail byte, before the extension
      {"C:\\\x83\x5C.txt", ".txt", "\x83\x5C.txt", "C:\\", "C:\\"},
      // a lone lead byte at the end is a character of its own
      {"C:\\Out\\a\x95", "", "a\x95", "C:\\Out\\", "C:\\Out"},
  };
  for (const PartsRow& r : rows) CheckParts(r);
}

// The other double-byte code pages whose characters may end in the backslash's code.
TEST(FileNamePartsTest, TableInCodePages936And950) {
  const std::pair<int, const char*> characters[] = {{936, "\xB1\x5C"}, {950, "\xA5\x5C"}};
  for (const auto& [codePage, c] : characters) {
    CodePageGuard guard(codePage);
    const std::string ch = c;
    CheckParts({"C:\\" + ch + "\\A." + ch, "." + ch, "A." + ch, "C:\\" + ch + "\\", "C:\\" + ch});
    CheckParts({"C:\\Out\\" + ch, "", ch, "C:\\Out\\", "C:\\Out"});
  }
}

TEST(FileNamePartsTest, LastDelimiter) {
  CodePageGuard guard(932);
  EXPECT_EQ(rtl::LastDelimiter("\\:", "C:\\a\\b"), 4u);
  EXPECT_EQ(rtl::LastDelimiter("\\:", "C:ab"), 1u);
  EXPECT_EQ(rtl::LastDelimiter("\\", "ab"), std::string_view::npos);
  EXPECT_EQ(rtl::LastDelimiter("\\", "a\\\x95\x5C"), 1u);
  EXPECT_EQ(rtl::LastDelimiter("", "a\\b"), std::string_view::npos);
}

TEST(FileNamePartsTest, ChangeFileExt) {
  struct Row {
    int codePage;
    const char* path;
    const char* ext;
    const char* changed;
  };
  const Row rows[] = {
      {1252, "C:\\Work\\App.dproj", ".res", "C:\\Work\\App.res"},
      {1252, "C:\\Work\\App", ".res", "C:\\Work\\App.res"},
      {1252, "C:\\Work.1\\App", ".res", "C:\\Work.1\\App.res"},  // a dot in a folder name
      {1252, "App.tar.gz", ".zip", "App.tar.zip"},
      {1252, "App.dproj", "", "App"},
      {1252, "C:App.x", ".y", "C:App.y"},
      {1252, "", ".res", ".res"},
      // 0x83 0x5C is one character in 932, and two (the second a separator) in 1252
      {932, "a.\x83\x5C", ".res", "a.res"},
      {1252, "a.\x83\x5C", ".res", "a.\x83\x5C.res"},
  };
  for (const Row& r : rows) {
    CodePageGuard guard(r.codePage);
    EXPECT_EQ(rtl::ChangeFileExt(r.path, r.ext), r.changed) << r.path << " in " << r.codePage;
  }
}

TEST(FormatTest, FillsSpecifiersInOrder) {
  EXPECT_EQ(rtl::Format("The manifest will be saved as %s.", {"Demo.exe.manifest"}),
            "The manifest will be saved as Demo.exe.manifest.");
  EXPECT_EQ(rtl::Format("%d%% of %s, %d", {50, std::string("all"), -7}), "50% of all, -7");
  EXPECT_EQ(rtl::Format("%s%s", {"", "x"}), "x");
  EXPECT_EQ(rtl::Format("none", {}), "none");
  EXPECT_EQ(rtl::Format("%s", {"100%"}), "100%");  // arguments are not formats
  EXPECT_EQ(rtl::Format("extra %s", {"a", "b"}), "extra a");
  EXPECT_EQ(rtl::Format("%d", {4294967295u}), "4294967295");
  CodePageGuard guard(932);
  EXPECT_EQ(rtl::Format("\x95\x5C%s", {"!"}), "\x95\x5C!");
}

TEST(FormatTest, FaultsThrowNamingTheFormat) {
  struct Row {
    std::string format;
    std::vector<rtl::FormatArg> args;
    std::string why;
  };
  const Row rows[] = {
      {"%s and %s", {"one"}, "specifier %s has no argument (1 given)"},
      {"%d", {}, "specifier %d has no argument (0 given)"},
      {"%d", {"text"}, "argument 0 for %d is not a whole number"},
      {"%s %s", {"a", 5}, "argument 1 for %s is not text"},
      {"%x", {5}, "unknown specifier %x (only %s, %d and %% are supported)"},
      {"%5d", {5}, "unknown specifier %5 (only %s, %d and %% are supported)"},
      {"%-s", {"a"}, "unknown specifier %- (only %s, %d and %% are supported)"},
      {"100%", {}, "'%' at the end of the format has no specifier"},
      {std::string("%\x01", 2), {}, "unknown specifier %\\x01 (only %s, %d and %% are supported)"},
  };
  for (const Row& r : rows) {
    // Format takes an initializer list; rebuild one of the row's size.
    const auto call = [&] {
      switch (r.args.size()) {
        case 0:
          return rtl::Format(r.format, {});
        case 1:
          return rtl::Format(r.format, {r.args[0]});
        default:
          return rtl::Format(r.format, {r.args[0], r.args[1]});
      }
    };
    SCOPED_TRACE(r.format);
    if (const auto e = testsupport::Thrown<rtl::EConvertError>([&] { call(); })) {
      EXPECT_EQ(e->Message(),
                "Format '" + r.format + "' invalid or incompatible with argument: " + r.why);
    }
  }
}

}  // namespace
