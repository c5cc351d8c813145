// The terminal front end: ncurses copies the drawn grid to the screen and reads keys, mouse
// and bracketed paste; everything else is the model's and the drawing's.
#include "vcl/Terminal.h"

#include <curses.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "TerminalType.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "vcl/Clipbrd.h"
#include "vcl/Grid.h"

namespace vcl {
namespace {

// Key codes of our own for the bracketed paste markers, above the ones ncurses uses.
constexpr int kPasteBegin = KEY_MAX + 1;
constexpr int kPasteEnd = KEY_MAX + 2;
// How long an Esc waits for a following key (Alt+letter arrives as Esc, letter).
constexpr int kEscapeDelayMs = 25;
constexpr int kIdleWakeMs = 200;
constexpr int kDoubleClickMs = 400;

constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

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

void WriteAll(const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, length);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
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
    WriteAll(saved.reset, saved.resetLength);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved.modes);
  }
  signal(sig, SIG_DFL);
  raise(sig);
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
  WriteAll(sequence.data(), sequence.size());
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

namespace {

// The modifier digit of xterm-style key names ("kHOM5" is Ctrl+Home).
TShiftState ModifiersOf(int digit) {
  TShiftState shift;
  const int bits = digit - 1;
  if (bits & 1) shift.Include(ssShift);
  if (bits & 2) shift.Include(ssAlt);
  if (bits & 4) shift.Include(ssCtrl);
  return shift;
}

std::optional<KeyInput> NamedKey(int code) {
  switch (code) {
    case KEY_UP:
      return KeyInput{VK_UP, {}};
    case KEY_DOWN:
      return KeyInput{VK_DOWN, {}};
    case KEY_LEFT:
      return KeyInput{VK_LEFT, {}};
    case KEY_RIGHT:
      return KeyInput{VK_RIGHT, {}};
    case KEY_HOME:
      return KeyInput{VK_HOME, {}};
    case KEY_END:
      return KeyInput{VK_END, {}};
    case KEY_PPAGE:
      return KeyInput{VK_PRIOR, {}};
    case KEY_NPAGE:
      return KeyInput{VK_NEXT, {}};
    case KEY_DC:
      return KeyInput{VK_DELETE, {}};
    case KEY_IC:
      return KeyInput{VK_INSERT, {}};
    case KEY_BACKSPACE:
      return KeyInput{VK_BACK, {}};
    case KEY_ENTER:
      return KeyInput{VK_RETURN, {}};
    case KEY_BTAB:
      return KeyInput{VK_TAB, {ssShift}};
    case KEY_SR:
      return KeyInput{VK_UP, {ssShift}};
    case KEY_SF:
      return KeyInput{VK_DOWN, {ssShift}};
    case KEY_SLEFT:
      return KeyInput{VK_LEFT, {ssShift}};
    case KEY_SRIGHT:
      return KeyInput{VK_RIGHT, {ssShift}};
    case KEY_SHOME:
      return KeyInput{VK_HOME, {ssShift}};
    case KEY_SEND:
      return KeyInput{VK_END, {ssShift}};
    case KEY_SPREVIOUS:
      return KeyInput{VK_PRIOR, {ssShift}};
    case KEY_SNEXT:
      return KeyInput{VK_NEXT, {ssShift}};
    case KEY_SDC:
      return KeyInput{VK_DELETE, {ssShift}};
    default:
      break;
  }
  // Keys with modifiers that terminfo only names in its extended table.
  const char* name = keyname(code);
  if (!name) return std::nullopt;
  static const std::pair<const char*, TVirtualKey> bases[] = {
      {"kUP", VK_UP},     {"kDN", VK_DOWN},   {"kLFT", VK_LEFT},  {"kRIT", VK_RIGHT},
      {"kHOM", VK_HOME},  {"kEND", VK_END},   {"kPRV", VK_PRIOR}, {"kNXT", VK_NEXT},
      {"kDC", VK_DELETE}, {"kIC", VK_INSERT},
  };
  const std::string_view n(name);
  for (const auto& [base, key] : bases) {
    const std::string_view b(base);
    if (n.size() == b.size() + 1 && n.substr(0, b.size()) == b && n.back() >= '2' &&
        n.back() <= '8')
      return KeyInput{key, ModifiersOf(n.back() - '0')};
  }
  return std::nullopt;
}

}  // namespace

struct TerminalFrontEnd::Impl {
  SCREEN* screen = nullptr;
  std::string previousLocale;
  std::map<std::pair<short, short>, short> pairs;
  bool tooSmall = false;
  int failedReads = 0;
  bool dirty = true;     // the screen may not show the model any more
  bool repaint = false;  // the terminal's picture may not be ours: send all of it again
  bool buttonHeld = false;
  bool dragOnly = false;
  std::chrono::steady_clock::time_point lastPress;
  int lastPressX = -1, lastPressY = -1;
  bool pressPending = false;

