// Popup menus: menu items (captions with '&' accelerators, "-" for a separator, enabled,
// checked, visible, submenus), the popup menu a control names in its PopupMenu, and the open
// menu's navigation (keys and mouse), which the form drives and the painter draws. Uses rtl/
// and vcl's components, controls and forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace vcl {

// An item of a menu. Its subitems make it a submenu. The item frees its subitems when it goes,
// and leaves its parent's list; whoever owns it (the form, usually) may free it first.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  AnsiString ClassName() const override { return "TMenuItem"; }

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption) { caption_ = caption; }
  // The accelerator letter of the caption in upper case ("Cu&t" gives 'T'), 0 when none.
  char Accelerator() const;
  // A separator: the caption "-".
  bool IsLine() const { return caption_ == "-"; }
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  TNotifyEvent OnClick;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(index); }
  TMenuItem* operator[](int index) const { return Items(index); }
  TMenuItem* Parent() const { return parent_; }
  int IndexOf(const TMenuItem* item) const;
  // Adds or inserts a subitem; an item already in a menu, or this item itself or one of its
  // parents, is refused with rtl::Exception.
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(int index, TMenuItem* item);
  // Takes a subitem out of the list without freeing it.
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every subitem.
  void Clear();

  // Choosing the item: runs OnClick when the item is enabled.
  virtual void Click();

 private:
  AnsiString caption_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

// A menu that opens over a window: on a control that names it in PopupMenu (right-click,
// Shift+F10, the Menu key) or by Popup.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  AnsiString ClassName() const override { return "TPopupMenu"; }

  // The root item: its subitems are the menu.
  TMenuItem* Items() const { return items_; }
  // Runs before the menu opens, so its owner can enable and check the items.
  TNotifyEvent OnPopup;
  // The control the menu was last opened on (nullptr when opened by Popup alone).
  TComponent* PopupComponent = nullptr;
  // Whether a right-click or the menu keys open it on its control.
  bool AutoPopup = true;
  // Runs OnPopup and opens the menu at (x, y), in the client pixels of the front window (there
  // is no screen of pixels here: windows are placed where the front end draws them). With no
  // window open there is nowhere to show it, and only OnPopup runs.
  void Popup(int x, int y);

  // Whether a menu is still alive: a control does not own the menu it names.
  static bool Exists(const TPopupMenu* menu);
  // A component is going: the menus last opened on it forget it.
  static void ComponentGone(const TComponent* component);

 private:
  TMenuItem* items_;
};

// The menu open on a form: which submenus are open and which item is selected in each. The form
// gives it all the input while it is open; it says what to do next. The painter reads it.
class MenuTracker {
 public:
  struct Level {
    TMenuItem* menu;  // the item whose subitems are shown
    int selected;     // index into its subitems, -1 when none is selected
  };
  // Where the menu opens: at a point (client pixels) or, with none, at the caret of the focused
  // control (or at its top left corner, for a control without a caret). Opened at the caret
  // (from the keyboard) its first item is selected; at a point (by the mouse), none is.
  MenuTracker(TPopupMenu* menu, std::optional<std::pair<int, int>> at);

  TPopupMenu* Menu() const { return menu_; }
  std::optional<std::pair<int, int>> At() const { return at_; }
  const std::vector<Level>& Levels() const { return levels_; }

  // What an input asks for: stay open, close without choosing, or close and choose the item.
  struct Outcome {
    bool close = false;
    TMenuItem* chosen = nullptr;
  };
  // Up and Down (round, past separators and disabled items), Home and End, Right into the
  // selected submenu and Left out of it, Enter, Esc (one level), letters and digits as
  // accelerators of the innermost level: one item with the letter is chosen (a submenu opens),
  // several take turns being selected.
  Outcome Key(TVirtualKey key, TShiftState shift);
  Outcome Char(std::string_view ch);
  // The mouse on the menu: the level and item under the pointer (level -1: outside every box;
  // item -1: on a box's frame or a separator). A press or a move selects the item (and opens
  // its submenu), a release on it chooses it, the wheel moves the selection; a press outside
  // closes the menu.
  Outcome Mouse(TMouseAction action, int level, int item);

  // False once the menu was freed or any menu's items were added, taken out or freed: the
  // levels may hold items that went, so the menu must close without touching them.
  bool Valid() const;

  // Whether an item is one the user can select: visible, not a separator, enabled.
  static bool Selectable(const TMenuItem* item);

 private:
  Outcome Enter(int level, int index);
  void Step(int direction);
  void OpenSubmenu();
  TPopupMenu* menu_;
  std::optional<std::pair<int, int>> at_;
  std::vector<Level> levels_;
  std::uint64_t changes_;
};

}  // namespace vcl
