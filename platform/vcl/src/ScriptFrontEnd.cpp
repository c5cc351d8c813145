#include <ostream>
#include <type_traits>

#include "rtl/CodePage.h"
#include "vcl/Grid.h"
#include "vcl/KeyScript.h"

namespace vcl {

ScriptFrontEnd::ScriptFrontEnd(KeyScript script, std::ostream& snapshots, int columns, int rows)
    : script_(std::move(script)), snapshots_(snapshots), columns_(columns), rows_(rows) {}

std::optional<InputEvent> ScriptFrontEnd::NextEvent(TCustomForm&) {
  while (next_ < script_.steps.size()) {
    const ScriptStep& step = script_.steps[next_++];
    if (const auto* event = std::get_if<InputEvent>(&step)) return *event;
    // A snapshot shows what a terminal of this size would: the picture, or the message a
    // terminal too small for the window gets. Either way the script goes on.
    Grid grid(columns_, rows_);
    try {
      DrawScreen(grid);
      snapshots_ << grid.ToText();
    } catch (const rtl::Exception& e) {
      snapshots_ << rtl::AnsiToUtf8(e.Message()) << '\n';
    }
    snapshots_ << std::string(static_cast<std::size_t>(columns_ > 0 ? columns_ : 1), '=') << '\n';
    snapshots_.flush();
  }
  return std::nullopt;
}

}  // namespace vcl
