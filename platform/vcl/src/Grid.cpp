/*
 * Keeps a fixed rectangle of character cells, writes clipped text into it and reads it back as
 * plain lines. Put decodes UTF-8 and passes each character to PutChar, which asks ToDisplay for a
 * visible form and its width. A double-width character takes two cells, the second marked
 * wideTail, and Set and PutChar blank the half that an overwrite would orphan.
 */
#include "vcl/Grid.h"

#include <locale.h>

#include <cwchar>
#include <stdexcept>

#include "rtl/Text.h"

namespace vcl {
namespace {

// Character widths come from the C library, which answers only in a UTF-8 locale; the
// process's own locale is left alone, so the width table is consulted in a private one.
int LibraryWidth(char32_t ch) {
  static const locale_t utf8 = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  if (!utf8) return ch < 0x7F ? 1 : (ch >= 0x1100 && ch <= 0x115F) ? 2 : 1;
  // uselocale switches the calling thread only, and the earlier locale goes back before returning.
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  uselocale(previous);
  return width;
}

}  // namespace

DisplayChar ToDisplay(char32_t ch) {
  // The pictures follow the order of the controls, so a tab, 0x09, shows as U+2409.
  if (ch < 0x20) return {U'\u2400' + ch, 1};            // the control pictures block
  if (ch == 0x7F) return {U'\u2421', 1};                // DEL
  if (ch >= 0x80 && ch <= 0x9F) return {U'\u2426', 1};  // C1 controls
  if (ch < 0x7F) return {ch, 1};
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return {U'\uFFFD', 1};
  const int width = LibraryWidth(ch);
  // wcwidth answers -1 for what it calls unprintable; such a character is shown as the replacement
  // character in one cell.
  if (width < 0) return {U'\uFFFD', 1};
  return {ch, width > 2 ? 2 : width};
}

// Negative sizes become zero, which gives an empty grid where Contains is always false.
Grid::Grid(int columns, int rows)
    : columns_(columns < 0 ? 0 : columns),
      rows_(rows < 0 ? 0 : rows),
      cells_(static_cast<std::size_t>(columns_) * rows_) {}

bool Grid::Contains(int x, int y) const {
  return x >= 0 && y >= 0 && x < columns_ && y < rows_;
}

Cell& Grid::At(int x, int y) {
  if (!Contains(x, y)) throw std::out_of_range("cell outside the grid");
  return cells_[static_cast<std::size_t>(y) * columns_ + x];
}

const Cell& Grid::At(int x, int y) const {
  if (!Contains(x, y)) throw std::out_of_range("cell outside the grid");
  return cells_[static_cast<std::size_t>(y) * columns_ + x];
}

void Grid::Set(int x, int y, const Cell& cell) {
  Cell& target = At(x, y);
  // Overwriting either half of a double-width character leaves the other half blank.
  if (target.wideTail && x > 0) {
    Cell& head = At(x - 1, y);
    head.ch = U' ';
  }
  if (!target.wideTail && x + 1 < columns_ && At(x + 1, y).wideTail) {
    Cell& tail = At(x + 1, y);
    tail.wideTail = false;
    tail.ch = U' ';
  }
  target = cell;
}

// Returns the columns to advance even when nothing is drawn, so clipped text keeps its place; a
// zero-width character is dropped and advances nothing. A negative maxX means the grid's own edge.
// A wide character is drawn whole or not at all: at x 9 with limit 10 it is skipped.
int Grid::PutChar(int x, int y, char32_t ch, const Cell& style, int maxX) {
  const DisplayChar shown = ToDisplay(ch);
  if (shown.width == 0) return 0;
  const int limit = maxX < 0 || maxX > columns_ ? columns_ : maxX;
  if (y < 0 || y >= rows_ || x < 0 || x + shown.width > limit) return shown.width;
  Cell cell = style;
  cell.ch = shown.ch;
  cell.wideTail = false;
  Set(x, y, cell);
  if (shown.width == 2) {
    Cell tail = style;
    tail.ch = U' ';
    tail.wideTail = true;
    // An old wide character starting at x + 1 loses its head to the new tail, so its own tail at x
    // + 2 is blanked first.
    if (x + 2 < columns_ && At(x + 2, y).wideTail) {
      At(x + 2, y).wideTail = false;
      At(x + 2, y).ch = U' ';
    }
    At(x + 1, y) = tail;
  }
  return shown.width;
}

int Grid::Put(int x, int y, std::string_view utf8, const Cell& style, int maxX) {
  std::size_t i = 0;
  while (i < utf8.size()) x += PutChar(x, y, rtl::DecodeUtf8(utf8, i), style, maxX);
  return x;
}

void Grid::Fill(int x, int y, int w, int h, const Cell& style) {
  Cell cell = style;
  const DisplayChar shown = ToDisplay(style.ch);
  // Only a one-column character can fill single cells; anything else fills with blanks.
  cell.ch = shown.width == 1 ? shown.ch : U' ';
  cell.wideTail = false;
  for (int row = y < 0 ? 0 : y; row < y + h && row < rows_; ++row)
    for (int col = x < 0 ? 0 : x; col < x + w && col < columns_; ++col) Set(col, row, cell);
}

std::string Grid::ToText() const {
  std::string out;
  for (int y = 0; y < rows_; ++y) {
    std::string line;
    // Length of the line up to its last non-blank cell, so trailing blanks go and an empty row
    // gives just a line break.
    std::size_t kept = 0;
    for (int x = 0; x < columns_; ++x) {
      const Cell& cell = At(x, y);
      if (cell.wideTail) continue;
      line += rtl::EncodeUtf8(cell.ch);
      if (cell.ch != U' ') kept = line.size();
    }
    line.resize(kept);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vcl
