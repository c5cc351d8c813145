// The terminal front end of the built program under tmux: start the demo, pick the item, type
// into the editor, Tab Tab Enter, and check the screen and the files.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Harness.h"
#include "support/Tmux.h"

namespace apptest {
namespace {

using testsupport::HaveTmux;

// A shell command line (the program, its redirections) in a tmux session of its own.
class IdeTerminal : public testsupport::Tmux {
 public:
  explicit IdeTerminal(const std::string& command, int columns = 120, int rows = 40)
      : Tmux("ranvik-app", "ide"), started_(Start(columns, rows, {command})) {}
  bool started() const { return started_; }
  // Where the text is first on the screen (column, row; -1, -1 when it is not).
  std::pair<int, int> Locate(const std::string& text) const {
    std::istringstream lines(Screen());
    std::string line;
    for (int y = 0; std::getline(lines, line); ++y) {
      const std::size_t at = line.find(text);
      if (at == std::string::npos) continue;
      int x = 0;  // columns: UTF-8 lead bytes before the match
      for (std::size_t i = 0; i < at; ++i)
        x += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
      return {x, y};
    }
    return {-1, -1};
  }
  // The left button pressed and released on a cell, each report alone (SGR form).
  void Click(int x, int y) const {
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    Type("\x1b[<0;" + at + "M");
    Type("\x1b[<0;" + at + "m");
  }
  // Polls the screen until it shows the text (bounded).
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::string screen;
    return Tmux::WaitFor(text, screen, true, false, limit);
  }

 private:
  bool started_ = false;
};

// Waits for the shell's `echo $? >file` to finish: the file exists as soon as the shell opens
// it, and holds the status only once the line is written.
bool WaitForFile(const fs::path& file, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(file) && ReadBytes(file).ends_with('\n')) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The demo on an xterm, its scratch folder under `tmp`, its messages into `log` and its exit
// status into `status`.
std::string DemoCommand(const fs::path& tmp, const fs::path& log, const fs::path& status) {
  return "TERM=xterm-256color TMPDIR=" + Quoted(tmp.string()) + " " +
         Quoted(ProgramPath().string()) + " --demo 2>" + Quoted(log.string()) + "; echo $? >" +
         Quoted(status.string());
}

TEST(Terminal, PickTypeAndSaveInTheDemo) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command = DemoCommand(tmp.path(), log, status);
  IdeTerminal tmux(command);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("New Items")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("Demo.dproj (active)")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();

  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  tmux.Type("<!-- typed in tmux -->");
  ASSERT_TRUE(tmux.WaitFor("<!-- typed in tmux -->")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab", "Enter"});
  // A comment before the XML declaration: Windows would refuse the manifest, so Save asks first
  // (No has the focus, so Enter would keep it unsaved; Alt+Y answers Yes).
  ASSERT_TRUE(tmux.WaitFor("Save it anyway?")) << tmux.Screen();
  tmux.Keys({"M-y"});
  ASSERT_TRUE(tmux.WaitFor("written C:\\Work\\Demo\\Demo.exe.manifest")) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);

  fs::path demo;
  for (const auto& e : fs::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind("ranvik-demo-", 0) == 0)
      demo = e.path() / "Work" / "Demo";
  ASSERT_FALSE(demo.empty());
  // The caret starts at the top of the editor, so the text went in before the template.
  EXPECT_EQ(ReadBytes(demo / "Demo.exe.manifest"), "<!-- typed in tmux -->" + ManifestTemplate());
  const std::string logText = ReadBytes(log);
  EXPECT_NE(
      logText.find("  renamed resource in C:\\Work\\Demo\\Demo.res: type 24, name 1 -> \"2\""),
      std::string::npos)
      << logText;
}

// A .res refused when the project opens is on the screen as the terminal starts, before New
// Items, and Enter answers it.
TEST(Terminal, ARefusedResourceFileIsShownBeforeNewItems) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path demo = tmp.path() / "Work" / "Demo";
  CopyTree(DemoSource(), demo);
  WriteBytes(demo / "Demo.res", "bad");
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command = "TERM=xterm-256color " + Quoted(ProgramPath().string()) +
                              " --drive C:=" + Quoted(tmp.path().string()) + " " +
                              Quoted((demo / "Demo.dproj").string()) + " 2>" +
                              Quoted(log.string()) + "; echo $? >" + Quoted(status.string());
  IdeTerminal tmux(command);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("[ OK ]")) << tmux.Screen();
  const std::string box = tmux.Screen();
  EXPECT_NE(box.find("Error"), std::string::npos) << box;
  EXPECT_NE(box.find("C:\\Work\\Demo\\Demo.dproj could not be read:"), std::string::npos) << box;
  EXPECT_EQ(box.find("New Items"), std::string::npos) << box;
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("New Items")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("could not be"), std::string::npos) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
  EXPECT_EQ(ReadBytes(demo / "Demo.res"), "bad");
}

