// The terminal front end of the built program under tmux: start the demo, pick the item, type
// into the editor, Tab Tab Enter, and check the screen and the files.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "Harness.h"
#include "res/ResFile.h"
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

// A character the code page lacks, typed and then pasted with another: New Items' messages
// and the log name each once.
TEST(Terminal, ACharacterTheCodePageLacksIsToldOnce) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  IdeTerminal tmux(DemoCommand(tmp.path(), log, status));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  // The bytes of U+0436 as the terminal sends them, whatever tmux's own locale.
  tmux.Command({"send-keys", "-t", "ide", "-H", "d0", "b6"});
  tmux.Command({"set-buffer", "-b", "clip", "\xD0\xB6\xE6\x97\xA5"});
  tmux.Command({"paste-buffer", "-p", "-b", "clip", "-t", "ide"});
  ASSERT_TRUE(tmux.WaitFor(std::string(3, '?') + "<?xml")) << tmux.Screen();
  tmux.Keys({"M-c"});
  ASSERT_TRUE(tmux.WaitFor("Warning: code page 1252 lacks U+0436")) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n");
  const std::string text = ReadBytes(log);
  for (const char* line :
       {"Warning: code page 1252 lacks U+0436, typed as \"?\"; --codepage 1251 has it\n",
        "Warning: code page 1252 lacks U+65E5, typed as \"?\"; --codepage 932 has it\n"}) {
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << line << " in:\n" << text;
    if (first != std::string::npos) {
      EXPECT_EQ(text.find(line, first + 1), std::string::npos) << line << " twice in:\n" << text;
    }
  }
}

