// Pictures of windows drawn into the grid, compared as text, and the mapping of cells back to
// the controls' pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Pictures.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "support/CodePageGuard.h"
#include "vcl/Dialogs.h"
#include "vcl/Draw.h"
#include "vcl/Grid.h"

namespace {

using namespace vcl;
using terminal_test::MakeSmallDialog;

// One drawing of the screen and the layout it returned.
struct Drawing {
  Grid grid;
  ScreenLayout layout;
};

// Draws the windows (bottom first) on a screen of that size; a window whose focus is nowhere
// gets it on its first control, as a window shown modally does.
Drawing Draw(const std::vector<TCustomForm*>& windows, int columns, int rows) {
  for (TCustomForm* w : windows)
    if (!w->ActiveControl()) w->SelectNext(true);
  Drawing d{Grid(columns, rows), {}};
  d.layout = DrawScreen(d.grid, windows);
  return d;
}

// Lets `check` look at one drawing of the form alone.
void WithScreen(TCustomForm* form, int columns, int rows,
                const std::function<void(Grid&, const ScreenLayout&)>& check) {
  Drawing d = Draw({form}, columns, rows);
  check(d.grid, d.layout);
}

std::string Picture(TForm* form, int columns, int rows) {
  return Draw({form}, columns, rows).grid.ToText();
}

std::string RowText(const Grid& grid, int y) {
  Grid row(grid.Columns(), 1);
  for (int x = 0; x < grid.Columns(); ++x) row.At(x, 0) = grid.At(x, y);
  std::string text = row.ToText();
  text.pop_back();
  return text;
}

// As many bytes of `text` as `like` has, to compare the start of a row.
std::string Prefix(const std::string& text, const std::string& like) {
  return text.substr(0, like.size());
}

// The cell where `text` starts on the screen (first match, by rows), or {-1, -1}.
std::pair<int, int> Find(const Grid& grid, const std::string& text) {
  for (int y = 0; y < grid.Rows(); ++y) {
    const std::string row = RowText(grid, y);
    const std::size_t at = row.find(text);
    if (at == std::string::npos) continue;
    // Count columns, not bytes, up to the match.
    Grid measure(grid.Columns(), 1);
    return {measure.Put(0, 0, row.substr(0, at), Cell{}), y};
  }
  return {-1, -1};
}

TEST(Draw, SmallDialogAtItsNaturalSize) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  EXPECT_EQ(Picture(d.form, 56, 18), R"(  ┌─ Small Dialog ────────────────────────────────[X]┐
  │ this text is wrapped at the width of its label.  │
  │ second line                                      │
  │                                                  │
  │                                                  │
  │ <root>                                         ▲ │
  │         <item a="1"/>                          ░ │
  │   x     Y                                      ░ │
  │ </root>                                        ░ │
  │                                                ░ │
  │                                                ▼ │
  │ ◄░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░►  │
  │                                                  │
  │ By: Someone             [ Save ]    [ Cancel ]   │
  │                                                  │
  │                                                  │
  └──────────────────────────────────────────────────┘

)");
}

TEST(Draw, SmallDialogShrunkKeepsItsLayout) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  EXPECT_EQ(Picture(d.form, 44, 14), R"( ┌─ Small Dialog ──────────────────────[X]┐
 │ this text is wrapped at the width of   │
 │ its label.                             │
 │ second line                            │
 │ <root>                               ▲ │
 │         <item a="1"/>                ░ │
 │   x     Y                            ░ │
 │ </root>                              ░ │
 │                                      ▼ │
 │ ◄░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░►  │
 │                                        │
 │ By: Someone       [ Save ]  [ Cancel ] │
 │                                        │
 └────────────────────────────────────────┘
)");
}

TEST(Draw, TooSmallNamesTheWindowAndTheSizeNeeded) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  std::string message;
  Grid grid(26, 10);
  try {
    DrawScreen(grid, {d.form});
  } catch (const rtl::Exception& e) {
    message = e.Message();
  }
  Grid enough(27, 10);
  EXPECT_NO_THROW(DrawScreen(enough, {d.form}));
  Grid tooShort(27, 9);
  EXPECT_THROW(DrawScreen(tooShort, {d.form}), rtl::Exception);
  EXPECT_EQ(message, "terminal too small: the window \"Small Dialog\" needs 27x10, has 26x10");
}

