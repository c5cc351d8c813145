// Memo editing: keys against text, caret and selection, in single- and double-byte code pages;
// the lines view; and the line index under many edits.
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "support/ReferenceColumn.h"
#include "vcl/KeyScript.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using vcltest::Apply;

namespace {

struct EditRow {
  int codePage;
  const char* text;
  std::size_t selStart, selLength;
  const char* script;
  const char* expected;
  std::size_t caret, expSelStart, expSelLength;
  int maxLength = 0;
  bool readOnly = false;
};

TEST(MemoTest, EditingKeys) {
  const EditRow rows[] = {
      // typing, deleting, line breaks
      {1252, "abc", 0, 0, "x", "xabc", 1, 1, 0},
      {1252, "abc", 3, 0, "{BS}", "ab", 2, 2, 0},
      {1252, "abc", 0, 0, "{DEL}", "bc", 0, 0, 0},
      {1252, "abc", 0, 0, "{BS}", "abc", 0, 0, 0},
      {1252, "abc", 3, 0, "{DEL}", "abc", 3, 3, 0},
      {1252, "ab\r\ncd", 4, 0, "{BS}", "abcd", 2, 2, 0},
      {1252, "ab\r\ncd", 2, 0, "{DEL}", "abcd", 2, 2, 0},
      {1252, "abc", 1, 0, "~", "a\r\nbc", 3, 3, 0},
      {1252, "a\r\n", 3, 0, "{BS}", "a", 1, 1, 0},
      {1252, "a\nb", 2, 0, "{BS}", "ab", 1, 1, 0},
      // movement; the caret never stops inside a CR LF
      {1252, "ab\r\ncd", 2, 0, "{RIGHT}", "ab\r\ncd", 4, 4, 0},
      {1252, "ab\r\ncd", 4, 0, "{LEFT}", "ab\r\ncd", 2, 2, 0},
      {1252, "ab\r\ncdef", 5, 0, "{HOME}", "ab\r\ncdef", 4, 4, 0},
      {1252, "ab\r\ncdef", 0, 0, "{END}", "ab\r\ncdef", 2, 2, 0},
      {1252, "ab\r\ncdef", 5, 0, "^{HOME}", "ab\r\ncdef", 0, 0, 0},
      {1252, "ab\r\ncdef", 1, 0, "^{END}", "ab\r\ncdef", 8, 8, 0},
      {1252, "abc", 3, 0, "{RIGHT}", "abc", 3, 3, 0},
      // Up and Down keep the wanted display column (tabs to 8-column stops)
      {1252, "\tx\r\nabcdefghij\r\nab", 2, 0, "{DOWN}", "\tx\r\nabcdefghij\r\nab", 13, 13, 0},
      {1252, "\tx\r\nabcdefghij\r\nab", 2, 0, "{DOWN 2}", "\tx\r\nabcdefghij\r\nab", 18, 18, 0},
      {1252, "\tx\r\nabcdefghij\r\nab", 2, 0, "{DOWN 2}{UP}", "\tx\r\nabcdefghij\r\nab", 13, 13, 0},
      {1252, "\tx\r\nabcdefghij\r\nab", 7, 0, "{UP}", "\tx\r\nabcdefghij\r\nab", 0, 0, 0},
      {1252, "ab\r\ncd", 1, 0, "{UP}{DOWN 3}", "ab\r\ncd", 5, 5, 0},
      {1252, "0\r\n1\r\n2\r\n3\r\n4\r\n5", 0, 0, "{PGDN}", "0\r\n1\r\n2\r\n3\r\n4\r\n5", 6, 6, 0},
      {1252, "0\r\n1\r\n2\r\n3\r\n4\r\n5", 15, 0, "{PGUP}", "0\r\n1\r\n2\r\n3\r\n4\r\n5", 9, 9, 0},
      // selecting, and typing over the selection
      {1252, "hello", 0, 0, "+{RIGHT 3}", "hello", 3, 0, 3},
      {1252, "hello", 0, 0, "+{RIGHT 3}x", "xlo", 1, 1, 0},
      {1252, "hello", 5, 0, "+{LEFT 2}", "hello", 3, 3, 2},
      {1252, "ab\r\ncd", 1, 0, "+{END}", "ab\r\ncd", 2, 1, 1},
      {1252, "ab\r\ncd", 1, 0, "+{DOWN}", "ab\r\ncd", 5, 1, 4},
      {1252, "hello", 1, 3, "{LEFT}", "hello", 1, 1, 0},
      {1252, "hello", 1, 3, "{RIGHT}", "hello", 4, 4, 0},
      {1252, "hello", 1, 3, "{BS}", "ho", 1, 1, 0},
      {1252, "hello", 1, 3, "{DEL}", "ho", 1, 1, 0},
      {1252, "a\r\nb", 1, 0, "^a", "a\r\nb", 4, 0, 4},
      {1252, "a\r\nb", 1, 0, "^ax", "x", 1, 1, 0},
      {1252, "hello", 1, 3, "~", "h\r\no", 3, 3, 0},
      // paste: line breaks of any kind become CR LF
      {1252, "ab", 1, 0, "{PASTE x\ny}", "ax\r\nyb", 5, 5, 0},
      {1252, "ab", 1, 0, "{PASTE x\ry\r\nz}", "ax\r\ny\r\nzb", 8, 8, 0},
      {1252, "hello", 1, 3, "{PASTE {{}}", "h{o", 2, 2, 0},
      // limits
      {1252, "abc", 0, 0, "xyz", "xabc", 1, 1, 0, 4},
      {1252, "ab", 2, 0, "{PASTE 12345}", "ab12", 4, 4, 0, 4},
      {1252, "ab", 2, 0, "{PASTE 1\n2}", "ab1", 3, 3, 0, 4},  // never half a CR LF
      {1252, "abcd", 0, 2, "x", "xcd", 1, 1, 0, 4},
      {1252, "abc", 1, 0, "{BS}x{DEL}~{PASTE y}{END}", "abc", 3, 3, 0, 0, true},
      // double-byte text: the caret never splits a character
      {932, "\x82\xA0\x82\xA2", 0, 0, "{RIGHT}", "\x82\xA0\x82\xA2", 2, 2, 0},
      {932, "\x82\xA0\x82\xA2", 4, 0, "{LEFT}", "\x82\xA0\x82\xA2", 2, 2, 0},
      {932, "\x82\xA0\x82\xA2", 4, 0, "{BS}", "\x82\xA0", 2, 2, 0},
      {932, "\x82\xA0\x82\xA2", 0, 0, "{DEL}", "\x82\xA2", 0, 0, 0},
      {932, "\x82\xA0\x82\xA2", 4, 0, "+{LEFT}", "\x82\xA0\x82\xA2", 2, 2, 2},
      {932, "\x95\x5C", 2, 0, "{BS}", "", 0, 0, 0},  // the trail byte is no backslash
      {932, "\x82\xA0\x82\xA2\r\nabc", 9, 0, "{UP}", "\x82\xA0\x82\xA2\r\nabc", 2, 2, 0},
      {932, "abc", 0, 0, "\xE3\x81\x82",
       "\x82\xA0"
       "abc",
       2, 2, 0},
      {932, "abc", 3, 0, "\xE2\x82\xAC", "abc?", 4, 4, 0},         // the euro sign is not in 932
      {932, "\x82\xA0\x82\xA2", 1, 2, "x", "x\x82\xA2", 1, 1, 0},  // a selection set mid-character
      {932, "ab", 2, 0, "{PASTE \xE3\x81\x82\xE3\x81\x84}", "ab\x82\xA0", 4, 4, 0, 5},
  };
  for (const EditRow& r : rows) {
    SCOPED_TRACE(std::string("cp ") + std::to_string(r.codePage) + " text '" + r.text +
                 "' script '" + r.script + "'");
    const testsupport::CodePageGuard codePage(r.codePage);
    TMemo memo(nullptr);
    memo.VisibleLines = 2;
    memo.SetText(r.text);
    memo.SetSelStart(r.selStart);
    memo.SetSelLength(r.selLength);
    memo.MaxLength = r.maxLength;
    memo.ReadOnly = r.readOnly;
    Apply(memo, r.script);
    EXPECT_EQ(memo.Text(), r.expected);
    EXPECT_EQ(memo.CaretPos(), r.caret);
    EXPECT_EQ(memo.SelStart(), r.expSelStart);
    EXPECT_EQ(memo.SelLength(), r.expSelLength);
  }
}

TEST(MemoTest, TheCaretStaysVisible) {
  TMemo memo(nullptr);
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::string(static_cast<std::size_t>(i), 'x') + "\r\n";
  memo.SetText(text);
  memo.VisibleLines = 10;
  memo.VisibleColumns = 20;
  memo.KeyDown(VK_END, {ssCtrl});
  EXPECT_EQ(memo.CaretLine(), 50);
  EXPECT_EQ(memo.TopLine, 41);
  memo.KeyDown(VK_UP, {});
  memo.KeyDown(VK_END, {});
  EXPECT_EQ(memo.CaretColumn(), 49);
  EXPECT_EQ(memo.LeftColumn, 30);
  memo.KeyDown(VK_HOME, {ssCtrl});
  EXPECT_EQ(memo.TopLine, 0);
  EXPECT_EQ(memo.LeftColumn, 0);
  memo.KeyDown(VK_NEXT, {});
  EXPECT_EQ(memo.CaretLine(), 10);
  EXPECT_LE(memo.TopLine, 10);
  EXPECT_GT(memo.TopLine + memo.VisibleLines, 10);
}

// Page Up and Page Down turn the view a page and keep the caret on its row of the screen.
TEST(MemoTest, PagingKeepsTheCaretsRow) {
  TMemo memo(nullptr);
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\r\n";
  memo.SetText(text);
  memo.VisibleLines = 10;
  memo.MoveCaretTo(3, 0, false);  // row 3 of the view
  struct Step {
    TVirtualKey key;
    int line, top;
  } steps[] = {{VK_NEXT, 13, 10},
               {VK_NEXT, 23, 20},
               {VK_PRIOR, 13, 10},
               // at the ends the view stops and the caret goes on to the first or last line
               {VK_PRIOR, 3, 0},
               {VK_PRIOR, 0, 0},
               {VK_NEXT, 10, 10}};
  for (const Step& s : steps) {
    memo.KeyDown(s.key, {});
    EXPECT_EQ(memo.CaretLine(), s.line);
    EXPECT_EQ(memo.TopLine, s.top);
  }
  memo.KeyDown(VK_END, {ssCtrl});
  memo.MoveCaretTo(45, 0, false);
  memo.KeyDown(VK_NEXT, {});
  EXPECT_EQ(memo.CaretLine(), 50);
  EXPECT_EQ(memo.TopLine, 41);
}

TEST(MemoTest, AClickPlacesTheCaret) {
  TMemo memo(nullptr);
  memo.SetText("\tab\r\nline two\r\n");
  memo.Width = 200;
  memo.Height = 100;
  memo.VisibleColumns = 20;          // 10 pixels a column
  memo.VisibleLines = 5;             // 20 pixels a line
  memo.MouseDown(95, 5, false, {});  // column 9: after the tab and "a"
  EXPECT_EQ(memo.CaretPos(), 2u);
  memo.MouseDown(35, 25, false, {});
  EXPECT_EQ(memo.CaretPos(), 8u);
  memo.MouseDown(190, 95, false, {});  // below the text: the last line
  EXPECT_EQ(memo.CaretPos(), memo.Text().size());
}

TEST(MemoTest, ClearSelectionDeletesWhatIsSelectedAsOneEdit) {
  TMemo memo(nullptr);
  memo.SetText("one two");
  memo.ClearSelection();  // nothing selected: nothing to delete, nothing to undo
  EXPECT_EQ(memo.Text(), "one two");
  EXPECT_FALSE(memo.CanUndo());
  memo.SetSelStart(3);
  memo.SetSelLength(4);
  memo.ClearSelection();
  EXPECT_EQ(memo.Text(), "one");
  EXPECT_EQ(memo.CaretPos(), 3u);
  memo.Undo();
  EXPECT_EQ(memo.Text(), "one two");
  memo.ReadOnly = true;
  memo.SelectAll();
  memo.ClearSelection();
  EXPECT_EQ(memo.Text(), "one two");
}

TEST(MemoTest, LinesAreAViewOnTheExactText) {
  TMemo memo(nullptr);
  TStrings& lines = memo.Lines();
  EXPECT_EQ(lines.Count(), 0);
  lines.Add("one");
  lines.Add("two");
  EXPECT_EQ(memo.Text(), "one\r\ntwo\r\n");
  lines.Insert(1, "half");
  lines.Put(0, "ONE");
  EXPECT_EQ(memo.Text(), "ONE\r\nhalf\r\ntwo\r\n");
  lines.Delete(2);
  EXPECT_EQ(memo.Text(), "ONE\r\nhalf\r\n");
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_THROW(lines.Get(2), std::out_of_range);

  // What the user leaves is what Text gives, with or without a final line break.
  memo.SetText("a\r\nb");
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1], "b");
  lines.Add("c");
  EXPECT_EQ(memo.Text(), "a\r\nb\r\nc\r\n");
  lines.SetText("x\ny\rz");
  EXPECT_EQ(memo.Text(), "x\r\ny\r\nz");
  EXPECT_EQ(lines.Text(), "x\r\ny\r\nz");
  lines.Clear();
  EXPECT_EQ(memo.Text(), "");
}

