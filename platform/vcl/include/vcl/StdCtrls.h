// Standard controls: label, multi-line editor (memo), push button, list box.
// Uses rtl/.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  AnsiString ClassName() const override { return "TLabel"; }
  // With AutoSize, setting the caption sizes the label to it (one cell a character wide and a
  // line of Font.CharHeight() tall per line).
  bool AutoSize = true;
  bool WordWrap = false;
  bool Transparent = false;
  // Off, an "&" in the caption is shown as it stands and marks no accelerator (text that is
  // not a caption someone wrote, such as a message box's).
  bool ShowAccelChar = true;
  // A control the label's accelerator gives the focus to.
  TWinControl* FocusControl = nullptr;
  void SetCaption(const AnsiString& caption) override;
  // Sizes the label to its caption (with WordWrap, only the height, for the width it has).
  void AdjustSize();
  // Characters are Font.CharHeight() / 2 pixels wide (rounded up), lines CharHeight() tall;
  // double-byte characters count twice.
  int CharWidth() const { return (Font.CharHeight() + 1) / 2; }
  // The caption as lines: broken at line feeds and, with WordWrap, at blanks to fit `columns`.
  std::vector<AnsiString> WrappedLines(int columns) const;
  // Clicking runs OnClick (unless disabled).
  void MouseDown(int x, int y, bool doubleClick, TShiftState shift) override;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Where a scroll bar's thumb sits on its track of `track` cells, for content of `total` lines
// or columns of which `page` are shown from `offset`. A bar with nothing to scroll has no thumb
// (length 0) and is drawn disabled.
struct ScrollThumb {
  int start = 0, length = 0;
  bool Enabled() const { return length > 0; }
};
ScrollThumb ThumbOf(int track, int total, int page, int offset);
// Where dragging the thumb scrolls to: the thumb of that bar, grabbed `grab` cells into it,
// with the pointer now on cell `at` of the track (past either end too); the offset whose thumb
// starts there, rounded to the nearest. `offset` itself when the thumb cannot move.
int DraggedThumbOffset(int track, int total, int page, int offset, int at, int grab);

class TMemo;
// The memo's lines as a view on its text: reading splits it at CR LF; changing a line rewrites
// the text. Each line written through Lines is followed by CR LF.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo& memo) : memo_(memo) {}
  int Count() const override;
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString& s) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;
  AnsiString Text() const override;
  void SetText(std::string_view text) override;

 private:
  TMemo& memo_;
};