TEST(Draw, TooSmallScreenFitsTheTerminalItIsShownOn) {
  const ETerminalTooSmall e("Application Manifest", 64, 23, 60, 20);
  struct Case {
    int columns, rows;
    std::string first, second;
  } cases[] = {
      {90, 20, "terminal too small: the window \"Application Manifest\" needs 64x23, has 60x20",
       "Enlarge the terminal to go on (Ctrl+C quits)."},
      {60, 20, "terminal too small: needs 64x23, has 60x20",
       "Enlarge the terminal to go on (Ctrl+C quits)."},
      {40, 10, "too small: needs 64x23, has 60x20", "Enlarge it (Ctrl+C quits)."},
      {12, 3, "needs 64x23", "Ctrl+C quits"},
      {8, 1, "64x23", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    Grid grid(c.columns, c.rows);
    DrawTooSmall(grid, e);
    std::vector<std::string> lines;
    for (int y = 0; y < grid.Rows(); ++y) {
      std::string row = RowText(grid, y);
      row.erase(0, row.find_first_not_of(' '));
      if (!row.empty()) lines.push_back(row);
    }
    std::vector<std::string> expected{c.first};
    if (!c.second.empty()) expected.push_back(c.second);
    EXPECT_EQ(lines, expected);
  }
}

TEST(Draw, MessageBoxOverTheDialog) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  TMessageForm box("Cann't Delete file C:\\Work\\A.rc", mtError, {mbOK});
  EXPECT_EQ(Draw({d.form, &box}, 56, 18).grid.ToText(),
            R"(  ┌─ Small Dialog ────────────────────────────────[X]┐
  │ this text is wrapped at the width of its label.  │
  │ second line                                      │
  │  ┌─ Error ────────────────────────────────[X]┐   │
  │  │                                           │   │
  │ <│  (x)    Cann't Delete file C:\Work\A.rc   │ ▲ │
  │  │                                           │ ░ │
  │  │                                           │ ░ │
  │ <│                                           │ ░ │
  │  │                                           │ ░ │
  │  │                  [ OK ]                   │ ▼ │
  │ ◄│                                           │►  │
  │  │                                           │   │
  │ B└───────────────────────────────────────────┘   │
  │                                                  │
  │                                                  │
  └──────────────────────────────────────────────────┘

)");
}

TEST(Draw, InformationBoxGlyphAndFocusedOk) {
  TMessageForm box("No Active project!", mtInformation, {mbOK});
  const Drawing drawn = Draw({&box}, 30, 10);
  const auto [x, y] = Find(drawn.grid, "[ OK ]");
  const bool okReversed = x >= 0 && drawn.grid.At(x + 2, y).reverse;
  EXPECT_EQ(drawn.grid.ToText(), R"(┌─ Information ───────────[X]┐
│                            │
│  (i)    No Active project! │
│                            │
│                            │
│                            │
│           [ OK ]           │
│                            │
│                            │
└────────────────────────────┘
)");
  EXPECT_TRUE(okReversed);
}

TEST(Draw, AcceleratorFocusAndLinkStyles) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  d.form->SetActiveControl(d.save);
  WithScreen(d.form, 56, 18, [&](Grid& grid, const ScreenLayout& layout) {
    const auto [sx, sy] = Find(grid, "[ Save ]");
    ASSERT_GE(sx, 0);
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(grid.At(sx + k, sy).reverse) << k;          // the focus
      EXPECT_EQ(grid.At(sx + k, sy).underline, k == 2) << k;  // the S of &Save
    }
    const auto [cx, cy] = Find(grid, "[ Cancel ]");
    EXPECT_FALSE(grid.At(cx + 2, cy).reverse);
    EXPECT_TRUE(grid.At(cx + 2, cy).underline);
    EXPECT_FALSE(grid.At(cx + 3, cy).underline);

    const auto [lx, ly] = Find(grid, "By: Someone");
    for (int k = 0; k < 11; ++k) {
      EXPECT_TRUE(grid.At(lx + k, ly).underline) << k;
      EXPECT_EQ(grid.At(lx + k, ly).fg, CellColor::Blue) << k;
    }
    // The warning is plain text, and no caret is shown while a button has the focus.
    const auto [wx, wy] = Find(grid, "this text");
    EXPECT_FALSE(grid.At(wx, wy).underline);
    EXPECT_EQ(layout.Caret().x, -1);
  });
}

