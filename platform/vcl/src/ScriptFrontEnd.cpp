#include <ostream>
#include <type_traits>

#include "rtl/CodePage.h"
#include "vcl/Draw.h"
#include "vcl/KeyScript.h"

namespace vcl {

ScriptFrontEnd::ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns, int rows)
    : script_(std::move(script)), snapshots_(snapshots), columns_(columns), rows_(rows) {}

std::optional<InputEvent> ScriptFrontEnd::NextEvent(TCustomForm&) {
  while (next_ < script_.steps.size()) {
    const ScriptStep& step = script_.steps[next_++];
    if (const auto* event = std::get_if<InputEvent>(&step)) return *event;
    // A snapshot shows what a terminal of this size would: the picture, or the screen a
    // terminal too small for the window gets. Either way the script goes on. The layout drawn
    // is not kept: a script clicks controls by name, never a cell.
    Grid grid(columns_, rows_);
    bool tooSmall = false;
    try {
      DrawScreen(grid);
    } catch (const ETerminalTooSmall& e) {
      tooSmall = true;
      DrawTooSmall(grid, e);
    }
    if (!tooSmall) DrawMessageLine(grid);
    snapshots_ << grid.ToText();
    // What the picture cannot show for certain: which control has the focus.
    const TCustomForm* front = Screen->ActiveForm();
    const TWinControl* focused = front ? front->ActiveControl() : nullptr;
    snapshots_ << "focus: "
               << (!focused                  ? std::string("(none)")
                   : focused->Name().empty() ? focused->ClassName()
                                             : rtl::AnsiToUtf8(focused->Name()))
               << '\n';
    snapshots_ << std::string(static_cast<std::size_t>(columns_ > 0 ? columns_ : 1), '=') << '\n';
    snapshots_.flush();
  }
  return std::nullopt;
}

}  // namespace vcl
