// Standard controls: label, multi-line editor (memo), push button, list box.
// Uses rtl/.
#pragma once

#include <memory>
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
  // A control the label's accelerator gives the focus to.
  TWinControl* FocusControl = nullptr;
  void SetCaption(const AnsiString& caption) override;
  void AdjustSize();
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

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
// offsets that never split a double-byte character.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  AnsiString ClassName() const override { return "TMemo"; }

  TStrings& Lines() { return lines_; }
  const TStrings& Lines() const { return lines_; }
  const AnsiString& Text() const { return text_; }
  void SetText(std::string_view text);  // caret to the start, selection cleared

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
  void SelectAll();
  std::size_t CaretPos() const { return caret_; }
  // Line and byte column of the caret.
  int CaretLine() const;
  int CaretColumn() const;
  // First line and first display column shown (kept so the caret stays visible when drawn).
  int TopLine = 0;
  int LeftColumn = 0;
  // How many lines and columns the front end shows, for PgUp/PgDn and scrolling.
  int VisibleLines = 20;
  int VisibleColumns = 80;

  bool CanFocus() const override { return TWinControl::CanFocus(); }
  bool WantsTab() const override { return WantTabs; }
  bool WantsReturn() const override { return WantReturns; }
  bool KeyDown(TVirtualKey key, TShiftState shift) override;
  bool KeyPress(std::string_view ch) override;
  void PasteText(std::string_view text) override;
  void MouseDown(int x, int y, bool doubleClick) override;
  // Places the caret at a line and display column (tabs to 8-column stops).
  void MoveCaretTo(int line, int displayColumn, bool extendSelection);
  void ChangeScale(int m, int d) override;
  TNotifyEvent OnChange;

 private:
  friend class TMemoStrings;
  void ReplaceSelection(std::string_view text);
  AnsiString text_;
  std::size_t caret_ = 0, anchor_ = 0;
  int wantedColumn_ = -1;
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
};

// A list of items, one selected; Enter or a double click runs OnDblClick.
class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  AnsiString ClassName() const override { return "TListBox"; }
  TStringList Items;
  int ItemIndex = -1;
  int TopIndex = 0;
  TNotifyEvent OnDblClick;
  bool KeyDown(TVirtualKey key, TShiftState shift) override;
  void MouseDown(int x, int y, bool doubleClick) override;
};

}  // namespace vcl
