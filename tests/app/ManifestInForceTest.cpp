// The manifest in force through the built program, driven by key scripts: opened from the file
// beside the target and from the project's resource file by the editor's menu, saved back byte
// for byte; undone; the item disabled; and what still overrides the new file after Save (a
// linked resource file, the program already built).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "res/ResFile.h"
#include "support/PeFixture.h"

namespace apptest {
namespace {

class InForce : public ::testing::Test {
 protected:
  void SetUp() override { CopyTree(DemoSource(), project()); }
  fs::path project() const { return dir.path() / "Work" / "Demo"; }
  RunResult Run(const std::string& keys) {
    WriteBytes(dir.path() / "keys.txt", keys);
    return RunIde({"--drive", "C:=" + dir.path().string(), "--keys",
                   (dir.path() / "keys.txt").string(), (project() / "Demo.dproj").string()});
  }
  void ExpectAllKeysUsed(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("key script steps were not used"), std::string::npos) << r.err;
  }
  TempDir dir;
};

// Pick the item, open the editor's menu and the manifest in force, then Tab Tab Enter saves and
// Esc leaves New Items.
const char* const kOpenAndSave = "~+{F10}o{TAB 2}~{ESC}";

TEST_F(InForce, TheFileBesideTheTargetOpensAndIsSavedAsItWas) {
  // windows-1252, with a character that takes another byte in UTF-8.
  std::string manifest = ReadBytes(DemoSource() / "Demo.manifest");
  const std::string utf8 = "encoding=\"UTF-8\"";
  ASSERT_NE(manifest.find(utf8), std::string::npos);
  manifest.replace(manifest.find(utf8), utf8.size(), "encoding=\"windows-1252\"");
  manifest.insert(manifest.find("?>") + 2, "\n<!-- d\xE9j\xE0 vu -->");
  WriteBytes(project() / "Demo.exe.manifest", manifest);
  const RunResult r = Run(kOpenAndSave);
  ExpectAllKeysUsed(r);
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), manifest);
  EXPECT_TRUE(r.ErrContains("The manifest in force is embedded in C:\\Work\\Demo\\Demo.res"))
      << r.err;
}

TEST_F(InForce, TheEmbeddedManifestOpensAndIsSavedAsItWas) {
  const RunResult r = Run(kOpenAndSave);
  ExpectAllKeysUsed(r);
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ReadBytes(DemoSource() / "Demo.manifest"));
  EXPECT_TRUE(
      r.ErrHas("The manifest in force is embedded in C:\\Work\\Demo\\Demo.res (type 24, name 1)."))
      << r.err;
}

TEST_F(InForce, UndoTakesTheOpenedManifestBack) {
  const RunResult r = Run("~+{F10}o^z{TAB 2}~{ESC}");
  ExpectAllKeysUsed(r);
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ManifestTemplate());
}

TEST_F(InForce, TheItemIsDisabledWithoutAManifestAnywhere) {
  {
    res::ResFile file = res::ResFile::Open(project() / "Demo.res");
    const auto at = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
    ASSERT_TRUE(at);
    file.Remove(*at);
    const auto bytes = file.ToBytes();
    WriteBytes(project() / "Demo.res", std::string(bytes.begin(), bytes.end()));
  }
  // The letter of a disabled item chooses nothing; the menu stays open until Esc.
  const RunResult r = Run("~+{F10}o{ESC}{TAB 2}~{ESC}");
  ExpectAllKeysUsed(r);
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(r.ErrContains("The manifest in force")) << r.err;
}

