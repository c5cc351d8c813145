// A grid of styled character cells that windows are drawn into; it knows nothing of the
// terminal. Uses only the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

enum class CellColor : std::uint8_t {
  Default, Black, White, Gray, LightGray, DarkGray, Blue, DarkBlue, Red, Green, Yellow, Cyan
};

struct Cell {
  char32_t ch = U' ';  // never a control character
  CellColor fg = CellColor::Default;
  CellColor bg = CellColor::Default;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool wideTail = false;  // right half of a double-width character
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
 public:
  Grid(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  Cell& At(int x, int y);
  const Cell& At(int x, int y) const;
  bool Contains(int x, int y) const;
  // Writes UTF-8 text from (x, y), clipped at `maxX` (exclusive); control characters become
  // visible symbols. Returns the column after the text.
  int Put(int x, int y, std::string_view utf8, const Cell& style, int maxX = -1);
  void Fill(int x, int y, int w, int h, const Cell& style);
  // The picture as UTF-8 lines (trailing blanks kept), one per row.
  std::string ToText() const;

 private:
  int columns_, rows_;
  std::vector<Cell> cells_;
};

// Draws the open modal windows (ActiveForm on top) into the grid, centred, with title bars,
// close boxes, the focus and the caret. Throws rtl::Exception when the grid is too small for
// the front window, naming the size needed.
class TCustomForm;
void DrawScreen(Grid& grid);
// Where the caret is after DrawScreen (x, y), or -1 when it is not shown.
struct CaretPosition {
  int x = -1, y = -1;
};
CaretPosition LastCaret();
// Maps a cell of the last DrawScreen back to the front window's client pixels, for mouse
// clicks; false when the cell is outside it. *closeBox is set for the title bar's close box.
bool CellToClient(int cellX, int cellY, int& x, int& y, bool* closeBox);

}  // namespace vcl
