// Project files another program changes while the dialog is open, and project files that are
// symbolic links: a file rewritten in place between opening and saving is never overwritten and
// never copied from at its old offsets; the IDE refuses it in its own error box, Save answers
// false and the dialog waits. A .res that is a link is saved through it, the link kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"
#include "win/Windows.h"

namespace faults {
namespace {

const char* const kDialog = "Form shown: Application Manifest";

struct OutsideEdit {
  const char* file;   // in the project folder
  std::string bytes;  // what the other program writes in its place
};

void PrintTo(const OutsideEdit& c, std::ostream* os) {
  *os << c.file;
}

class ChangedWhileOpen : public ::testing::TestWithParam<OutsideEdit> {};

TEST_P(ChangedWhileOpen, IsRefusedByNameAndKeepsTheOtherProgramsBytes) {
  const OutsideEdit& c = GetParam();
  Road road;
  const fs::path file = road.Disk().Demo() / c.file;
  const std::string windowsName = std::string("C:\\Work\\Demo\\") + c.file;
  const std::string box = "Box shown: Error: " + windowsName +
                          ": another program changed this file after the project was opened, "
                          "so it was not overwritten; reopen the project to take those changes.";
  bool waited = false;
  Tree midway;
  road.Run(Do([&](vcl::TCustomForm&) {
             // Rewritten in place (same inode), as an editor that does not replace files does.
             std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
           }) +
           Keys("%s{ENTER}") + Do([&](vcl::TCustomForm& front) {
             waited = front.ClassName() == "TfrmManifestForm";
             midway = TreeOf(road.Disk().Root());
           }) +
           Keys("{CLOSE}"));
  EXPECT_TRUE(waited) << "the dialog should wait after the refused save";
  EXPECT_EQ(road.WindowsShown(), (std::vector<std::string>{kDialog, box}));
  EXPECT_EQ(ReadBytes(file), c.bytes);
  EXPECT_EQ(midway.count("Work/Demo/Demo.exe.manifest"), 0u);
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.res"),
            std::string(c.file) == "Demo.res" ? c.bytes : ReadBytes(DemoSource() / "Demo.res"));
  EXPECT_TRUE(road.RunLogHas("Save of project C:\\Work\\Demo\\Demo.dproj failed: " +
                             box.substr(std::string("Box shown: Error: ").size())));
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, ChangedWhileOpen,
    ::testing::Values(OutsideEdit{"Demo.dproj", "<Project>edited elsewhere</Project>\r\n"},
                      OutsideEdit{"Demo.dpr", "program Demo; { edited elsewhere } begin end.\r\n"},
                      // A whole .res of another shape: the old offsets would copy garbage.
                      OutsideEdit{"Demo.res", std::string(32, '\0') + "edited elsewhere"}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(name.find('.') + 1);
    });

// Only their time moved while the dialog was open, as a touch, a checkout of the same bytes
// (a new file in its place) or a backup restored does: every project file is still the one the
// IDE read, and the save goes through.
enum class Touch { TimeOnly, SameBytesNewFile };

class TouchedWhileOpen : public ::testing::TestWithParam<Touch> {};

TEST_P(TouchedWhileOpen, IsNoChangeAndTheSaveGoesThrough) {
  Road road;
  const fs::path demo = road.Disk().Demo();
  const char* const files[] = {"Demo.dproj", "Demo.dpr", "Demo.res"};
  road.Run(Do([&](vcl::TCustomForm&) {
             for (const char* name : files) {
               const fs::path file = demo / name;
               const auto later = fs::last_write_time(file) + std::chrono::seconds(90);
               if (GetParam() == Touch::SameBytesNewFile) {
                 const std::string bytes = ReadBytes(file);
                 fs::remove(file);
                 WriteBytes(file, bytes);
               }
               fs::last_write_time(file, later);
             }
           }) +
           Keys("%s"));
  EXPECT_EQ(road.WindowsShown(), std::vector<std::string>{kDialog});
  EXPECT_EQ(ReadBytes(demo / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_EQ(ReadBytes(demo / "Demo.res"), RenamedDemoRes());
  EXPECT_EQ(ReadBytes(demo / "Demo.dproj"), ReadBytes(DemoSource() / "Demo.dproj"));
  EXPECT_TRUE(
      road.RunLogHas("  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""));
  for (const std::string& line : road.RunLog()) EXPECT_FALSE(line.starts_with("Save of")) << line;
}

// Other bytes of the same size are a change, whatever the time says.
TEST(TouchedWhileOpen, ButRewrittenWithOtherBytesOfTheSameSizeIsRefused) {
  Road road;
  const fs::path dpr = road.Disk().Demo() / "Demo.dpr";
  std::string edited = ReadBytes(dpr);
  edited[edited.find("Demo")] = 'd';
  road.Run(Do([&](vcl::TCustomForm&) {
             const auto later = fs::last_write_time(dpr) + std::chrono::seconds(90);
             std::ofstream(dpr, std::ios::binary | std::ios::trunc) << edited;
             fs::last_write_time(dpr, later);  // as an edit a moment later moves it
           }) +
           Keys("%s{ENTER}{CLOSE}"));
  EXPECT_EQ(ReadBytes(dpr), edited);
  EXPECT_FALSE(fs::exists(road.Disk().Demo() / "Demo.exe.manifest"));
  EXPECT_TRUE(road.RunLogHas(
      "Save of project C:\\Work\\Demo\\Demo.dproj failed: C:\\Work\\Demo\\Demo.dpr: another "
      "program changed this file after the project was opened, so it was not overwritten; reopen "
      "the project to take those changes."));
}

INSTANTIATE_TEST_SUITE_P(Ways, TouchedWhileOpen,
                         ::testing::Values(Touch::TimeOnly, Touch::SameBytesNewFile),
                         [](const auto& info) {
                           return info.param == Touch::TimeOnly ? "TimeOnly" : "SameBytesNewFile";
                         });

// The .res changed after the dialog's first save, while the rename is pending: the rename's
// save is refused, and the summary does not claim the rename.
TEST(ChangedAfterTheFirstSave, TheRenameIsNotClaimed) {
  Road road;
  const fs::path res = road.Disk().Demo() / "Demo.res";
  const std::string other = ReadBytes(DemoSource() / "Demo.res") + std::string(4, '\0');
  // Armed once the manifest is written: between the first save and the rename's.
  const int observer = win::AddFileObserver([&](win::FileEvent event, const rtl::AnsiString& path) {
    if (event == win::FileEvent::Written && path.ends_with(".manifest"))
      std::ofstream(res, std::ios::binary | std::ios::trunc) << other;
  });
  road.Run(Keys("%s{ENTER 2}"));
  win::RemoveFileObserver(observer);
  EXPECT_EQ(ReadBytes(res), other);
  EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.exe.manifest"), ManifestTemplate());
  const std::vector<std::string> windows = road.WindowsShown();
  ASSERT_EQ(windows.size(), 3u);  // the dialog, the rename's save and the final save
  EXPECT_TRUE(windows[1].starts_with("Box shown: Error: C:\\Work\\Demo\\Demo.res: ")) << windows[1];
  EXPECT_TRUE(road.RunLogHas("Changes on disk:"));
  EXPECT_TRUE(road.RunLogHas("  written C:\\Work\\Demo\\Demo.exe.manifest"));
  for (const std::string& line : road.RunLog()) {
    EXPECT_FALSE(line.starts_with("  renamed resource")) << line;
    EXPECT_FALSE(line.starts_with("  replaced C:\\Work\\Demo\\Demo.res")) << line;
  }
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
}

// A .res that is a symbolic link into a shared folder: the file it points at gets the renamed
// entry, the link stays, the file keeps its mode and (where the process may set it) its owner.
TEST(LinkedResources, AreSavedThroughTheLink) {
  Road road(false);
  const fs::path shared = road.Disk().Root() / "Shared";
  fs::create_directories(shared);
  fs::rename(road.Disk().Demo() / "Demo.res", shared / "Demo.res");
  ASSERT_EQ(::symlink("../../Shared/Demo.res", (road.Disk().Demo() / "Demo.res").c_str()), 0);
  ASSERT_EQ(::chmod((shared / "Demo.res").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((shared / "Demo.res").c_str(), 65534, 65534), 0);
  }
  road.Ide().OpenFile("C:\\Work\\Demo\\Demo.dproj");

  road.Run(Keys("%s"));
  EXPECT_EQ(road.WindowsShown(), std::vector<std::string>{kDialog});
  EXPECT_TRUE(fs::is_symlink(road.Disk().Demo() / "Demo.res"));
  EXPECT_EQ(ReadBytes(shared / "Demo.res"), RenamedDemoRes());
  struct stat st {};
  ASSERT_EQ(::stat((shared / "Demo.res").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_TRUE(
      road.RunLogHas("  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""));
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
}

}  // namespace
}  // namespace faults
