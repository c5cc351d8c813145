// Lookups while folders are listed once for many of them (FolderListingScope), and whole-file
// reads that hand back the identity of what they read.
#include <gtest/gtest.h>

#include <optional>

#include "support/Disk.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(not read)";
}

// A project's files as another tool spelled them, asked for under the names a project file gives.
TEST(FolderListingScopeTest, OtherCasesAreFoundAndAbsentFilesAbsent) {
  testsupport::DriveC dir;
  dir.Write("Work\\P1\\P1.dproj", "<Project/>");
  dir.Write("Work\\P1\\p1.DPR", "program P1;");
  dir.Write("Work\\P1\\P1.RES", "res");
  const win::FolderListingScope listings;
  for (int pass = 0; pass < 2; ++pass) {  // listed, then answered from the listing
    SCOPED_TRACE(pass);
    EXPECT_TRUE(win::FileExists("C:\\Work\\P1\\P1.res"));
    EXPECT_EQ(win::ToLinuxPath("C:\\Work\\P1\\P1.res"), dir.Root() / "Work/P1/P1.RES");
    EXPECT_EQ(Text(win::ReadFile("C:\\Work\\P1\\P1.dpr")), "program P1;");
    EXPECT_EQ(Text(win::ReadFile("C:\\work\\p1\\P1.dproj")), "<Project/>");
    EXPECT_TRUE(win::DirectoryExists("C:\\WORK\\p1"));
    EXPECT_FALSE(win::FileExists("C:\\Work\\P1"));

    EXPECT_FALSE(win::FileExists("C:\\Work\\P1\\Other.res"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::LastErrorMessage(), "C:\\Work\\P1\\Other.res: no such file.");
    EXPECT_FALSE(win::ReadFile("C:\\Work\\P1\\Other.res"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(win::DirectoryExists("C:\\Work\\P1\\Other"));
    EXPECT_FALSE(win::FileExists("C:\\Work\\P2\\P2.res"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  }
}

TEST(FolderListingScopeTest, ChangesThroughTheLayerAreSeenAndTheDiskOnceTheScopeEnds) {
  testsupport::DriveC dir;
  dir.MakeDir("Work");
  {
    const win::FolderListingScope listings;
    EXPECT_FALSE(win::FileExists("C:\\Work\\App.res"));  // the folder is listed
    ASSERT_TRUE(win::WriteFileAtomic("C:\\Work\\app.RES", std::string_view("x")));
    EXPECT_TRUE(win::FileExists("C:\\Work\\App.res"));
    EXPECT_EQ(win::ToLinuxPath("C:\\Work\\App.res"), dir.Root() / "Work/app.RES");
    ASSERT_TRUE(win::DeleteFile("C:\\Work\\APP.res"));
    EXPECT_FALSE(win::FileExists("C:\\Work\\App.res"));

    // Another program's file: within the scope the folder's listing answers, which is what
    // lists each folder once.
    dir.Write("Work\\OTHER.RES", "y");
    EXPECT_FALSE(win::FileExists("C:\\Work\\Other.res"));
    {
      const win::FolderListingScope inner;  // an inner scope shares the outer one's listings
    }
    EXPECT_FALSE(win::FileExists("C:\\Work\\Other.res"));
  }
  EXPECT_TRUE(win::FileExists("C:\\Work\\Other.res"));
  EXPECT_EQ(win::ToLinuxPath("C:\\Work\\Other.res"), dir.Root() / "Work/OTHER.RES");
  // And a new scope lists the folder as it is now.
  const win::FolderListingScope again;
  EXPECT_TRUE(win::FileExists("C:\\Work\\other.res"));
}

// More folders than a scope keeps listed at once: those it let go are listed again when asked.
TEST(FolderListingScopeTest, ManyFoldersAreAnsweredAsOne) {
  testsupport::DriveC dir;
  constexpr int kFolders = 150;
  for (int i = 0; i < kFolders; ++i) dir.Write("P" + std::to_string(i) + "\\P.RES", "res");
  const win::FolderListingScope listings;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kFolders; ++i) {
      const std::string folder = "C:\\P" + std::to_string(i) + "\\";
      SCOPED_TRACE(folder);
      EXPECT_TRUE(win::FileExists(folder + "p.res"));
      EXPECT_FALSE(win::FileExists(folder + "Q.res"));
      EXPECT_EQ(win::ToLinuxPath(folder + "p.Res"),
                dir.Root() / ("P" + std::to_string(i)) / "P.RES");
    }
  }
}

TEST(ReadFileIdentityTest, TheIdentityIsThatOfTheStateRead) {
  testsupport::DriveC dir;
  dir.Write("App.dproj", "<Project/>");
  std::optional<win::FileIdentity> identity;
  ASSERT_TRUE(win::ReadFile("C:\\App.dproj", SIZE_MAX, identity));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity, win::GetFileIdentity("C:\\App.dproj"));

  // Another program's write: the name has another identity, and a new read takes it.
  testsupport::WriteBytes(dir.At("App.dproj"), "<Project></Project>");
  EXPECT_NE(identity, win::GetFileIdentity("C:\\App.dproj"));
  std::optional<win::FileIdentity> again;
  EXPECT_EQ(Text(win::ReadFile("C:\\APP.DPROJ", SIZE_MAX, again)), "<Project></Project>");
  EXPECT_EQ(again, win::GetFileIdentity("C:\\App.dproj"));

  identity = win::FileIdentity{};
  EXPECT_FALSE(win::ReadFile("C:\\Missing.dproj", SIZE_MAX, identity));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(identity);
}

// Sizes around what the reader asks for at once and around the cap.
TEST(ReadFileIdentityTest, WholeFilesOfAnySizeUpToTheCap) {
  testsupport::DriveC dir;
  for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{300000}}) {
    SCOPED_TRACE(size);
    std::string content(size, 'a');
    for (std::size_t i = 0; i < size; i += 997) content[i] = static_cast<char>('A' + i % 26);
    dir.Write("Big.bin", content);
    std::optional<win::FileIdentity> identity;
    EXPECT_EQ(Text(win::ReadFile("C:\\Big.bin", size, identity)), content);
    EXPECT_TRUE(identity);
    EXPECT_FALSE(win::ReadFile("C:\\Big.bin", size - 1));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_TOO_LARGE);
  }
}

// A kernel file gives its size as 0 and its text in pieces: it is read to its end all the same.
TEST(ReadFileIdentityTest, AFileWhoseSizeSaysNothingIsReadToItsEnd) {
  if (!fs::exists("/proc/self/maps")) GTEST_SKIP() << "no /proc on this machine";
  testsupport::DriveC dir;  // Z: stays the root
  const std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile("Z:\\proc\\self\\maps");
  ASSERT_TRUE(bytes);
  const std::string text = Text(bytes);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("[stack]"), std::string::npos);
}

}  // namespace
