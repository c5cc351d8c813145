// Project files that are broken or say odd things: a .dproj that cannot be read as a project
// is refused with a message naming it; output folders that climb, sit on another drive, are
// very long or hold control characters open, and Save either writes the manifest where the
// target says or stops without a box, the failed write named in the messages log; a project
// group opens what it can of what it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Road.h"
#include "rtl/CodePage.h"
#include "support/Throws.h"
#include "win/Windows.h"

namespace faults {
namespace {

// The name the IDE is given. The tests write the same file through the sandbox as
// Work\Bad\Bad.dproj, so the two spellings must change together.
const char* const kDproj = "C:\\Work\\Bad\\Bad.dproj";

// Both arguments are pasted in unescaped, so they must be finished XML elements. MainSource is
// left to the caller, because some rows need it to name a file that does not exist.
std::string Dproj(const std::string& properties, const std::string& items = "") {
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
         "  <PropertyGroup>\n"
         "    <Configuration Condition=\" '$(Configuration)' == '' \">Debug</Configuration>\n" +
         properties +
         "  </PropertyGroup>\n"
         "  <ItemGroup>\n"
         "    <DelphiCompile Include=\"Bad.dpr\"><MainSource>MainSource</MainSource>"
         "</DelphiCompile>\n" +
         items + "  </ItemGroup>\n</Project>\n";
}
// The output is not escaped either, which lets a row write a control character as a reference such
// as &#x1b; and have the XML reader turn it into the real byte.
std::string WithOutput(const std::string& output) {
  return Dproj("    <MainSource>Bad.dpr</MainSource>\n    <DCC_ExeOutput>" + output +
               "</DCC_ExeOutput>\n");
}
const char* const kProgram = "program Bad;\r\n\r\nbegin\r\nend.\r\n";

// ---- Files that are not projects -----------------------------------------------------------

struct Refusal {
  const char* name;
  std::string dproj;
  // Written as Bad.dpr in each row, even where the project names another main source or none, so a
  // refusal does not come from an empty folder.
  std::string mainSource = kProgram;
  // An empty string is found in any message, so a row with "" checks only that the message starts
  // with the project's path.
  std::string says;  // a part of the message after the file's name
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
// contents, which for one row include a name of 1,048,576 characters.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class RefusedProject : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedProject, IsNamedInTheMessageAndNothingOpens) {
  const Refusal& c = GetParam();
  Sandbox disk;
  fs::create_directories(disk.At("Work\\Bad"));
  WriteBytes(disk.At("Work\\Bad\\Bad.dproj"), c.dproj);
  WriteBytes(disk.At("Work\\Bad\\Bad.dpr"), c.mainSource);
  ide::Ide ide;
  // The wording is checked only when an ide::Error was caught; the checks after this block run
  // either way.
  if (const auto e = testsupport::Thrown<ide::Error>([&] { ide.OpenFile(kDproj); })) {
    const std::string message = e->what();
    // Cut to 300 characters, since a message may repeat a main source name of a megabyte.
    EXPECT_TRUE(message.starts_with(std::string(kDproj) + ":")) << message.substr(0, 300);
    EXPECT_NE(message.find(c.says), std::string::npos) << message.substr(0, 300);
  }
  // A refused open must leave nothing half open in the IDE and must not touch the project file.
  EXPECT_EQ(ide.ModuleCount(), 0);
  EXPECT_EQ(ReadBytes(disk.At("Work\\Bad\\Bad.dproj")), c.dproj);
}

// The Binary row passes its length, 8, because the text starts with a zero byte: built from the
// pointer alone the string would be empty and the row would repeat Empty. MainSourceIsAUnit has a
// sound project file, so its refusal has to come from reading Bad.dpr.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedProject,
    ::testing::Values(
        Refusal{"Empty", "", kProgram, ""},
        Refusal{"Unclosed", "<Project><PropertyGroup><MainSource>Bad.dpr</MainSource>", kProgram,
                "XML"},
        Refusal{"Binary", std::string("\x00\x01\xff\xfe<\x1b[2J", 8), kProgram, ""},
        Refusal{"OtherRoot", "<html><body/></html>", kProgram, ""},
        Refusal{"NoMainSource",
                "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">"
                "<PropertyGroup><Configuration>Debug</Configuration></PropertyGroup></Project>",
                kProgram, "MainSource"},
        Refusal{"MissingMainSource", Dproj("    <MainSource>Gone.dpr</MainSource>\n"), kProgram,
                "not found"},
        Refusal{"MainSourceIsAUnit", Dproj("    <MainSource>Bad.dpr</MainSource>\n"),
                "unit Bad;\r\ninterface\r\nimplementation\r\nend.\r\n", "not a program"},
        Refusal{"HugeMainSource",
                Dproj("    <MainSource>" + std::string(1 << 20, 'm') + ".dpr</MainSource>\n"),
                kProgram, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Odd output folders ------------------------------------------------------------------

struct OddOutput {
  const char* name;
  // Goes into DCC_ExeOutput as XML text, so it is the spelling before references are decoded,
  // while the target below holds the decoded bytes.
  std::string output;
  std::string target;      // the target name the project answers
  // Relative to the sandbox root and written with "/". Being empty is what switches the test to
  // the checks for a failed save.
  std::string manifestAt;  // where Save puts the manifest, below C:; "" when it cannot
  // Created below the root before the project opens. A row whose folder does not exist leaves it
  // empty, as MissingFolder does to make the save fail.
  std::string createFolder = "";
  // Left empty in a failing row, it relaxes the test: the box and the log line must still name the
  // manifest, but any reason is accepted.
  std::string reason = "";  // why the manifest cannot be written, as the log says it
};

void PrintTo(const OddOutput& c, std::ostream* os) {
  *os << c.name;
}

class OddOutputFolder : public ::testing::TestWithParam<OddOutput> {};

TEST_P(OddOutputFolder, OpensAndSavesWhereTheTargetSaysOrStopsWithATrace) {
  const OddOutput& c = GetParam();
  Road road(false);
  fs::create_directories(road.Disk().At("Work\\Bad"));
  WriteBytes(road.Disk().At("Work\\Bad\\Bad.dproj"), WithOutput(c.output));
  WriteBytes(road.Disk().At("Work\\Bad\\Bad.dpr"), kProgram);
  if (!c.createFolder.empty()) fs::create_directories(road.Disk().Root() / c.createFolder);
  road.Ide().OpenFile(kDproj);
  ASSERT_EQ(road.Ide().ModuleCount(), 1);
  EXPECT_EQ(road.Project()->TargetName(), c.target);

  // Decides both the keys that are sent and the set of checks that follows.
  const bool refused = c.manifestAt.empty();
  bool waited = false;
  // Alt+S saves. A failed save raises a box, which ENTER dismisses; a good one raises none, so it
  // gets no ENTER. The step between the keys then records whether the manifest dialog is still in
  // front, before Alt+C is sent.
  road.Run(Keys(refused ? "%s{ENTER}" : "%s") +
           Do([&](vcl::TCustomForm& front) { waited = front.ClassName() == "TfrmManifestForm"; }) +
           Keys("%c"));
  const std::vector<std::string> shown = road.WindowsShown();
  // The dialog alone, or the dialog and the error box. It is an ASSERT because shown[1] is read
  // below.
  ASSERT_EQ(shown.size(), refused ? 2u : 1u);
  EXPECT_EQ(shown[0], "Form shown: Application Manifest");
  // Holds for both outcomes: a failed write must clean up after itself as well.
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  if (refused) {
    EXPECT_TRUE(waited) << "the dialog should wait after a manifest that cannot be written";
    // The whole disk is searched, not just the project's folder, since these targets point
    // elsewhere. Manifests under Work/Demo belong to the demo project and do not count.
    for (const auto& [path, bytes] : TreeOf(road.Disk().Root()))
      EXPECT_FALSE(path.ends_with(".manifest") && !path.starts_with("Work/Demo/")) << path;
    // The add-in's box names the manifest and why; so does the messages log.
    const std::string box =
        "Box shown: Error: The manifest " + c.target + ".manifest could not be saved: " + c.reason;
    EXPECT_TRUE(shown[1].starts_with(box)) << shown[1].substr(0, 300);
    const std::string trace = "Write failed: " + c.target + ".manifest: ";
    const auto lines = road.RunLog();
    // The line is searched for by its beginning, so other log lines may come before or after it.
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.starts_with(trace); });
    ASSERT_NE(it, lines.end()) << "no line for the failed write";
    if (!c.reason.empty()) {
      EXPECT_EQ(it->substr(trace.size()), c.reason);
    }
  } else {
    EXPECT_FALSE(waited);
    // Compares the bytes at the place the row names, so a manifest saved under a wrong folder
    // fails here even if its text is right.
    EXPECT_EQ(ReadBytes(road.Disk().Root() / c.manifestAt), ManifestTemplate());
  }
}

// Forty of these with their backslashes make 40 * 201 = 8040 characters. Each segment alone is
// short enough for a usual Linux file name (255 bytes), but the whole passes the usual path limit
// of 4096.
const std::string kLongSegment(200, 'L');
std::string LongOutput() {
  std::string s;
  for (int i = 0; i < 40; ++i) s += kLongSegment + "\\";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddOutputFolder,
    ::testing::Values(
        OddOutput{"ClimbsAboveTheRoot", "..\\..\\..\\..\\..", "C:\\Bad.exe", "Bad.exe.manifest"},
        OddOutput{"AnotherDrive", "D:\\Builds\\App", "D:\\Builds\\App\\Bad.exe", "", "",
                  "drive D: is not mapped; map it with --drive D:=DIR."},
        OddOutput{"AnotherDriveMapped", "C:\\Elsewhere\\", "C:\\Elsewhere\\Bad.exe",
                  "Elsewhere/Bad.exe.manifest", "Elsewhere"},
        OddOutput{"VeryLong", LongOutput(), "C:\\Work\\Bad\\" + LongOutput() + "Bad.exe", ""},
        OddOutput{"HugeValue", std::string(1 << 20, 'x'),
                  "C:\\Work\\Bad\\" + std::string(1 << 20, 'x') + "\\Bad.exe", ""},
        OddOutput{"ControlCharacters", "bin&#x1b;[2J&#x7;", "C:\\Work\\Bad\\bin\x1b[2J\a\\Bad.exe",
                  "Work/Bad/bin\x1b[2J\a/Bad.exe.manifest", "Work/Bad/bin\x1b[2J\a"},
        OddOutput{"MissingFolder", "never\\built\\", "C:\\Work\\Bad\\never\\built\\Bad.exe", "", "",
                  "no such folder."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Project groups ----------------------------------------------------------------------

std::string Group(const std::vector<std::string>& projects) {
  // Paths go in unescaped and in the order given; the tests write them relative to the group's own
  // folder.
  std::string items;
  for (const auto& p : projects) items += "    <Projects Include=\"" + p + "\" />\n";
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
         "  <ItemGroup>\n" +
         items + "  </ItemGroup>\n</Project>\n";
}

TEST(BadGroup, ABrokenGroupFileIsRefusedByName) {
  Sandbox disk;
  // The text stops inside the attribute's value. The opening quote is character 39, so column 40
  // in the expected message is the D of Demo, where the unfinished value begins.
  WriteBytes(disk.At("Work\\G.groupproj"), "<Project><ItemGroup><Projects Include=\"Demo");
  ide::Ide ide;
  EXPECT_EQ(testsupport::ThrownMessage<ide::Error>([&] { ide.OpenFile("C:\\Work\\G.groupproj"); }),
            "C:\\Work\\G.groupproj:1:40: XML error: Error parsing element attribute");
  EXPECT_EQ(ide.ModuleCount(), 0);
}

TEST(BadGroup, OpensWhatItCanAndNamesWhatItCannot) {
  Sandbox disk;
  fs::create_directories(disk.At("Work\\Bad"));
  WriteBytes(disk.At("Work\\Bad\\Bad.dproj"), "<Project>");
  // Three members that cannot open, each for another reason: a missing file, broken XML and the
  // group itself, which must not open again inside itself. The good project comes last, so a loop
  // that stops at the first failure would miss it.
  WriteBytes(disk.At("Work\\G.groupproj"),
             Group({"Missing\\Gone.dproj", "Bad\\Bad.dproj", "G.groupproj", "Demo\\Demo.dproj"}));
  ide::Ide ide;
  ide.OpenFile("C:\\Work\\G.groupproj");
  // The group counts as a module too: it is number 0 and Demo is number 1.
  ASSERT_EQ(ide.ModuleCount(), 2);
  EXPECT_TRUE(ide.IsGroup(0));
  EXPECT_EQ(ide.ProjectAt(1)->FileName(), "C:\\Work\\Demo\\Demo.dproj");
  EXPECT_EQ(ide.GroupAt(0)->ActiveProject(), ide.ProjectAt(1));
  // One line for each project that did not open, naming it.
  int named = 0;
  // The prefix for Bad.dproj ends at the colon without a space, which leaves room for a line and
  // column after it.
  for (const std::string& line : ide.LogLines())
    for (const char* file : {"C:\\Work\\Missing\\Gone.dproj: ", "C:\\Work\\Bad\\Bad.dproj:",
                             "C:\\Work\\G.groupproj: "})
      if (line.starts_with(file)) ++named;
  EXPECT_EQ(named, 3);
}

TEST(BadGroup, ThousandsOfMissingProjects) {
  Sandbox disk;
  std::vector<std::string> names;
  // None of these folders exists. The one real project is added after them, so all 5000 failures
  // must be passed before it opens.
  for (int i = 0; i < 5000; ++i) names.push_back("P" + std::to_string(i) + "\\P.dproj");
  names.push_back("Demo\\Demo.dproj");
  WriteBytes(disk.At("Work\\G.groupproj"), Group(names));
  ide::Ide ide;
  ide.OpenFile("C:\\Work\\G.groupproj");
  ASSERT_EQ(ide.ModuleCount(), 2);
  // The group keeps only the projects that opened, not the names it listed.
  EXPECT_EQ(ide.GroupAt(0)->Projects().size(), 1u);
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// Control characters in a project's names reach neither the screen nor the log raw, and the
// manifest still lands under the name the target gives.
TEST(ControlCharacterNames, NeverReachTheTerminalRaw) {
  // The key script lives in its own folder, so it is not on the disk the program sees as C:.
  TempDir disk, scripts;
  const fs::path bad = disk.path() / "Work" / "Bad";
  fs::create_directories(bad);
  // The name in code-page bytes: an escape sequence, a bell and \xe9. The project file spells the
  // same characters as references, and on disk the name is in UTF-8, so all three spellings must
  // be changed together.
  const std::string name = "Ev\x1b[2Jil\x07\xe9";
  WriteBytes(bad / "Bad.dproj", Dproj("    <MainSource>Ev&#x1b;[2Jil&#x7;&#xe9;.dpr</MainSource>\n"
                                      "    <DCC_ExeOutput>.\\</DCC_ExeOutput>\n"));
  WriteBytes(bad / (rtl::AnsiToUtf8(name) + ".dpr"), kProgram);
  // Takes the screen before ENTER, after it and after Alt+S, so each stage that could show the
  // name is in the output.
  WriteBytes(scripts.path() / "keys", "{SNAPSHOT}~{SNAPSHOT}%s{SNAPSHOT}{ESC}");
  const RunResult r = RunIde({"--drive", "C:=" + disk.path().string(), "--keys",
                              (scripts.path() / "keys").string(), (bad / "Bad.dproj").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Finding the rest of the sequence as plain text proves the name was really shown; without it
  // the checks for raw control characters could pass on a screen that never held the name.
  EXPECT_NE(r.out.find("[2Jil"), std::string::npos) << "the dialog's warning names the file";
  EXPECT_EQ(RawControl(r.out), "") << r.out;
  EXPECT_EQ(RawControl(r.err), "") << r.err;
  EXPECT_EQ(ReadBytes(bad / (rtl::AnsiToUtf8(name) + ".exe.manifest")), ManifestTemplate());
}

}  // namespace
}  // namespace faults