TEST(Draw, CaptionsWithAmpersandsAndControlCharacters) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  d.form->SetCaption("Bad\x1b]0;title\x07");
  d.save->SetCaption("A&&B");
  d.link->SetCaption("x\ty");
  WithScreen(d.form, 56, 18, [&](Grid& grid, const ScreenLayout&) {
    EXPECT_GE(Find(grid, "Bad\u241B]0;title\u2407").first, 0);
    EXPECT_GE(Find(grid, "[ A&B ]").first, 0);
    EXPECT_GE(Find(grid, "x\u2409y").first, 0);
    for (int y = 0; y < grid.Rows(); ++y)
      for (int x = 0; x < grid.Columns(); ++x) EXPECT_GE(grid.At(x, y).ch, U' ');
  });
}

// A box's text is not a caption: its "&" are shown as written (a fault's advice reads "write
// &lt;"), none underlined, while the buttons keep their accelerators.
TEST(Draw, ABoxShowsTheAmpersandsOfItsText) {
  TMessageForm box("write &lt; for R&&D", mtWarning, {mbYes, mbNo});
  const Drawing drawn = Draw({&box}, 40, 10);
  const auto [x, y] = Find(drawn.grid, "write &lt; for R&&D");
  ASSERT_GE(x, 0) << drawn.grid.ToText();
  for (int k = 0; k < 19; ++k) EXPECT_FALSE(drawn.grid.At(x + k, y).underline) << k;
  const auto [yx, yy] = Find(drawn.grid, "[ Yes ]");
  ASSERT_GE(yx, 0);
  EXPECT_TRUE(drawn.grid.At(yx + 2, yy).underline);
}

// A box whose text is taller than the screen keeps its question and its buttons: the rows
// left out of the text are marked, and the last line still shows above the buttons.
TEST(Draw, ABoxTallerThanTheScreenKeepsItsQuestion) {
  std::string text = "Windows would refuse this manifest:\n\n";
  for (int i = 1; i <= 12; ++i)
    text += "line " + std::to_string(i) + ", column 1: a fault told at some length, on two rows\n";
  text += "\nSave it anyway?";
  TMessageForm box(text, mtWarning, {mbYes, mbNo});
  const Drawing drawn = Draw({&box}, 64, 23);
  const auto [qx, qy] = Find(drawn.grid, "Save it anyway?");
  const auto [yx, yy] = Find(drawn.grid, "[ Yes ]");
  EXPECT_GE(Find(drawn.grid, "line 1, column 1").first, 0) << drawn.grid.ToText();
  EXPECT_GE(Find(drawn.grid, "...").first, 0) << drawn.grid.ToText();
  ASSERT_GE(qx, 0) << drawn.grid.ToText();
  ASSERT_GE(yx, 0) << drawn.grid.ToText();
  EXPECT_LT(qy, yy);
}

// A memo alone on a form, with 30 numbered lines; line 20 is long.
struct MemoForm {
  std::unique_ptr<TForm> form;
  TMemo* memo;
};

MemoForm MakeMemoForm() {
  MemoForm m{std::make_unique<TForm>(nullptr), nullptr};
  m.form->SetCaption("Memo");
  m.form->SetClientWidth(240);
  m.form->SetClientHeight(88);
  m.memo = new TMemo(m.form.get());
  m.memo->SetParent(m.form.get());
  m.memo->SetBounds(0, 0, 240, 77);
  m.memo->ScrollBars = ssBoth;
  m.memo->WordWrap = false;
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += "line " + std::to_string(i);
    if (i == 20)
      for (int k = 0; k < 10; ++k) text += " word" + std::to_string(k);
    text += "\r\n";
  }
  m.memo->SetText(text);
  return m;
}

