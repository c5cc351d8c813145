// A grid of styled character cells that windows are drawn into (the painter, vcl/Draw.h, draws
// them); the grid knows nothing of the terminal nor of windows. Uses rtl/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

enum class CellColor : std::uint8_t {
  Default,
  Black,
  White,
  Gray,
  LightGray,
  DarkGray,
  Blue,
  DarkBlue,
  Red,
  Green,
  Yellow,
  Cyan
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

// How a character is shown: `ch` is what goes into the cell (a visible symbol in place of a
// control or non-printable character), `width` the columns it takes (0 for characters that
// only modify the one before, such as combining marks; those are dropped).
struct DisplayChar {
  char32_t ch;
  int width;
};
DisplayChar ToDisplay(char32_t ch);

class Grid {
 public:
  Grid(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // At throws std::out_of_range outside the grid.
  Cell& At(int x, int y);
  const Cell& At(int x, int y) const;
  bool Contains(int x, int y) const;
  // Writes UTF-8 text from (x, y), clipped at the grid and at `maxX` (exclusive, -1 for the
  // grid's edge); control characters become visible symbols, invalid UTF-8 becomes U+FFFD. A
  // double-width character that does not fit before the clip is not written. Returns the
  // column after the text (as if unclipped, so callers can measure).
  int Put(int x, int y, std::string_view utf8, const Cell& style, int maxX = -1);
  // Writes one character (already decoded) with the style; returns its width in columns.
  int PutChar(int x, int y, char32_t ch, const Cell& style, int maxX = -1);
  // Fills a rectangle (clipped) with the style, its `ch` included.
  void Fill(int x, int y, int w, int h, const Cell& style);
  // The picture as UTF-8, one line per row, each ended by "\n"; blanks at the end of a row are
  // trimmed so pictures compare the same whatever the grid's width beyond the drawing.
  std::string ToText() const;

 private:
  // Stores a cell, blanking the other half of any double-width character it overwrites.
  void Set(int x, int y, const Cell& cell);
  int columns_, rows_;
  std::vector<Cell> cells_;
};

}  // namespace vcl
