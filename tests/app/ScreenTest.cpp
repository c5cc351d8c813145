// The screens of the program as a person sees them: the add-in's dialog drawn at 80x24 and at
// its natural size, the focus named under each snapshot, and the New Items window telling apart
// projects of one file name. Snapshots come from key scripts, so no terminal is needed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace apptest {
namespace {

// The first snapshot of a session that picks the manifest item, at the given size.
std::string DialogSnapshot(const std::string& size, const std::string& keys = "~{SNAPSHOT}") {
  // The demo is copied under TMPDIR, so pointing that at a fresh folder keeps each snapshot run
  // apart from other runs and from the machine's real temporary folder.
  TempDir tmp;
  // With "-" for --keys the script is read from standard input, which the input option supplies,
  // so no script file has to be written first.
  const RunResult r = RunIde({"--demo", "--snapshot-size", size, "--keys", "-"},
                             {.input = keys, .env = {{"TMPDIR", tmp.path().string()}}});
  // Every script passed here must stop with some window still open. One that closed the last
  // window would end with status 0 and fail this check. It is an EXPECT, so the output is still
  // returned and the caller's comparison can show what was drawn.
  EXPECT_EQ(r.status, 1) << r.err;  // the script ends while the dialog waits
  return r.out;
}

TEST(Screens, TheDialogAt80x24ShowsTheWholeWarningAndBothButtons) {
  // Columns and rows are scaled apart; the warning wraps to four lines and takes its fourth
  // row from the top of the editor. Behind it, the frame of New Items shows at the left.
  EXPECT_EQ(DialogSnapshot("80x24"),
            R"(┌┌─ Application Manifest ──────────────────────────────────────────────────[X]┐
││ this Add-In will replace the current manifest with this new manifest.      │
││ this new manifest will be saved as (Demo.exe.manifest).                    │
││ this manifest file must be in the same directory as the application        │
││ executable file.                                                           │
││ <?xml version="1.0" encoding="UTF-8" standalone="yes"?>                 ▲  │
││                                                                         █  │
││ <assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"█  │
││   <assemblyIdentity                                                     █  │
││         type="win32"                                                    █  │
││         name="DelphiApplication"                                        ░  │
││         version="1.0.0.0"                                               ░  │
││         processorArchitecture="*"/>                                     ░  │
││   <dependency>                                                          ░  │
││         <dependentAssembly>                                             ░  │
││           <assemblyIdentity                                             ░  │
││                 type="win32"                                            ░  │
││                 name="Microsoft.Windows.Common-Controls"                ░  │
││                 version="6.0.0.0"                                       ░  │
││                 publicKeyToken="6595b64144ccf1df"                       ▼  │
││ ◄████████████████████████████████████████████████████████░░░░░░░░░░░░░░►   │
││                                                                            │
└│ By: Velmor Drask                                         [ Save ] [Cancel] │
 └────────────────────────────────────────────────────────────────────────────┘
)"
            "focus: txtManifest\n" +
                std::string(80, '=') + "\n");
}

