// Save's check through the built program, driven by key scripts: a typo answered No leaves the
// disk as it was and the dialog open with the text; answered Yes, the text is saved byte for
// byte; the template is saved with no box at all.
#include <gtest/gtest.h>

#include <string>

#include "Harness.h"

namespace apptest {
namespace {

// Pick the item, then turn the template's line 36 level into "requireAdministator".
const char* const kPickAndTypo = "~^{END}{UP 5}{HOME}{RIGHT 49}{DEL}";

class CheckedSave : public ::testing::Test {
 protected:
  void SetUp() override { CopyTree(DemoSource(), project()); }
  fs::path project() const { return dir_.path() / "Work" / "Demo"; }
  RunResult Run(const std::string& keys) {
    WriteBytes(scripts_.path() / "keys.txt", keys);
    return RunIde({"--drive", "C:=" + dir_.path().string(), "--keys",
                   (scripts_.path() / "keys.txt").string(), (project() / "Demo.dproj").string()});
  }
  static std::string Typo() {
    std::string text = ManifestTemplate();
    return text.replace(text.rfind("requireAdministrator"), 20, "requireAdministator");
  }
  static int Boxes(const RunResult& r) {
    int boxes = 0;
    for (const std::string& line : r.ErrLines())
      if (line.starts_with("Box shown: Warning: Windows would refuse this manifest")) ++boxes;
    return boxes;
  }
  TempDir dir_, scripts_;
};

TEST_F(CheckedSave, ATypoAnsweredNoChangesNothingOnDiskAndKeepsTheDialogWithTheText) {
  const Tree before = TreeOf(dir_.path());
  const RunResult r = Run(std::string(kPickAndTypo) + "%s{SNAPSHOT}%n{SNAPSHOT}%c{ESC}");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TreeOf(dir_.path()), before);
  EXPECT_EQ(Boxes(r), 1) << r.err;
  EXPECT_FALSE(r.ErrContains("Saved project")) << r.err;
  // The box, then the dialog again with the editor focused on the typed text.
  const std::size_t box = r.out.find("Save it anyway?");
  ASSERT_NE(box, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line 36, column 35: level \"requireAdministator\""), std::string::npos)
      << r.out;
  const std::size_t dialog = r.out.find("focus: txtManifest", box);
  ASSERT_NE(dialog, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("level=\"requireAdministator\"", box), std::string::npos) << r.out;
  EXPECT_TRUE(r.ErrHas("No changes on disk.")) << r.err;
}

TEST_F(CheckedSave, TheSameTypoAnsweredYesIsSavedByteForByte) {
  const RunResult r = Run(std::string(kPickAndTypo) + "%s%n%s%y{ESC}");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Boxes(r), 2) << r.err;
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), Typo());
  EXPECT_TRUE(r.ErrHas("  written C:\\Work\\Demo\\Demo.exe.manifest")) << r.err;
  EXPECT_TRUE(r.ErrHas("  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""))
      << r.err;
}

TEST_F(CheckedSave, TheTemplateIsSavedWithNoBox) {
  const RunResult r = Run("~%s{ESC}");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(r.ErrContains("Box shown")) << r.err;
  EXPECT_FALSE(r.ErrContains("[Manifest Warning]")) << r.err;
}

}  // namespace
}  // namespace apptest
