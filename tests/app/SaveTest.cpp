// The road of one save through the built program: pick the item in the New Items window, save
// the default manifest, and check the files on disk, the resource file and the messages log.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Harness.h"
#include "res/ResFile.h"

namespace apptest {
namespace {

class DemoSave : public ::testing::Test {
 protected:
  void SetUp() override { CopyTree(DemoSource(), project()); }
  fs::path project() const { return dir.path() / "Work" / "Demo"; }
  RunResult Run(const std::string& keys, std::vector<std::string> extra = {}) {
    WriteBytes(dir.path() / "keys.txt", keys);
    std::vector<std::string> args{"--drive", "C:=" + dir.path().string(), "--keys",
                                  (dir.path() / "keys.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (extra.empty()) args.push_back((project() / "Demo.dproj").string());
    return RunIde(args);
  }
  TempDir dir;
};

std::optional<std::size_t> FindEntry(const res::ResFile& file, const res::ResId& type,
                                     const res::ResId& name) {
  for (std::size_t i = 0; i < file.size(); ++i)
    if (file.entry(i).type == type && file.entry(i).name == name) return i;
  return std::nullopt;
}

TEST_F(DemoSave, DefaultTemplateIsWrittenAndTheEmbeddedManifestRenamed) {
  WriteBytes(project() / "ApplicationManifest.rc", "1 24 \"ApplicationManifest.manifest\"\r\n");
  const res::ResFile before = res::ResFile::Open(DemoSource() / "Demo.res");

  // Pick the item, look at the dialog, Tab Tab Enter presses Save, Esc leaves New Items.
  const RunResult r = Run("~{SNAPSHOT}{TAB 2}~{ESC}");
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_EQ(ManifestTemplate().size(), 1358u);
  EXPECT_FALSE(fs::exists(project() / "ApplicationManifest.rc"));

  const res::ResFile after = res::ResFile::Open(project() / "Demo.res");
  ASSERT_EQ(after.size(), before.size());
  const auto old = FindEntry(before, res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(old);
  EXPECT_FALSE(FindEntry(after, res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  const auto renamed = FindEntry(after, res::ResId::Ordinal(24), res::ResId::FromName(u"2"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(after.Data(*renamed), before.Data(*old));
  const std::string embedded = ReadBytes(DemoSource() / "Demo.manifest");
  EXPECT_EQ(after.Data(*renamed), std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == *old) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(after.entry(i).type, before.entry(i).type);
    EXPECT_EQ(after.entry(i).name, before.entry(i).name);
    EXPECT_EQ(after.entry(i).languageId, before.entry(i).languageId);
    EXPECT_EQ(after.Data(i), before.Data(i));
  }

  // The dialog named the file it was about to write.
  EXPECT_NE(r.out.find("Demo.exe.manifest"), std::string::npos) << r.out;
  for (const char* line : {
           R"(Opened project C:\Work\Demo\Demo.dproj (target C:\Work\Demo\Demo.exe))",
           "Form shown: New Items",
           "Form shown: Application Manifest",
           R"(Saved project C:\Work\Demo\Demo.dproj)",
           "Changes on disk:",
           R"(  written C:\Work\Demo\Demo.exe.manifest)",
           R"(  deleted C:\Work\Demo\ApplicationManifest.rc)",
           R"(  renamed resource in C:\Work\Demo\Demo.res: type 24, name 1 -> "2")",
       })
    EXPECT_TRUE(r.ErrHas(line)) << "missing log line: " << line << "\n" << r.err;
  EXPECT_EQ(r.err.find("key script steps were not used"), std::string::npos) << r.err;
}

TEST_F(DemoSave, AltSSavesTheEditedTextOverAnOldManifest) {
  WriteBytes(project() / "Demo.exe.manifest", "old manifest\r\n");
  // Ctrl+End puts the caret after the last line break; the added text has none after it.
  const RunResult r = Run("~^{END}<!-- edited -->%s{ESC}", {R"(C:\Work\Demo\Demo.dproj)"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(project() / "Demo.exe.manifest"), ManifestTemplate() + "<!-- edited -->");
  // The new file takes the old one's place in one step; it is never deleted on the way.
  EXPECT_TRUE(r.ErrHas("  replaced C:\\Work\\Demo\\Demo.exe.manifest")) << r.err;
  EXPECT_FALSE(r.ErrHas("  deleted C:\\Work\\Demo\\Demo.exe.manifest")) << r.err;
}

// Back in New Items, the window lists what the pick changed on disk, each change once, or says
// that nothing changed.
TEST_F(DemoSave, NewItemsShowsWhatThePickChangedOnDisk) {
  const struct {
    const char* keys;
    std::vector<std::string> lines;  // consecutive lines of the window, inside its frame
  } cases[] = {
      {"~{TAB 2}~{SNAPSHOT}{ESC}",
       {"Last pick: Application Manifest", "Changes on disk:",
        "  written C:\\Work\\Demo\\Demo.exe.manifest", "  replaced C:\\Work\\Demo\\Demo.res",
        "  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""}},
      {"~%c{SNAPSHOT}{ESC}", {"Last pick: Application Manifest", "No changes on disk."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    CopyTree(DemoSource(), project());
    const RunResult r = Run(c.keys);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> shown;
    std::size_t at = 0;
    for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = r.out.substr(at, end - at);
      const std::size_t left = line.find("\u2502 ");
      const std::size_t right = line.rfind("\u2502");
      if (left == std::string::npos || right <= left) continue;
      line = line.substr(left + 4, right - left - 4);
      line.erase(line.find_last_not_of(' ') + 1);
      shown.push_back(line);
    }
    std::vector<std::string> expected = c.lines;
    expected.push_back("");  // and nothing more
    const auto first = std::find(shown.begin(), shown.end(), expected.front());
    ASSERT_LE(expected.size(), static_cast<std::size_t>(shown.end() - first)) << r.out;
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << r.out;
  }
}

TEST_F(DemoSave, ScriptThatRunsOutWhileTheDialogWaitsFailsAndWritesNothing) {
  WriteBytes(dir.path() / "keys.txt", "~abc");
  const auto tree = TreeOf(dir.path());
  const RunResult r = Run("~abc");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.LastErrLine(),
            "ranvik-ide: the key script ran out while the window \"Application Manifest\" was "
            "waiting");
  EXPECT_EQ(TreeOf(dir.path()), tree);
}

TEST_F(DemoSave, UnusedStepsAreLoggedButAreNoFailure) {
  // Esc leaves at once; the rest of the script is never read.
  const RunResult r = Run("{ESC}ab{TAB}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas("3 key script steps were not used")) << r.err;
  EXPECT_FALSE(fs::exists(project() / "Demo.exe.manifest"));
}

TEST(Demo, CopiesTheDemoIntoAScratchFolderAndSavesThere) {
  TempDir tmp;
  WriteBytes(tmp.path() / "keys.txt", "~{TAB 2}~q");
  const RunResult r = RunIde({"--demo", "--keys", (tmp.path() / "keys.txt").string()},
                             {.input = "", .env = {{"TMPDIR", tmp.path().string()}}});
  ASSERT_EQ(r.status, 0) << r.err;
  std::optional<fs::path> scratch;
  for (const auto& e : fs::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind("ranvik-demo-", 0) == 0) scratch = e.path();
  ASSERT_TRUE(scratch) << r.err;
  const fs::path demo = *scratch / "Work" / "Demo";
  EXPECT_NE(r.err.find(demo.string()), std::string::npos) << "the log names the scratch folder\n"
                                                          << r.err;
  EXPECT_TRUE(r.ErrHas(R"(Opened project C:\Work\Demo\Demo.dproj (target C:\Work\Demo\Demo.exe))"))
      << r.err;
  EXPECT_EQ(ReadBytes(demo / "Demo.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(DemoSource() / "Demo.exe.manifest"));
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

struct CodePageCase {
  const char* name;
  const char* codePage;
  const char* folder;  // UTF-8 on disk
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CodePageCase& c, std::ostream* os) {
  *os << c.name;
}

class CodePageSave : public ::testing::TestWithParam<CodePageCase> {};

// Folder names outside ASCII travel as code-page text through the IDE and the add-in and come
// back as UTF-8 in the log and on disk; in code page 932 the trail byte of 表 is a backslash.
TEST_P(CodePageSave, SavesBesideATargetInAFolderWithThatName) {
  const CodePageCase& c = GetParam();
  TempDir dir;
  const fs::path project = dir.path() / "Work" / fs::path(c.folder);
  CopyTree(DemoSource(), project);
  WriteBytes(dir.path() / "keys.txt", "{TAB 2}~");
  const RunResult r = RunIde({"--codepage", c.codePage, "--drive", "C:=" + dir.path().string(),
                              "--keys", (dir.path() / "keys.txt").string(), "--run",
                              "Application Manifest", (project / "Demo.dproj").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string folder = std::string("C:\\Work\\") + c.folder + "\\";
  EXPECT_TRUE(r.ErrHas("Opened project " + folder + "Demo.dproj (target " + folder + "Demo.exe)"))
      << r.err;
  EXPECT_TRUE(r.ErrHas("  written " + folder + "Demo.exe.manifest")) << r.err;
  EXPECT_EQ(ReadBytes(project / "Demo.exe.manifest"), ManifestTemplate());
}

INSTANTIATE_TEST_SUITE_P(Folders, CodePageSave,
                         ::testing::Values(CodePageCase{"Western", "1252", "B\u00fcro"},
                                           CodePageCase{"Japanese", "932", "\u8868\u793a"}),
                         [](const auto& info) { return std::string(info.param.name); });

// In code page 932 ア (0x83 0x41) and ヂ (0x83 0x61) differ only in a trail byte that is an ASCII
// letter's code: they are two files, so both projects open and --active picks the one named.
TEST(CodePage932, NamesThatDifferInATrailByteAreTwoProjects) {
  TempDir dir;
  const fs::path folder = dir.path() / "Work" / "Kana";
  CopyTree(DemoSource(), folder);
  fs::rename(folder / "Demo.dproj", folder / "\u30A2.dproj");
  fs::copy_file(folder / "\u30A2.dproj", folder / "\u30C2.dproj");
  WriteBytes(dir.path() / "keys.txt", "{SNAPSHOT}{ESC}");
  const RunResult r =
      RunIde({"--codepage", "932", "--drive", "C:=" + dir.path().string(), "--keys",
              (dir.path() / "keys.txt").string(), "--active", (folder / "\u30C2.dproj").string(),
              (folder / "\u30A2.dproj").string(), (folder / "\u30C2.dproj").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"\u30A2", "\u30C2"})
    EXPECT_TRUE(r.ErrHas(std::string("Opened project C:\\Work\\Kana\\") + name +
                         ".dproj (target C:\\Work\\Kana\\Demo.exe)"))
        << r.err;
  EXPECT_EQ(r.err.find("already open"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\u30C2.dproj (active)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\u30A2.dproj (active)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\u30A2.dproj"), std::string::npos) << r.out;
}

// A file saved by one IDE version and edited by another: Base is set only through the "or"
// groups of the configurations, and its output folder, two levels up, is where the manifest
// goes (not the project folder).
TEST(MixedProjectFile, ManifestGoesBesideTheTargetInTheBaseOutputFolder) {
  TempDir dir;
  const fs::path folder = dir.path() / "Work" / "MsBuild" / "Mixed";
  CopyTree(testsupport::DataDir("ide") / "MsBuild" / "Mixed", folder);
  fs::copy_file(DemoSource() / "Demo.res", folder / "Mixed.res");
  fs::create_directories(dir.path() / "Work" / "bin");
  WriteBytes(dir.path() / "keys.txt", "{TAB 2}~");
  const RunResult r =
      RunIde({"--drive", "C:=" + dir.path().string(), "--keys", (dir.path() / "keys.txt").string(),
              "--run", "Application Manifest", (folder / "Mixed.dproj").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas(
      R"(Opened project C:\Work\MsBuild\Mixed\Mixed.dproj (target C:\Work\bin\Mixed.exe))"))
      << r.err;
  EXPECT_TRUE(r.ErrHas(R"(  written C:\Work\bin\Mixed.exe.manifest)")) << r.err;
  EXPECT_EQ(ReadBytes(dir.path() / "Work" / "bin" / "Mixed.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(fs::exists(folder / "Mixed.exe.manifest"));
}

}  // namespace
}  // namespace apptest