// At 125x44 the box takes all 44 rows, so nothing of New Items shows behind it, unlike at 80x24.
// The warning fits on three lines instead of four, and the editor shows 31 lines of the manifest
// instead of 15. The rule under the focus line follows the screen width, here 125.
TEST(Screens, TheDialogAtItsNaturalSize) {
  EXPECT_EQ(
      DialogSnapshot("125x44"),
      R"(┌─ Application Manifest ─────────────────────────────────────────────────────────────────────────────────────────────────[X]┐
│                                                                                                                           │
│ this Add-In will replace the current manifest with this new manifest.                                                     │
│ this new manifest will be saved as (Demo.exe.manifest).                                                                   │
│ this manifest file must be in the same directory as the application executable file.                                      │
│                                                                                                                           │
│                                                                                                                           │
│ <?xml version="1.0" encoding="UTF-8" standalone="yes"?>                                                                ▲  │
│                                                                                                                        █  │
│ <assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">                                              █  │
│   <assemblyIdentity                                                                                                    █  │
│         type="win32"                                                                                                   █  │
│         name="DelphiApplication"                                                                                       █  │
│         version="1.0.0.0"                                                                                              █  │
│         processorArchitecture="*"/>                                                                                    █  │
│   <dependency>                                                                                                         █  │
│         <dependentAssembly>                                                                                            █  │
│           <assemblyIdentity                                                                                            █  │
│                 type="win32"                                                                                           █  │
│                 name="Microsoft.Windows.Common-Controls"                                                               █  │
│                 version="6.0.0.0"                                                                                      █  │
│                 publicKeyToken="6595b64144ccf1df"                                                                      █  │
│                 language="*"                                                                                           █  │
│                 processorArchitecture="*"/>                                                                            █  │
│         </dependentAssembly>                                                                                           █  │
│   </dependency>                                                                                                        █  │
│   <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">                                                                 █  │
│         <security>                                                                                                     █  │
│           <requestedPrivileges>                                                                                        █  │
│                                                                                                                        ░  │
│         <!-- UAC Manifest Options                                                                                      ░  │
│             If you want to change the Windows User Account Control level replace the                                   ░  │
│             requestedExecutionLevel node with one of the following.                                                    ░  │
│                                                                                                                        ░  │
│         <requestedExecutionLevel  level="asInvoker" uiAccess="false" />                                                ░  │
│         <requestedExecutionLevel  level="requireAdministrator" uiAccess="false" />                                     ░  │
│         <requestedExecutionLevel  level="highestAvailable" uiAccess="false" />                                         ░  │
│                                                                                                                        ▼  │
│ ◄░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░►   │
│                                                                                                                           │
│ By: Velmor Drask                                                                                [ Save ]     [ Cancel ]   │
│                                                                                                                           │
│                                                                                                                           │
└───────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────┘
)"
      "focus: txtManifest\n" +
          std::string(125, '=') + "\n");
}

// This pins the tab order of the dialog: editor, Cancel, Save. The save tests rely on it, since
// their "{TAB 2}~" presses Save only while that button is two steps from the editor; with the two
// buttons swapped it would press Cancel.
TEST(Screens, SnapshotsNameTheFocusedControl) {
  // The helper returns everything the run printed, so all three snapshots are in this one string.
  // After Alt+C the script ends with New Items still waiting, which gives the status 1 the helper
  // expects.
  const std::string out = DialogSnapshot("80x24", "~{TAB}{SNAPSHOT}{TAB}{SNAPSHOT}%c{SNAPSHOT}");
  std::vector<std::string> focus;
  // Each match is cut at its line's end, so an entry holds the label and the control name without
  // the line break. Searching on from at + 1 moves past the current match; starting at the same
  // position would find it again for ever.
  for (std::size_t at = out.find("focus: "); at != std::string::npos;
       at = out.find("focus: ", at + 1))
    focus.push_back(out.substr(at, out.find('\n', at) - at));
  // Cancel, then Save, then back in New Items (its list), after Alt+C.
  EXPECT_EQ(focus,
            (std::vector<std::string>{"focus: btnCancel", "focus: btnSave", "focus: lstItems"}));
}

TEST(Screens, ProjectsOfOneNameInDifferentFoldersAreToldApart) {
  TempDir tmp;
  // The temporary folder is drive C:, so these two copies are C:\A\Demo.dproj and C:\B\Demo.dproj:
  // the same file name, and only the folder can tell them apart.
  CopyTree(DemoSource(), tmp.path() / "A");
  CopyTree(DemoSource(), tmp.path() / "B");
  const RunResult r = RunIde(
      {"--drive", "C:=" + tmp.path().string(), "--keys", "-",
       (tmp.path() / "A" / "Demo.dproj").string(), (tmp.path() / "B" / "Demo.dproj").string()},
      {.input = "{SNAPSHOT}{ESC}", .env = {}});
  // Esc closes New Items, so this session ends normally with status 0, unlike the runs made
  // through DialogSnapshot.
  EXPECT_EQ(r.status, 0) << r.err;
  // No --active is given, and the project named first on the command line is expected to be the
  // active one.
  EXPECT_NE(r.out.find("  Demo.dproj in C:\\A (active)"), std::string::npos) << r.out;
  // The two blanks after the folder matter: they show that the row goes on with padding and not
  // with "(active)", so just one of the two projects carries the mark.
  EXPECT_NE(r.out.find("  Demo.dproj in C:\\B  "), std::string::npos) << r.out;
}