// At 80x24 the focus is seen wherever it goes (the list with it highlights its selection, the
// other's is grey; a focused button is reversed), and the dialogs' buttons answer to their
// bare letters while a button has the focus: S and C in the manifest dialog, Y and N in the box
// that asks before a manifest Windows would refuse is saved. In the editor the letters are
// typed.
TEST(Terminal, TheFocusIsSeenAndLettersPressTheButtonsAt80x24) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  IdeTerminal tmux(DemoCommand(tmp.path(), log, status), 80, 24);
  ASSERT_TRUE(tmux.started());
  const std::string item = "Application Manifest - Velmor Drask", project = "Demo.dproj (active)";
  ASSERT_TRUE(tmux.WaitFor(item)) << tmux.Screen();
  // Polls until the styled screen shows what `seen` asks for.
  const auto until = [&](const std::function<bool(const std::string&)>& seen) {
    std::string styled;
    for (int tries = 0; tries < 200; ++tries) {
      styled = tmux.Screen(true);
      if (seen(styled)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "not seen; the screen shows:\n" << styled;
    return false;
  };
  using testsupport::ShownReversed;
  ASSERT_TRUE(until(
      [&](const std::string& s) { return ShownReversed(s, item) && !ShownReversed(s, project); }));
  const std::string text = tmux.Screen(), itemsFocused = tmux.Screen(true);
  tmux.Keys({"Tab"});
  ASSERT_TRUE(until(
      [&](const std::string& s) { return !ShownReversed(s, item) && ShownReversed(s, project); }));
  EXPECT_NE(tmux.Screen(true), itemsFocused);
  EXPECT_EQ(tmux.Screen(), text);
  tmux.Keys({"BTab"});
  ASSERT_TRUE(until([&](const std::string& s) { return ShownReversed(s, item); }));

  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  tmux.Type("<!-- sync -->");  // a comment before the declaration: Save asks first
  ASSERT_TRUE(tmux.WaitFor("<!-- sync -->")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab"});
  ASSERT_TRUE(until([](const std::string& s) { return ShownReversed(s, "\x1b[4mS"); }));
  tmux.Type("s");
  ASSERT_TRUE(tmux.WaitFor("Save it anyway?")) << tmux.Screen();
  tmux.Type("n");
  std::string screen;
  EXPECT_TRUE(tmux.Tmux::WaitFor("Save it anyway?", screen, false)) << screen;
  EXPECT_NE(screen.find("(Demo.exe.manifest)"), std::string::npos) << screen;
  // No leaves the dialog open (its focus wherever the dialog puts it, the editor today); Tab
  // reaches Save again.
  for (int tabs = 0; tabs < 3 && !ShownReversed(tmux.Screen(true), "\x1b[4mS"); ++tabs) {
    const std::string before = tmux.Screen(true);
    tmux.Keys({"Tab"});
    until([&](const std::string& s) { return s != before; });
  }
  ASSERT_TRUE(until([](const std::string& s) { return ShownReversed(s, "\x1b[4mS"); }));
  tmux.Type("s");
  ASSERT_TRUE(tmux.WaitFor("Save it anyway?")) << tmux.Screen();
  tmux.Type("y");
  ASSERT_TRUE(tmux.WaitFor("written C:\\Work\\Demo\\Demo.exe.manifest")) << tmux.Screen();

  // Again, and C on Save cancels; then Tab Tab onto Close, seen there, and Enter leaves.
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab"});
  ASSERT_TRUE(until([](const std::string& s) { return ShownReversed(s, "\x1b[4mS"); }));
  tmux.Type("c");
  EXPECT_TRUE(tmux.Tmux::WaitFor("(Demo.exe.manifest)", screen, false)) << screen;
  // Tab goes round the window's focusable controls (the projects, the messages, Close).
  for (int tabs = 0; tabs < 4 && !ShownReversed(tmux.Screen(true), "lose ]"); ++tabs) {
    const std::string before = tmux.Screen(true);
    tmux.Keys({"Tab"});
    until([&](const std::string& s) { return s != before; });
  }
  ASSERT_TRUE(until([](const std::string& s) { return ShownReversed(s, "lose ]"); }));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
  const std::string logText = ReadBytes(log);
  EXPECT_NE(logText.find("Box shown: Warning"), std::string::npos) << logText;
  fs::path demo;
  for (const auto& e : fs::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind("ranvik-demo-", 0) == 0)
      demo = e.path() / "Work" / "Demo";
  ASSERT_FALSE(demo.empty());
  EXPECT_EQ(ReadBytes(demo / "Demo.exe.manifest"), "<!-- sync -->" + ManifestTemplate());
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

// A click on the author's link: the viewer is asked, and that is on the screen at once, over
// the dialog that hides the messages pane, until the next key.
TEST(Terminal, TheLinksClickIsToldWhileTheDialogIsOpen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path bin = tmp.path() / "bin", asked = tmp.path() / "asked.txt";
  fs::create_directories(bin);
  WriteBytes(bin / "xdg-open",
             "#!/bin/sh\nprintf '%s\\n' \"$1\" >" + Quoted(asked.string()) + "\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command =
      "PATH=" + Quoted(bin.string()) + ":/usr/bin:/bin " + DemoCommand(tmp.path(), log, status);
  IdeTerminal tmux(command, 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Application Manifest - Velmor Drask")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  const auto [x, y] = tmux.Locate("By: Velmor Drask");
  ASSERT_GE(x, 0) << tmux.Screen();
  tmux.Click(x + 6, y);
  const std::string line =
      "ShellExecute: asked the viewer (xdg-open) to open https://www.example.com/velmor-drask/";
  // Wider than the screen, the line wraps at its last blank that fits: the address is whole.
  const std::string told = line.substr(0, line.find(" https:"));
  ASSERT_TRUE(tmux.WaitFor(told)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("\n https://www.example.com/velmor-drask/"), std::string::npos)
      << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("(Demo.exe.manifest)"), std::string::npos) << tmux.Screen();
  tmux.Keys({"Left"});
  std::string screen;
  EXPECT_TRUE(tmux.testsupport::Tmux::WaitFor(told, screen, false)) << screen;
  tmux.Keys({"M-c"});
  ASSERT_TRUE(tmux.WaitFor("Last pick: Application Manifest")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("│ ShellExecute: asked the viewer (xdg-open) to open"),
            std::string::npos)
      << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
  EXPECT_TRUE(WaitForFile(asked)) << "the viewer did not run";
  EXPECT_EQ(ReadBytes(asked), "https://www.example.com/velmor-drask/\n");
}

// The rows of the screen that hold text, each with the column it starts at: what a person
// reads as the window's layout.
std::vector<std::pair<int, std::string>> Rows(const std::string& screen,
                                              const std::vector<std::string>& marks) {
  std::vector<std::pair<int, std::string>> rows;
  std::istringstream lines(screen);
  std::string line;
  for (int y = 0; std::getline(lines, line); ++y)
    for (const std::string& mark : marks)
      if (line.find(mark) != std::string::npos) rows.push_back({y, mark});
  return rows;
}

// The advice of the add-in's box, followed: a .res read-only while the add-in saves is made
// writable, and Save All (Ctrl+S) writes it with the manifest entry renamed. Meanwhile the
// window keeps its layout, and the long refusal is on the screen whole, wrapped.
TEST(Terminal, SaveAllAfterTheResourceFileWasMadeWritable) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const fs::path demo = tmp.path() / "Work" / "Demo";
  CopyTree(DemoSource(), demo);
  fs::permissions(demo / "Demo.res", fs::perms::owner_write, fs::perm_options::remove);
  const fs::path log = tmp.path() / "log.txt", status = tmp.path() / "status.txt";
  const std::string command = "TERM=xterm-256color " + Quoted(ProgramPath().string()) +
                              " --drive C:=" + Quoted(tmp.path().string()) + " " +
                              Quoted((demo / "Demo.dproj").string()) + " 2>" +
                              Quoted(log.string()) + "; echo $? >" + Quoted(status.string());
  IdeTerminal tmux(command, 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Ctrl+S: save all")) << tmux.Screen();
  const std::vector<std::string> marks{"Projects:", "Other Files",      "Application Manifest - ",
                                       "Messages:", "Ctrl+S: save all", "[ Close ]"};
  const auto before = Rows(tmux.Screen(), marks);
  ASSERT_EQ(before.size(), marks.size()) << tmux.Screen();
  // "Other Files" directly above its list.
  EXPECT_EQ(before[2].first, before[1].first + 1) << tmux.Screen();
  // Close on the hint line.
  EXPECT_EQ(before[5].first, before[4].first) << tmux.Screen();

  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("(Demo.exe.manifest)")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("the file is read-only")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Save the project again")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Last pick: Application Manifest")) << tmux.Screen();
  const std::string saved = tmux.Screen();
  EXPECT_EQ(Rows(saved, marks), before) << saved;
  // The add-in's box, the latest message and longer than the pane, is whole: its end is on a
  // row of its own, indented.
  EXPECT_NE(saved.find("│ Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("│     project again once the file can be written."), std::string::npos)
      << saved;

  fs::permissions(demo / "Demo.res", fs::perms::owner_write, fs::perm_options::add);
  tmux.Keys({"C-s"});
  ASSERT_TRUE(tmux.WaitFor("Save All: 1 project saved")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("renamed resource in C:\\Work\\Demo\\Demo.res"), std::string::npos)
      << tmux.Screen();
  EXPECT_EQ(Rows(tmux.Screen(), marks), before) << tmux.Screen();
  const res::ResFile file = res::ResFile::Open(demo / "Demo.res");
  bool renamed = false;
  for (std::size_t i = 0; i < file.size(); ++i)
    renamed |= file.entry(i).type == res::ResId::Ordinal(24) &&
               file.entry(i).name == res::ResId::FromName(u"2");
  EXPECT_TRUE(renamed);
  // Saved now, so leaving asks nothing.
  tmux.Keys({"q"});
  ASSERT_TRUE(WaitForFile(status)) << tmux.Screen();
  EXPECT_EQ(ReadBytes(status), "0\n") << ReadBytes(log);
  EXPECT_EQ(ReadBytes(log).find("Confirmation"), std::string::npos) << ReadBytes(log);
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
