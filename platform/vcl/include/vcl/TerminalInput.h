// Decodes the bytes a terminal sends for keys, the mouse and bracketed paste, as terminals
// really send them rather than as the terminal's description says: the xterm forms with
// modifiers, their SS3 forms, the rxvt and Linux console forms, Alt as an Esc prefix, the
// mouse's X10 and SGR reports (three buttons and the wheel), Shift+F10 and the Menu key. Fed bytes,
// it needs no terminal. Uses vcl/Controls.h and rtl/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vcl/Controls.h"

namespace vcl {

// A key with a virtual-key code (arrows, Home, Enter, a Ctrl or Alt letter...).
struct TerminalKey {
  TVirtualKey key;
  TShiftState shift;
  bool operator==(const TerminalKey& o) const { return key == o.key && shift == o.shift; }
};
// A character typed (U+FFFD for a byte that starts no UTF-8 character).
struct TerminalChar {
  char32_t ch;
  bool operator==(const TerminalChar&) const = default;
};
// What came between the bracketed paste's markers, as UTF-8.
struct TerminalPaste {
  std::string text;
  bool operator==(const TerminalPaste&) const = default;
};
// A mouse report on a cell (0-based): a button's press, its release, a move while it is held,
// or the wheel. The X10 form's release does not say which button went up: it comes as the left
// one's. Further buttons come as Other and are for nobody.
struct TerminalMouse {
  enum class Action { Press, Release, Move, WheelUp, WheelDown, Other };
  enum class Button { Left, Middle, Right };
  Action action;
  int x, y;
  TShiftState shift;
  Button button = Button::Left;
  bool operator==(const TerminalMouse& o) const {
    return action == o.action && x == o.x && y == o.y && shift == o.shift && button == o.button;
  }
};
using TerminalEvent = std::variant<TerminalKey, TerminalChar, TerminalPaste, TerminalMouse>;

class TerminalInputDecoder {
 public:
  // Bytes as the terminal sent them, in any pieces.
  void Feed(std::string_view bytes);
  // The next event the bytes so far make, or nullopt: nothing left, or a sequence begun that
  // more bytes may finish (Waiting() says which). A sequence that names nothing known is
  // swallowed whole, so none of its characters are taken for typing.
  std::optional<TerminalEvent> Next();
  // Bytes wait for more: a lone Esc, a sequence or a character begun, a paste not ended.
  bool Waiting() const { return !buffer_.empty() || inPaste_; }
  bool InPaste() const { return inPaste_; }
  // Nothing more came in time: a lone Esc is the Esc key, Esc and a character that began no
  // sequence is Alt with it, a sequence begun is dropped, a character begun is U+FFFD, and a
  // paste the terminal never ended is what came of it.
  std::optional<TerminalEvent> Flush();

 private:
  std::optional<TerminalEvent> Decode(bool final);
  std::string buffer_;
  bool inPaste_ = false;
  bool discarding_ = false;
  std::string paste_;
};

}  // namespace vcl