// A run refused before the session starts leaves no copy of the demo behind; one that ran
// keeps its copy, as the log says.
TEST(Screens, ARunThatNeverStartsLeavesNoDemoCopy) {
  // The flag kept decides all three expectations: true means status 0, one copy and no removal
  // message; false means status 2, no copy and the message in the log.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool kept;
  } cases[] = {
      {"unknown item", {"--demo", "--run", "No Such Item"}, false},
      {"bad --active", {"--demo", "--active", "C:\\Work\\Other.dproj"}, false},
      {"no terminal", {"--demo"}, false},
      {"a session", {"--demo", "--keys", "-"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case makes the count below start from nothing; a copy kept by one case
    // would otherwise be counted in the next.
    TempDir tmp;
    // All four cases get the same input, but only the last reads it as a key script, because only
    // it passes --keys. There Esc leaves New Items at once and the session ends normally.
    const RunResult r =
        RunIde(c.args, {.input = "{ESC}", .env = {{"TMPDIR", tmp.path().string()}}});
    EXPECT_EQ(r.status, c.kept ? 0 : 2) << r.err;
    int copies = 0;
    // The rest of the folder's name after the prefix differs from run to run, so copies are
    // recognised by the prefix alone; rfind with position 0 matches only at the start of the name.
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("ranvik-demo-", 0) == 0) ++copies;
    EXPECT_EQ(copies, c.kept ? 1 : 0) << r.err;
    // Comparing the two truth values checks both directions: the message has to appear when the
    // copy is removed and must be absent when it is kept.
    EXPECT_EQ(r.ErrContains("Removed the demo copy"), !c.kept) << r.err;
  }
}

// A box with long lines (here the check's, whose fault line runs to 80 characters) wraps its
// text to fit the smallest screen the terminal takes: every word of it is on the screen.
TEST(Screens, ABoxWithLongLinesShowsAllItsWordsAt64x23) {
  const std::string keys = "~^{END}<bad%s{SNAPSHOT}";
  for (const std::string size : {"64x23", "80x24"}) {
    const std::string shot = DialogSnapshot(size, keys);
    // The words are looked up one by one because the line breaks fall in different places at the
    // two sizes, and a longer phrase could be split between rows.
    for (const char* word :
         {"Windows", "would",       "refuse", "start:",  "line",    "41,",   "column",
          "not",     "well-formed", "XML:",   "second",  "element", "after", "root",
          "element", "Save",        "it",     "anyway?", "[ Yes ]", "[ No ]"})
      EXPECT_NE(shot.find(word), std::string::npos) << size << ": " << word << "\n" << shot;
    // No word is cut at the box's edge.
    EXPECT_EQ(shot.find(" ro\xe2\x94\x82"), std::string::npos) << shot;
    // The escaped bytes are the UTF-8 form of the vertical frame line │. "start:" cut after four
    // letters would leave "star" directly against it.
    EXPECT_EQ(shot.find("star\xe2\x94\x82"), std::string::npos) << shot;
  }
}

