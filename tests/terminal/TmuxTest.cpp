// The terminal front end on a real terminal: terminal-demo runs in a detached tmux session of
// a fixed size; keys go in with send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Text.h"
#include "support/Disk.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

using testsupport::HaveTmux;

// terminal-demo in a tmux session of its own, writing its result to a file of a temporary
// folder.
class DemoTerminal : public testsupport::Tmux {
 public:
  DemoTerminal() : Tmux("terminal-test", "demo"), output_(dir_ / "result.txt") {}
  // The server goes before the folder the program writes into.
  ~DemoTerminal() { Command({"kill-server"}); }

  // The program may be given a PATH of its own (where a test puts a viewer).
  bool Start(int columns, int rows, const std::string& path = "", const std::string& term = "") {
    std::vector<std::string> command;
    // Through env: the shell tmux starts the program with sets PATH from its profile.
    if (!path.empty() || !term.empty()) command.push_back("env");
    if (!path.empty()) command.push_back("PATH=" + path);
    if (!term.empty()) command.push_back("TERM=" + term);
    command.insert(command.end(), {TERMINAL_DEMO, output_.string()});
    return Tmux::Start(columns, rows, command);
  }
  const fs::path& Dir() const { return dir_.path(); }
  const fs::path& Output() const { return output_; }

  void Paste(const std::string& text) const {
    Command({"set-buffer", "-b", "clip", text});
    Command({"paste-buffer", "-p", "-b", "clip", "-t", Target()});
  }

  // A press and release of the left button on a cell, as the terminal reports them (the
  // X10 encoding: coordinates 1-based, offset by 32).
  void Click(int x, int y) const {
    const auto event = [&](int button) {
      return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + x) +
             static_cast<char>(33 + y);
    };
    Type(event(0) + event(3));
  }

  // The same with the right button, which opens a popup menu.
  void RightClick(int x, int y) const {
    const auto event = [&](int button) {
      return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + x) +
             static_cast<char>(33 + y);
    };
    Type(event(2) + event(3));
  }

  // The screen with its attributes, as escape sequences.
  std::string Styled() const { return Screen(true); }

  // Polls the screen until it shows `text` (or, with `shown` false, no longer shows it), at
  // most 10 s; returns the last screen seen.
  std::string WaitFor(const std::string& text, bool shown = true, bool styled = false) const {
    std::string screen;
    if (!Tmux::WaitFor(text, screen, shown, styled))
      ADD_FAILURE() << "the screen " << (shown ? "never showed" : "kept showing") << " \"" << text
                    << "\"; it shows:\n"
                    << screen;
    return screen;
  }

  // Waits until the program has written its result and ended.
  std::string Result() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Running() && fs::exists(output_)) {
        std::ifstream in(output_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the program did not end; the screen shows:\n" << Screen();
    return {};
  }

 private:
  testsupport::TempDir dir_;
  fs::path output_;
};

const std::string kInitialText = "<root>\r\n\t<item a=\"1\"/>\r\n  x\tY\r\n</root>\r\n";

TEST(TerminalUnderTmux, TypingPastingAndAltSSaves) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  // ncurses writes the screen top to bottom: the window's last corner means all of it is there.
  std::string screen = tmux.WaitFor("┘");
  EXPECT_NE(screen.find("Small Dialog"), std::string::npos);
  EXPECT_NE(screen.find("[X]"), std::string::npos);
  EXPECT_NE(screen.find("[ Save ]"), std::string::npos);
  EXPECT_NE(screen.find("By: Someone"), std::string::npos);
  // The tab of the second line reaches the next 8-column stop.
  EXPECT_NE(screen.find("│         <item a=\"1\"/>"), std::string::npos) << screen;

  tmux.Type("hi \u00e9X");  // é is one byte in the code page
  tmux.WaitFor("hi \u00e9X<root>");
  tmux.Keys({"Left", "DC"});
  tmux.WaitFor("hi \u00e9<root>");
  tmux.Keys({"Escape"});  // does nothing in the editor
  // Keys that follow Esc at once are read as Alt held with them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  tmux.Keys({"End"});
  tmux.Paste("one\ntwo");
  tmux.WaitFor("two");
  tmux.Keys({"M-s"});
  EXPECT_EQ(tmux.Result(),
            "result=1\nhi \xe9<root>one\r\ntwo\r\n\t<item a=\"1\"/>\r\n  x\tY\r\n</root>\r\n");
}

