#include <gtest/gtest.h>

#include "support/CodePageGuard.h"
#include "support/Disk.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

TEST(DrivesTest, ZIsTheRootUntilChangedAndLettersTakeEitherCase) {
  win::ResetDrives();
  EXPECT_EQ(win::DriveDirectory('Z'), fs::path("/"));
  EXPECT_EQ(win::DriveDirectory('z'), fs::path("/"));
  EXPECT_FALSE(win::DriveDirectory('C'));
  win::MapDrive('c', "/tmp/some/where/");
  EXPECT_EQ(win::DriveDirectory('C'), fs::path("/tmp/some/where"));
  win::UnmapDrive('C');
  EXPECT_FALSE(win::DriveDirectory('c'));
  EXPECT_THROW(win::MapDrive('1', "/tmp"), std::invalid_argument);
  EXPECT_FALSE(win::DriveDirectory('?'));
  win::MapDrive('Z', "/tmp");
  win::ResetDrives();
  EXPECT_EQ(win::DriveDirectory('Z'), fs::path("/"));
}

// Windows paths onto the scratch folder (mapped as C:), which holds Work/Demo/Demo.dproj,
// Work/Demo/Sub/, a file "Mixed.TXT" and a folder holding a name in code page 932.
struct PathRow {
  int codePage;
  std::string windows;
  std::string linux;  // relative to the scratch folder; "-" for "not mapped"
};

class PathTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Work/Demo/Demo.dproj", "x");
    dir_.MakeDir("Work/Demo/Sub");
    dir_.Write("Work/Mixed.TXT", "x");
    dir_.Write("Work/\u8868/\u8868\u793A.txt", "x");
    dir_.Write("Work/Caf\u00E9/N\u00C9.txt", "x");
  }
  void Check(const PathRow& r) {
    const testsupport::CodePageGuard codePage(r.codePage);
    const auto got = win::ToLinuxPath(r.windows);
    if (r.linux == "-") {
      EXPECT_FALSE(got) << r.windows << " gave " << got->string();
    } else {
      ASSERT_TRUE(got) << r.windows;
      const auto want = r.linux.empty() ? dir_.Root() : dir_.Root() / r.linux;
      EXPECT_EQ(got->string(), want.string()) << r.windows << " in code page " << r.codePage;
    }
  }
  testsupport::DriveC dir_;
};

const PathRow kPathRows[] = {
    // exact names, either separator
    {1252, "C:\\Work\\Demo\\Demo.dproj", "Work/Demo/Demo.dproj"},
    {1252, "C:/Work/Demo/Demo.dproj", "Work/Demo/Demo.dproj"},
    {1252, "c:\\Work\\Demo\\", "Work/Demo"},
    {1252, "C:\\", ""},
    // names in another case are matched; the disk's case is kept
    {1252, "C:\\WORK\\demo\\DEMO.DPROJ", "Work/Demo/Demo.dproj"},
    {1252, "C:\\work\\mixed.txt", "Work/Mixed.TXT"},
    {1252, "C:\\Work\\CAF\xC9\\n\xE9.TXT", "Work/Caf\u00E9/N\u00C9.txt"},
    // a missing last component is kept as given (a file about to be created)
    {1252, "C:\\work\\demo\\Demo.exe.manifest", "Work/Demo/Demo.exe.manifest"},
    // a missing folder: the rest is kept as given
    {1252, "C:\\work\\Nope\\demo\\x", "Work/Nope/demo/x"},
    // "." and ".." by name, never above the root
    {1252, "C:\\Work\\.\\Demo\\Sub\\..\\Demo.dproj", "Work/Demo/Demo.dproj"},
    {1252, "C:\\..\\..\\Work", "Work"},
    {1252, "C:\\Work\\..\\..\\..\\etc", "etc"},
    {1252, "C:\\\\Work\\\\\\Demo", "Work/Demo"},
    // code page 932: a name with trail byte 0x5C is one name, in a folder and at the end
    {932, "C:\\Work\\\x95\x5C\\\x95\x5C\x8E\xA6.txt", "Work/\u8868/\u8868\u793A.txt"},
    {932, "C:\\Work\\\x95\x5C", "Work/\u8868"},
    {932, "C:\\work\\\x95\x5C\\NEW\x95\x5C", "Work/\u8868/NEW\u8868"},
    {932, "C:\\WORK\\DEMO\\demo.DPROJ", "Work/Demo/Demo.dproj"},
    // the same bytes in 1252 are two characters and a separator
    {1252, "C:\\Work\\\x95\x5C", "Work/\u2022"},
    // not absolute on a mapped drive
    {1252, "Work\\Demo", "-"},
    {1252, "C:Work", "-"},
    {1252, "C:", "-"},
    {1252, "", "-"},
    {1252, "\\\\server\\share\\x", "-"},
    {1252, "Q:\\Work", "-"},
    {1252, "1:\\Work", "-"},
    {1252, std::string("C:\\Work\0/etc", 12), "-"},
};

