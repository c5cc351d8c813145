// What the program does when the command refuses, or when Save cannot finish: the boxes shown,
// the dialog staying open, and nothing on disk changing that should not.
#include <gtest/gtest.h>

#include "Harness.h"
#include "res/ResFile.h"

namespace apptest {
namespace {

struct RefusalCase {
  const char* name;
  const char* folder;  // under tests/app/data, copied to C:\Work\<folder>; "" for none
  const char* project;
  const char* box;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ShowsItsBoxAndChangesNothing) {
  const RefusalCase& c = GetParam();
  Workspace w;
  std::vector<std::string> rest{"--run", "Application Manifest"};
  if (*c.folder) {
    CopyTree(DataDir() / c.folder, w.dir.path() / "Work" / c.folder);
    fs::copy_file(DemoSource() / "Demo.res",
                  w.dir.path() / "Work" / c.folder / (std::string(c.project) + ".res"));
    rest.push_back((w.dir.path() / "Work" / c.folder / (std::string(c.project) + ".dproj")));
  }
  // Enter closes the box; --run ends when the command returns.
  const auto args = w.Args("~", rest);
  const auto before = TreeOf(w.dir.path());
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas(c.box)) << r.err;
  EXPECT_FALSE(r.ErrHas("Form shown: Application Manifest")) << r.err;
  EXPECT_TRUE(r.ErrHas("No changes on disk.")) << r.err;
  EXPECT_EQ(TreeOf(w.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Projects, Refusal,
    ::testing::Values(RefusalCase{"NoProjectOpen", "", "",
                                  "Box shown: Information: No Active project!"},
                      RefusalCase{"Library", "Library", "Tools",
                                  "Box shown: Information: Project type is not supported."},
                      RefusalCase{"UpperCaseExe", "Upper", "Upper",
                                  "Box shown: Information: Project type is not supported."},
                      RefusalCase{"NoExtension", "NoExt", "NoExt",
                                  "Box shown: Information: Project type is not supported."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveGuard, ReadOnlyOldManifestShowsTheErrorAndTheDialogStaysOpen) {
  Workspace w;
  const fs::path demo = w.dir.path() / "Work" / "Demo";
  CopyTree(DemoSource(), demo);
  WriteBytes(demo / "Demo.exe.manifest", "old\r\n");
  fs::permissions(demo / "Demo.exe.manifest",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  WriteBytes(demo / "ApplicationManifest.rc", "1 24 \"ApplicationManifest.manifest\"\r\n");
  // Save; the box waits (snapshot); Enter closes it; Cancel closes the dialog.
  const auto args = w.Args("{TAB 2}~{SNAPSHOT}~{CLICK btnCancel}",
                           {"--run", "Velmor.ApplicationManifest", (demo / "Demo.dproj")});
  const auto before = TreeOf(w.dir.path());
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas(R"(Box shown: Error: Cann't Delete file C:\Work\Demo\Demo.exe.manifest)"))
      << r.err;
  EXPECT_NE(r.out.find("Cann't Delete file C:\\Work\\Demo\\"), std::string::npos) << r.out;
  // Every step was used: the dialog was still there for Cancel.
  EXPECT_EQ(r.err.find("not used"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(demo / "Demo.exe.manifest"), "old\r\n");
  EXPECT_TRUE(fs::exists(demo / "ApplicationManifest.rc"));
  const res::ResFile after = res::ResFile::Open(demo / "Demo.res");
  bool manifestStill = false;
  for (std::size_t i = 0; i < after.size(); ++i)
    manifestStill |= after.entry(i).type == res::ResId::Ordinal(24) &&
                     after.entry(i).name == res::ResId::Ordinal(1);
  EXPECT_TRUE(manifestStill);
  // The first save of the project wrote its files as they were.
  EXPECT_EQ(TreeOf(w.dir.path()), before);
}

// The folder is not made for it: the project's output folder may be mistyped.
TEST(SaveGuard, MissingOutputFolderIsToldAndTheDialogStaysOpen) {
  Workspace w;
  const fs::path unbuilt = w.dir.path() / "Work" / "Unbuilt";
  CopyTree(DataDir() / "Unbuilt", unbuilt);
  // Save; the box waits (snapshot); Enter closes it; Cancel closes the dialog.
  const RunResult r =
      RunIde(w.Args("{TAB 2}~{SNAPSHOT}~{CLICK btnCancel}",
                    {"--run", "Application Manifest", (unbuilt / "Unbuilt.dproj")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas(
      R"(Opened project C:\Work\Unbuilt\Unbuilt.dproj (target C:\Work\Unbuilt\Bin\Unbuilt.exe))"))
      << r.err;
  EXPECT_TRUE(r.ErrHas(
      R"(Box shown: Error: The manifest C:\Work\Unbuilt\Bin\Unbuilt.exe.manifest could not be )"
      R"(saved: no such folder. Your text is still in )"
      R"(the editor: put that right and press Save again.)"))
      << r.err;
  EXPECT_NE(r.out.find("be saved: no such folder."), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("not used"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(unbuilt / "Bin"));
  EXPECT_FALSE(r.ErrHas(R"(  written C:\Work\Unbuilt\Bin\Unbuilt.exe.manifest)"));
}

TEST(SaveGuard, GroupWithActiveProjectSavesBesideTheActiveTarget) {
  Workspace w;
  const fs::path group = w.dir.path() / "Work" / "Group";
  CopyTree(DataDir() / "Group", group);
  for (const char* app : {"App1", "App2", "App3"})
    fs::copy_file(DemoSource() / "Demo.res", group / app / (std::string(app) + ".res"));
  const RunResult r =
      RunIde(w.Args("{SNAPSHOT}~{TAB 2}~{ESC}",
                    {(group / "Group.groupproj"), "--active", R"(C:\Work\Group\App2\App2.dproj)"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The project manager above the list: the group, its projects, the active one marked.
  EXPECT_NE(r.out.find("Group.groupproj"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("App2.dproj (active)"), std::string::npos) << r.out;
  EXPECT_EQ(ReadBytes(group / "App2" / "App2.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(group / "App1" / "App1.exe.manifest"));
  EXPECT_FALSE(fs::exists(group / "App3" / "App3.exe.manifest"));
  EXPECT_TRUE(
      r.ErrHas(R"(  renamed resource in C:\Work\Group\App2\App2.res: type 24, name 1 -> "2")"))
      << r.err;
  EXPECT_EQ(ReadBytes(group / "App1" / "App1.res"), ReadBytes(DemoSource() / "Demo.res"));
}

// A script that clicks a control the dialog lacks is refused at that step, with the names the
// dialog has; nothing is saved and the steps after it are left over.
TEST(ScriptRefusal, AClickOnAMissingControlEndsTheRunWithTheNamesThereAre) {
  Workspace w;
  const fs::path demo = w.dir.path() / "Work" / "Demo";
  CopyTree(DemoSource(), demo);
  const auto args =
      w.Args("{CLICK btnSaveAll}%s", {"--run", "Application Manifest", (demo / "Demo.dproj")});
  const auto before = TreeOf(w.dir.path());
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(
      r.ErrHas("ranvik-ide: key script: {CLICK btnSaveAll}: The window \"Application "
               "Manifest\" has no control named btnSaveAll; it has txtManifest, "
               "btnCancel, btnSave, lbLink"))
      << r.err;
  EXPECT_TRUE(r.ErrHas("2 key script steps were not used")) << r.err;
  EXPECT_EQ(TreeOf(w.dir.path()), before);
}

}  // namespace
}  // namespace apptest