// A terminal that cannot show the windows is refused in one line, as an unknown one is, and the
// demo's copy goes again.
TEST(Terminal, ATerminalThatCannotMoveTheCursorIsRefused) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* term;
    const char* why;
  } cases[] = {{"dumb", "cannot move the cursor"},
               {"no-such-terminal-type", "is not a terminal type this machine knows"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir tmp;
    const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
    const std::string command = std::string("TERM=") + c.term +
                                " TMPDIR=" + Quoted(tmp.path().string()) + " " +
                                Quoted(ProgramPath().string()) + " --demo 2>" +
                                Quoted(log.string()) + "; echo $? >" + Quoted(status.string());
    IdeTerminal tmux(command);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
    EXPECT_EQ(ReadBytes(status), "2\n");
    const std::string text = ReadBytes(log);
    const std::string expected = std::string("ranvik-ide: cannot start the terminal: TERM=\"") +
                                 c.term + "\" " + c.why +
                                 ": set TERM to a terminal type the machine knows (such as "
                                 "xterm-256color)\n";
    EXPECT_TRUE(text.ends_with(expected)) << text;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      EXPECT_NE(e.path().filename().string().rfind("ranvik-demo-", 0), 0u) << e.path();
  }
}

// Ended by SIGTERM (a kill, or a closing terminal's SIGHUP) after a save: the terminal is given
// back, the held log comes out whole (the changes on disk included) and the package is
// unloaded, as on a normal exit.
TEST(Terminal, ASignalAfterASaveStillPrintsTheHeldLog) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir tmp;
    const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt",
                   pid = tmp.path() / "pid.txt";
    // The inner shell becomes the program (exec), so its pid is the program's.
    const std::string inner = "echo $$ >" + Quoted(pid.string()) + "; exec " +
                              Quoted(ProgramPath().string()) + " --demo 2>" + Quoted(log.string());
    const std::string command = "TERM=xterm-256color TMPDIR=" + Quoted(tmp.path().string()) +
                                " sh -c " + Quoted(inner) + "; echo $? >" + Quoted(status.string());
    IdeTerminal tmux(command);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
    tmux.Keys({"Tab", "Tab", "Enter"});
    ASSERT_TRUE(tmux.WaitFor("written C:\\Work\\Demo\\Demo.exe.manifest")) << tmux.Screen();
    ASSERT_TRUE(WaitForFile(pid));
    ASSERT_EQ(kill(std::stoi(ReadBytes(pid)), sig), 0);
    ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
    EXPECT_EQ(ReadBytes(status), std::to_string(128 + sig) + "\n");
    const std::string text = ReadBytes(log);
    for (const char* line : {"Form shown: Application Manifest", "Changes on disk:",
                             "  written C:\\Work\\Demo\\Demo.exe.manifest", "Unloaded package "})
      EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
    const std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "SIGINT";
    EXPECT_NE(text.find("ranvik-ide: ended by " + name), std::string::npos) << text;
  }
}

// A group of 1,000 projects (and a member that is not there) at 80x24: New Items fits, its
// messages show the skipped member while it is open, the project list scrolls to the last
// project, which Enter makes active, and the add-in opens for it.
TEST(Terminal, AThousandProjectGroupAt80x24) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path group = tmp.path() / "Big.groupproj";
  {
    const std::string dproj = ReadBytes(DataDir() / "Group" / "App1" / "App1.dproj");
    const std::string dpr = ReadBytes(DataDir() / "Group" / "App1" / "App1.dpr");
    const auto renamed = [](std::string text, const std::string& name) {
      for (std::size_t at; (at = text.find("App1")) != std::string::npos;)
        text.replace(at, 4, name);
      return text;
    };
    std::ofstream out(group);
    out << "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
           "  <ItemGroup>\n";
    for (int i = 1; i <= 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "P%04d", i);
      fs::create_directories(tmp.path() / name);
      WriteBytes(tmp.path() / name / (std::string(name) + ".dproj"), renamed(dproj, name));
      WriteBytes(tmp.path() / name / (std::string(name) + ".dpr"), renamed(dpr, name));
      out << "    <Projects Include=\"" << name << "\\" << name << ".dproj\" />\n";
    }
    out << "    <Projects Include=\"Gone\\Gone.dproj\" />\n  </ItemGroup>\n</Project>\n";
  }
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command = "TERM=xterm-256color " + Quoted(ProgramPath().string()) +
                              " --drive C:=" + Quoted(tmp.path().string()) + " " +
                              Quoted(group.string()) + " 2>" + Quoted(log.string()) +
                              "; echo $? >" + Quoted(status.string());
  IdeTerminal tmux(command, 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("P0001.dproj (active)", std::chrono::seconds(30)))
      << tmux.Screen() << ReadBytes(log);
  EXPECT_TRUE(tmux.WaitFor("Messages:")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("C:\\Gone\\Gone.dproj: file not found")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("▲")) << "the project list has its scroll bar\n" << tmux.Screen();
  tmux.Keys({"Tab", "End"});  // the project list, its last line
  ASSERT_TRUE(tmux.WaitFor("P1000.dproj")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("P1000.dproj (active)")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("P0001.dproj (active)"), std::string::npos);
  tmux.Keys({"BTab", "Enter"});  // back to the items, and pick
  ASSERT_TRUE(tmux.WaitFor("(P1000.exe.manifest)")) << tmux.Screen();
  tmux.Keys({"M-c"});
  ASSERT_TRUE(tmux.WaitFor("Last pick: Application Manifest")) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status, std::chrono::seconds(30))) << tmux.Screen();
  // The skipped member makes the session's end a failure, as without the terminal.
  EXPECT_EQ(ReadBytes(status), "1\n");
  EXPECT_NE(ReadBytes(log).find("C:\\Gone\\Gone.dproj: file not found"), std::string::npos);
}