TEST_F(PathTableTest, WindowsPathsMapOntoTheDrive) {
  for (const PathRow& r : kPathRows) Check(r);
}

// Folders listed once for many lookups give the same answers: the first pass lists them, the
// second answers from the listings.
TEST_F(PathTableTest, ListedFoldersMapAsTheDiskDoes) {
  const win::FolderListingScope listings;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (const PathRow& r : kPathRows) Check(r);
  }
}

TEST_F(PathTableTest, ExactNameWinsOverAnotherCase) {
  dir_.MakeDir("Work/demo");  // beside Work/Demo
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "folders listed" : "disk asked");
    std::optional<win::FolderListingScope> listings;
    if (listed) listings.emplace();
    for (int pass = 0; pass < 2; ++pass) {
      Check({1252, "C:\\Work\\demo", "Work/demo"});
      Check({1252, "C:\\Work\\Demo", "Work/Demo"});
      Check({1252, "C:\\Work\\DEMO", "Work/Demo"});  // no exact match: the first in name order
    }
  }
}

TEST(ToWindowsPathTest, TheDriveThatHoldsThePathMostClosely) {
  testsupport::DriveC dir;
  win::MapDrive('D', dir.Root() / "Work");
  const auto root = dir.Root();
  EXPECT_EQ(win::ToWindowsPath(root / "Work/Demo/Demo.dproj"), "D:\\Demo\\Demo.dproj");
  EXPECT_EQ(win::ToWindowsPath(root / "Work"), "D:\\");
  EXPECT_EQ(win::ToWindowsPath(root / "Work/"), "D:\\");
  EXPECT_EQ(win::ToWindowsPath(root / "Workshop/a"), "C:\\Workshop\\a");
  EXPECT_EQ(win::ToWindowsPath(root / "Work/../x/./y"), "C:\\x\\y");
  EXPECT_EQ(win::ToWindowsPath("/usr/lib"), "Z:\\usr\\lib");
  EXPECT_EQ(win::ToWindowsPath("/"), "Z:\\");
  // Names are converted to the code page.
  EXPECT_EQ(win::ToWindowsPath(root / "Caf\u00E9"), "C:\\Caf\xE9");
  const testsupport::CodePageGuard codePage(932);
  EXPECT_EQ(win::ToWindowsPath(root / "Work/\u8868/a"), "D:\\\x95\x5C\\a");
  // Two letters on one folder: the earlier one.
  win::MapDrive('B', dir.Root());
  EXPECT_EQ(win::ToWindowsPath(root / "x"), "B:\\x");
  win::UnmapDrive('Z');
  EXPECT_FALSE(win::ToWindowsPath("/usr/lib"));
}

// A file named by the user, either form: its Windows path, or "!" and the reason it is refused.
TEST(UserFileToWindowsTest, EitherFormMustNameAReadableFile) {
  const testsupport::CodePageGuard codePage(1252);
  testsupport::DriveC dir;
  dir.Write("Work/Demo/Demo.dproj", "x");
  dir.MakeDir("Work/Lib");
  const std::string root = dir.Root().string();
  const std::pair<std::string, std::string> rows[] = {
      {"C:\\Work\\Demo\\Demo.dproj", "C:\\Work\\Demo\\Demo.dproj"},
      {"c:/Work/./Demo/Demo.dproj", "C:\\Work\\Demo\\Demo.dproj"},  // as it stands, normalised
      {root + "/Work/Demo/../Demo/Demo.dproj", "C:\\Work\\Demo\\Demo.dproj"},
      {"C:\\Work\\Demo\\Missing.dproj", "!no such file"},
      {root + "/Work/Lib", "!is a folder, not a file"},
      {"/dev/null", "!not a regular file"},
      {"Q:\\Work\\X.dproj", "!drive Q: is not mapped"},
      {"q:/X.dproj", "!drive q: is not mapped"},
      {"C:\\\u65E5.dproj",
       "!\"\u65E5\" (U+65E5) is not in code page 1252; run with --codepage 932, a code page that "
       "has it"},
  };
  for (const auto& [given, expected] : rows) {
    std::string why;
    const std::optional<std::string> windows = win::UserFileToWindows(given, &why);
    EXPECT_EQ(windows ? *windows : "!" + why, expected) << given;
  }
}

TEST(ToWindowsPathTest, RoundTripsThroughToLinuxPath) {
  testsupport::DriveC dir;
  dir.Write("Work/\u8868/File.txt", "x");
  const testsupport::CodePageGuard codePage(932);
  const auto windows = win::ToWindowsPath(dir.Root() / "Work/\u8868/File.txt");
  ASSERT_TRUE(windows);
  EXPECT_EQ(win::ToLinuxPath(*windows), dir.Root() / "Work/\u8868/File.txt");
}

}  // namespace
