#include "vcl/KeyScript.h"

#include <algorithm>
#include <charconv>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "vcl/TypedText.h"

namespace vcl {

namespace {

constexpr int kMaxRepeat = 1000;
constexpr int kMaxGroupDepth = 32;

struct NamedKey {
  const char* name;
  TVirtualKey key;
};
constexpr NamedKey kKeys[] = {
    {"TAB", VK_TAB},       {"ENTER", VK_RETURN}, {"ESC", VK_ESCAPE},     {"ESCAPE", VK_ESCAPE},
    {"BS", VK_BACK},       {"BKSP", VK_BACK},    {"BACKSPACE", VK_BACK}, {"DEL", VK_DELETE},
    {"DELETE", VK_DELETE}, {"INS", VK_INSERT},   {"INSERT", VK_INSERT},  {"UP", VK_UP},
    {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},    {"HOME", VK_HOME},
    {"END", VK_END},       {"PGUP", VK_PRIOR},   {"PGDN", VK_NEXT},      {"F1", VK_F1},
    {"F10", VK_F10},       {"APPS", VK_APPS},
};

// Bytes of the UTF-8 character at s[i] (1 for a byte that starts none).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const std::size_t n = rtl::Utf8SequenceLength(s, i);
  return n == 0 ? 1 : n;
}

class ScriptParser {
 public:
  explicit ScriptParser(std::string_view s) : s_(s) {}

  KeyScript Parse() {
    KeyScript out;
    ParseSequence(out.steps, {}, 0);
    out.lost = std::move(lost_);
    return out;
  }

 private:
  // Out of line: the counting would otherwise be inlined into every caller.
  [[noreturn, gnu::noinline]] void Fail(std::size_t at, const std::string& fault) const {
    at = std::min(at, s_.size());
    int line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
      const unsigned char b = static_cast<unsigned char>(s_[i]);
      if (b == '\n') {
        ++line;
        column = 1;
      } else if ((b & 0xC0) != 0x80 && b != '\r') {
        ++column;
      }
    }
    throw EKeyScriptError(at + 1, line, column, fault);
  }

  // Refuses the steps to come when they would take the script past its bound.
  [[gnu::noinline]] void Room(const std::vector<ScriptStep>& out, std::size_t more,
                              std::size_t at) const {
    if (out.size() + more > kMaxKeyScriptSteps)
      Fail(at, "the script expands to more than " + std::to_string(kMaxKeyScriptSteps) +
                   " steps (paste long text with {PASTE text})");
  }

  static bool HasModifiers(TShiftState m) { return !m.Empty(); }

  void NoteLost(std::size_t step, std::string lost) {
    if (!lost.empty()) lost_.push_back(LostInStep{step, std::move(lost)});
  }