TEST_F(InForce, ASecondResourceFileWithAManifestIsABoxNamingItAndOneWithoutIsNot) {
  for (const bool holdsOne : {true, false}) {
    SCOPED_TRACE(holdsOne ? "with a manifest" : "without");
    {
      res::ResFile file = res::ResFile::Open(DemoSource() / "Demo.res");
      if (!holdsOne) file.Remove(*file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
      const auto bytes = file.ToBytes();
      WriteBytes(project() / "WindowsXP.res", std::string(bytes.begin(), bytes.end()));
    }
    std::string dpr = ReadBytes(DemoSource() / "Demo.dpr");
    dpr.insert(dpr.find("{$R *.res}"), "{$R WindowsXP.res}\r\n");
    WriteBytes(project() / "Demo.dpr", dpr);
    // The box's OK is the Enter after Save.
    const RunResult r = Run(holdsOne ? "~{TAB 2}~~{ESC}" : "~{TAB 2}~{ESC}");
    ExpectAllKeysUsed(r);
    EXPECT_EQ(r.ErrContains("Box shown: Error: The manifest in C:\\Work\\Demo\\WindowsXP.res "
                            "applies, not the file just written "
                            "(C:\\Work\\Demo\\Demo.exe.manifest)"),
              holdsOne)
        << r.err;
    fs::remove(project() / "Demo.exe.manifest");
    CopyTree(DemoSource(), project());
  }
}

// An error box's text stays in the messages once the box is answered (the add-in's "still
// applies"), and the IDE's refusal, in the messages already, is not told again for its box. The
// pane is read from its end up, three rows at a time.
TEST_F(InForce, AnErrorBoxsTextStaysInTheMessagesOnce) {
  fs::permissions(project() / "Demo.res", fs::perms::owner_write, fs::perm_options::remove);
  WriteBytes(dir.path() / "keys.txt",
             "~{TAB 2}~~~{TAB 2}{UP 3}{SNAPSHOT}{UP 3}{SNAPSHOT}{UP 3}{SNAPSHOT}{ESC}n");
  const RunResult r =
      RunIde({"--drive", "C:=" + dir.path().string(), "--snapshot-size", "80x24", "--keys",
              (dir.path() / "keys.txt").string(), (project() / "Demo.dproj").string()});
  ExpectAllKeysUsed(r);
  std::vector<std::string> pane;  // the rows under "Messages:" of each snapshot
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);)
    if (line.find("│ Messages:") != std::string::npos)
      for (int k = 0; k < 3 && std::getline(out, line); ++k) pane.push_back(line);
  ASSERT_EQ(pane.size(), 9u) << r.out;
  EXPECT_NE(
      pane[1].find("│ Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still applies"),
      std::string::npos)
      << r.out;
  EXPECT_NE(pane[3].find("│ Error: C:\\Work\\Demo\\Demo.res: the file is read-only"),
            std::string::npos)
      << r.out;
  EXPECT_NE(pane[4].find("│     then try again."), std::string::npos) << r.out;
  EXPECT_NE(pane[5].find("│ Write failed: "), std::string::npos) << r.out;
  EXPECT_NE(pane[7].find("│ Write failed: "), std::string::npos) << r.out;
}

// The script ending while that box waits is the script's fault, told as such and failing the
// run, not a project that could not be read.
TEST_F(InForce, AScriptEndingAtTheLinkedFilesBoxFailsTheRun) {
  {
    const res::ResFile file = res::ResFile::Open(DemoSource() / "Demo.res");
    const auto bytes = file.ToBytes();
    WriteBytes(project() / "WindowsXP.res", std::string(bytes.begin(), bytes.end()));
  }
  std::string dpr = ReadBytes(DemoSource() / "Demo.dpr");
  dpr.insert(dpr.find("{$R *.res}"), "{$R WindowsXP.res}\r\n");
  WriteBytes(project() / "Demo.dpr", dpr);
  const RunResult r = Run("~{TAB 2}~");
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrContains("the window \"Error\" was waiting")) << r.err;
  EXPECT_FALSE(r.ErrContains("could not be read")) << r.err;
}

TEST_F(InForce, TheProgramBuiltIsToldOfAfterSave) {
  const std::string target = "C:\\Work\\Demo\\Demo.exe";
  WriteBytes(project() / "Demo.exe", testsupport::MakePe(false, {{24, 1, 1033, "<assembly/>"}}));
  RunResult r = Run("~{TAB 2}~{ESC}");
  ExpectAllKeysUsed(r);
  EXPECT_TRUE(r.ErrHas(target + ", as last built, embeds a manifest of its own, which applies "
                                "until the project is built again."))
      << r.err;
  WriteBytes(project() / "Demo.exe", testsupport::MakePe(true, {{3, 1, 1033, "icon"}}));
  r = Run("~{TAB 2}~{ESC}");
  ExpectAllKeysUsed(r);
  EXPECT_TRUE(r.ErrHas(target + " embeds no manifest, but Windows may keep what it saw when the "
                                "program last ran until the program is built again or its time "
                                "changes."))
      << r.err;
}

// Told while the dialog hid the pane, the line over the screen's last row goes with the dialog:
// back in New Items the pane shows the message, and the last row is New Items' own again.
TEST_F(InForce, TheLineOverTheLastRowGoesWhenThePaneShowsAgain) {
  WriteBytes(project() / "Demo.exe", testsupport::MakePe(false, {{24, 1, 1033, "<assembly/>"}}));
  WriteBytes(dir.path() / "keys.txt", "~{TAB 2}~{SNAPSHOT}{ESC}");
  const RunResult r =
      RunIde({"--drive", "C:=" + dir.path().string(), "--snapshot-size", "80x24", "--keys",
              (dir.path() / "keys.txt").string(), (project() / "Demo.dproj").string()});
  ExpectAllKeysUsed(r);
  std::vector<std::string> rows;
  for (std::size_t at = 0, lf; (lf = r.out.find('\n', at)) != std::string::npos; at = lf + 1)
    rows.push_back(r.out.substr(at, lf - at));
  ASSERT_GE(rows.size(), 24u) << r.out;
  EXPECT_NE(r.out.find("embeds a manifest of its own"), std::string::npos) << r.out;
  EXPECT_EQ(rows[23].find("Demo.exe"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace apptest
