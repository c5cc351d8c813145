// A popup menu is a framed box of rows, one per visible item: a check mark column, the caption
// with its accelerator underlined (what follows a tab in it, such as a shortcut's name, in a
// column of its own on the right), and an arrow for a submenu; a separator is a line across the
// box. Each open submenu is a box beside its item, on the right where it fits, else on the left.
#include "DrawMenu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ShownCaption.h"
#include "rtl/CodePage.h"
#include "vcl/Menus.h"

namespace vcl {

namespace {

// A caption as shown, its characters in UTF-8 for the grid.
ShownCaption Shown(std::string_view caption) {
  ShownCaption out = StripAccelerator(caption);
  for (std::string& c : out.chars) c = rtl::AnsiToUtf8(c);
  return out;
}

// A caption's text and what follows its first tab.
std::pair<std::string_view, std::string_view> Split(std::string_view caption) {
  const std::size_t tab = caption.find('\t');
  if (tab == std::string_view::npos) return {caption, {}};
  return {caption.substr(0, tab), caption.substr(tab + 1)};
}

int Width(const ShownCaption& caption) {
  Grid measure(1, 1);
  int x = 0;
  for (const std::string& c : caption.chars) x = measure.Put(x, 0, c, Cell{});
  return x;
}

bool HasVisibleItems(const TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Visible) return true;
  return false;
}

struct Style {
  Cell face, frame, selected, disabled;
};

Style MenuStyle() {
  Style s;
  s.face.bg = CellColor::White;
  s.face.fg = CellColor::Black;
  s.frame = s.face;
  // White on dark blue, drawn as the reverse of dark blue on white: a terminal without colours
  // still shows the selection, as it shows a list's.
  s.selected.fg = CellColor::DarkBlue;
  s.selected.bg = CellColor::White;
  s.selected.reverse = true;
  s.disabled = s.face;
  s.disabled.fg = CellColor::Gray;
  return s;
}

// Lays out and draws one level's box with its top left corner wanted at (x, y); `parent` is
// the box of the level it opens from (nullptr for the menu itself), beside which it goes.
ScreenLayout::MenuBox DrawBox(Grid& grid, const MenuTracker::Level& level,
                              const ScreenLayout::MenuBox* parent, int x, int y, bool aboveCaret) {
  const Style style = MenuStyle();
  ScreenLayout::MenuBox out;
  int captionWidth = 0, rightWidth = 0;
  bool anySubmenu = false;
  for (int i = 0; i < level.menu->Count(); ++i) {
    const TMenuItem* item = level.menu->Items(i);
    if (!item->Visible) continue;
    out.items.push_back(item->IsLine() ? -1 : i);
    if (item->IsLine()) continue;
    const auto [left, right] = Split(item->Caption());
    captionWidth = std::max(captionWidth, Width(Shown(left)));
    if (!right.empty()) rightWidth = std::max(rightWidth, Width(Shown(right)));
    anySubmenu = anySubmenu || HasVisibleItems(item);
  }
  // " √ Caption ", then "  Ctrl+Z " for the text after a tab, then " ► " for a submenu.
  const int rightColumn = rightWidth ? rightWidth + 2 : 0;
  const int inner = captionWidth + 4 + rightColumn + (anySubmenu ? 2 : 0);
  const int w = inner + 2, h = static_cast<int>(out.items.size()) + 2;
  const int columns = grid.Columns(), rows = grid.Rows();
  if (parent) {
    x = parent->box.Right();
    if (x + w > columns) x = parent->box.x - w;
  } else if (x + w > columns) {
    x -= w;
  }
  if (x < 0 || x + w > columns) x = std::max(columns - w, 0);
  if (y + h > rows) {
    if (!parent) y = (aboveCaret ? y - 1 : y) - h;
    if (parent || y < 0) y = std::max(rows - h, 0);
  }
  out.box = {x, y, w, h};

  grid.Fill(x, y, w, h, style.face);
  const auto put = [&](int cx, int cy, char32_t ch, const Cell& s) {
    if (grid.Contains(cx, cy)) grid.PutChar(cx, cy, ch, s);
  };
  for (int k = 1; k < w - 1; ++k) {
    put(x + k, y, U'─', style.frame);
    put(x + k, y + h - 1, U'─', style.frame);
  }
  for (int k = 1; k < h - 1; ++k) {
    put(x, y + k, U'│', style.frame);
    put(x + w - 1, y + k, U'│', style.frame);
  }
  put(x, y, U'┌', style.frame);
  put(x + w - 1, y, U'┐', style.frame);
  put(x, y + h - 1, U'└', style.frame);
  put(x + w - 1, y + h - 1, U'┘', style.frame);

  for (std::size_t row = 0; row < out.items.size(); ++row) {
    const int cy = y + 1 + static_cast<int>(row);
    const int index = out.items[row];
    if (index < 0) {
      put(x, cy, U'├', style.frame);
      for (int k = 1; k < w - 1; ++k) put(x + k, cy, U'─', style.frame);
      put(x + w - 1, cy, U'┤', style.frame);
      continue;
    }
    const TMenuItem* item = level.menu->Items(index);
    const bool selected = index == level.selected;
    const Cell& s = selected ? style.selected : item->Enabled ? style.face : style.disabled;
    grid.Fill(x + 1, cy, inner, 1, s);
    if (item->Checked) put(x + 2, cy, U'√', s);
    const auto [left, right] = Split(item->Caption());
    const ShownCaption caption = Shown(left);
    int cx = x + 4;
    for (std::size_t k = 0; k < caption.chars.size(); ++k) {
      Cell c = s;
      c.underline = static_cast<int>(k) == caption.underline;
      cx = grid.Put(cx, cy, caption.chars[k], c, x + 4 + captionWidth);
    }
    if (!right.empty()) {
      const ShownCaption text = Shown(right);
      cx = x + 4 + captionWidth + rightColumn - Width(text);
      for (const std::string& ch : text.chars) cx = grid.Put(cx, cy, ch, s, x + w - 1);
    }
    if (HasVisibleItems(item)) put(x + w - 3, cy, U'►', s);
  }
  return out;
}

}  // namespace

