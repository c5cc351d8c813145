// The terminal front end: the painter draws the modal windows into a grid the terminal's size
// and ncurses copies it to the screen (colours as the terminal has them, the caret, all of it
// again after Ctrl+L or a resize, the too-small screen in its place); ncurses hands over the
// bytes the terminal sends, TerminalInputDecoder turns them into keys, mouse reports and
// pastes, and the mouse is mapped onto the front window through the layout drawn last. Also
// the terminal given back on every way out, a second ending signal included, and copied text
// handed to the terminal's clipboard (OSC 52). What the windows do is the model's.
#include "vcl/Terminal.h"

#include <curses.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "TerminalType.h"
#include "base/WriteAll.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "vcl/Clipbrd.h"
#include "vcl/Draw.h"
#include "vcl/TerminalInput.h"
#include "vcl/TypedText.h"

namespace vcl {
namespace {

// How long an Esc waits for a following key (Alt+letter arrives as Esc, letter), and a paste
// for its end.
constexpr int kEscapeDelayMs = 25;
constexpr int kPasteWaitMs = 1000;
constexpr int kIdleWakeMs = 200;
constexpr int kDoubleClickMs = 400;

// Bracketed paste, and the mouse: presses, releases and moves while a button is held (not
// every pass of the pointer), reported in the SGR form, which has no limit on the column.
constexpr char kInputOn[] = "\x1b[?2004h\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kInputOff[] = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// The signals that end the program through its normal path.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs to give the terminal back; filled in before ncurses starts.
struct SavedTerminal {
  bool active = false;
  termios modes{};
  char reset[256] = {};  // leaves the alternate screen, shows the cursor, stops mouse and paste
  std::size_t resetLength = 0;
  struct sigaction old[std::size(kEndSignals)]{};
};
SavedTerminal saved;
// The first ending signal, until the input loop turns it into EInterrupted.
volatile sig_atomic_t pendingSignal = 0;

// Writes to the terminal as far as it takes the bytes, with base's loop, which makes only
// async-signal-safe calls and never throws, so the signal handler uses it too. A failure ends
// the write silently: a terminal that stopped taking output has nowhere to be told of it.
void ToTerminal(std::string_view bytes) {
  const int error = base::WriteAll(
      STDOUT_FILENO, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  static_cast<void>(error);
}

// Only async-signal-safe calls. The first signal is noted for the input loop, which ends the
// windows; a second one, when the program does not get there, puts the terminal back as it
// was and dies of the signal.
void OnEndSignal(int sig) {
  if (pendingSignal == 0) {
    pendingSignal = sig;
    return;
  }
  if (saved.active) {
    ToTerminal({saved.reset, saved.resetLength});
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved.modes);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Ctrl+S and Ctrl+Q are keys of the windows (Save All), not the terminal's XOFF and XON.
void DisableFlowControl() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

std::string Base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

// Hands copied text to the terminal's clipboard (OSC 52); a terminal that does not take it
// ignores the sequence.
void SetTerminalClipboard(const AnsiString& text) {
  const std::string sequence = "\x1b]52;c;" + Base64(rtl::AnsiToUtf8(text)) + "\x07";
  ToTerminal(sequence);
}

void AppendCapability(std::string& out, const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value && value != reinterpret_cast<const char*>(-1)) out += value;
}

}  // namespace

short TerminalColor(CellColor color, int colors, bool background) {
  const bool bright = colors >= 16;
  switch (color) {
    case CellColor::Default:
      return -1;
    case CellColor::Black:
      return COLOR_BLACK;
    case CellColor::White:
      return bright ? 15 : COLOR_WHITE;
    case CellColor::Gray:
      return bright ? 8 : COLOR_WHITE;
    case CellColor::LightGray:
      // Eight colours have one grey (white): the faces of windows take cyan, so an editor's
      // white field still stands out from the face around it.
      return bright || !background ? COLOR_WHITE : COLOR_CYAN;
    case CellColor::DarkGray:
      return bright ? 8 : COLOR_BLACK;
    case CellColor::Blue:
      return bright ? 12 : COLOR_BLUE;
    case CellColor::DarkBlue:
      return COLOR_BLUE;
    case CellColor::Red:
      return COLOR_RED;
    case CellColor::Green:
      return COLOR_GREEN;
    case CellColor::Yellow:
      return COLOR_YELLOW;
    case CellColor::Cyan:
      return COLOR_CYAN;
  }
  return -1;
}

std::pair<short, short> TerminalColors(CellColor fg, CellColor bg, int colors) {
  std::pair<short, short> out{TerminalColor(fg, colors, false), TerminalColor(bg, colors, true)};
  if (fg != bg && out.first == out.second && out.first != -1)
    out.first = out.second == COLOR_WHITE   ? COLOR_CYAN
                : out.second == COLOR_BLACK ? COLOR_WHITE
                                            : COLOR_BLACK;
  return out;
}

struct TerminalFrontEnd::Impl {
  SCREEN* screen = nullptr;
  std::string previousLocale;
  std::map<std::pair<short, short>, short> pairs;
  bool tooSmall = false;
  ScreenLayout layout;  // of the last drawing, for the mouse
  int failedReads = 0;
  bool dirty = true;     // the screen may not show the model any more
  bool repaint = false;  // the terminal's picture may not be ours: send all of it again
  TerminalInputDecoder decoder;
  bool buttonHeld = false;
  bool rightHeld = false;  // the right button went down in the window
  int lastRightX = -1, lastRightY = -1;
  const TCustomForm* closeBoxPressed = nullptr;  // the window whose close box is held
  std::chrono::steady_clock::time_point lastPress;
  int lastPressX = -1, lastPressY = -1;