// The IDE's warnings are on the screen while New Items is open, in its messages, and still in
// the log: here a member of the group that is not there.
TEST(Screens, NewItemsShowsTheIdesMessages) {
  TempDir tmp;
  CopyTree(DataDir() / "Group", tmp.path());
  fs::remove_all(tmp.path() / "App3");
  const RunResult r = RunIde({"--drive", "C:=" + tmp.path().string(), "--keys", "-",
                              (tmp.path() / "Group.groupproj").string()},
                             {.input = "{SNAPSHOT}{ESC}", .env = {}});
  EXPECT_EQ(r.status, 1) << r.err;  // a member could not be opened
  const std::string line = "C:\\App3\\App3.dproj: file not found";
  const std::size_t pane = r.out.find("│ Messages:");
  ASSERT_NE(pane, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(line, pane), std::string::npos) << r.out;
  EXPECT_TRUE(r.ErrHas(line)) << r.err;
  // Without messages the pane keeps its place, empty, so nothing moves when the first comes.
  CopyTree(DataDir() / "Group" / "App3", tmp.path() / "App3");
  const RunResult clean = RunIde({"--drive", "C:=" + tmp.path().string(), "--keys", "-",
                                  (tmp.path() / "Group.groupproj").string()},
                                 {.input = "{SNAPSHOT}{ESC}", .env = {}});
  EXPECT_EQ(clean.status, 0) << clean.err;
  const std::size_t emptyPane = clean.out.find("│ Messages:");
  ASSERT_NE(emptyPane, std::string::npos) << clean.out;
  const std::size_t next = clean.out.find('\n', emptyPane) + 1;
  const std::string row = clean.out.substr(next, clean.out.find('\n', next) - next);
  EXPECT_EQ(row.find_first_not_of(" │"), std::string::npos) << clean.out;
}

