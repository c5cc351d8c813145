// The painter: draws the windows it is given into a cell grid and returns what it drew, a
// layout whose hit tests map the mouse's cells back onto the front window. Front ends and
// tests keep the layout of their last drawing; nothing of it is kept here. Uses rtl/ and vcl's
// windows and controls.
#pragma once

#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "vcl/Grid.h"

namespace vcl {

class TCustomForm;

// A rectangle of cells.
struct CellRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int cx, int cy) const { return cx >= x && cy >= y && cx < x + w && cy < y + h; }
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
};

// Where the caret is on the grid (x, y), or -1 when it is not shown.
struct CaretPosition {
  int x = -1, y = -1;
};

// What a drawing of the screen put where: the front window's cells, the cells of its controls
// with the client pixels each stands for, and the caret. It holds copies, so a hit test never
// touches a window that may have gone since the drawing. A layout made empty (nothing drawn, or
// the screen shown while the terminal is too small) has no window and no caret.
class ScreenLayout {
 public:
  // Cells of a drawn control that a click maps back onto the control's own pixels, spread
  // evenly, as the controls map pixels to their rows and columns.
  struct Region {
    CellRect cells;
    int left = 0, top = 0, width = 1, height = 1;  // client pixels
  };
  // The front window as drawn.
  struct Window {
    int clientWidth = 0, clientHeight = 0;  // pixels
    CellRect client;                        // the client area on the grid
    CellRect closeBox;                      // empty when the window has none
    double cellW = 6, cellH = 11;           // pixels per cell
    std::vector<Region> regions;            // in drawing order
  };

  // A box of the open popup menu as drawn (one per open level, the menu first): for each row
  // inside its frame, the index of the item shown there (-1 for a separator's row).
  struct MenuBox {
    CellRect box;
    std::vector<int> items;
  };

  ScreenLayout() = default;
  ScreenLayout(Window front, CaretPosition caret);

  // The front window as drawn; nullptr for an empty layout.
  const Window* Front() const { return drawn_ ? &front_ : nullptr; }
  // The open popup menu's boxes, empty when none is open.
  const std::vector<MenuBox>& Menu() const { return menu_; }
  void SetMenu(std::vector<MenuBox> boxes) { menu_ = std::move(boxes); }
  // The menu level and item at a cell, the topmost box first: level -1 outside every box, item
  // -1 on a frame or a separator.
  void MenuHit(int cellX, int cellY, int& level, int& item) const;

  CaretPosition Caret() const { return caret_; }
  // Maps a cell back to the front window's client pixels, for mouse clicks; false when the
  // cell is outside it. *closeBox is set for the title bar's close box (and true is returned
  // with x, y unchanged).
  bool CellToClient(int cellX, int cellY, int& x, int& y, bool* closeBox) const;
  // Maps a cell of a drag that began on (pressX, pressY) onto client pixels as the control
  // pressed there maps its own cells, going on past its edges (and the window's), so the
  // control sees where the pointer went.
  void DragToClient(int pressX, int pressY, int cellX, int cellY, int& x, int& y) const;

 private:
  bool drawn_ = false;
  Window front_;
  CaretPosition caret_;
  std::vector<MenuBox> menu_;
};

// The grid cannot hold the front window even with its cells at their largest.
class ETerminalTooSmall : public rtl::Exception {
 public:
  ETerminalTooSmall(const std::string& caption, int neededColumns, int neededRows, int columns,
                    int rows);
  std::string caption;  // code page
  int neededColumns, neededRows, columns, rows;
};

// Draws the desktop, then the windows given bottom to top (the last is the front window, the
// one with the focus; front ends pass Screen->ModalStack()), centred, with title bars, close
// boxes, the focus (a focused button reversed; a list's selection highlighted while the list
// has the focus, grey without it) and the caret, then the front window's open popup menu over
// them, and returns the layout of the front window and its menu (the caret hidden while a menu
// is open). Columns and rows are scaled apart, so a window uses as much of a small screen as it
// can; a wrapped label whose text needs more rows than its cells takes them from the control
// below it, and a button keeps its brackets. The memos drawn get their view set to what is
// shown (and list boxes their TopIndex), so the caret stays in view and paging uses the real
// page size. Throws ETerminalTooSmall when the grid is too small for the front window.
ScreenLayout DrawScreen(Grid& grid, const std::vector<TCustomForm*>& windows);
// The screen shown instead while the terminal is too small: what it needs and has, and how to
// go on, each line in the longest wording that fits the grid. Its layout is empty: nothing on
// it takes the mouse.
ScreenLayout DrawTooSmall(Grid& grid, const ETerminalTooSmall& e);
// The application's message line (TApplication::MessageLine) over the grid's last row, when
// there is one; it takes no mouse.
void DrawMessageLine(Grid& grid);

}  // namespace vcl
