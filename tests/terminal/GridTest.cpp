// The cell grid: what text becomes on screen, clipping and double-width characters.
#include <gtest/gtest.h>

#include <string>

#include "vcl/Grid.h"
#include "vcl/Terminal.h"

namespace {

using vcl::Cell;
using vcl::Grid;

std::string Row(const Grid& grid, int y) {
  const std::string text = grid.ToText();
  std::size_t start = 0;
  for (int i = 0; i < y; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

bool HasControlCharacter(const Grid& grid) {
  for (int y = 0; y < grid.Rows(); ++y)
    for (int x = 0; x < grid.Columns(); ++x) {
      const char32_t c = grid.At(x, y).ch;
      if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
    }
  return false;
}

TEST(Grid, ControlCharactersBecomeVisibleSymbols) {
  struct Case {
    std::string input;
    std::string shown;
  } cases[] = {
      {"a\x1b[2Jb", "a\u241B[2Jb"},  // ESC cannot start a terminal sequence
      {"x\ty\r\n", "x\u2409y\u240D\u240A"},
      {std::string("n\0l", 3), "n\u2400l"},
      {"d\x7f", "d\u2421"},
      {"c1\xc2\x9b", "c1\u2426"},    // C1 CSI, well-formed UTF-8
      {"\x07\x08", "\u2407\u2408"},  // bell, backspace
  };
  for (const auto& c : cases) {
    Grid grid(20, 1);
    grid.Put(0, 0, c.input, Cell{});
    EXPECT_EQ(Row(grid, 0), c.shown) << "input: " << c.input;
    EXPECT_FALSE(HasControlCharacter(grid)) << "input: " << c.input;
  }
}

TEST(Grid, InvalidUtf8BecomesReplacementCharacter) {
  struct Case {
    std::string input;
    std::string shown;
  } cases[] = {
      {"a\xff"
       "b",
       "a\uFFFDb"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong slash
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xe2\x82", "\uFFFD\uFFFD"},                      // truncated at the end
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xc3\xa9t\xc3\xa9", "\u00e9t\u00e9"},
  };
  for (const auto& c : cases) {
    Grid grid(20, 1);
    grid.Put(0, 0, c.input, Cell{});
    EXPECT_EQ(Row(grid, 0), c.shown);
  }
}

TEST(Grid, ZeroWidthAndBidiControlsNeverReachACell) {
  Grid grid(10, 1);
  // Right-to-left override and a zero-width space would reorder or hide text on a terminal.
  const int end = grid.Put(0, 0, "a\u202Eb\u200Bc", Cell{});
  EXPECT_EQ(Row(grid, 0), "abc");
  EXPECT_EQ(end, 3);
}

TEST(Grid, DoubleWidthCharactersTakeTwoCells) {
  Grid grid(6, 1);
  EXPECT_EQ(grid.Put(0, 0, "\u65E5\u672Cx", Cell{}), 5);
  EXPECT_EQ(grid.At(0, 0).ch, U'\u65E5');
  EXPECT_TRUE(grid.At(1, 0).wideTail);
  EXPECT_EQ(grid.At(2, 0).ch, U'\u672C');
  EXPECT_EQ(grid.At(4, 0).ch, U'x');
  EXPECT_EQ(Row(grid, 0), "\u65E5\u672Cx");
}

TEST(Grid, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
  Grid grid(4, 2);
  grid.Put(0, 0, "\u65E5", Cell{});
  grid.Put(1, 0, "x", Cell{});  // onto the tail
  EXPECT_EQ(grid.At(0, 0).ch, U' ');
  EXPECT_FALSE(grid.At(1, 0).wideTail);
  EXPECT_EQ(Row(grid, 0), " x");

  grid.Put(1, 1, "\u65E5", Cell{});
  grid.Put(1, 1, "y", Cell{});  // onto the head
  EXPECT_FALSE(grid.At(2, 1).wideTail);
  EXPECT_EQ(Row(grid, 1), " y");

  grid.Put(1, 1, "\u65E5", Cell{});
  grid.Put(0, 1, "\u672C", Cell{});  // a wide character straddling another's head
  EXPECT_FALSE(grid.At(2, 1).wideTail);
  EXPECT_EQ(Row(grid, 1), "\u672C");
}

TEST(Grid, PutClipsAtTheLimitAndTheEdges) {
  Grid grid(8, 2);
  EXPECT_EQ(grid.Put(2, 0, "abcdefgh", Cell{}, 5), 10);  // the unclipped end, for measuring
  EXPECT_EQ(Row(grid, 0), "  abc");
  // A double-width character that would cross the clip is left out whole.
  grid.Put(5, 1, "z\u65E5", Cell{}, 7);
  EXPECT_EQ(Row(grid, 1), "     z");
  grid.Put(-2, 1, "abcd", Cell{});
  EXPECT_EQ(Row(grid, 1), "cd   z");
  // Rows outside the grid are ignored, not an error.
  EXPECT_NO_THROW(grid.Put(0, 5, "x", Cell{}));
  EXPECT_NO_THROW(grid.Put(0, -1, "x", Cell{}));
  EXPECT_THROW(grid.At(8, 0), std::out_of_range);
}

TEST(Grid, FillClipsAndNeverStoresAControlCharacter) {
  Grid grid(4, 3);
  Cell style;
  style.ch = U'#';
  style.reverse = true;
  grid.Fill(2, 1, 10, 10, style);
  EXPECT_EQ(grid.ToText(), "\n  ##\n  ##\n");
  EXPECT_TRUE(grid.At(3, 2).reverse);
  style.ch = U'\x1b';
  grid.Fill(0, 0, 1, 1, style);
  EXPECT_FALSE(HasControlCharacter(grid));
}

TEST(Grid, StyleIsKeptPerCell) {
  Grid grid(6, 1);
  Cell link;
  link.fg = vcl::CellColor::Blue;
  link.underline = true;
  grid.Put(1, 0, "ab", link);
  EXPECT_EQ(grid.At(1, 0).fg, vcl::CellColor::Blue);
  EXPECT_TRUE(grid.At(2, 0).underline);
  EXPECT_FALSE(grid.At(3, 0).underline);
}

}  // namespace

namespace {

// The editor's field (white) and the faces of windows (light grey) stay apart on every
// terminal, eight colours included, and the text stays readable on both.
TEST(TerminalColors, TheEditorsFieldDiffersFromTheFaceOnEveryTerminal) {
  for (const int colors : {8, 16, 256}) {
    SCOPED_TRACE(colors);
    const short field = vcl::TerminalColor(vcl::CellColor::White, colors, true);
    const short face = vcl::TerminalColor(vcl::CellColor::LightGray, colors, true);
    const short text = vcl::TerminalColor(vcl::CellColor::Black, colors, false);
    EXPECT_NE(field, face);
    EXPECT_NE(text, field);
    EXPECT_NE(text, face);
  }
}

// Text of one colour on a background of another is never drawn in one terminal colour: the
// menu's disabled items (grey on white), a disabled editor, the faces' grey text.
TEST(TerminalColors, TextNeverTakesTheColourOfItsBackground) {
  using vcl::CellColor;
  const CellColor all[] = {CellColor::Black,     CellColor::White,    CellColor::Gray,
                           CellColor::LightGray, CellColor::DarkGray, CellColor::Blue,
                           CellColor::DarkBlue,  CellColor::Red,      CellColor::Green,
                           CellColor::Yellow,    CellColor::Cyan};
  for (const int colors : {8, 16, 256})
    for (const CellColor fg : all)
      for (const CellColor bg : all) {
        if (fg == bg) continue;
        const auto [f, b] = vcl::TerminalColors(fg, bg, colors);
        EXPECT_NE(f, b) << colors << " colours, " << static_cast<int>(fg) << " on "
                        << static_cast<int>(bg);
      }
  // Where they differ already, the colours are those of each alone.
  EXPECT_EQ(vcl::TerminalColors(CellColor::Gray, CellColor::LightGray, 8),
            std::make_pair(vcl::TerminalColor(CellColor::Gray, 8, false),
                           vcl::TerminalColor(CellColor::LightGray, 8, true)));
}

}  // namespace