  short PairFor(CellColor fg, CellColor bg) {
    if (!has_colors()) return 0;
    const std::pair<short, short> key = TerminalColors(fg, bg, COLORS);
    if (key.first == -1 && key.second == -1) return 0;
    if (auto it = pairs.find(key); it != pairs.end()) return it->second;
    const short number = static_cast<short>(pairs.size() + 1);
    if (number >= COLOR_PAIRS) return 0;
    init_pair(number, key.first, key.second);
    pairs.emplace(key, number);
    return number;
  }

  void Copy(const Grid& grid) {
    for (int y = 0; y < grid.Rows(); ++y) {
      for (int x = 0; x < grid.Columns(); ++x) {
        const Cell& cell = grid.At(x, y);
        if (cell.wideTail) continue;
        attr_t attrs = A_NORMAL;
        if (cell.bold) attrs |= A_BOLD;
        if (cell.underline) attrs |= A_UNDERLINE;
        if (cell.reverse) attrs |= A_REVERSE;
        const wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
        cchar_t shown;
        setcchar(&shown, text, attrs, PairFor(cell.fg, cell.bg), nullptr);
        // The last cell of the screen cannot move the cursor on; ncurses reports that as an
        // error although the character is shown.
        mvadd_wch(y, x, &shown);
      }
    }
  }

  void Draw() {
    const int columns = COLS, rows = LINES;
    Grid grid(columns, rows);
    tooSmall = false;
    layout = {};
    try {
      layout = DrawScreen(grid, Screen->ModalStack());
    } catch (const ETerminalTooSmall& e) {
      tooSmall = true;
      layout = DrawTooSmall(grid, e);
    }
    if (!tooSmall) DrawMessageLine(grid);
    // Whatever else wrote to the terminal (a program started from here, a resize that left
    // debris) is painted over from scratch.
    if (repaint) clearok(curscr, TRUE);
    repaint = false;
    Copy(grid);
    const CaretPosition caret = layout.Caret();
    if (caret.x >= 0 && caret.y >= 0) {
      curs_set(1);
      move(caret.y, caret.x);
    } else {
      curs_set(0);
    }
    refresh();
  }

  // Reads what the terminal sent and decodes it ourselves: ncurses would read keys only as the
  // terminal's description names them, and drops what follows a byte that starts no UTF-8
  // character. Returns false when nothing came within the wait.
  bool ReadBytes(int timeoutMs, bool& resized) {
    timeout(timeoutMs);
    int ch = getch();
    if (ch == ERR) return false;
    std::string bytes;
    for (; ch != ERR; ch = getch()) {
      if (ch == KEY_RESIZE) {
        resized = true;
      } else if (ch >= 0 && ch <= 0xFF) {
        bytes += static_cast<char>(ch);
        if (bytes.size() >= 4096) break;
      }
      timeout(0);  // and whatever else is there already
    }
    decoder.Feed(bytes);
    return true;
  }