using testsupport::ReferenceColumn;

// The line index, the caret, and each line's columns and width follow every edit, in a single-
// and a double-byte code page, with tabs and characters whose trail byte looks like "\\".
TEST(MemoTest, TheLineIndexFollowsEveryEdit) {
  for (const int codePage : {1252, 932}) {
    SCOPED_TRACE(codePage);
    const testsupport::CodePageGuard guard(codePage);
    std::mt19937 random(7);
    TMemo memo(nullptr);
    memo.SetText("start\r\n");
    const char* pieces[] = {"x", "\r\n", "\n",         "\r",       "ab\r\ncd\r\n",
                            "",  "\t",   "a\tb\r\n\t", "\x83\x5C", "\x83\x83\x83"};
    const TVirtualKey keys[] = {VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME};
    for (int i = 0; i < 3000; ++i) {
      const unsigned r = random() % 10;
      if (r < 4) {
        memo.PasteText(pieces[random() % std::size(pieces)]);
      } else if (r < 5) {
        memo.SetSelStart(random() % (memo.Text().size() + 1));
        memo.SetSelLength(random() % 5);
      } else {
        memo.KeyDown(keys[random() % std::size(keys)],
                     random() % 3 ? TShiftState{} : TShiftState{ssShift});
      }
      const std::string& text = memo.Text();
      std::vector<std::size_t> starts{0};
      for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n') starts.push_back(k + 1);
      ASSERT_EQ(memo.LineCount(), static_cast<int>(starts.size())) << "after step " << i;
      int widest = 0;
      for (std::size_t k = 0; k < starts.size(); ++k) {
        const int line = static_cast<int>(k);
        ASSERT_EQ(memo.LineStart(line), starts[k]) << "after step " << i;
        const std::string_view lineText = memo.LineText(line);
        const int width = ReferenceColumn(lineText, lineText.size());
        widest = std::max(widest, width);
        const std::size_t at = random() % (lineText.size() + 1);
        ASSERT_EQ(memo.DisplayColumn(line, at), ReferenceColumn(lineText, at))
            << "step " << i << " at " << at << " line "
            << testing::PrintToString(std::string(lineText));
        std::size_t boundary = 0;  // the character boundary at or before `at`
        while (boundary + rtl::CharLength(lineText, boundary) <= at && boundary < lineText.size())
          boundary += rtl::CharLength(lineText, boundary);
        ASSERT_EQ(memo.ByteColumnAt(line, ReferenceColumn(lineText, boundary)), boundary)
            << "step " << i << " line " << testing::PrintToString(std::string(lineText));
      }
      ASSERT_EQ(memo.WidestLine(), widest) << "after step " << i;
      const std::size_t caret = memo.CaretPos();
      ASSERT_LE(caret, text.size());
      ASSERT_FALSE(caret > 0 && caret < text.size() && text[caret - 1] == '\r' &&
                   text[caret] == '\n');
    }
  }
}

}  // namespace
