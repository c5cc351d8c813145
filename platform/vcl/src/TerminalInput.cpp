#include "vcl/TerminalInput.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "rtl/Text.h"

namespace vcl {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEndMarker = "\x1b[201~";
// Longer than any key or mouse report; what runs on without an end is not one.
constexpr std::size_t kMaxSequence = 64;

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8 (Meta taken as Alt).
TShiftState Modifiers(int parameter) {
  TShiftState shift;
  const int bits = std::max(parameter - 1, 0);
  if (bits & 1) shift.Include(ssShift);
  if (bits & 10) shift.Include(ssAlt);
  if (bits & 4) shift.Include(ssCtrl);
  return shift;
}

// The mouse reports' button byte: Shift 4, Meta 8, Ctrl 16.
TShiftState MouseModifiers(int button) {
  TShiftState shift;
  if (button & 4) shift.Include(ssShift);
  if (button & 8) shift.Include(ssAlt);
  if (button & 16) shift.Include(ssCtrl);
  return shift;
}

TerminalMouse MouseReport(int button, int x, int y, bool release) {
  using A = TerminalMouse::Action;
  using B = TerminalMouse::Button;
  A action = A::Other;
  const int which = button & 3;
  // 0 left, 1 middle, 2 right; 3 is the X10 form's release of whichever button.
  const B pressed = which == 1 ? B::Middle : which == 2 ? B::Right : B::Left;
  if (button & 128)
    action = A::Other;  // the buttons beyond the wheel
  else if (button & 64)
    action = which == 0 ? A::WheelUp : which == 1 ? A::WheelDown : A::Other;
  else if (button & 32)
    action = which == 3 ? A::Other : A::Move;
  else if (release || which == 3)
    action = A::Release;
  else
    action = A::Press;
  const bool aButton = action == A::Press || action == A::Release || action == A::Move;
  return {action, std::max(x, 0), std::max(y, 0), MouseModifiers(button),
          aButton ? pressed : B::Left};
}

// A key named by its character and modifiers (the CSI u and modifyOtherKeys forms).
std::optional<TerminalEvent> KeyFromCharacter(int code, TShiftState shift) {
  switch (code) {
    case 57363:  // the Menu key, in the kitty keyboard protocol's private-use numbering
      return TerminalKey{VK_APPS, shift};
    case 9:
      return TerminalKey{VK_TAB, shift};
    case 13:
      return TerminalKey{VK_RETURN, shift};
    case 27:
      return TerminalKey{VK_ESCAPE, shift};
    case 8:
    case 127:
      return TerminalKey{VK_BACK, shift};
    default:
      break;
  }
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt))
      return TerminalKey{static_cast<TVirtualKey>(code), shift};
  }
  if (code >= 0x20 && code <= 0x10FFFF && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt))
    return TerminalChar{static_cast<char32_t>(code)};
  return std::nullopt;
}

std::optional<TVirtualKey> CursorKey(char final) {
  switch (final) {
    case 'A':
      return VK_UP;
    case 'B':
      return VK_DOWN;
    case 'C':
      return VK_RIGHT;
    case 'D':
      return VK_LEFT;
    case 'H':
      return VK_HOME;
    case 'F':
      return VK_END;
    default:
      return std::nullopt;
  }
}

// The number keys of the "CSI n ~" form: xterm's and the Linux console's (1 Home, 4 End) and
// rxvt's (7 Home, 8 End); F10 (21) and F20 (34, Shift+F10 as rxvt and the Linux console send
// it), and the Menu key, which xterm and rxvt send as F16 (29).
std::optional<TVirtualKey> TildeKey(int n) {
  switch (n) {
    case 21:
    case 34:
      return VK_F10;
    case 29:
      return VK_APPS;
    case 1:
    case 7:
      return VK_HOME;
    case 2:
      return VK_INSERT;
    case 3:
      return VK_DELETE;
    case 4:
    case 8:
      return VK_END;
    case 5:
      return VK_PRIOR;
    case 6:
      return VK_NEXT;
    default:
      return std::nullopt;
  }
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 1 << 20);
      any = true;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// What one sequence came to: still waiting for bytes, or `length` bytes taken (which may
