#include <signal.h>

#include <iterator>
#include <ostream>
#include <type_traits>

#include "rtl/CodePage.h"
#include "vcl/Draw.h"
#include "vcl/KeyScript.h"

namespace vcl {
namespace {

// The signals that end a scripted run through its normal path, as they end the terminal's.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(kEndSignals)]{};
// The first ending signal, until a step turns it into EInterrupted.
volatile sig_atomic_t pendingSignal = 0;

// Only async-signal-safe calls: the first signal is noted for the next step; a second one, when
// the run does not get there (a write that never returns), dies of the signal.
void OnEndSignal(int sig) {
  if (pendingSignal == 0) {
    pendingSignal = sig;
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

EKeyScriptRefused::EKeyScriptRefused(const TCustomForm& window, const std::string& name)
    : EInputExhausted("key script: {CLICK " + name + "}: " + window.NoControlNamed(name),
                      window.Caption(), Reason::Refused) {}

ScriptFrontEnd::ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns, int rows)
    : script_(std::move(script)), snapshots_(snapshots), columns_(columns), rows_(rows) {
  pendingSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  // What the run was doing goes on: a scripted run has no wait of its own to break, and a
  // file operation must not fail because a signal came.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &action, &previous[i]);
}

ScriptFrontEnd::~ScriptFrontEnd() {
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &previous[i], nullptr);
}

int ScriptFrontEnd::Interrupted() const {
  return pendingSignal;
}

std::optional<InputEvent> ScriptFrontEnd::NextEvent(TCustomForm& front) {
  while (next_ < script_.steps.size()) {
    if (const int sig = pendingSignal) throw EInterrupted(sig);
    const std::size_t index = next_;
    const ScriptStep& step = script_.steps[index];
    if (const auto* event = std::get_if<InputEvent>(&step)) {
      // A refused step is not used: it and those after it count as left over.
      if (const auto* click = std::get_if<ClickControlInput>(event);
          click && !front.FindControl(click->name))
        throw EKeyScriptRefused(front, click->name);
      ++next_;
      const std::vector<LostInStep>& lost = script_.lost;
      if (nextLost_ < lost.size() && lost[nextLost_].step == index)
        Application->TellLostCharacters(lost[nextLost_++].characters);
      return *event;
    }
    ++next_;
    // A snapshot shows what a terminal of this size would: the picture, or the screen a
    // terminal too small for the window gets. Either way the script goes on. The layout drawn
    // is not kept: a script clicks controls by name, never a cell.
    Grid grid(columns_, rows_);
    bool tooSmall = false;
    try {
      DrawScreen(grid, Screen->ModalStack());
    } catch (const ETerminalTooSmall& e) {
      tooSmall = true;
      DrawTooSmall(grid, e);
    }
    if (!tooSmall) DrawMessageLine(grid);
    snapshots_ << grid.ToText();
    // What the picture cannot show for certain: which control has the focus.
    const TWinControl* focused = front.ActiveControl();
    snapshots_ << "focus: "
               << (!focused                  ? std::string("(none)")
                   : focused->Name().empty() ? focused->ClassName()
                                             : rtl::AnsiToUtf8(focused->Name()))
               << '\n';
    snapshots_ << std::string(static_cast<std::size_t>(columns_ > 0 ? columns_ : 1), '=') << '\n';
    snapshots_.flush();
  }
  if (const int sig = pendingSignal) throw EInterrupted(sig);
  return std::nullopt;
}

}  // namespace vcl