TEST(Draw, MemoFollowsTheCaretAndReportsItsPage) {
  MemoForm m = MakeMemoForm();
  // Text area: 39 columns and 6 rows (the last column and row hold the scroll bars).
  m.memo->MoveCaretTo(20, 1000, false);  // the end of the long line
  WithScreen(m.form.get(), 42, 10, [&](Grid& grid, const ScreenLayout& layout) {
    EXPECT_EQ(m.memo->VisibleLines, 6);
    EXPECT_EQ(m.memo->VisibleColumns, 39);
    EXPECT_EQ(m.memo->TopLine, 15);
    const int lineLength = m.memo->DisplayColumn(20, m.memo->LineText(20).size());
    EXPECT_EQ(m.memo->LeftColumn, lineLength - 38);
    const CaretPosition caret = layout.Caret();
    EXPECT_EQ(caret.y, 1 + 20 - 15);
    EXPECT_EQ(caret.x, 1 + 38);
    EXPECT_EQ(Prefix(RowText(grid, caret.y), "│d3 word4 word5"), "│d3 word4 word5");
    // The vertical thumb has left the top of its track, the horizontal one its left end.
    EXPECT_NE(grid.At(40, 2).ch, U'█');
    EXPECT_NE(grid.At(2, 7).ch, U'█');
  });

  // Paging moves by the page drawn.
  m.memo->MoveCaretTo(0, 0, false);
  m.memo->TopLine = 0;
  m.memo->LeftColumn = 0;
  Draw({m.form.get()}, 42, 10);
  m.form->HandleKey(VK_NEXT, {});
  const Drawing paged = Draw({m.form.get()}, 42, 10);
  EXPECT_EQ(m.memo->CaretLine(), 6);
  EXPECT_EQ(Prefix(RowText(paged.grid, 1), "│line 6 "), "│line 6 ");
}

TEST(Draw, MemoSelectionIsReversedWhileFocused) {
  MemoForm m = MakeMemoForm();
  m.memo->SetSelStart(5);  // "0" of line 0, its line break and "line" of line 1
  m.memo->SetSelLength(7);
  WithScreen(m.form.get(), 42, 10, [&](Grid& grid, const ScreenLayout&) {
    EXPECT_EQ(Prefix(RowText(grid, 1), "│line 0 "), "│line 0 ");
    std::string reversed;
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x < 10; ++x)
        if (grid.At(x, y).reverse) reversed += std::to_string(x) + "," + std::to_string(y) + " ";
    EXPECT_EQ(reversed, "6,1 7,1 1,2 2,2 3,2 4,2 ");
  });
}

TEST(Draw, DoubleByteCharactersTakeTwoColumnsAndKeepTheCaretInStep) {
  const testsupport::CodePageGuard cp(932);
  MemoForm m = MakeMemoForm();
  m.memo->SetText(
      "\x93\xfa\x96\x7b"
      "a\tb\r\n");         // two kanji, a, tab, b
  m.memo->SetSelStart(4);  // after the two kanji
  WithScreen(m.form.get(), 42, 10, [&](Grid& grid, const ScreenLayout& layout) {
    EXPECT_EQ(Prefix(RowText(grid, 1), "│\u65E5\u672Ca   b "), "│\u65E5\u672Ca   b ");
    EXPECT_TRUE(grid.At(2, 1).wideTail);
    EXPECT_EQ(grid.At(5, 1).ch, U'a');
    EXPECT_EQ(grid.At(9, 1).ch, U'b');  // the tab reaches column 8
    EXPECT_EQ(layout.Caret().x, 1 + 4);
  });
}

