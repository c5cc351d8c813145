// The memo as the platform's edit control: word moves, cut, copy and paste through the
// clipboard, one level of undo; and the widest line kept as the text changes.
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "vcl/Clipbrd.h"
#include "vcl/KeyScript.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using vcltest::Apply;

namespace {

TEST(EditControl, KeysForWordsClipboardAndUndo) {
  struct Row {
    const char* text;
    std::size_t selStart, selLength;
    const char* script;
    const char* expected;
    std::size_t caret, expSelStart, expSelLength;
    const char* clipboard = "clip";  // before and, unless the script changes it, after
  };
  const char* words = "one two  three.four\r\nfive";
  const Row rows[] = {
      // Ctrl+Right: to the start of the next word; punctuation is a word of its own; the end
      // of a line and the line break are stops
      {words, 0, 0, "^{RIGHT}", words, 4, 4, 0},
      {words, 4, 0, "^{RIGHT}", words, 9, 9, 0},
      {words, 9, 0, "^{RIGHT}", words, 14, 14, 0},
      {words, 14, 0, "^{RIGHT 2}", words, 19, 19, 0},
      {words, 19, 0, "^{RIGHT}", words, 21, 21, 0},
      {words, 25, 0, "^{RIGHT}", words, 25, 25, 0},
      // Ctrl+Left: to the start of this or the previous word
      {words, 9, 0, "^{LEFT}", words, 4, 4, 0},
      {words, 6, 0, "^{LEFT}", words, 4, 4, 0},
      {words, 21, 0, "^{LEFT}", words, 19, 19, 0},
      {words, 19, 0, "^{LEFT}", words, 15, 15, 0},
      {words, 0, 0, "^{LEFT}", words, 0, 0, 0},
      // with Shift they select, from the anchor
      {words, 0, 0, "+^{RIGHT 2}", words, 9, 0, 9},
      {words, 9, 0, "+^{LEFT}", words, 4, 4, 5},
      // Ctrl+Backspace deletes the word before the caret (and the blanks after it)
      {words, 9, 0, "^{BS}", "one three.four\r\nfive", 4, 4, 0},
      {words, 21, 0, "^{BS}", "one two  three.fourfive", 19, 19, 0},
      {words, 0, 0, "^{BS}", words, 0, 0, 0},
      {words, 4, 3, "^{BS}", "one   three.four\r\nfive", 4, 4, 0},  // a selection goes
      // copy: Ctrl+C and Ctrl+Insert; with no selection the clipboard stays
      {"hello", 1, 3, "^c", "hello", 4, 1, 3, "ell"},
      {"hello", 1, 3, "^{INS}", "hello", 4, 1, 3, "ell"},
      {"hello", 2, 0, "^c", "hello", 2, 2, 0, "clip"},
      // cut: Ctrl+X and Shift+Delete
      {"hello", 1, 3, "^x", "ho", 1, 1, 0, "ell"},
      {"hello", 1, 3, "+{DEL}", "ho", 1, 1, 0, "ell"},
      {"hello", 2, 0, "^x", "hello", 2, 2, 0, "clip"},
      // paste: Ctrl+V and Shift+Insert, over the selection
      {"hello", 5, 0, "^v", "helloclip", 9, 9, 0, "clip"},
      {"hello", 1, 3, "+{INS}", "hclipo", 5, 5, 0, "clip"},
      {"hello", 0, 0, "^c^v", "cliphello", 4, 4, 0, "clip"},
      // undo: one level; characters typed in a row undo together; a second undo redoes
      {"abc", 3, 0, "xyz^z", "abc", 3, 3, 0},
      {"abc", 3, 0, "xyz^z^z", "abcxyz", 6, 6, 0},
      {"abc", 3, 0, "x{LEFT}y^z", "abcx", 3, 3, 0},
      {"abc", 0, 3, "zz^z", "abc", 3, 0, 3},
      {"abc", 3, 0, "{BS}{BS}^z", "ab", 2, 2, 0},
      {"abc", 1, 0, "^v^z", "abc", 1, 1, 0},
      {"hello", 1, 3, "^x^z", "hello", 4, 1, 3, "ell"},
      {"a\r\nb", 1, 0, "~^z", "a\r\nb", 1, 1, 0},
      {"abc", 1, 0, "^z", "abc", 1, 1, 0},  // nothing to undo
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "' at " + std::to_string(r.selStart) + "+" +
                 std::to_string(r.selLength) + " script '" + r.script + "'");
    Clipboard()->SetAsText("clip");
    TMemo memo(nullptr);
    memo.SetText(r.text);
    memo.SetSelStart(r.selStart);
    memo.SetSelLength(r.selLength);
    Apply(memo, r.script);
    EXPECT_EQ(memo.Text(), r.expected);
    EXPECT_EQ(memo.CaretPos(), r.caret);
    EXPECT_EQ(memo.SelStart(), r.expSelStart);
    EXPECT_EQ(memo.SelLength(), r.expSelLength);
    EXPECT_EQ(Clipboard()->AsText(), r.clipboard);
  }
  Clipboard()->Clear();
}

TEST(EditControl, ReadOnlyCopiesButNeitherCutsNorPastesNorUndoes) {
  Clipboard()->SetAsText("clip");
  TMemo memo(nullptr);
  memo.SetText("hello");
  memo.ReadOnly = true;
  memo.SetSelStart(1);
  memo.SetSelLength(3);
  Apply(memo, "^x^v+{DEL}^z");
  EXPECT_EQ(memo.Text(), "hello");
  EXPECT_EQ(Clipboard()->AsText(), "clip");  // a cut that cannot cut copies nothing either
  Apply(memo, "^c");
  EXPECT_EQ(Clipboard()->AsText(), "ell");
  Clipboard()->Clear();
}

TEST(EditControl, TheClipboardTellsWhoFollowsIt) {
  std::vector<std::string> seen;
  Clipboard()->OnChange = [&](const AnsiString& text) { seen.push_back(text); };
  TMemo memo(nullptr);
  memo.SetText("one two");
  memo.SelectAll();
  Apply(memo, "^c{HOME}+^{RIGHT}^x");
  Clipboard()->OnChange = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"one two", "one "}));
  Clipboard()->Clear();
}

// The widest line is what the horizontal bar scrolls over; it must follow every edit without
// measuring all the lines again.
TEST(EditControl, TheWidestLineFollowsEveryEdit) {
  std::mt19937 random(7);
  TMemo memo(nullptr);
  memo.SetText("a\tb\r\nxx\r\n\r\nlonger line\r\n");
  const auto measured = [&] {
    int widest = 0;
    for (int line = 0; line < memo.LineCount(); ++line)
      widest = std::max(widest, memo.DisplayColumn(line, memo.LineText(line).size()));
    return widest;
  };
  EXPECT_EQ(memo.WidestLine(), 11);
  const char* pieces[] = {"", "x", "\t", "\r\n", "abc\r\ndefgh", "\r\n\r\n", "0123456789"};
  for (int i = 0; i < 2000; ++i) {
    const std::size_t size = memo.Text().size();
    memo.SetSelStart(random() % (size + 1));
    memo.SetSelLength(random() % 12);
    if (random() % 3 == 0)
      memo.Undo();
    else
      memo.PasteText(pieces[random() % std::size(pieces)]);
    ASSERT_EQ(memo.WidestLine(), measured()) << "after edit " << i;
  }
  memo.Lines().Delete(0);
  EXPECT_EQ(memo.WidestLine(), measured());
}

}  // namespace
