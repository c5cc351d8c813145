// Key scripts (the SendKeys convention, plus {CLICK name}, {RCLICK name} for a right-click that
// opens the control's popup menu, {APPS} for the Menu key, {CLOSE}, {SNAPSHOT}): the parser and
// the front end that drives modal windows from a parsed script. Uses rtl/.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vcl/Forms.h"

namespace vcl {

struct SnapshotStep {};
// A key (with modifiers), a typed character, a click on a named control, the close box, or a
// snapshot of the screen.
using ScriptStep = std::variant<InputEvent, SnapshotStep>;

struct KeyScript {
  std::vector<ScriptStep> steps;
};

// A script that does not parse: where (the 1-based byte position, and the line and the column
// in characters, as compilers count them) and the fault, such as
// "key script: line 1, column 3: unknown key name {TABB}".
class EKeyScriptError : public rtl::Exception {
 public:
  EKeyScriptError(std::size_t position, int line, int column, const std::string& fault);
  std::size_t Position() const { return position_; }
  int Line() const { return line_; }
  int Column() const { return column_; }
  const std::string& Fault() const { return fault_; }

 private:
  std::size_t position_;
  int line_, column_;
  std::string fault_;
};

// Steps a script may expand to (repeats and groups counted out), so a short script cannot ask
// for more memory than a session could use.
inline constexpr std::size_t kMaxKeyScriptSteps = 500000;

// Parses a whole script (UTF-8 text; typed characters are converted to the code page, a
// character the code page lacks becomes "?"). Throws EKeyScriptError, also for a script of
// more than kMaxKeyScriptSteps steps.
KeyScript ParseKeyScript(std::string_view script);

// Feeds a parsed script to the modal windows in order. A snapshot step draws the screen and
// writes it to `snapshots` as UTF-8 text, then a line "focus: <name of the focused control>"
// and a line of '=' as wide as the screen. When the steps run out, NextEvent returns nullopt.
class ScriptFrontEnd : public FrontEnd {
 public:
  ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns = 100, int rows = 32);
  std::optional<InputEvent> NextEvent(TCustomForm& front) override;
  // Steps not used yet (for the log when the program ends).
  std::size_t Remaining() const { return script_.steps.size() - next_; }

 private:
  KeyScript script_;
  std::size_t next_ = 0;
  std::ostream& snapshots_;
  int columns_, rows_;
};

}  // namespace vcl