// At 80x24, after a pick New Items' close box lies under the dialog's: a click on the dialog's
// closes the dialog alone (the release that follows the press is the dialog's), and New Items
// stays until its own close box is clicked.
TEST(Terminal, AClickOnTheDialogsCloseBoxNeverReachesTheWindowBeneath) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command = DemoCommand(tmp.path(), log, status);
  IdeTerminal tmux(command, 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();
  for (int pick = 0; pick < 2; ++pick) {
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
    const auto [dx, dy] = tmux.Locate("[X]");
    tmux.Click(dx + 1, dy);
    ASSERT_TRUE(tmux.WaitFor("Last pick: Application Manifest")) << tmux.Screen();
  }
  EXPECT_FALSE(fs::exists(status)) << "the program ended";
  EXPECT_NE(tmux.Screen().find("New Items"), std::string::npos) << tmux.Screen();
  const auto [cx, cy] = tmux.Locate("[X]");
  ASSERT_GE(cx, 0);
  tmux.Click(cx + 1, cy);
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
}

// The editor's menu at 80x24: Shift+F10 and a right-click open it, a letter chooses, Esc and a
// click outside close it; opening the manifest in force shows the demo's embedded manifest.
TEST(Terminal, TheEditorsMenuOpensTheManifestInForce) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  IdeTerminal tmux(DemoCommand(tmp.path(), log, status), 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  std::string screen;

  tmux.Keys({"S-F10"});
  ASSERT_TRUE(tmux.WaitFor("Open the manifest in force")) << tmux.Screen();
  tmux.Type("o");
  ASSERT_TRUE(tmux.WaitFor("<description>Demo application</description>")) << tmux.Screen();
  EXPECT_TRUE(tmux.Tmux::WaitFor("Open the manifest in force", screen, false)) << screen;

  // A right-click on the editor, then Esc.
  const auto [ex, ey] = tmux.Locate("<description>");
  ASSERT_GE(ex, 0);
  const std::string at = std::to_string(ex + 3) + ";" + std::to_string(ey + 1);
  tmux.Type("\x1b[<2;" + at + "M");
  tmux.Type("\x1b[<2;" + at + "m");
  ASSERT_TRUE(tmux.WaitFor("New from the template")) << tmux.Screen();
  tmux.Keys({"Escape"});
  EXPECT_TRUE(tmux.Tmux::WaitFor("New from the template", screen, false)) << screen;

  // Open again and click outside it: closed, and the editor keeps its text.
  tmux.Keys({"S-F10"});
  ASSERT_TRUE(tmux.WaitFor("New from the template")) << tmux.Screen();
  const auto [sx, sy] = tmux.Locate("[ Save ]");
  ASSERT_GE(sx, 0);
  tmux.Click(sx - 20, sy);
  EXPECT_TRUE(tmux.Tmux::WaitFor("New from the template", screen, false)) << screen;
  EXPECT_NE(tmux.Screen().find("Demo application"), std::string::npos) << tmux.Screen();

  // The template again, by its letter.
  tmux.Keys({"S-F10"});
  ASSERT_TRUE(tmux.WaitFor("New from the template")) << tmux.Screen();
  tmux.Type("n");
  ASSERT_TRUE(tmux.Tmux::WaitFor("Demo application", screen, false)) << screen;
  tmux.Keys({"M-c"});
  ASSERT_TRUE(tmux.WaitFor("Last pick: Application Manifest")) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
}

}  // namespace
}  // namespace apptest