// The mouse on a drawn memo (42x10 screen: text in columns 1-39 and rows 1-6, the vertical
// bar in column 40 with its arrows on rows 1 and 6, the horizontal bar on row 7 with its
// arrows in columns 1 and 39). Each case presses, drags and releases on cells, as the
// terminal reports them.
TEST(Draw, MemoMouseSelectsScrollsAndDragsTheThumbs) {
  enum Kind { Press, ShiftPress, DoublePress, Move, Release, Wheel };
  struct Act {
    Kind kind;
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    int topLine, leftColumn;
    std::size_t caret, selStart, selLength;
  };
  // The caret starts at the start of line 2 ("line 2"), 16 bytes in.
  const std::size_t line2 = 16;
  const Case cases[] = {
      {"a click places the caret", {{Press, 4, 2}, {Release, 4, 2}}, 0, 0, 8 + 3, 11, 0},
      {"a drag selects", {{Press, 1, 1}, {Move, 3, 2}, {Release, 4, 2}}, 0, 0, 11, 0, 11},
      {"shift+click extends from the caret",
       {{ShiftPress, 3, 1}, {Release, 3, 1}},
       0,
       0,
       2,
       2,
       line2 - 2},
      {"a double click selects the word", {{DoublePress, 2, 4}, {Release, 2, 4}}, 0, 0, 28, 24, 4},
      {"the wheel scrolls and leaves the caret", {{Wheel, 5, 3}}, 3, 0, line2, line2, 0},
      {"the down arrow scrolls a line", {{Press, 40, 6}, {Release, 40, 6}}, 1, 0, line2, line2, 0},
      {"the up arrow at the top does nothing",
       {{Press, 40, 1}, {Release, 40, 1}},
       0,
       0,
       line2,
       line2,
       0},
      {"the track below the thumb scrolls a page",
       {{Press, 40, 4}, {Release, 40, 4}},
       6,
       0,
       line2,
       line2,
       0},
      {"the thumb drags to the end",
       {{Press, 40, 2}, {Move, 40, 5}, {Release, 40, 5}},
       25,
       0,
       line2,
       line2,
       0},
      {"the right arrow scrolls a column",
       {{Press, 39, 7}, {Release, 39, 7}},
       0,
       1,
       line2,
       line2,
       0},
      {"a drag past the foot scrolls the text",
       {{Press, 1, 6},
        {Move, 1, 9},
        {Move, 1, 9},
        {Release, 1, 9}},  // each report past the edge scrolls a line, the release too
       3,
       0,
       8 * 8,
       5 * 8,
       8 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoForm m = MakeMemoForm();
    m.memo->SetSelStart(line2);
    int pressX = 0, pressY = 0;
    // What the terminal hands the form for one act, mapped through the drawing before it.
    const auto input = [&](const Act& a, const ScreenLayout& layout) {
      int x = 0, y = 0;
      if (a.kind == Move || a.kind == Release) {
        layout.DragToClient(pressX, pressY, a.x, a.y, x, y);
      } else {
        bool closeBox = false;
        EXPECT_TRUE(layout.CellToClient(a.x, a.y, x, y, &closeBox));
        pressX = a.x, pressY = a.y;
      }
      switch (a.kind) {
        case Press:
          return MouseInput{TMouseAction::Down, x, y, {}};
        case ShiftPress:
          return MouseInput{TMouseAction::Down, x, y, {ssShift}};
        case DoublePress:
          return MouseInput{TMouseAction::Down, x, y, {}, true};
        case Move:
          return MouseInput{TMouseAction::Move, x, y, {}};
        case Release:
          return MouseInput{TMouseAction::Up, x, y, {}};
        case Wheel:
          break;
      }
      return MouseInput{TMouseAction::WheelDown, x, y, {}};
    };
    for (const Act& a : c.acts) m.form->HandleMouse(input(a, Draw({m.form.get()}, 42, 10).layout));
    Draw({m.form.get()}, 42, 10);
    EXPECT_EQ(m.memo->TopLine, c.topLine);
    EXPECT_EQ(m.memo->LeftColumn, c.leftColumn);
    EXPECT_EQ(m.memo->CaretPos(), c.caret);
    EXPECT_EQ(m.memo->SelStart(), c.selStart);
    EXPECT_EQ(m.memo->SelLength(), c.selLength);
  }
}

TEST(Draw, ABarWithNothingToScrollHasNoThumbAndDoesNothing) {
  MemoForm m = MakeMemoForm();
  m.memo->SetText("short\r\ntext\r\n");
  WithScreen(m.form.get(), 42, 10, [&](Grid& grid, const ScreenLayout&) {
    std::string vertical, horizontal;
    for (int y = 1; y <= 6; ++y) vertical += rtl::EncodeUtf8(grid.At(40, y).ch);
    for (int x = 1; x <= 39; ++x) horizontal += rtl::EncodeUtf8(grid.At(x, 7).ch);
    EXPECT_EQ(vertical, "▲░░░░▼");
    EXPECT_EQ(
        horizontal, "◄" + [] {
          std::string track;
          for (int k = 0; k < 37; ++k) track += "░";
          return track;
        }() + "►");
    EXPECT_EQ(grid.At(40, 1).fg, CellColor::Gray);  // drawn disabled
  });
  // Clicking its track or arrows scrolls nothing.
  for (const std::pair<int, int>& cell :
       {std::pair{40, 4}, std::pair{40, 6}, std::pair{20, 7}, std::pair{39, 7}}) {
    int x = 0, y = 0;
    Draw({m.form.get()}, 42, 10).layout.CellToClient(cell.first, cell.second, x, y, nullptr);
    m.form->HandleMouse({TMouseAction::Down, x, y, {}});
    Draw({m.form.get()}, 42, 10);
    m.form->HandleMouse({TMouseAction::Up, x, y, {}});
    Draw({m.form.get()}, 42, 10);
    EXPECT_EQ(m.memo->TopLine, 0);
    EXPECT_EQ(m.memo->LeftColumn, 0);
    EXPECT_EQ(m.memo->CaretPos(), 0u);
  }
}

// After the window shrinks, a view scrolled past what the new size has to show comes back.
TEST(Draw, AfterAResizeTheViewIsClampedToTheText) {
  MemoForm m = MakeMemoForm();
  m.memo->MoveCaretTo(20, 1000, false);
  Draw({m.form.get()}, 42, 10);
  EXPECT_GT(m.memo->LeftColumn, 0);
  // The long line goes: nothing is wider than the view any more.
  m.memo->Lines().Put(20, "short");
  m.memo->MoveCaretTo(29, 0, false);
  m.form->HandleKey(VK_HOME, {ssCtrl});
  m.memo->MoveCaretTo(2, 0, false);
  m.memo->TopLine = 29;  // scrolled down as far as a small view allows
  m.memo->LeftColumn = 30;
  Draw({m.form.get()}, 82, 24);
  EXPECT_EQ(m.memo->LeftColumn, 0);
  EXPECT_EQ(m.memo->TopLine, std::max(m.memo->LineCount() - m.memo->VisibleLines, 0));
}

TEST(Draw, ListBoxShowsTheSelectedItem) {
  TForm form(nullptr);
  form.SetCaption("List");
  form.SetClientWidth(120);
  form.SetClientHeight(44);
  auto* list = new TListBox(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 120, 44);
  for (int i = 0; i < 10; ++i) list->Items.Add("item " + std::to_string(i));
  list->ItemIndex = 7;
  WithScreen(&form, 24, 8, [&](Grid& grid, const ScreenLayout&) {
    EXPECT_EQ(list->VisibleItems, 4);
    EXPECT_EQ(list->TopIndex, 4);
    // Ten items in four rows: the scroll bar says where the rows shown are.
    EXPECT_EQ(RowText(grid, 2), " │item 4             ▲│");
    EXPECT_EQ(RowText(grid, 3), " │item 5             █│");
    EXPECT_EQ(RowText(grid, 4), " │item 6             ░│");
    EXPECT_EQ(RowText(grid, 5), " │item 7             ▼│");
    EXPECT_TRUE(list->ScrollBarShown);
    const auto [x, y] = Find(grid, "item 7");
    EXPECT_TRUE(grid.At(x, y).reverse);
    EXPECT_TRUE(grid.At(x + 15, y).reverse);  // the whole row
    EXPECT_FALSE(grid.At(x, y - 1).reverse);
  });
}

// Two lists with a selection each and a button: the selection of the list with the focus is
// highlighted, the other's grey, and a focused list with nothing selected marks its first row:
// each Tab is seen.
TEST(Draw, TheFocusedListsSelectionIsHighlightedAndTheOtherGrey) {
  TForm form(nullptr);
  form.SetCaption("Lists");
  form.SetClientWidth(120);
  form.SetClientHeight(66);
  TListBox* lists[2];
  for (int i = 0; i < 2; ++i) {
    lists[i] = new TListBox(&form);
    lists[i]->SetParent(&form);
    lists[i]->SetBounds(0, i * 33, 120, 22);
    lists[i]->Items.Add("first " + std::to_string(i));
    lists[i]->Items.Add("second " + std::to_string(i));
    lists[i]->ItemIndex = 1;
  }
  auto* close = new TButton(&form);
  close->SetParent(&form);
  close->SetCaption("Close");
  close->SetBounds(0, 22, 60, 11);
  enum Look { Highlighted, Grey, Plain };
  const auto look = [](const Grid& grid, const std::string& text) {
    const auto [x, y] = Find(grid, text);
    const Cell& c = grid.At(x, y);
    const Cell& after = grid.At(x + 12, y);  // the rest of the row looks the same
    EXPECT_EQ(c.reverse, after.reverse) << text;
    EXPECT_EQ(c.bg, after.bg) << text;
    return c.reverse ? Highlighted : c.bg == CellColor::LightGray ? Grey : Plain;
  };
  form.SetActiveControl(lists[0]);
  Drawing first = Draw({&form}, 24, 9);
  EXPECT_EQ(look(first.grid, "second 0"), Highlighted);
  EXPECT_EQ(look(first.grid, "second 1"), Grey);
  EXPECT_EQ(look(first.grid, "first 0"), Plain);
  const auto [cx, cy] = Find(first.grid, "Close");
  EXPECT_FALSE(first.grid.At(cx, cy).reverse);

  form.HandleKey(VK_TAB, {});
  Drawing second = Draw({&form}, 24, 9);
  EXPECT_EQ(look(second.grid, "second 0"), Grey);
  EXPECT_EQ(look(second.grid, "second 1"), Highlighted);

  form.HandleKey(VK_TAB, {});  // onto Close
  Drawing onClose = Draw({&form}, 24, 9);
  EXPECT_EQ(look(onClose.grid, "second 0"), Grey);
  EXPECT_EQ(look(onClose.grid, "second 1"), Grey);
  EXPECT_TRUE(onClose.grid.At(cx, cy).reverse);

  form.SetActiveControl(lists[1]);
  lists[1]->ItemIndex = -1;
  Drawing none = Draw({&form}, 24, 9);
  EXPECT_EQ(look(none.grid, "second 1"), Plain);
  const auto [fx, fy] = Find(none.grid, "first 1");
  EXPECT_TRUE(none.grid.At(fx, fy).underline);
  EXPECT_FALSE(first.grid.At(fx, fy).underline);

  // An empty list that has the focus underlines its first row all the same, so Tab is seen to
  // reach it.
  lists[1]->Items.Clear();
  Drawing empty = Draw({&form}, 24, 9);
  EXPECT_TRUE(empty.grid.At(fx, fy).underline);
  EXPECT_TRUE(empty.grid.At(fx + 8, fy).underline);
  form.SetActiveControl(lists[0]);
  EXPECT_FALSE(Draw({&form}, 24, 9).grid.At(fx, fy).underline);
}

TEST(Draw, CellsMapBackToTheControlsDrawnThere) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  for (int columns : {56, 44}) {  // natural and shrunk
    SCOPED_TRACE(columns);
    WithScreen(
        d.form, columns, columns == 56 ? 18 : 14, [&](Grid& grid, const ScreenLayout& layout) {
          struct Case {
            const char* text;
            int offset;
            TControl* control;
          } cases[] = {
              {"[ Save ]", 0, d.save},     {"[ Cancel ]", 9, d.cancel}, {"By: Someone", 10, d.link},
              {"this text", 0, d.warning}, {"<root>", 3, d.memo},
          };
          for (const Case& c : cases) {
            const auto [cx, cy] = Find(grid, c.text);
            int x = -1, y = -1;
            bool closeBox = true;
            ASSERT_TRUE(layout.CellToClient(cx + c.offset, cy, x, y, &closeBox)) << c.text;
            EXPECT_FALSE(closeBox);
            EXPECT_EQ(d.form->ControlAt(x, y), c.control) << c.text << " at " << x << "," << y;
          }
          const auto [bx, by] = Find(grid, "[X]");
          int x = 0, y = 0;
          bool closeBox = false;
          EXPECT_TRUE(layout.CellToClient(bx + 1, by, x, y, &closeBox));
          EXPECT_TRUE(closeBox);
          EXPECT_FALSE(
              layout.CellToClient(bx - 3, by, x, y, &closeBox));     // the rest of the title bar
          EXPECT_FALSE(layout.CellToClient(0, 0, x, y, &closeBox));  // the desktop
        });
  }
}