  // The mouse over an open popup menu: every report goes to the menu, a press outside it
  // included (which closes it); the button's release over an item chooses it.
  std::optional<InputEvent> MenuMouse(const TerminalMouse& event) {
    using A = TerminalMouse::Action;
    int level = -1, item = -1;
    layout.MenuHit(event.x, event.y, level, item);
    buttonHeld = false;
    closeBoxPressed = nullptr;
    switch (event.action) {
      case A::Press:
        rightHeld = false;
        return MenuMouseInput{TMouseAction::Down, level, item};
      case A::Move:
        return MenuMouseInput{TMouseAction::Move, level, item};
      case A::Release:
        return MenuMouseInput{TMouseAction::Up, level, item};
      case A::WheelUp:
        return MenuMouseInput{TMouseAction::WheelUp, level, item};
      case A::WheelDown:
        return MenuMouseInput{TMouseAction::WheelDown, level, item};
      case A::Other:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The left button's presses, moves while held and releases, and the wheel; the right
  // button's press and release, which open a popup menu. A press on the close box closes the
  // window on its release over the close box of that same window.
  std::optional<InputEvent> Mouse(const TerminalMouse& event, const TCustomForm& front) {
    using A = TerminalMouse::Action;
    using B = TerminalMouse::Button;
    if (!layout.Menu().empty() &&
        (event.button != B::Middle || event.action == A::WheelUp || event.action == A::WheelDown))
      return MenuMouse(event);
    int x = 0, y = 0;
    bool closeBox = false;
    const bool inWindow = layout.CellToClient(event.x, event.y, x, y, &closeBox);
    if (event.button == B::Middle && event.action != A::WheelUp && event.action != A::WheelDown)
      return std::nullopt;
    // The X10 form's release names no button: it is the right one's when that is held.
    const bool right = event.button == B::Right || (event.action == A::Release && rightHeld);
    if (right) {
      if (event.action == A::Press) {
        buttonHeld = false;
        closeBoxPressed = nullptr;
        rightHeld = inWindow && !closeBox;
        if (!rightHeld) return std::nullopt;
        lastRightX = event.x, lastRightY = event.y;
        return MouseInput{TMouseAction::Down, x, y, event.shift, false, mbRight};
      }
      if (event.action != A::Release || !std::exchange(rightHeld, false)) return std::nullopt;
      // Released outside the window: the menu opens where it left it.
      layout.DragToClient(lastRightX, lastRightY, event.x, event.y, x, y);
      return MouseInput{TMouseAction::Up, x, y, event.shift, false, mbRight};
    }
    switch (event.action) {
      case A::WheelUp:
      case A::WheelDown:
        if (!inWindow || closeBox) return std::nullopt;
        return MouseInput{
            event.action == A::WheelUp ? TMouseAction::WheelUp : TMouseAction::WheelDown, x, y,
            event.shift};
      case A::Press: {
        const auto now = std::chrono::steady_clock::now();
        const bool doubleClick = event.x == lastPressX && event.y == lastPressY &&
                                 now - lastPress < std::chrono::milliseconds(kDoubleClickMs);
        lastPress = doubleClick ? std::chrono::steady_clock::time_point{} : now;
        lastPressX = event.x, lastPressY = event.y;
        buttonHeld = false;
        rightHeld = false;
        closeBoxPressed = nullptr;
        if (!inWindow) return std::nullopt;
        if (closeBox) {
          closeBoxPressed = &front;
          return std::nullopt;
        }
        buttonHeld = true;
        return MouseInput{TMouseAction::Down, x, y, event.shift, doubleClick};
      }
      case A::Move:
        if (!buttonHeld) return std::nullopt;
        // Moves and the release go to the control pressed wherever the pointer is, so a drag
        // can run past the edge of the window and scroll.
        layout.DragToClient(lastPressX, lastPressY, event.x, event.y, x, y);
        return MouseInput{TMouseAction::Move, x, y, event.shift};
      case A::Release:
        if (const TCustomForm* pressed = std::exchange(closeBoxPressed, nullptr))
          return pressed == &front && closeBox ? std::optional<InputEvent>(CloseBoxInput{})
                                               : std::nullopt;
        if (!std::exchange(buttonHeld, false)) return std::nullopt;
        layout.DragToClient(lastPressX, lastPressY, event.x, event.y, x, y);
        return MouseInput{TMouseAction::Up, x, y, event.shift};
      case A::Other:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // One decoded event as input for the front window; nullopt for what means nothing here.
  std::optional<InputEvent> Translate(const TerminalEvent& decoded, const TCustomForm& front) {
    dirty = true;
    if (const auto* key = std::get_if<TerminalKey>(&decoded)) {
      if (key->key == 'L' && key->shift == TShiftState{ssCtrl}) {
        repaint = true;  // the whole screen again, as terminal programs do
        return std::nullopt;
      }
      if (tooSmall) {
        if (key->key == 'C' && key->shift == TShiftState{ssCtrl})
          pendingSignal = SIGINT;  // Ctrl+C quits, as the screen says
        return std::nullopt;
      }
      return KeyInput{key->key, key->shift};
    }
    if (tooSmall) return std::nullopt;
    if (const auto* ch = std::get_if<TerminalChar>(&decoded)) {
      TypedText typed = FromTyped(rtl::EncodeUtf8(ch->ch));
      if (typed.text.empty()) return std::nullopt;
      if (!typed.lost.empty()) Application->TellLostCharacters(typed.lost);
      return CharInput{std::move(typed.text)};
    }
    if (const auto* paste = std::get_if<TerminalPaste>(&decoded)) {
      TypedText pasted = FromTyped(paste->text);
      if (!pasted.lost.empty()) Application->TellLostCharacters(pasted.lost);
      return PasteInput{std::move(pasted.text)};
    }
    return Mouse(std::get<TerminalMouse>(decoded), front);
  }

  // The next input for the front window; nullopt for input that means nothing here (it is
  // dropped) and, through `ended`, the end of input.
  std::optional<InputEvent> NextInput(const TCustomForm& front, bool& ended) {
    if (std::optional<TerminalEvent> decoded = decoder.Next()) return Translate(*decoded, front);
    // A resize is only noticed when a read starts, so a wait never lasts long; a read that
    // fails at once, again and again, is input that has ended.
    const int wait = decoder.InPaste()   ? kPasteWaitMs
                     : decoder.Waiting() ? kEscapeDelayMs
                                         : kIdleWakeMs;
    const auto started = std::chrono::steady_clock::now();
    bool resized = false;
    const bool read = ReadBytes(wait, resized);
    if (resized) repaint = dirty = true;
    if (read) {
      failedReads = 0;
      return std::nullopt;
    }
    if (decoder.Waiting()) {
      if (std::optional<TerminalEvent> decoded = decoder.Flush()) return Translate(*decoded, front);
      return std::nullopt;
    }
    const bool atOnce =
        std::chrono::steady_clock::now() - started < std::chrono::milliseconds(wait / 4);
    failedReads = atOnce ? failedReads + 1 : 0;
    ended = !isatty(STDIN_FILENO) || failedReads > 100;
    return std::nullopt;
  }
};

TerminalFrontEnd::TerminalFrontEnd() : impl_(new Impl) {
  if (saved.active) {
    delete impl_;
    throw rtl::Exception("the terminal is already in use by another front end");
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    delete impl_;
    throw rtl::Exception(
        "standard input and output must be a terminal; drive the windows with a key script "
        "(--keys) instead");
  }
  // Wide characters need a UTF-8 character type; the rest of the locale stays as it is.
  if (const char* current = setlocale(LC_CTYPE, nullptr)) impl_->previousLocale = current;
  const char* chosen = setlocale(LC_CTYPE, "");
  if (!chosen || (!std::strstr(chosen, "UTF-8") && !std::strstr(chosen, "utf8")))
    setlocale(LC_CTYPE, "C.UTF-8");

  const char* term = getenv("TERM");
  const std::string termName = term ? term : "";
  const auto refuse = [&](const std::string& why) {
    setlocale(LC_CTYPE, impl_->previousLocale.c_str());
    delete impl_;
    throw rtl::Exception(
        "TERM=\"" + termName + "\" " + why +
        ": set TERM to a terminal type the machine knows (such as xterm-256color)");
  };
  // The terminal's description is looked at before the screen starts: ncurses does not free
  // everything of a screen it fails to start, and a terminal that cannot put the cursor where
  // it is told cannot show a window.
  const TerminalType type = LookUpTerminalType();
  if (type == TerminalType::Unknown) refuse("is not a terminal type this machine knows");
  if (type == TerminalType::NotAddressable) refuse("cannot move the cursor");
  tcgetattr(STDIN_FILENO, &saved.modes);
  impl_->screen = newterm(nullptr, stdout, stdin);
  if (!impl_->screen) refuse("is not a terminal type this machine knows");
  set_term(impl_->screen);

  std::string reset;
  AppendCapability(reset, "rmcup");
  AppendCapability(reset, "cnorm");
  AppendCapability(reset, "sgr0");
  reset += kInputOff;
  const std::size_t length = std::min(reset.size(), sizeof saved.reset);
  std::memcpy(saved.reset, reset.data(), length);
  saved.resetLength = length;
  saved.active = true;
  pendingSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &action, &saved.old[i]);

  raw();
  DisableFlowControl();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  ToTerminal(kInputOn);
  Clipboard()->OnChange = SetTerminalClipboard;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  Clipboard()->OnChange = nullptr;
  ToTerminal(kInputOff);
  endwin();
  delscreen(impl_->screen);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &saved.old[i], nullptr);
  saved.active = false;
  setlocale(LC_CTYPE, impl_->previousLocale.c_str());
  delete impl_;
}

void TerminalFrontEnd::Invalidate() {
  impl_->dirty = true;
}

void TerminalFrontEnd::Redraw() {
  impl_->Draw();
}

std::optional<InputEvent> TerminalFrontEnd::NextEvent(TCustomForm& front) {
  for (;;) {
    if (const int sig = pendingSignal) throw EInterrupted(sig);
    if (impl_->dirty || impl_->repaint) {
      impl_->Draw();
      impl_->dirty = false;
    }
    bool ended = false;
    std::optional<InputEvent> event = impl_->NextInput(front, ended);
    if (const int sig = pendingSignal) throw EInterrupted(sig);
    if (event) return event;
    if (ended) return std::nullopt;
  }
}

}  // namespace vcl
