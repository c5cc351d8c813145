// Controls: position and size, visibility, fonts and colours, parents and children, tab order
// and focus, keys and mouse. Uses rtl/.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {

class TWinControl;
class TCustomForm;
class TPopupMenu;

// Virtual keys, numbered as Windows numbers them. Letters and digits are their upper-case ASCII.
using TVirtualKey = std::uint16_t;
inline constexpr TVirtualKey VK_BACK = 0x08;
inline constexpr TVirtualKey VK_TAB = 0x09;
inline constexpr TVirtualKey VK_RETURN = 0x0D;
inline constexpr TVirtualKey VK_ESCAPE = 0x1B;
inline constexpr TVirtualKey VK_SPACE = 0x20;
inline constexpr TVirtualKey VK_PRIOR = 0x21;  // PgUp
inline constexpr TVirtualKey VK_NEXT = 0x22;   // PgDn
inline constexpr TVirtualKey VK_END = 0x23;
inline constexpr TVirtualKey VK_HOME = 0x24;
inline constexpr TVirtualKey VK_LEFT = 0x25;
inline constexpr TVirtualKey VK_UP = 0x26;
inline constexpr TVirtualKey VK_RIGHT = 0x27;
inline constexpr TVirtualKey VK_DOWN = 0x28;
inline constexpr TVirtualKey VK_INSERT = 0x2D;
inline constexpr TVirtualKey VK_DELETE = 0x2E;
inline constexpr TVirtualKey VK_APPS = 0x5D;  // the Menu key
inline constexpr TVirtualKey VK_F1 = 0x70;
inline constexpr TVirtualKey VK_F10 = 0x79;

// The accelerator letter of a caption in upper case ("&Save" gives 'S'), 0 when none ("&&" is
// a literal ampersand).
char CaptionAccelerator(std::string_view caption);

// a * b / c rounded half away from zero, as the platform's MulDiv rounds; 0 for c == 0.
int MulDiv(int a, int b, int c);

enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

// A control at a position in its parent's client area, in pixels.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  AnsiString ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  int Left = 0, Top = 0, Width = 0, Height = 0;
  void SetBounds(int left, int top, int width, int height) {
    Left = left, Top = top, Width = width, Height = height;
  }
  bool Visible = true;
  bool Enabled = true;
  TCursor Cursor = crDefault;
  TColor Color = clBtnFace;
  TFont Font;
  bool ParentFont = true;  // a description that sets a Font property turns it off
  TNotifyEvent OnClick;
  // The menu a right-click or the menu keys open on the control (or on its children that name
  // none). Not owned: the menu is a component of the form (see vcl/Menus.h).
  TPopupMenu* PopupMenu = nullptr;

  // The caption (button, label, form); empty for controls without one.
  virtual const AnsiString& Caption() const { return caption_; }
  virtual void SetCaption(const AnsiString& caption);
  // The accelerator letter of the caption ("&Save" gives 'S'), 0 when none ("&&" is a literal).
  char Accelerator() const;

  // Position relative to the form's client area.
  int ClientOriginX() const;
  int ClientOriginY() const;
  TCustomForm* ParentForm() const;

  // Pressing the control (mouse click, accelerator). Runs OnClick.
  virtual void Click();
  // A mouse press at (x, y) in the control's own coordinates. The control that took the press
  // gets the moves of the held button and its release (also outside it), then the wheel's
  // turns while the pointer is over it (positive: towards the end); MouseWheel says whether
  // it scrolled.
  virtual void MouseDown(int x, int y, bool doubleClick, TShiftState shift);
  virtual void MouseMove(int, int) {}
  virtual void MouseUp(int, int) {}
  virtual bool MouseWheel(int) { return false; }
  // Scaling by m/d (positions, sizes, font heights).
  virtual void ChangeScale(int m, int d);
  // Visible and enabled, and so are all its parents (the window itself may still be hidden).
  bool IsShowing() const;
  bool IsEnabledInParents() const;
  // Label, memo and button handle these; the form routes keys to the focused control.
  virtual bool CanFocus() const { return false; }

 protected:
  AnsiString caption_;

 private:
  TWinControl* parent_ = nullptr;
};

// A control that can hold the focus and contain other controls.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  AnsiString ClassName() const override { return "TWinControl"; }

  int TabOrder() const { return tabOrder_; }
  // Renumbers the siblings as the platform does, so tab orders stay 0..n-1.
  void SetTabOrder(int order);
  bool TabStop = false;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }
  // Focusable children (recursively) in tab order.
  std::vector<TWinControl*> TabList() const;

  bool CanFocus() const override;
  // Scales itself, then its children.
  void ChangeScale(int m, int d) override;
  bool Focused() const;
  void SetFocus();

  // Key input while focused. Return true when handled. KeyDown sees every key; KeyPress the
  // characters typed (one code-page character, 1 or 2 bytes).
  virtual bool KeyDown(TVirtualKey key, TShiftState shift);
  virtual bool KeyPress(std::string_view ch);
  // Text pasted while focused (code-page bytes).
  virtual void PasteText(std::string_view text);
  // Whether the control takes these keys itself rather than the form's dialog keys.
  virtual bool WantsTab() const { return false; }
  virtual bool WantsReturn() const { return false; }

 private:
  friend class TControl;
  void RenumberTabs();
  std::vector<TControl*> controls_;    // z-order, bottom first
  std::vector<TWinControl*> tabList_;  // the windowed children in tab order
  int tabOrder_ = -1;
};

}  // namespace vcl
