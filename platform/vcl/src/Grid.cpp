#include "vcl/Grid.h"

#include <locale.h>

#include <cwchar>
#include <stdexcept>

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
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  uselocale(previous);
  return width;
}

}  // namespace

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

DisplayChar ToDisplay(char32_t ch) {
  if (ch < 0x20) return {U'\u2400' + ch, 1};            // the control pictures block
  if (ch == 0x7F) return {U'\u2421', 1};                // DEL
  if (ch >= 0x80 && ch <= 0x9F) return {U'\u2426', 1};  // C1 controls
  if (ch < 0x7F) return {ch, 1};
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return {U'\uFFFD', 1};
  const int width = LibraryWidth(ch);
  if (width < 0) return {U'\uFFFD', 1};
  return {ch, width > 2 ? 2 : width};
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length;
  char32_t c;
  char32_t minimum;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return U'\uFFFD';
  }
  if (i + length > text.size()) {
    ++i;
    return U'\uFFFD';
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return U'\uFFFD';
  }
  i += length;
  return c;
}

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
  while (i < utf8.size()) x += PutChar(x, y, DecodeUtf8(utf8, i), style, maxX);
  return x;
}

void Grid::Fill(int x, int y, int w, int h, const Cell& style) {
  Cell cell = style;
  const DisplayChar shown = ToDisplay(style.ch);
  cell.ch = shown.width == 1 ? shown.ch : U' ';
  cell.wideTail = false;
  for (int row = y < 0 ? 0 : y; row < y + h && row < rows_; ++row)
    for (int col = x < 0 ? 0 : x; col < x + w && col < columns_; ++col) Set(col, row, cell);
}

std::string Grid::ToText() const {
  std::string out;
  for (int y = 0; y < rows_; ++y) {
    std::string line;
    std::size_t kept = 0;
    for (int x = 0; x < columns_; ++x) {
      const Cell& cell = At(x, y);
      if (cell.wideTail) continue;
      line += EncodeUtf8(cell.ch);
      if (cell.ch != U' ') kept = line.size();
    }
    line.resize(kept);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vcl