// A layout answers for the drawing that returned it, whatever was drawn since and after its
// window has gone; a screen with nothing to hit answers for no cell and shows no caret.
TEST(Draw, ALayoutIsTheDrawingThatReturnedIt) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  d.form->SetActiveControl(d.memo);  // the caret at the start of "<root>"
  struct Drawn {
    ScreenLayout layout;
    std::pair<int, int> save, text;  // cells of "[ Save ]" and "<root>"
    int x = -1, y = -1;              // the client pixel the Save cell maps to
  } natural, shrunk;
  const auto draw = [&](int columns, int rows, Drawn& drawn) {
    Drawing screen = Draw({d.form}, columns, rows);
    drawn.layout = screen.layout;
    drawn.save = Find(screen.grid, "[ Save ]");
    drawn.text = Find(screen.grid, "<root>");
  };
  draw(56, 18, natural);
  draw(44, 14, shrunk);
  EXPECT_NE(natural.save, shrunk.save);
  for (Drawn* drawn : {&natural, &shrunk}) {
    EXPECT_EQ(drawn->layout.Caret().x, drawn->text.first);
    EXPECT_EQ(drawn->layout.Caret().y, drawn->text.second);
    EXPECT_TRUE(drawn->layout.CellToClient(drawn->save.first + 2, drawn->save.second, drawn->x,
                                           drawn->y, nullptr));
    EXPECT_EQ(d.form->ControlAt(drawn->x, drawn->y), d.save);
  }
  owner.reset();
  for (const Drawn* drawn : {&natural, &shrunk}) {
    int x = -1, y = -1;
    EXPECT_TRUE(
        drawn->layout.CellToClient(drawn->save.first + 2, drawn->save.second, x, y, nullptr));
    EXPECT_EQ(std::pair(x, y), std::pair(drawn->x, drawn->y));
  }

  Grid empty(56, 18);
  const ETerminalTooSmall tooSmall("Small Dialog", 64, 23, 56, 18);
  for (const ScreenLayout& layout : {DrawScreen(empty, {}), DrawTooSmall(empty, tooSmall)}) {
    EXPECT_EQ(layout.Caret().x, -1);
    EXPECT_EQ(layout.Caret().y, -1);
    int hits = 0;
    for (int cy = 0; cy < empty.Rows(); ++cy)
      for (int cx = 0; cx < empty.Columns(); ++cx) {
        int x = 0, y = 0;
        bool closeBox = false;
        hits += layout.CellToClient(cx, cy, x, y, &closeBox) || closeBox;
      }
    EXPECT_EQ(hits, 0);
  }
}

TEST(Draw, ClickInTheMemoPutsTheCaretOnTheCellClicked) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  d.form->SetActiveControl(d.save);
  const Drawing before = Draw({d.form}, 44, 14);
  // The "Y" after the tab on the third line.
  const auto [cx, cy] = Find(before.grid, "Y ");
  int x, y;
  EXPECT_TRUE(before.layout.CellToClient(cx, cy, x, y, nullptr));
  d.form->HandleClick(x, y, false);
  const Drawing after = Draw({d.form}, 44, 14);
  EXPECT_TRUE(d.memo->Focused());
  EXPECT_EQ(d.memo->CaretLine(), 2);
  EXPECT_EQ(d.memo->CaretColumn(), 4);
  EXPECT_EQ(after.layout.Caret().x, cx);
  EXPECT_EQ(after.layout.Caret().y, cy);
}

}  // namespace