  short PairFor(CellColor fg, CellColor bg) {
    if (!has_colors()) return 0;
    const std::pair<short, short> key{TerminalColor(fg, COLORS, false),
                                      TerminalColor(bg, COLORS, true)};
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
    try {
      DrawScreen(grid);
    } catch (const ETerminalTooSmall& e) {
      tooSmall = true;
      DrawTooSmall(grid, e);
    }
    // Whatever else wrote to the terminal (a program started from here, a resize that left
    // debris) is painted over from scratch.
    if (repaint) clearok(curscr, TRUE);
    repaint = false;
    Copy(grid);
    const CaretPosition caret = tooSmall ? CaretPosition{} : LastCaret();
    if (caret.x >= 0 && caret.y >= 0) {
      curs_set(1);
      move(caret.y, caret.x);
    } else {
      curs_set(0);
    }
    refresh();
    if (!dragOnly) {
      // Moves are reported only while a button is held (a drag), not for every pass of the
      // pointer; after ncurses has sent its own mouse settings with the first picture.
      constexpr char kDragOnly[] = "\x1b[?1003l\x1b[?1002h";
      WriteAll(kDragOnly, sizeof kDragOnly - 1);
      dragOnly = true;
    }
  }

  // Reads one key: returns the ncurses status and fills `ch`.
  // The terminal's bytes are decoded here rather than by ncurses, which drops what follows a
  // byte that starts no UTF-8 character: such a byte is one U+FFFD (typed as "?"), and the
  // byte after it is read again as what it is.
  int Read(wint_t& ch, int timeoutMs) {
    timeout(timeoutMs);
    const int first = getch();
    if (first == ERR) return ERR;
    if (first >= KEY_MIN) {
      ch = static_cast<wint_t>(first);
      return KEY_CODE_YES;
    }
    ch = static_cast<wint_t>(first);
    if (first < 0x80) return OK;
    const int length = first >= 0xC2 && first <= 0xDF   ? 2
                       : first >= 0xE0 && first <= 0xEF ? 3
                       : first >= 0xF0 && first <= 0xF4 ? 4
                                                        : 1;
    std::string bytes(1, static_cast<char>(first));
    for (int k = 1; k < length; ++k) {
      timeout(kEscapeDelayMs);
      const int next = getch();
      if (next == ERR || next >= KEY_MIN || (next & 0xC0) != 0x80) {
        if (next != ERR) ungetch(next);
        break;
      }
      bytes += static_cast<char>(next);
    }
    std::size_t i = 0;
    const char32_t decoded = rtl::DecodeUtf8(bytes, i);
    ch = i == bytes.size() ? static_cast<wint_t>(decoded) : static_cast<wint_t>(U'\uFFFD');
    return OK;
  }

  std::optional<InputEvent> ReadPaste() {
    std::string utf8;
    wint_t ch;
    for (;;) {
      const int status = Read(ch, 1000);
      if (status == ERR) break;  // the terminal never ended the paste: keep what came
      if (status == KEY_CODE_YES) {
        if (ch == kPasteEnd) break;
        if (ch == KEY_ENTER) utf8 += '\n';
        continue;
      }
      // Line breaks arrive as CR; the editor turns any convention into its own.
      utf8 += rtl::EncodeUtf8(static_cast<char32_t>(ch));
    }
    return PasteInput{rtl::Utf8ToAnsi(utf8)};
  }

