// Pictures of windows drawn into the grid, compared as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Pictures.h"
#include "vcl/Dialogs.h"
#include "vcl/Grid.h"

namespace {

using namespace vcl;
using terminal_test::CallbackFrontEnd;
using terminal_test::FrontEndScope;
using terminal_test::MakeSmallDialog;

// Shows the form modally, draws the screen once into a grid of the given size, and closes.
std::string Picture(TForm* form, int columns, int rows, std::function<void(TCustomForm&)> before = {}) {
  std::string text;
  CallbackFrontEnd frontEnd([&](TCustomForm& front) -> std::optional<InputEvent> {
    if (before) before(front);
    Grid grid(columns, rows);
    DrawScreen(grid);
    text = grid.ToText();
    return CloseBoxInput{};
  });
  FrontEndScope scope(&frontEnd);
  form->ShowModal();
  return text;
}

TEST(Draw, SmallDialog) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  std::cout << Picture(d.form, 44, 14);
}

}  // namespace