// stand for nothing).
struct Parsed {
  bool incomplete = false;
  std::size_t length = 0;
  std::optional<TerminalEvent> event;
  bool pasteBegins = false;
  bool overlong = false;  // the rest of it is still to come and to be dropped
};
Parsed NeedMore() {
  return {true, 0, std::nullopt, false, false};
}
Parsed Took(std::size_t length, std::optional<TerminalEvent> event = std::nullopt) {
  return {false, length, std::move(event), false, false};
}
Parsed Overlong(std::size_t length) {
  return {false, length, std::nullopt, false, true};
}

// "CSI ..." from `at` (just after "ESC [").
Parsed ParseCsi(std::string_view b, std::size_t at) {
  if (at >= b.size()) return NeedMore();
  // The X10 mouse report: three raw bytes follow the M.
  if (b[at] == 'M') {
    if (b.size() < at + 4) return NeedMore();
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[at + k]); };
    return Took(at + 4, MouseReport(byte(1) - 32, byte(2) - 33, byte(3) - 33, false));
  }
  // The Linux console's function keys: "ESC [ [ A" and so on.
  if (b[at] == '[') {
    if (b.size() < at + 2) return NeedMore();
    return Took(at + 2);
  }
  std::size_t end = at;
  for (;; ++end) {
    if (end >= b.size()) return NeedMore();
    if (end - at > kMaxSequence) return Overlong(end);
    const unsigned char c = static_cast<unsigned char>(b[end]);
    // rxvt ends Shift's forms with "$" ("ESC [ 2 $" is Shift+Insert).
    if (c == '$' && end > at && b[end - 1] >= '0' && b[end - 1] <= '9') break;
    if (c >= 0x40 && c <= 0x7E) break;
    // A byte no sequence holds: what came so far is dropped and the byte read anew.
    if (c < 0x20 || c > 0x7E) return Took(end);
  }
  const std::size_t length = end + 1;
  const std::string_view body = b.substr(at, end - at);
  const char final = b[end];
  if (!body.empty() && body[0] == '<') {  // the SGR mouse report
    if (final != 'M' && final != 'm') return Took(length);
    const std::vector<int> p = Parameters(body.substr(1));
    if (p.size() != 3) return Took(length);
    return Took(length, MouseReport(p[0], p[1] - 1, p[2] - 1, final == 'm'));
  }
  // Private forms ("CSI ? ...", "CSI > ...") are answers to queries, not keys.
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) return Took(length);
  const std::vector<int> p = Parameters(body);
  if (auto key = CursorKey(final)) {
    const TShiftState shift = p.size() >= 2 ? Modifiers(p[1]) : TShiftState{};
    return Took(length, TerminalKey{*key, shift});
  }
  switch (final) {
    case '~':
      if (p[0] == 200) return {false, length, std::nullopt, true, false};
      if (p[0] == 27 && p.size() >= 3)  // modifyOtherKeys: "CSI 27 ; m ; code ~"
        return Took(length, KeyFromCharacter(p[2], Modifiers(p[1])));
      if (auto key = TildeKey(p[0])) {
        TShiftState shift = p.size() >= 2 ? Modifiers(p[1]) : TShiftState{};
        // F20 is Shift+F10 where Shift turns F1..F10 into F11..F20 (rxvt, the Linux console).
        if (p[0] == 34) shift.Include(ssShift);
        return Took(length, TerminalKey{*key, shift});
      }
      return Took(length);
    case '^':
    case '$':
    case '@':
      // rxvt: "^" Ctrl, "$" Shift, "@" both.
      if (auto key = TildeKey(p[0])) {
        TShiftState shift;
        if (final != '$') shift.Include(ssCtrl);
        if (final != '^') shift.Include(ssShift);
        return Took(length, TerminalKey{*key, shift});
      }
      return Took(length);
    case 'Z':
      return Took(length, TerminalKey{VK_TAB, {ssShift}});
    case 'u':  // "CSI code ; m u"
      return Took(length, KeyFromCharacter(p[0], p.size() >= 2 ? Modifiers(p[1]) : TShiftState{}));
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt's Shift+arrows
      static constexpr TVirtualKey arrows[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT};
      return Took(length, TerminalKey{arrows[final - 'a'], {ssShift}});
    }
    default:
      return Took(length);
  }
}