TEST(TerminalUnderTmux, MessageBoxThenTabToCancel) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  tmux.WaitFor("Small Dialog");
  tmux.Keys({"C-a", "BSpace"});
  tmux.WaitFor("[ Save ]");
  tmux.Keys({"M-s"});
  const std::string box = tmux.WaitFor("[ OK ]");
  EXPECT_NE(box.find("Information"), std::string::npos);
  EXPECT_NE(box.find("(i)"), std::string::npos);
  EXPECT_NE(box.find("Nothing to save!"), std::string::npos);
  tmux.Keys({"Enter"});  // closes the box, the dialog stays
  const std::string after = tmux.WaitFor("Nothing to save!", false);
  // Cancel has tab order 1; Shift+Tab goes back to the memo (were it ignored, the second Tab
  // would reach Save and bring the box back).
  tmux.Keys({"Tab", "BTab", "Tab", "Enter"});
  EXPECT_EQ(tmux.Result(), "result=2\n");
  EXPECT_NE(after.find("Small Dialog"), std::string::npos);
}

// At 80x24, with a button focused a bare letter presses the button it underlines, as in a
// Windows dialog; in the editor the same letters are typed.
TEST(TerminalUnderTmux, LettersPressTheButtonsOnlyWhileAButtonHasTheFocus) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  struct Case {
    const char* what;
    std::vector<std::string> tabs;
    const char* letter;
    const char* result;
  } cases[] = {
      {"s on Cancel saves", {"Tab"}, "s", "result=1\n"},
      {"c on Save cancels", {"Tab", "Tab"}, "c", "result=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoTerminal tmux;
    ASSERT_TRUE(tmux.Start(80, 24));
    tmux.WaitFor("┘");
    tmux.Type("sc");
    tmux.WaitFor("sc<root>");
    tmux.Keys(c.tabs);
    const std::string focused = c.tabs.size() == 1 ? "\x1b[4mC" : "\x1b[4mS";
    for (int tries = 0; tries < 100 && !testsupport::ShownReversed(tmux.Styled(), focused); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(testsupport::ShownReversed(tmux.Styled(), focused)) << tmux.Styled();
    tmux.Type(c.letter);
    EXPECT_EQ(tmux.Result(), c.result + ("sc" + kInitialText));
  }
}

// Each Tab is seen: the text on the screen stays the same and the attributes move with the
// focus, from the editor to Cancel, to Save and back.
TEST(TerminalUnderTmux, TheFocusIsSeenToMove) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(80, 24));
  const std::string text = tmux.WaitFor("┘");
  const std::string cancel = "\x1b[4mC", save = "\x1b[4mS";  // their underlined accelerators
  // The styled screen once the focus is on `expected` (nullptr: the editor).
  const auto focusOn = [&](const std::string* expected) {
    std::string styled;
    for (int tries = 0; tries < 100; ++tries) {
      styled = tmux.Styled();
      if (testsupport::ShownReversed(styled, cancel) == (expected == &cancel) &&
          testsupport::ShownReversed(styled, save) == (expected == &save))
        return styled;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the focus was not seen where expected:\n" << styled;
    return styled;
  };
  std::vector<std::string> styled{focusOn(nullptr)};
  tmux.Keys({"Tab"});
  styled.push_back(focusOn(&cancel));
  tmux.Keys({"Tab"});
  styled.push_back(focusOn(&save));
  tmux.Keys({"Tab"});
  styled.push_back(focusOn(nullptr));
  EXPECT_EQ(tmux.Screen(), text);
  EXPECT_NE(styled[0], styled[1]);
  EXPECT_NE(styled[1], styled[2]);
  EXPECT_EQ(styled[3], styled[0]);
  tmux.Keys({"M-c"});
  EXPECT_EQ(tmux.Result(), "result=2\n" + kInitialText);
}

TEST(TerminalUnderTmux, ResizeTooSmallAndBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  tmux.WaitFor("Small Dialog");
  tmux.Command({"resize-window", "-t", "demo", "-x", "24", "-y", "8"});
  tmux.WaitFor("needs 27x10, has 24x8");
  tmux.Type("lost");  // typing blind into a window that cannot be seen is refused
  // Nothing on screen shows the keys were read; give the program time to read them before
  // the resize, which it would otherwise see first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Command({"resize-window", "-t", "demo", "-x", "100", "-y", "30"});
  const std::string screen = tmux.WaitFor("┘");
  EXPECT_NE(screen.find("Small Dialog"), std::string::npos);
  EXPECT_EQ(screen.find("lost"), std::string::npos);
  tmux.Keys({"M-c"});
  EXPECT_EQ(tmux.Result(), "result=2\n" + kInitialText);
}