void DrawOpenMenu(Grid& grid, const TCustomForm& front, ScreenLayout& layout) {
  layout.SetMenu({});
  const MenuTracker* menu = front.OpenMenu();
  const ScreenLayout::Window* window = layout.Front();
  if (!menu || !window || !TPopupMenu::Exists(menu->Menu())) return;
  // Where the menu opens: the point's cell, or below the caret, or the control's corner.
  int x = window->client.x, y = window->client.y;
  bool aboveCaret = false;
  if (const auto at = menu->At()) {
    x += static_cast<int>(std::floor(at->first / window->cellW));
    y += static_cast<int>(std::floor(at->second / window->cellH));
  } else if (layout.Caret().x >= 0 && menu->Menu()->PopupComponent == front.ActiveControl()) {
    x = layout.Caret().x;
    y = layout.Caret().y + 1;
    aboveCaret = true;
  } else if (const auto* c = dynamic_cast<const TControl*>(menu->Menu()->PopupComponent)) {
    x += static_cast<int>(std::floor(c->ClientOriginX() / window->cellW));
    y += static_cast<int>(std::floor(c->ClientOriginY() / window->cellH));
  }
  std::vector<ScreenLayout::MenuBox> boxes;
  for (const MenuTracker::Level& level : menu->Levels()) {
    const ScreenLayout::MenuBox* parent = boxes.empty() ? nullptr : &boxes.back();
    if (parent) {
      // The submenu's first row beside its item.
      const auto row =
          std::find(parent->items.begin(), parent->items.end(),
                    level.menu->Parent() ? level.menu->Parent()->IndexOf(level.menu) : -1);
      y = parent->box.y + static_cast<int>(row - parent->items.begin());
    }
    ScreenLayout::MenuBox box = DrawBox(grid, level, parent, x, y, aboveCaret);
    boxes.push_back(std::move(box));
  }
  // The terminal's cursor is not left blinking in the text, nor on the menu, while it is open.
  ScreenLayout shown(*window, CaretPosition{});
  shown.SetMenu(std::move(boxes));
  layout = std::move(shown);
}

void ScreenLayout::MenuHit(int cellX, int cellY, int& level, int& item) const {
  level = item = -1;
  for (int l = static_cast<int>(menu_.size()) - 1; l >= 0; --l) {
    const MenuBox& b = menu_[l];
    if (!b.box.Contains(cellX, cellY)) continue;
    level = l;
    const int row = cellY - b.box.y - 1;
    if (cellX > b.box.x && cellX < b.box.Right() - 1 && row >= 0 &&
        row < static_cast<int>(b.items.size()))
      item = b.items[row];
    return;
  }
}

}  // namespace vcl