// The link's address, when no viewer can open it, is told over the dialog that hides the
// messages pane, and stays until the next key; the pane has it too.
TEST(Screens, ALinkWithNoViewerIsToldWhileTheDialogIsOpen) {
  TempDir tmp;  // PATH: an empty folder, so there is no viewer
  const RunResult r =
      RunIde({"--demo", "--keys", "-", "--snapshot-size", "80x24"},
             {.input = "~{CLICK lbLink}{SNAPSHOT}{LEFT}{SNAPSHOT}%c{SNAPSHOT}q",
              .env = {{"TMPDIR", tmp.path().string()}, {"PATH", tmp.path().string()}}});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string line = "ShellExecute: would open https://www.example.com/velmor-drask/";
  const std::string rule = std::string(80, '=');
  const std::size_t first = r.out.find(rule), second = r.out.find(rule, first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  const std::string open = r.out.substr(0, first), next = r.out.substr(first, second - first),
                    back = r.out.substr(second);
  EXPECT_NE(open.find("(Demo.exe.manifest)"), std::string::npos) << open;
  EXPECT_NE(open.find("\n " + line + "\nfocus:"), std::string::npos) << open;  // the last row
  EXPECT_EQ(next.find(line), std::string::npos) << next;
  EXPECT_NE(back.find("│ " + line), std::string::npos) << back;  // in the pane
}

// A setting's advice, told while the dialog hides the pane, is read whole over the screen's
// last rows, wrapped at blanks, not cut at the edge of one.
TEST(Screens, AnAdviceOverTheDialogIsShownWhole) {
  for (const char* size : {"80x24", "64x23"}) {
    SCOPED_TRACE(size);
    TempDir tmp;
    const RunResult r =
        RunIde({"--demo", "--keys", "-", "--snapshot-size", size},
               {.input = "~+{F10}ip{SNAPSHOT}", .env = {{"TMPDIR", tmp.path().string()}}});
    std::vector<std::string> rows;
    std::istringstream screen(r.out.substr(0, r.out.find("\nfocus:")));
    for (std::string line; std::getline(screen, line);) rows.push_back(line);
    ASSERT_GE(rows.size(), 4u) << r.out;
    std::string told;
    for (std::size_t i = rows.size() - 4; i < rows.size(); ++i) told += rows[i].substr(1) + " ";
    EXPECT_NE(told.find("[Manifest Advice] C:\\Work\\Demo\\Demo.exe.manifest(43,7): Per"),
              std::string::npos)
        << r.out;
    EXPECT_NE(told.find("the program's forms stay unscaled."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("…"), std::string::npos) << r.out;
  }
}

// New Items after a save the .res refused, at 80x24 and at 64x23: the same rows, "Other Files"
// right above its list, Close on the hint line a column clear of the frame, and every message
// whole, its further rows indented.
TEST(Screens, NewItemsKeepsItsLayoutAtEitherSize) {
  std::vector<std::vector<std::string>> layouts;
  for (const char* size : {"80x24", "64x23"}) {
    SCOPED_TRACE(size);
    Workspace w;
    const fs::path demo = w.Work() / "Demo";
    CopyTree(DemoSource(), demo);
    fs::permissions(demo / "Demo.res", fs::perms::owner_write, fs::perm_options::remove);
    // A first snapshot, as a terminal draws before any key; the second after the save; leaving
    // then asks about the project (Tab: No).
    std::vector<std::string> args =
        w.Args("{SNAPSHOT}~{TAB 2}~~~{SNAPSHOT}q{TAB}~", {(demo / "Demo.dproj").string()});
    args.insert(args.end(), {"--snapshot-size", size});
    const RunResult r = RunIde(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string rule = "\n=";
    const std::size_t start = r.out.find('\n', r.out.find(rule) + 1) + 1;
    std::istringstream screen(r.out.substr(start, r.out.find(rule, start) - start));
    std::vector<std::string> rows;
    for (std::string line; std::getline(screen, line);) rows.push_back(line);
    const auto rowOf = [&](const std::string& text) {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
      return -1;
    };
    std::vector<std::string> layout;
    const int top = rowOf("New Items");
    for (const char* mark : {"Projects:", "Other Files", "Application Manifest - ",
                             "Last pick:", "Messages:", "Esc or q: leave"})
      layout.push_back(mark + std::string(" ") + std::to_string(rowOf(mark) - top));
    layouts.push_back(layout);
    const std::string& hint = rows[static_cast<std::size_t>(rowOf("Esc or q: leave"))];
    EXPECT_NE(hint.find("]  │"), std::string::npos) << hint;
    // The pane's rows: a message's first row, or one of its further rows indented.
    const int pane = rowOf("Messages:");
    for (int i = pane + 1; i < pane + 4; ++i) {
      const std::string& row = rows[static_cast<std::size_t>(i)];
      EXPECT_TRUE(row.find("│ Write failed: ") != std::string::npos ||
                  row.find("│ Error: ") != std::string::npos ||
                  row.find("│     ") != std::string::npos)
          << row;
    }
    EXPECT_NE(r.out.find(" be written."), std::string::npos) << r.out;
  }
  EXPECT_EQ(layouts[0], layouts[1]);
}

// What New Items tells is text, not a caption: a folder named "R&D" reads as it is in the
// changes on disk and in the messages.
TEST(Screens, NewItemsShowsAnAmpersandInAPathAsItIs) {
  Workspace w;
  const fs::path demo = w.Work() / "R&D";
  CopyTree(DemoSource(), demo);
  std::vector<std::string> args =
      w.Args("~{TAB 2}~{SNAPSHOT}{ESC}", {(demo / "Demo.dproj").string()});
  args.insert(args.end(), {"--snapshot-size", "80x24"});
  const RunResult r = RunIde(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("│   written C:\\Work\\R&D\\Demo.exe.manifest"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("C:\\Work\\RD\\"), std::string::npos) << r.out;
}

// The hint line names the keys there are; started with no project it says how to open one.
TEST(Screens, NewItemsHintFitsWhatIsOpen) {
  TempDir tmp;
  const RunResult none = RunIde({"--keys", "-", "--snapshot-size", "80x24"},
                                {.input = "{SNAPSHOT}q", .env = {{"TMPDIR", tmp.path().string()}}});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("│ Esc or q: leave, then open a project: ranvik-ide X.dproj"),
            std::string::npos)
      << none.out;
  EXPECT_EQ(none.out.find("Ctrl+S"), std::string::npos) << none.out;
  const RunResult demo = RunIde({"--demo", "--keys", "-", "--snapshot-size", "80x24"},
                                {.input = "{SNAPSHOT}q", .env = {{"TMPDIR", tmp.path().string()}}});
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("│ Enter: pick    Ctrl+S: save all    Esc or q: leave"),
            std::string::npos)
      << demo.out;
}

}  // namespace
}  // namespace apptest