// Where `text` first appears on the screen (column, row), or (-1, -1).
std::pair<int, int> Locate(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  std::string line;
  for (int y = 0; std::getline(lines, line); ++y) {
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    int x = 0;  // columns, not bytes: count the characters before the match
    for (std::size_t i = 0; i < at; ++x) rtl::DecodeUtf8(line, i);
    return {x, y};
  }
  return {-1, -1};
}

TEST(TerminalUnderTmux, MouseClicksPlaceTheCaretAndPressTheCloseBox) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  const std::string screen = tmux.WaitFor("┘");
  const auto [yx, yy] = Locate(screen, "x     Y");
  ASSERT_GE(yx, 0) << screen;
  tmux.Click(yx + 6, yy);  // on the Y, after the tab
  tmux.Type("Z");
  const std::string typed = tmux.WaitFor("x     ZY");
  const auto [cx, cy] = Locate(typed, "[X]");
  tmux.Click(cx + 1, cy);
  EXPECT_EQ(tmux.Result(), "result=2\n<root>\r\n\t<item a=\"1\"/>\r\n  x\tZY\r\n</root>\r\n");
}

TEST(TerminalUnderTmux, PopupMenuByRightClickShiftF10AndTheMenuKey) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(80, 24));
  std::string screen = tmux.WaitFor("┘");
  // A right-click opens the memo's menu with its corner on the cell clicked; Esc closes it.
  const auto [xx, xy] = Locate(screen, "x     Y");
  ASSERT_GE(xx, 0) << screen;
  tmux.RightClick(xx, xy);
  screen = tmux.WaitFor("Select All");
  EXPECT_EQ(Locate(screen, "Undo"), std::pair(xx + 4, xy + 1)) << screen;
  EXPECT_NE(screen.find("Insert     ► │"), std::string::npos) << screen;  // the submenu arrow
  tmux.Keys({"Escape"});
  tmux.WaitFor("Select All", false);

  // Shift+F10 and an accelerator select everything; the Menu key's menu cuts it.
  tmux.Keys({"S-F10"});
  tmux.WaitFor("Select All");
  tmux.Type("a");
  tmux.WaitFor("Select All", false);
  tmux.Type("\x1b[29~");
  tmux.WaitFor("Select All");
  tmux.Type("t");
  tmux.WaitFor("<root>", false);

  // A submenu by its accelerators.
  tmux.Keys({"S-F10"});
  tmux.WaitFor("Select All");
  tmux.Type("i");
  tmux.WaitFor("Stamp");
  tmux.Type("m");
  screen = tmux.WaitFor("[mark]");

  // A click outside the menu closes it and does nothing more: the caret stays after "[mark]".
  const auto [mx, my] = Locate(screen, "[mark]");
  tmux.RightClick(mx + 10, my);
  tmux.WaitFor("Select All");
  tmux.Click(mx, my);
  tmux.WaitFor("Select All", false);
  tmux.Type("!");
  screen = tmux.WaitFor("[mark]!");

  // Items chosen with the mouse: the submenu opens on its item.
  tmux.RightClick(mx + 10, my);
  screen = tmux.WaitFor("Select All");
  const auto [ix, iy] = Locate(screen, "Insert");
  tmux.Click(ix, iy);
  screen = tmux.WaitFor("Stamp");
  const auto [sx, sy] = Locate(screen, "Stamp");
  tmux.Click(sx, sy);
  tmux.WaitFor("[stamp]");
  tmux.Keys({"M-s"});
  EXPECT_EQ(tmux.Result(), "result=1\n[mark]![stamp]");
}

// A viewer that does what browsers do: prints on its output and its error.
fs::path WriteNoisyViewer(const fs::path& dir, const fs::path& argsFile) {
  const fs::path viewer = dir / "xdg-open";
  std::ofstream(viewer) << "#!/bin/sh\n"
                           "echo VIEWER-NOISE-OUT\n"
                           "echo VIEWER-NOISE-ERR >&2\n"
                           "printf '%s\\n' \"$@\" > '" +
                               argsFile.string() +
                               ".part'\n"
                               "mv '" +
                               argsFile.string() + ".part' '" + argsFile.string() + "'\n";
  fs::permissions(viewer, fs::perms::owner_all);
  return viewer;
}