// "SS3 ..." from `at` (just after "ESC O"): the cursor keys in application mode, with
// modifiers as old xterms send them ("ESC O 5 A"), rxvt's Ctrl+arrows, the keypad.
Parsed ParseSs3(std::string_view b, std::size_t at) {
  std::size_t end = at;
  for (;; ++end) {
    if (end >= b.size()) return NeedMore();
    if (end - at > kMaxSequence) return Overlong(end);
    const char c = b[end];
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (c >= 0x40 && c <= 0x7E) break;
    return Took(end);
  }
  const std::size_t length = end + 1;
  const char final = b[end];
  const std::string_view body = b.substr(at, end - at);
  if (auto key = CursorKey(final)) {
    const TShiftState shift = body.empty() ? TShiftState{} : Modifiers(Parameters(body).back());
    return Took(length, TerminalKey{*key, shift});
  }
  if (final >= 'a' && final <= 'd') {
    static constexpr TVirtualKey arrows[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT};
    return Took(length, TerminalKey{arrows[final - 'a'], {ssCtrl}});
  }
  if (final == 'M') return Took(length, TerminalKey{VK_RETURN, {}});
  if (final >= 'j' && final <= 'y')
    return Took(length, TerminalChar{static_cast<char32_t>("*+,-./0123456789"[final - 'j'])});
  return Took(length);
}

// A control byte as a key, or nullopt for one that means nothing here.
std::optional<TerminalEvent> ControlKey(unsigned char c) {
  switch (c) {
    case 9:
      return TerminalKey{VK_TAB, {}};
    case 10:
    case 13:
      return TerminalKey{VK_RETURN, {}};
    case 127:
      return TerminalKey{VK_BACK, {}};
    case 8:
      // Backspace sends DEL on the terminals people use, whatever their description says:
      // Ctrl+H is Ctrl+Backspace.
      return TerminalKey{VK_BACK, {ssCtrl}};
    default:
      break;
  }
  if (c >= 1 && c <= 26) return TerminalKey{static_cast<TVirtualKey>('A' + c - 1), {ssCtrl}};
  return std::nullopt;
}

}  // namespace

void TerminalInputDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
}

std::optional<TerminalEvent> TerminalInputDecoder::Next() {
  for (;;) {
    const std::size_t before = buffer_.size();
    const bool wasPaste = inPaste_, wasDiscarding = discarding_;
    if (std::optional<TerminalEvent> event = Decode(false)) return event;
    // Nothing taken and nothing changed: more bytes are needed.
    if (buffer_.size() == before && inPaste_ == wasPaste && discarding_ == wasDiscarding)
      return std::nullopt;
  }
}

std::optional<TerminalEvent> TerminalInputDecoder::Flush() {
  while (Waiting()) {
    if (std::optional<TerminalEvent> event = Decode(true)) return event;
  }
  return std::nullopt;
}

