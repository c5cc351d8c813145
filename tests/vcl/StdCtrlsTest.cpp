// Label sizing and wrapping, and the list box's keys and clicks inside a form's loop.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace vcltest;

namespace {

TEST(LabelTest, WrapsAtBlanksAndLineFeedsAndNeverSplitsACharacter) {
  struct Row {
    int codePage;
    const char* caption;
    int columns;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {1252, "abc def ghi", 7, {"abc def", "ghi"}},
      {1252, "abc def ghi", 0, {"abc def ghi"}},
      {1252, "one\ntwo\r\nthree", 20, {"one", "two", "three"}},
      {1252, "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {1252, "ab   cd", 3, {"ab", "cd"}},
      {1252, "", 5, {""}},
      {932, "\x82\xA0\x82\xA0\x82\xA0", 3, {"\x82\xA0", "\x82\xA0", "\x82\xA0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    const testsupport::CodePageGuard codePage(r.codePage);
    TLabel label(nullptr);
    label.WordWrap = r.columns > 0;
    label.SetCaption(r.caption);
    EXPECT_EQ(label.WrappedLines(r.columns), r.lines);
  }
}

TEST(LabelTest, AutoSizeFollowsTheCaptionAndTheFont) {
  TLabel label(nullptr);
  label.Font.Height = -13;  // 7 pixels a character, 13 a line
  label.SetCaption("two\nlines!");
  EXPECT_EQ(label.Width, 42);
  EXPECT_EQ(label.Height, 26);
  label.AutoSize = false;
  label.SetCaption("x");
  EXPECT_EQ(label.Width, 42);
  // With word wrap, only the height follows, for the width it has.
  label.AutoSize = true;
  label.WordWrap = true;
  label.Width = 21;
  label.SetCaption("aa bb cc");
  EXPECT_EQ(label.Width, 21);
  EXPECT_EQ(label.Height, 39);
}

TEST(ListBoxTest, KeysMoveTheSelectionAndEnterOrADoubleClickRunsOnDblClick) {
  TForm form(nullptr);
  form.SetCaption("New Items");
  auto* list = new TListBox(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 100, 100);
  list->VisibleItems = 5;  // 20 pixels an item
  for (const char* item : {"a", "b", "c", "d", "e", "f", "g"}) list->Items.Add(item);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetBounds(0, 110, 75, 25);
  ok->Default = true;
  ok->ModalResult = mrOk;
  std::vector<int> picked;
  list->OnDblClick = [&](TObject*) {
    picked.push_back(list->ItemIndex);
    if (picked.size() == 2) form.ModalResult = mrOk;
  };
  StepScope s({Key(VK_DOWN), [&](TCustomForm&) { EXPECT_EQ(list->ItemIndex, 0); }, Key(VK_END),
               [&](TCustomForm&) {
                 EXPECT_EQ(list->ItemIndex, 6);
                 EXPECT_EQ(list->TopIndex, 2);
               },
               Key(VK_UP), Key(VK_RETURN), Key(VK_HOME),
               [&](TCustomForm&) {
                 EXPECT_EQ(list->ItemIndex, 0);
                 EXPECT_EQ(list->TopIndex, 0);
               },
               ClickInput{10, 45}, [&](TCustomForm&) { EXPECT_EQ(list->ItemIndex, 2); },
               ClickInput{10, 65, true}});
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(picked, (std::vector<int>{5, 3}));
}

// The wheel and the scroll bar move the view; the selection stays in view, on the row nearest
// where it was.
TEST(ListBoxTest, TheWheelAndTheScrollBarScrollAndKeepTheSelectionInView) {
  TListBox list(nullptr);
  list.SetBounds(0, 0, 100, 100);
  list.VisibleItems = 5;     // 20 pixels a row
  list.VisibleColumns = 10;  // the bar is the column from x = 90
  list.ScrollBarShown = true;
  for (int i = 0; i < 50; ++i) list.Items.Add("item " + std::to_string(i));
  list.ItemIndex = 1;
  struct Step {
    const char* what;
    std::function<void()> act;
    int top, selected;
  } steps[] = {
      {"wheel down", [&] { list.MouseWheel(1); }, 3, 3},
      {"wheel up", [&] { list.MouseWheel(-1); }, 0, 3},
      {"the bar's lower arrow", [&] { list.MouseDown(95, 85, false, {}); }, 1, 3},
      {"the track below the thumb", [&] { list.MouseDown(95, 65, false, {}); }, 6, 6},
      {"the upper arrow", [&] { list.MouseDown(95, 5, false, {}); }, 5, 6},
      {"the thumb dragged to the foot",
       [&] {
         list.MouseDown(95, 25, false, {});
         list.MouseMove(95, 500);
         list.MouseUp(95, 500);
       },
       45, 45},
      {"wheel up past the start",
       [&] {
         for (int k = 0; k < 30; ++k) list.MouseWheel(-1);
       },
       0, 4},
      {"a click beside the bar selects", [&] { list.MouseDown(50, 45, false, {}); }, 0, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(list.TopIndex, step.top);
    EXPECT_EQ(list.ItemIndex, step.selected);
  }
}

// A track of 10 cells for 30 rows of which 10 show: a thumb of 3 cells with 7 to move over,
// each a little under three rows of the 20 there are to scroll.
TEST(ScrollThumbTest, ADraggedThumbScrollsToTheNearestOffsetAndStopsAtTheEnds) {
  struct Case {
    const char* name;
    int track, total, page, offset, at, grab, expected;
  } cases[] = {
      {"to the top", 10, 30, 10, 12, 0, 0, 0},
      {"to the foot", 10, 30, 10, 0, 7, 0, 20},
      {"held by its middle, rounded", 10, 30, 10, 0, 3, 1, 6},
      {"past the top", 10, 30, 10, 12, -5, 0, 0},
      {"past the foot", 10, 30, 10, 0, 50, 2, 20},
      {"nothing to scroll", 10, 5, 10, 3, 6, 0, 3},
      {"a thumb as long as its track", 1, 30, 10, 4, 0, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DraggedThumbOffset(c.track, c.total, c.page, c.offset, c.at, c.grab), c.expected)
        << c.name;
}

}  // namespace