TEST(TerminalUnderTmux, TheLinksViewerPrintsNothingOnTheScreenAndCtrlLRepaints) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  const fs::path bin = tmux.Dir() / "bin", args = tmux.Dir() / "viewer-args.txt";
  fs::create_directories(bin);
  WriteNoisyViewer(bin, args);
  ASSERT_TRUE(tmux.Start(120, 40, bin.string() + ":/usr/bin:/bin"));
  const std::string screen = tmux.WaitFor("┘");
  const auto [lx, ly] = Locate(screen, "By: Someone");
  ASSERT_GE(lx, 0) << screen;
  tmux.Click(lx + 2, ly);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(args) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(args)) << "the viewer did not run";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string after = tmux.Screen();
  EXPECT_EQ(after.find("VIEWER-NOISE"), std::string::npos) << after;

  // Something else writes over the picture; Ctrl+L paints all of it again.
  const std::string tty = tmux.Command({"display-message", "-p", "-t", "demo", "#{pane_tty}"}).out;
  std::ofstream(tty.substr(0, tty.find('\n'))) << "\x1b[5;5HGARBAGE-ON-SCREEN" << std::flush;
  tmux.WaitFor("GARBAGE-ON-SCREEN");
  tmux.Keys({"C-l"});
  after = tmux.WaitFor("GARBAGE-ON-SCREEN", false);
  EXPECT_NE(after.find("Small Dialog"), std::string::npos) << after;
  tmux.Keys({"M-c"});
  EXPECT_EQ(tmux.Result(), "result=2\n" + kInitialText);
}

TEST(TerminalUnderTmux, WithoutAViewerTheLinkIsLoggedNotPrinted) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  const fs::path empty = tmux.Dir() / "empty";
  fs::create_directories(empty);
  ASSERT_TRUE(tmux.Start(120, 40, empty.string()));
  const std::string screen = tmux.WaitFor("┘");
  const auto [lx, ly] = Locate(screen, "By: Someone");
  tmux.Click(lx + 2, ly);
  const fs::path log = tmux.Output().string() + ".log";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(tmux.Screen().find("would open"), std::string::npos);
  tmux.Keys({"M-c"});
  tmux.Result();
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "ShellExecute: would open https://example.com/demo");
}

TEST(TerminalUnderTmux, AResizeBringsBackAnEditorScrolledSideways) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(44, 14));
  tmux.WaitFor("┘");
  // At this size the editor shows 37 columns: the caret at the end of a 46-column line
  // scrolls it sideways.
  const std::string xs = "A" + std::string(39, 'x');
  tmux.Type(xs);
  tmux.Keys({"End"});
  tmux.WaitFor("x<root>");
  tmux.WaitFor("│ Axxx", false);  // the start of the line is out of view
  tmux.Command({"resize-window", "-t", "demo", "-x", "120", "-y", "40"});
  // Wide enough for the whole line: it is shown from its first column.
  const std::string wide = tmux.WaitFor("│ " + xs + "<root>");
  EXPECT_NE(wide.find("◄░"), std::string::npos) << wide;  // and the bar has nothing to scroll
  tmux.Keys({"M-c"});
  EXPECT_EQ(tmux.Result(), "result=2\n" + xs + kInitialText);
}