  // The left button's presses, moves while held and releases, and the wheel; double clicks
  // are told apart here, as ncurses' own click detection reads ahead and can hand back keys
  // typed after a click before the click itself.
  std::optional<InputEvent> ReadMouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return std::nullopt;
    TShiftState shift;
    if (event.bstate & BUTTON_SHIFT) shift.Include(ssShift);
    if (event.bstate & BUTTON_CTRL) shift.Include(ssCtrl);
    if (event.bstate & BUTTON_ALT) shift.Include(ssAlt);
    int x = 0, y = 0;
    bool closeBox = false;
    const bool inWindow = CellToClient(event.x, event.y, x, y, &closeBox);
    if (event.bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) {
      if (!inWindow || closeBox) return std::nullopt;
      return MouseInput{
          event.bstate & BUTTON4_PRESSED ? TMouseAction::WheelUp : TMouseAction::WheelDown, x, y,
          shift};
    }
    if (event.bstate & BUTTON1_PRESSED) {
      const auto now = std::chrono::steady_clock::now();
      const bool doubleClick = event.x == lastPressX && event.y == lastPressY &&
                               now - lastPress < std::chrono::milliseconds(kDoubleClickMs);
      lastPress = doubleClick ? std::chrono::steady_clock::time_point{} : now;
      lastPressX = event.x, lastPressY = event.y;
      if (!inWindow) return std::nullopt;
      if (closeBox) return CloseBoxInput{};
      buttonHeld = true;
      return MouseInput{TMouseAction::Down, x, y, shift, doubleClick};
    }
    // Moves and the release go to the control pressed wherever the pointer is, so a drag can
    // run past the edge of the window and scroll.
    DragToClient(lastPressX, lastPressY, event.x, event.y, x, y);
    if (event.bstate & BUTTON1_RELEASED) {
      if (!buttonHeld) {
        // A press and its release that arrive together come as the release alone.
        if (!inWindow) return std::nullopt;
        if (closeBox) return CloseBoxInput{};
        return ClickInput{x, y, false};
      }
      buttonHeld = false;
      return MouseInput{TMouseAction::Up, x, y, shift};
    }
    if ((event.bstate & REPORT_MOUSE_POSITION) && buttonHeld)
      return MouseInput{TMouseAction::Move, x, y, shift};
    return std::nullopt;
  }

  // One key from the terminal as input for the front window; nullopt for keys that mean
  // nothing here (they are dropped) and, through `ended`, the end of input.
  std::optional<InputEvent> NextInput(bool& ended) {
    wint_t ch;
    // A resize is only noticed when a read starts, so a wait never lasts long; a read that
    // fails at once, again and again, is input that has ended.
    const auto started = std::chrono::steady_clock::now();
    const int status = Read(ch, kIdleWakeMs);
    if (status == ERR) {
      const bool atOnce =
          std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kIdleWakeMs / 4);
      failedReads = atOnce ? failedReads + 1 : 0;
      ended = !isatty(STDIN_FILENO) || failedReads > 100;
      return std::nullopt;
    }
    failedReads = 0;
    dirty = true;
    if (status == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        repaint = true;
        return std::nullopt;
      }
      if (tooSmall) return std::nullopt;
      if (ch == KEY_MOUSE) return ReadMouse();
      if (ch == kPasteBegin) return ReadPaste();
      if (auto key = NamedKey(static_cast<int>(ch))) return *key;
      return std::nullopt;
    }
    if (ch == 12) {  // Ctrl+L: the whole screen again, as terminal programs do
      repaint = true;
      return std::nullopt;
    }
    if (tooSmall) {
      if (ch == 3) pendingSignal = SIGINT;  // Ctrl+C quits, as the screen says
      return std::nullopt;
    }
    switch (ch) {
      case 9:
        return KeyInput{VK_TAB, {}};
      case 10:
      case 13:
        return KeyInput{VK_RETURN, {}};
      case 127:
        return KeyInput{VK_BACK, {}};
      case 8:
        // Backspace sends DEL on the terminals we know (their description says so when it is
        // not, and ncurses turns it into the Backspace key): Ctrl+H is Ctrl+Backspace.
        return KeyInput{VK_BACK, {ssCtrl}};
      case 27: {
        // Esc alone, or Alt held with the next key.
        wint_t next;
        const int after = Read(next, kEscapeDelayMs);
        if (after == ERR) return KeyInput{VK_ESCAPE, {}};
        if (after == OK && next < 0x80 && std::isalnum(static_cast<int>(next)))
          return KeyInput{static_cast<TVirtualKey>(rtl::AsciiUpper(next)), {ssAlt}};
        if (after == KEY_CODE_YES && next == kPasteBegin) return ReadPaste();
        if (after == OK && (next == '[' || next == 'O')) {
          // A sequence the terminal description does not know: drop all of it, so none of
          // its characters are taken for typing.
          bool first = true;
          while (Read(next, kEscapeDelayMs) == OK && !(next >= 0x40 && next <= 0x7E)) first = false;
          // A mouse report in the old encoding carries three bytes after its "M".
          if (first && next == 'M')
            for (int k = 0; k < 3 && Read(next, kEscapeDelayMs) != ERR; ++k) {
            }
          return std::nullopt;
        }
        if (after == KEY_CODE_YES) {
          if (auto key = NamedKey(static_cast<int>(next))) {
            key->shift.Include(ssAlt);
            return *key;
          }
        }
        return std::nullopt;
      }
      default:
        break;
    }
    if (ch >= 1 && ch <= 26) return KeyInput{static_cast<TVirtualKey>('A' + ch - 1), {ssCtrl}};
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return std::nullopt;
    const AnsiString typed = rtl::Utf8ToAnsi(rtl::EncodeUtf8(static_cast<char32_t>(ch)));
    if (typed.empty()) return std::nullopt;
    return CharInput{typed};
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
  reset += "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
  reset += kPasteOff;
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
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED | BUTTON_SHIFT |
                BUTTON_CTRL | BUTTON_ALT | REPORT_MOUSE_POSITION,
            nullptr);
  mouseinterval(0);
  define_key("\x1b[200~", kPasteBegin);
  define_key("\x1b[201~", kPasteEnd);
  WriteAll(kPasteOn, sizeof kPasteOn - 1);
  Clipboard()->OnChange = SetTerminalClipboard;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  Clipboard()->OnChange = nullptr;
  WriteAll(kPasteOff, sizeof kPasteOff - 1);
  mousemask(0, nullptr);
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

std::optional<InputEvent> TerminalFrontEnd::NextEvent(TCustomForm&) {
  for (;;) {
    if (const int sig = pendingSignal) throw EInterrupted(sig);
    if (impl_->dirty || impl_->repaint) {
      impl_->Draw();
      impl_->dirty = false;
    }
    bool ended = false;
    std::optional<InputEvent> event = impl_->NextInput(ended);
    if (const int sig = pendingSignal) throw EInterrupted(sig);
    if (event) return event;
    if (ended) return std::nullopt;
  }
}

}  // namespace vcl