std::optional<TerminalEvent> TerminalInputDecoder::Decode(bool final) {
  if (inPaste_) {
    const std::size_t end = buffer_.find(kPasteEndMarker);
    if (end != std::string::npos || final) {
      paste_ += buffer_.substr(0, end);
      buffer_.erase(0, end == std::string::npos ? buffer_.size() : end + kPasteEndMarker.size());
      inPaste_ = false;
      return TerminalPaste{std::exchange(paste_, {})};
    }
    // Keep back only what may be the start of the end marker.
    std::size_t keep = 0;
    for (std::size_t k = std::min(buffer_.size(), kPasteEndMarker.size() - 1); k > 0; --k)
      if (std::string_view(buffer_).substr(buffer_.size() - k) == kPasteEndMarker.substr(0, k)) {
        keep = k;
        break;
      }
    paste_.append(buffer_, 0, buffer_.size() - keep);
    buffer_.erase(0, buffer_.size() - keep);
    return std::nullopt;
  }
  if (discarding_) {
    // The rest of a sequence too long to be a key: up to its final byte.
    std::size_t k = 0;
    while (k < buffer_.size() && buffer_[k] >= 0x20 && buffer_[k] <= 0x3F) ++k;
    if (k < buffer_.size()) {
      discarding_ = false;
      if (buffer_[k] >= 0x40 && buffer_[k] <= 0x7E) ++k;
    }
    buffer_.erase(0, k);
    if (final) discarding_ = false;
    return std::nullopt;
  }
  if (buffer_.empty()) return std::nullopt;
  const std::string_view b(buffer_);
  const unsigned char first = static_cast<unsigned char>(b[0]);
  const auto take = [&](std::size_t n, std::optional<TerminalEvent> event) {
    buffer_.erase(0, n);
    return event;
  };

  if (first == kEsc) {
    if (b.size() == 1) return final ? take(1, TerminalKey{VK_ESCAPE, {}}) : std::nullopt;
    // Alt held with a key that sends a sequence of its own ("ESC ESC [ A" is Alt+Up).
    std::size_t start = 1;
    bool alt = false;
    if (b[1] == kEsc) {
      if (b.size() == 2 && !final) return std::nullopt;
      if (b.size() == 2 || (b[2] != '[' && b[2] != 'O')) return take(1, TerminalKey{VK_ESCAPE, {}});
      start = 2;
      alt = true;
    }
    if (b[start] == '[' || b[start] == 'O') {
      Parsed parsed = b[start] == '[' ? ParseCsi(b, start + 1) : ParseSs3(b, start + 1);
      if (parsed.incomplete) {
        if (!final) return std::nullopt;
        // Esc and "[" or "O" alone are Alt with that key; a sequence cut short is dropped.
        if (b.size() == start + 1 && !alt)
          return take(2, TerminalKey{static_cast<TVirtualKey>(rtl::AsciiUpper(b[1])), {ssAlt}});
        return take(b.size(), std::nullopt);
      }
      if (parsed.pasteBegins) inPaste_ = true;
      if (parsed.overlong) discarding_ = true;
      if (alt && parsed.event)
        if (auto* key = std::get_if<TerminalKey>(&*parsed.event)) key->shift.Include(ssAlt);
      return take(parsed.length, parsed.event);
    }
    // Alt held with a character.
    const unsigned char c = static_cast<unsigned char>(b[1]);
    if (c < 0x80 && std::isalnum(c))
      return take(
          2, TerminalKey{static_cast<TVirtualKey>(rtl::AsciiUpper(static_cast<char>(c))), {ssAlt}});
    if (std::optional<TerminalEvent> key = ControlKey(c)) {
      std::get<TerminalKey>(*key).shift.Include(ssAlt);
      return take(2, key);
    }
    if (c < 0x80) return take(2, std::nullopt);
    return take(1, std::nullopt);  // the character after it is typed
  }
  if (first < 0x80) {
    if (first >= 0x20 && first < 0x7F) return take(1, TerminalChar{first});
    return take(1, ControlKey(first));
  }
  // UTF-8: a byte that starts no character, or one cut short, is one U+FFFD and the bytes after
  // it are read again as what they are.
  const std::size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                             : first >= 0xE0 && first <= 0xEF ? 3
                             : first >= 0xF0 && first <= 0xF4 ? 4
                                                              : 1;
  std::size_t have = 1;
  while (have < length && have < b.size() && (static_cast<unsigned char>(b[have]) & 0xC0) == 0x80)
    ++have;
  if (have < length && have == b.size() && !final) return std::nullopt;
  if (have == length) {
    const std::string bytes(b.substr(0, length));
    std::size_t i = 0;
    const char32_t decoded = rtl::DecodeUtf8(bytes, i);
    if (i == bytes.size() && decoded != U'\uFFFD') return take(length, TerminalChar{decoded});
  }
  return take(1, TerminalChar{U'\uFFFD'});
}

}  // namespace vcl