TEST(TerminalUnderTmux, EditKeysClipboardAndDrag) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  tmux.Command({"set-option", "-g", "set-clipboard", "on"});
  const std::string screen = tmux.WaitFor("┘");
  // Drag over "<item" on the second line, copy it (the terminal's clipboard gets it too),
  // and paste it at the very start.
  const auto [ix, iy] = Locate(screen, "<item");
  ASSERT_GE(ix, 0) << screen;
  const auto event = [](int button, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + x) +
           static_cast<char>(33 + y);
  };
  // One report at a time, as a hand on the mouse sends them.
  for (const std::string& report :
       {event(0, ix, iy), event(32, ix + 3, iy), event(32, ix + 5, iy), event(3, ix + 5, iy)}) {
    tmux.Type(report);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tmux.Keys({"C-c"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string buffer;
  while (buffer != "<item" && std::chrono::steady_clock::now() < deadline) {
    buffer = tmux.Command({"show-buffer"}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(buffer, "<item");
  tmux.Keys({"C-Home", "C-v"});
  tmux.WaitFor("<item<root>");
  // Ctrl+Backspace takes the word back; Ctrl+Z puts it back again.
  tmux.Command({"send-keys", "-t", "demo", "-H", "08"});
  tmux.WaitFor("│ <<root>");
  tmux.Keys({"C-z"});
  tmux.WaitFor("<item<root>");
  tmux.Keys({"M-s"});
  EXPECT_EQ(tmux.Result(), "result=1\n<item" + kInitialText);
}

TEST(TerminalUnderTmux, AByteThatStartsNoUtf8CharacterIsTypedAsAQuestionMark) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  tmux.WaitFor("┘");
  const fs::path bytes = tmux.Dir() / "paste.bin";
  std::ofstream(bytes, std::ios::binary) << "AAA\xe9"
                                            "BBB";
  tmux.Command({"load-buffer", "-b", "bad", bytes.string()});
  tmux.Command({"paste-buffer", "-p", "-b", "bad", "-t", "demo"});
  tmux.WaitFor("AAA?BBB<root>");
  tmux.Type("C");
  tmux.Command({"send-keys", "-t", "demo", "-H", "e9", "44"});  // typed, not pasted
  tmux.WaitFor("AAA?BBBC?D<root>");
  tmux.Keys({"M-s"});
  EXPECT_EQ(tmux.Result(), "result=1\nAAA?BBBC?D" + kInitialText);
}

TEST(TerminalUnderTmux, SigtermEndsThroughTheNormalPath) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  DemoTerminal tmux;
  ASSERT_TRUE(tmux.Start(120, 40));
  tmux.WaitFor("┘");
  tmux.Type("kept");
  tmux.WaitFor("kept<root>");
  const std::string pid = tmux.Command({"display-message", "-p", "-t", "demo", "#{pane_pid}"}).out;
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  // The modal loop ends as if its input had, and the program goes on to write what it has.
  EXPECT_EQ(tmux.Result(), "ended by SIGTERM\nkept" + kInitialText);
}

// Every editing key of the README under the TERM values people have: the keys come as tmux
// sends them, which is the same whatever the description says, and each does the same to the
// text. Each row starts from one line, "alpha beta gamma", with the caret at its end; "|" typed
// after the keys shows where the caret went (or what replaced the selection).
TEST(TerminalUnderTmux, EveryEditingKeyUnderEveryTerm) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  struct Row {
    const char* what;
    std::vector<std::string> keys;  // tmux key names; "hex:08" is a raw byte
    const char* text;               // the first line afterwards, "|" typed at the caret
  };
  const std::vector<Row> rows = {
      {"Home", {"Home"}, "|alpha beta gamma"},
      {"End", {"Home", "End"}, "alpha beta gamma|"},
      {"Left and Right", {"Left", "Left", "Left", "Right"}, "alpha beta gam|ma"},
      {"Ctrl+Left", {"C-Left"}, "alpha beta |gamma"},
      {"Ctrl+Right", {"Home", "C-Right"}, "alpha |beta gamma"},
      {"Shift+Left selects", {"S-Left", "S-Left"}, "alpha beta gam|"},
      {"Shift+Home selects", {"S-Home"}, "|"},
      {"Shift+Ctrl+Left selects", {"C-S-Left"}, "alpha beta |"},
      {"Shift+End selects", {"Home", "S-End"}, "|"},
      {"Up and Down", {"Enter", "Up", "Home", "Down"}, "alpha beta gamma"},
      {"Ctrl+Home", {"Enter", "C-Home"}, "|alpha beta gamma"},
      {"Ctrl+End", {"Enter", "C-Home", "C-End"}, "alpha beta gamma"},
      {"Enter breaks the line", {"Left", "Enter", "Up", "End"}, "alpha beta gamm|"},
      {"Delete", {"Home", "DC"}, "|lpha beta gamma"},
      {"Backspace", {"BSpace"}, "alpha beta gamm|"},
      {"Ctrl+Backspace", {"hex:08"}, "alpha beta |"},
      {"Ctrl+C and Ctrl+V", {"S-C-Left", "C-c", "Home", "C-v"}, "gamma|alpha beta gamma"},
      {"Ctrl+X", {"S-C-Left", "C-x", "Home", "C-v"}, "gamma|alpha beta "},
      {"Ctrl+Insert and Shift+Insert",
       {"S-C-Left", "C-IC", "Home", "S-IC"},
       "gamma|alpha beta gamma"},
      {"Shift+Delete cuts", {"S-C-Left", "S-DC", "Home", "S-IC"}, "gamma|alpha beta "},
      {"Ctrl+Z undoes", {"Left", "BSpace", "C-z"}, "alpha beta gamm|a"},
      {"Tab leaves the editor", {"Tab", "x", "BTab", "End"}, "alpha beta gamma|"},
  };
  const std::vector<std::string> terms = {
      "xterm",         "xterm-256color",        "screen", "screen-256color",
      "tmux-256color", "rxvt-unicode-256color", "linux",  "vt100"};
  std::vector<std::string> skipped;
  for (const std::string& term : terms) {
    SCOPED_TRACE("TERM=" + term);
    if (testsupport::RunProgram(
            "/bin/sh", {"-c", "infocmp \"$0\" >/dev/null 2>&1 || tput -T \"$0\" longname", term})
            .status != 0) {
      skipped.push_back(term);
      continue;
    }
    DemoTerminal tmux;
    ASSERT_TRUE(tmux.Start(120, 40, "", term));
    tmux.WaitFor("┘");
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // The text of the row alone: all of it selected and typed over.
      tmux.Keys({"C-a"});
      tmux.Type("alpha beta gamma");
      tmux.WaitFor("│ alpha beta gamma ");
      for (const std::string& key : row.keys) {
        if (key.rfind("hex:", 0) == 0)
          tmux.Command({"send-keys", "-t", "demo", "-H", key.substr(4)});
        else
          tmux.Keys({key});
      }
      tmux.Type("|");
      tmux.WaitFor("│ " + std::string(row.text) + " ");
    }
    tmux.Keys({"M-c"});
    tmux.Result();
  }
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& t : skipped) names += " " + t;
    std::cout << "[ SKIPPED  ] this machine's terminfo lacks:" << names << "\n";
  }
}