// Multi-line editor. Text is exactly the bytes it holds; the caret and the selection are byte
// offsets that never split a double-byte character. Keys and mouse as the platform's edit
// control: words with Ctrl, selection with Shift, cut, copy and paste through the Clipboard,
// one level of undo, scroll bars that scroll without moving the caret.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  AnsiString ClassName() const override { return "TMemo"; }

  TStrings& Lines() { return lines_; }
  const TStrings& Lines() const { return lines_; }
  const AnsiString& Text() const { return text_; }
  void SetText(std::string_view text);  // caret to the start, selection cleared, no undo

  TScrollStyle ScrollBars = ssNone;
  bool WordWrap = true;
  bool WantReturns = true;
  bool WantTabs = false;
  int MaxLength = 0;  // 0: no limit
  bool ReadOnly = false;

  // Caret and selection: SelStart is the anchor-independent start, SelLength the length.
  std::size_t SelStart() const;
  std::size_t SelLength() const;
  void SetSelStart(std::size_t pos);
  void SetSelLength(std::size_t length);
  AnsiString SelText() const;
  // Replaces the selection as one edit that Undo takes back (nothing in a read-only memo); the
  // caret goes after the new text. With SelectAll first, it replaces the whole text so.
  void SetSelText(std::string_view text);
  void SelectAll();
  std::size_t CaretPos() const { return caret_; }
  // Line and byte column of the caret.
  int CaretLine() const;
  int CaretColumn() const;
  // The text as the editor shows it: lines end at LF (a CR just before it belongs to the
  // break); the text after the last break is a line too, so "a\r\n" has lines "a" and "".
  int LineCount() const { return static_cast<int>(lineStarts_.size()); }
  std::size_t LineStart(int line) const { return lineStarts_.at(line); }
  std::string_view LineText(int line) const;
  int LineOf(std::size_t pos) const;
  // Display column of a byte column in a line (tabs to 8-column stops, a double-byte
  // character two columns, anything else one) and back (the character boundary at or before).
  int DisplayColumn(int line, std::size_t byteColumn) const;
  std::size_t ByteColumnAt(int line, int displayColumn) const;
  // The display width of the widest line, kept as the text changes.
  int WidestLine() const;
  // First line and first display column shown (kept so the caret stays visible when drawn).
  int TopLine = 0;
  int LeftColumn = 0;
  // How many lines and columns the front end shows, for PgUp/PgDn and scrolling.
  int VisibleLines = 20;
  int VisibleColumns = 80;
  // Whether the front end draws the scroll bars (one column at the right, one row at the foot).
  bool VerticalBarShown = false;
  bool HorizontalBarShown = false;
  // The front end's view: the text area and the bars shown. When the size changes, the caret is
  // brought into view; either way the first line and column are clamped to the text, so the
  // view never stays scrolled past what there is to show.
  void SetView(int columns, int lines, bool verticalBar, bool horizontalBar);
  // Scrolls the view (lines or columns) without moving the caret, within the text.
  void ScrollBy(int lines, int columns);
  // The thumbs of the bars as drawn on tracks of the given lengths.
  ScrollThumb VerticalThumb(int track) const;
  ScrollThumb HorizontalThumb(int track) const;

  bool CanFocus() const override { return TWinControl::CanFocus(); }
  bool WantsTab() const override { return WantTabs; }
  bool WantsReturn() const override { return WantReturns; }
  bool KeyDown(TVirtualKey key, TShiftState shift) override;
  bool KeyPress(std::string_view ch) override;
  void PasteText(std::string_view text) override;
  // Clipboard and undo, as the keys do them.
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  // Deletes the selection (one edit, as the Delete key makes), when there is one to delete.
  void ClearSelection();
  bool CanUndo() const { return undo_.has_value(); }
  // Undoes the last edit; a second Undo redoes it.
  void Undo();
  // (x, y) in the memo maps onto the cells the front end shows (VisibleColumns and
  // VisibleLines, plus a column and a row for the bars shown) spread evenly over Width and
  // Height. In the text a press places the caret (with Shift it extends the selection, a double
  // click selects the word) and dragging selects; on a bar the arrows scroll a line, the track a
  // page, and the thumb drags.
  void MouseDown(int x, int y, bool doubleClick, TShiftState shift) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  bool MouseWheel(int lines) override;
  // Places the caret at a line and display column (tabs to 8-column stops).
  void MoveCaretTo(int line, int displayColumn, bool extendSelection);
  void ChangeScale(int m, int d) override;
  TNotifyEvent OnChange;

 private:
  friend class TMemoStrings;
  // One edit, enough to undo it: `removed` stood at `pos` where `inserted` bytes now stand.
  struct Edit {
    std::size_t pos = 0;
    AnsiString removed;
    std::size_t inserted = 0;
    std::size_t caret = 0, anchor = 0;  // before the edit
    bool typing = false;                // characters typed one by one extend it
  };
  enum class Drag { None, Text, VerticalThumb, HorizontalThumb };
  // `caretBefore`: where the caret stood before the key that selected what goes (for undo).
  void ReplaceSelection(std::string_view text, bool typing = false,
                        std::optional<std::size_t> caretBefore = {});
  // Replaces [pos, pos + length) and keeps the line index; the caret goes after the new text.
  void ReplaceRange(std::size_t pos, std::size_t length, std::string_view text);
  void SetCaret(std::size_t pos, bool extendSelection);
  void ScrollToCaret();
  void ClampView();
  bool CanEdit() const;
  std::size_t CharBoundary(std::size_t pos) const;  // the boundary at or before pos
  // The same within a line known to hold pos, given the line's start.
  std::size_t CharBoundaryIn(std::size_t lineStart, std::size_t pos) const;
  std::size_t NextChar(std::size_t pos) const;
  std::size_t PrevChar(std::size_t pos) const;
  std::size_t LineEnd(int line) const;  // before the line's break
  // Word moves: the start of the next word, or of this or the previous one.
  std::size_t NextWord(std::size_t pos) const;
  std::size_t PrevWord(std::size_t pos) const;
  int CharClass(std::size_t pos) const;
  int LineWidth(int line) const;
  void CountWidth(int width, int delta);
  // The cell of a memo pixel: column and row of the text area, or of a bar beyond it.
  void CellOf(int x, int y, int& column, int& row) const;
  std::size_t PosAtCell(int column, int row) const;
  void Changed();
  AnsiString text_;
  std::vector<std::size_t> lineStarts_{0};
  std::vector<int> lineWidths_{0};
  // Tabs in each line: a line without one is as wide as its bytes, so its columns need no
  // scan and an edit in a long line costs what it changes, not the line's length.
  std::vector<std::size_t> lineTabs_{0};
  // Where the text after a line's last tab starts (in the line) and its display column: past it
  // a column needs no scan either. {0, 0} for a line without tabs; offset npos while not known
  // (found when first asked for, then kept through edits after it).
  struct TabTail {
    std::size_t offset = std::string::npos;
    int column = 0;
  };
  mutable std::vector<TabTail> tails_{TabTail{0, 0}};
  const TabTail& Tail(int line) const;
  std::map<int, int> widthCounts_{{0, 1}};  // how many lines have each width
  std::size_t caret_ = 0, anchor_ = 0;
  int wantedColumn_ = -1;
  std::optional<Edit> undo_;
  Drag drag_ = Drag::None;
  int dragGrab_ = 0;  // where in the thumb it was taken
  TMemoStrings lines_{*this};
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  AnsiString ClassName() const override { return "TButton"; }
  bool Cancel = false;   // Esc presses it while a button has the focus
  bool Default = false;  // Enter presses it when the focus is not on another button
  TModalResult ModalResult = mrNone;
  // Runs OnClick, then sets the form's ModalResult when this button has one.
  void Click() override;
  bool KeyDown(TVirtualKey key, TShiftState shift) override;
  bool KeyPress(std::string_view ch) override;
  // The mouse presses a button on the release of a press that began on it, over it: a press
  // dragged off before the release does nothing.
  void MouseDown(int x, int y, bool doubleClick, TShiftState shift) override;
  void MouseUp(int x, int y) override;
};

// A list of items, one selected; Enter or a double click runs OnDblClick.
class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  AnsiString ClassName() const override { return "TListBox"; }
  TStringList Items;
  int ItemIndex = -1;
  int TopIndex = 0;
  // How many items the front end shows, for PgUp/PgDn, scrolling and clicks (rows spread
  // evenly over Height), and in how many columns; whether it draws the scroll bar (the last
  // column, shown when the items do not all fit).
  int VisibleItems = 10;
  int VisibleColumns = 0;
  bool ScrollBarShown = false;
  TNotifyEvent OnDblClick;
  bool WantsReturn() const override { return true; }
  bool KeyDown(TVirtualKey key, TShiftState shift) override;
  // A press selects the item under it; on the scroll bar the arrows scroll a line, the track a
  // page, and the thumb drags. The wheel scrolls too. Scrolling keeps the selection in view
  // (it moves to the row nearest where it was).
  void MouseDown(int x, int y, bool doubleClick, TShiftState shift) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  bool MouseWheel(int lines) override;
  void ScrollBy(int lines);
  ScrollThumb Thumb(int track) const;

 private:
  bool draggingThumb_ = false;
  int dragGrab_ = 0;
  int RowAt(int y) const;
};

}  // namespace vcl