  // Items up to the end or, inside a group, up to its ')'.
  void ParseSequence(std::vector<ScriptStep>& out, TShiftState held, std::size_t groupAt) {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n' || c == '\r') {
        ++i_;
        continue;
      }
      if (c == ')') {
        if (groupAt == 0) Fail(i_, "')' without '('");
        ++i_;
        return;
      }
      ParseItem(out, held);
    }
    if (groupAt != 0) Fail(groupAt - 1, "'(' is not closed");
  }

  void ParseItem(std::vector<ScriptStep>& out, TShiftState held) {
    TShiftState mods = held;
    const std::size_t start = i_;
    while (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '^' || s_[i_] == '%')) {
      const TShiftStateItem m = s_[i_] == '+' ? ssShift : s_[i_] == '^' ? ssCtrl : ssAlt;
      if (mods.Contains(m)) Fail(i_, std::string("modifier ") + s_[i_] + " given twice");
      mods.Include(m);
      ++i_;
    }
    if (i_ >= s_.size() || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == ')')
      Fail(start, std::string("modifier ") + s_[start] + " has nothing to apply to");
    const char c = s_[i_];
    if (c == '(') {
      if (++depth_ > kMaxGroupDepth) Fail(i_, "groups nested too deeply");
      ++i_;
      ParseSequence(out, mods, i_);
      --depth_;
      return;
    }
    Room(out, 1, start);
    if (c == '~') {
      ++i_;
      out.push_back(InputEvent{KeyInput{VK_RETURN, mods}});
      return;
    }
    if (c == '{') {
      ParseBraces(out, mods);
      return;
    }
    if (c == '}') Fail(i_, "'}' without '{' (write {}} for the character)");
    const std::size_t n = Utf8Length(s_, i_);
    const std::string_view ch = s_.substr(i_, n);
    PushChar(out, ch, mods, i_);
    i_ += n;
  }

  void PushChar(std::vector<ScriptStep>& out, std::string_view utf8, TShiftState mods,
                std::size_t at) {
    const bool ctrlOrAlt = mods.Contains(ssCtrl) || mods.Contains(ssAlt);
    if (utf8.size() == 1) {
      char c = utf8[0];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const bool digit = c >= '0' && c <= '9';
      if (ctrlOrAlt) {
        if (c == ' ') {
          out.push_back(InputEvent{KeyInput{VK_SPACE, mods}});
          return;
        }
        if (!letter && !digit) Fail(at, std::string("a modifier cannot apply to '") + c + "'");
        c = rtl::AsciiUpper(c);
        out.push_back(InputEvent{KeyInput{static_cast<TVirtualKey>(c), mods}});
        return;
      }
      if (mods.Contains(ssShift)) c = rtl::AsciiUpper(c);
      // A byte that starts no UTF-8 character is converted like any other invalid text ("?"),
      // never typed as a raw code-page byte that could pair with the next character.
      out.push_back(InputEvent{CharInput{rtl::Utf8ToAnsi(std::string_view(&c, 1))}});
      return;
    }
    if (ctrlOrAlt) Fail(at, "a modifier cannot apply to '" + std::string(utf8) + "'");
    TypedText typed = FromTyped(utf8);
    NoteLost(out.size(), std::move(typed.lost));
    out.push_back(InputEvent{CharInput{std::move(typed.text)}});
  }

  void ParseBraces(std::vector<ScriptStep>& out, TShiftState mods) {
    const std::size_t open = i_;
    ++i_;
    // "{}}" and "{{}" are the brace characters themselves.
    if (i_ + 1 < s_.size() && (s_[i_] == '}' || s_[i_] == '{') && s_[i_ + 1] == '}') {
      PushChar(out, s_.substr(i_, 1), mods, open);
      i_ += 2;
      return;
    }
    std::size_t nameEnd = i_;
    while (nameEnd < s_.size() && s_[nameEnd] != ' ' && s_[nameEnd] != '}' && s_[nameEnd] != '\n' &&
           s_[nameEnd] != '\r')
      nameEnd += Utf8Length(s_, nameEnd);
    const std::string_view name = s_.substr(i_, nameEnd - i_);
    const std::string upper = rtl::UpperCase(name);
    if (name.empty()) Fail(open, "empty key name {}");
    if (upper == "PASTE") {
      Room(out, 1, open);
      i_ = nameEnd;
      if (HasModifiers(mods)) Fail(open, "a modifier cannot apply to {PASTE}");
      if (i_ < s_.size() && s_[i_] == ' ') ++i_;
      TypedText pasted = FromTyped(ReadBraceText(open));
      NoteLost(out.size(), std::move(pasted.lost));
      out.push_back(InputEvent{PasteInput{std::move(pasted.text)}});
      return;
    }
    if (upper == "CLICK" || upper == "RCLICK") {
      Room(out, 1, open);
      i_ = nameEnd;
      if (HasModifiers(mods)) Fail(open, "a modifier cannot apply to {" + upper + "}");
      if (i_ < s_.size() && s_[i_] == ' ') ++i_;
      std::string target = ReadBraceText(open);
      while (!target.empty() && target.back() == ' ') target.pop_back();
      target.erase(0, target.find_first_not_of(' ') == std::string::npos
                          ? target.size()
                          : target.find_first_not_of(' '));
      if (target.empty()) Fail(open, "{" + upper + "} needs the name of a control");
      out.push_back(InputEvent{ClickControlInput{std::move(target), upper == "RCLICK"}});
      return;
    }
    // Everything else: a name and an optional count.
    // The line break is looked for only up to the brace, so a long one-line script is read in
    // time in proportion to its length.
    const std::size_t close = s_.find('}', nameEnd);
    if (close == std::string_view::npos ||
        s_.substr(nameEnd, close - nameEnd).find_first_of("\r\n") != std::string_view::npos)
      Fail(open, "'{' is not closed");
    int count = 1;
    if (nameEnd < close) {
      std::string_view rest = s_.substr(nameEnd + 1, close - nameEnd - 1);
      if (s_[nameEnd] != ' ' || rest.empty())
        Fail(open, "expected a count after {" + std::string(name) + " ");
      const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
      if (ec == std::errc::result_out_of_range ||
          (ec == std::errc() && count > kMaxRepeat && ptr == rest.data() + rest.size()))
        Fail(open, "repeat count " + std::string(rest) + " is too large (at most " +
                       std::to_string(kMaxRepeat) + ")");
      if (ec != std::errc() || ptr != rest.data() + rest.size() || count < 0)
        Fail(open, "invalid repeat count '" + std::string(rest) + "'");
    }
    Room(out, static_cast<std::size_t>(count), open);
    i_ = close + 1;
    if (upper == "CLOSE" || upper == "SNAPSHOT") {
      if (HasModifiers(mods)) Fail(open, "a modifier cannot apply to {" + upper + "}");
      const auto n = static_cast<std::size_t>(count);
      if (upper == "CLOSE")
        out.insert(out.end(), n, ScriptStep(InputEvent(CloseBoxInput{})));
      else
        out.insert(out.end(), n, ScriptStep(SnapshotStep{}));
      return;
    }
    for (const NamedKey& k : kKeys) {
      if (upper != k.name) continue;
      out.insert(out.end(), static_cast<std::size_t>(count),
                 ScriptStep(InputEvent(KeyInput{k.key, mods})));
      return;
    }
    if (Utf8Length(name, 0) == name.size()) {
      for (int n = 0; n < count; ++n) PushChar(out, name, mods, open);
      return;
    }
    Fail(open, "unknown key name {" + std::string(name) + "}");
  }

  // Text up to the closing brace, with {{} and {}} standing for the braces.
  std::string ReadBraceText(std::size_t open) {
    std::string text;
    while (true) {
      if (i_ >= s_.size()) Fail(open, "'{' is not closed");
      if (s_.compare(i_, 3, "{{}") == 0 || s_.compare(i_, 3, "{}}") == 0) {
        text += s_[i_ + 1];
        i_ += 3;
        continue;
      }
      if (s_[i_] == '}') {
        ++i_;
        return text;
      }
      text += s_[i_++];
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  std::vector<LostInStep> lost_;
};

}  // namespace

EKeyScriptError::EKeyScriptError(std::size_t position, int line, int column,
                                 const std::string& fault)
    : rtl::Exception("key script: line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": " + fault),
      position_(position),
      line_(line),
      column_(column),
      fault_(fault) {}

KeyScript ParseKeyScript(std::string_view script) {
  return ScriptParser(script).Parse();
}

}  // namespace vcl