// The buttons and the close box under the mouse, each report sent alone as a hand on the mouse
// sends it (SGR form, cells from 1): a press does nothing yet; the release over what was pressed
// presses it; a press dragged off and released elsewhere does nothing.
TEST(TerminalUnderTmux, ButtonsAndTheCloseBoxActOnTheReleaseOverThem) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed, so there is no terminal to drive";
  const auto report = [](const char* kind, int x, int y) {
    const int button = std::string(kind) == "move" ? 32 : 0;
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" +
           std::to_string(y + 1) + (std::string(kind) == "release" ? "m" : "M");
  };
  struct Case {
    const char* what;
    const char* target;  // what is pressed
    int releaseDx;       // where it is released, in columns from the press
    bool closes;
  } cases[] = {
      {"press and release on Cancel", "[ Cancel ]", 0, true},
      {"Cancel dragged off", "[ Cancel ]", -20, false},
      {"press and release on the close box", "[X]", 0, true},
      {"the close box dragged off", "[X]", -10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoTerminal tmux;
    ASSERT_TRUE(tmux.Start(120, 40));
    const std::string screen = tmux.WaitFor("┘");
    auto [x, y] = Locate(screen, c.target);
    ASSERT_GE(x, 0) << screen;
    x += 1;
    tmux.Type(report("press", x, y));
    // The press was read and did nothing yet: a button takes the focus (drawn in reverse),
    // the close box leaves it in the editor, which takes typing.
    const bool button = std::string(c.target) != "[X]";
    if (button) tmux.WaitFor("7m [ \x1b[4mC", true, true);
    tmux.Type("P");
    if (!button) tmux.WaitFor("P<root>");
    const std::string typed = button ? "" : "P";
    if (c.releaseDx != 0) tmux.Type(report("move", x + c.releaseDx, y));
    tmux.Type(report("release", x + c.releaseDx, y));
    if (c.closes) {
      EXPECT_EQ(tmux.Result(), "result=2\n" + typed + kInitialText);
      continue;
    }
    // Still open: back in the editor, typing shows.
    if (button) tmux.Keys({"BTab"});
    tmux.Type("R");
    tmux.WaitFor(typed + "R<root>");
    EXPECT_NE(tmux.Screen().find("Small Dialog"), std::string::npos);
    tmux.Keys({"M-c"});
    EXPECT_EQ(tmux.Result(), "result=2\n" + typed + "R" + kInitialText);
  }
}

}  // namespace
