#include <ostream>
#include <type_traits>

#include "rtl/CodePage.h"
#include "vcl/Draw.h"
#include "vcl/KeyScript.h"

namespace vcl {

EKeyScriptRefused::EKeyScriptRefused(const TCustomForm& window, const std::string& name)
    : EInputExhausted("key script: {CLICK " + name + "}: " + window.NoControlNamed(name),
                      window.Caption(), Reason::Refused) {}

ScriptFrontEnd::ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns, int rows)
    : script_(std::move(script)), snapshots_(snapshots), columns_(columns), rows_(rows) {}

std::optional<InputEvent> ScriptFrontEnd::NextEvent(TCustomForm& front) {
  while (next_ < script_.steps.size()) {
    const ScriptStep& step = script_.steps[next_];
    if (const auto* event = std::get_if<InputEvent>(&step)) {
      // A refused step is not used: it and those after it count as left over.
      if (const auto* click = std::get_if<ClickControlInput>(event);
          click && !front.FindControl(click->name))
        throw EKeyScriptRefused(front, click->name);
      ++next_;
      return *event;
    }
    ++next_;
    // A snapshot shows what a terminal of this size would: the picture, or the screen a
    // terminal too small for the window gets. Either way the script goes on. The layout drawn
    // is not kept: a script clicks controls by name, never a cell.
    Grid grid(columns_, rows_);
    try {
      DrawScreen(grid, Screen->ModalStack());
    } catch (const ETerminalTooSmall& e) {
      DrawTooSmall(grid, e);
    }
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
  return std::nullopt;
}

}  // namespace vcl
