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

// A step whose typed or pasted text lost characters the code page lacks (UTF-8, as TypedText
// names them), told when the step is taken.
struct LostInStep {
  std::size_t step;
  std::string characters;
};

struct KeyScript {
  std::vector<ScriptStep> steps;
  std::vector<LostInStep> lost;  // in step order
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
// character the code page lacks becomes "?" and is named in `lost`, so the front end tells of
// it when the step is taken). Throws EKeyScriptError, also for a script of
// more than kMaxKeyScriptSteps steps.
KeyScript ParseKeyScript(std::string_view script);

// A step the front window cannot take: {CLICK name} naming a control it lacks. The script is
// refused there, rather than its later steps going astray: like input that ended, it ends every
// modal window on its way out. Says "key script: {CLICK name}: " and the window's own words
// (TCustomForm::NoControlNamed).
class EKeyScriptRefused : public EInputExhausted {
 public:
  EKeyScriptRefused(const TCustomForm& window, const std::string& name);
};

// Feeds a parsed script to the modal windows in order. A snapshot step draws the screen and
// writes it to `snapshots` as UTF-8 text, then a line "focus: <name of the focused control>"
// and a line of '=' as wide as the screen. When the steps run out, NextEvent returns nullopt;
// a click on a control the front window lacks throws EKeyScriptRefused.
// While it lives, SIGINT, SIGTERM and SIGHUP end the modal windows as in the terminal: the
// next step throws EInterrupted, so the program ends through its normal path (a second signal
// before that dies of it). Only one may exist at a time.
class ScriptFrontEnd : public FrontEnd {
 public:
  ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns = 100, int rows = 32);
  ~ScriptFrontEnd() override;
  ScriptFrontEnd(const ScriptFrontEnd&) = delete;
  ScriptFrontEnd& operator=(const ScriptFrontEnd&) = delete;
  std::optional<InputEvent> NextEvent(TCustomForm& front) override;
  // Steps not used yet (for the log when the program ends).
  std::size_t Remaining() const { return script_.steps.size() - next_; }
  // The ending signal that came since this front end started (0: none), also when no window
  // asked for a step after it.
  int Interrupted() const;

 private:
  KeyScript script_;
  std::size_t next_ = 0;
  std::size_t nextLost_ = 0;
  std::ostream& snapshots_;
  int columns_, rows_;
};

}  // namespace vcl
