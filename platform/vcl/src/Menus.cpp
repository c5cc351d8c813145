#include "vcl/Menus.h"

#include <algorithm>
#include <unordered_set>

#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace vcl {

namespace {
// The menus alive, so a control naming a menu that went opens nothing.
std::unordered_set<TPopupMenu*>& LiveMenus() {
  // Never freed, so a menu freed late in the program's exit still finds it.
  static auto* menus = new std::unordered_set<TPopupMenu*>;
  return *menus;
}

// Counts the changes to any menu's tree (items added, taken out, freed), so an open menu can
// tell that the items it holds may have gone.
std::uint64_t treeChanges = 0;

bool HasSubmenu(const TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Visible) return true;
  return false;
}
}  // namespace

// ---- Items ------------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  ++treeChanges;
  Clear();
  if (parent_) std::erase(parent_->items_, this);
}

char TMenuItem::Accelerator() const {
  return CaptionAccelerator(caption_);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) throw rtl::Exception("Cannot add a missing menu item");
  if (item->parent_) throw rtl::Exception("Menu item " + item->caption_ + " is already in a menu");
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw rtl::Exception("A menu item cannot be its own submenu");
  if (index < 0 || index > Count()) throw rtl::Exception("Menu index out of bounds");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  ++treeChanges;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw rtl::Exception("Menu index out of bounds");
  items_[index]->parent_ = nullptr;
  items_.erase(items_.begin() + index);
  ++treeChanges;
}

void TMenuItem::Remove(TMenuItem* item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
  // Each subitem leaves the list as it goes.
  while (!items_.empty()) delete items_.back();
}

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

// ---- The popup menu ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {
  LiveMenus().insert(this);
}

TPopupMenu::~TPopupMenu() {
  LiveMenus().erase(this);
}

bool TPopupMenu::Exists(const TPopupMenu* menu) {
  // Only looked up, never changed through.
  return menu && LiveMenus().contains(const_cast<TPopupMenu*>(menu));
}

void TPopupMenu::ComponentGone(const TComponent* component) {
  for (TPopupMenu* menu : LiveMenus())
    if (menu->PopupComponent == component) menu->PopupComponent = nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  TCustomForm* front = Screen->ActiveForm();
  if (!front)
    if (auto* c = dynamic_cast<TControl*>(PopupComponent)) front = c->ParentForm();
  if (!front) {
    if (OnPopup) OnPopup(this);
    return;
  }
  front->OpenPopupMenu(this, std::pair{x, y});
}

// ---- The open menu ----------------------------------------------------------------------------

bool MenuTracker::Selectable(const TMenuItem* item) {
  return item && item->Visible && !item->IsLine() && item->Enabled;
}

MenuTracker::MenuTracker(TPopupMenu* menu, std::optional<std::pair<int, int>> at)
    : menu_(menu), at_(at), levels_{{menu->Items(), -1}}, changes_(treeChanges) {
  // Opened from the keyboard, the first item is selected, so Enter works at once.
  if (!at_) Step(1);
}

bool MenuTracker::Valid() const {
  return changes_ == treeChanges && TPopupMenu::Exists(menu_);
}

void MenuTracker::Step(int direction) {
  Level& level = levels_.back();
  const int n = level.menu->Count();
  if (n == 0) return;
  int i = level.selected;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (Selectable(level.menu->Items(i))) {
      level.selected = i;
      return;
    }
  }
}

void MenuTracker::OpenSubmenu() {
  const Level& level = levels_.back();
  if (level.selected < 0) return;
  TMenuItem* item = level.menu->Items(level.selected);
  if (!Selectable(item) || !HasSubmenu(item)) return;
  levels_.push_back({item, -1});
}

MenuTracker::Outcome MenuTracker::Enter(int levelIndex, int index) {
  levels_.resize(static_cast<std::size_t>(levelIndex) + 1);
  Level& level = levels_.back();
  TMenuItem* item = level.menu->Items(index);
  if (!Selectable(item)) return {};
  level.selected = index;
  if (HasSubmenu(item)) {
    OpenSubmenu();
    Step(1);
    return {};
  }
  return {true, item};
}

MenuTracker::Outcome MenuTracker::Key(TVirtualKey key, TShiftState shift) {
  if (shift.Contains(ssCtrl)) return {};
  switch (key) {
    case VK_UP:
      Step(-1);
      return {};
    case VK_DOWN:
      Step(1);
      return {};
    case VK_HOME:
      levels_.back().selected = -1;
      Step(1);
      return {};
    case VK_END:
      levels_.back().selected = -1;
      Step(-1);
      return {};
    case VK_RIGHT:
      OpenSubmenu();
      if (levels_.back().selected < 0) Step(1);
      return {};
    case VK_LEFT:
      if (levels_.size() > 1) levels_.pop_back();
      return {};
    case VK_ESCAPE:
      if (levels_.size() > 1) {
        levels_.pop_back();
        return {};
      }
      return {true, nullptr};
    case VK_RETURN: {
      const Level& level = levels_.back();
      if (level.selected < 0) return {};
      return Enter(static_cast<int>(levels_.size()) - 1, level.selected);
    }
    default:
      break;
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return Char(std::string(1, static_cast<char>(key)));
  return {};
}

MenuTracker::Outcome MenuTracker::Char(std::string_view ch) {
  if (ch == "\r" || ch == "\n") return Key(VK_RETURN, {});
  if (ch == "\x1b") return Key(VK_ESCAPE, {});
  if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) >= 0x80 || ch[0] <= ' ') return {};
  const char wanted = rtl::AsciiUpper(ch[0]);
  Level& level = levels_.back();
  const int n = level.menu->Count();
  std::vector<int> matches;
  for (int i = 0; i < n; ++i)
    if (Selectable(level.menu->Items(i)) && level.menu->Items(i)->Accelerator() == wanted)
      matches.push_back(i);
  if (matches.empty()) return {};
  // One item with the letter is chosen; several take turns being selected, as the platform's
  // menus do.
  if (matches.size() == 1) return Enter(static_cast<int>(levels_.size()) - 1, matches.front());
  const auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
  level.selected = next == matches.end() ? matches.front() : *next;
  return {};
}

MenuTracker::Outcome MenuTracker::Mouse(TMouseAction action, int levelIndex, int index) {
  if (action == TMouseAction::WheelUp || action == TMouseAction::WheelDown) {
    Step(action == TMouseAction::WheelUp ? -1 : 1);
    return {};
  }
  const bool inside = levelIndex >= 0 && levelIndex < static_cast<int>(levels_.size());
  if (!inside) {
    if (action == TMouseAction::Down) return {true, nullptr};
    return {};
  }
  const Level& level = levels_[levelIndex];
  if (index < 0 || index >= level.menu->Count()) return {};
  TMenuItem* item = level.menu->Items(index);
  if (!Selectable(item)) return {};
  switch (action) {
    case TMouseAction::Move:
    case TMouseAction::Down:
      levels_.resize(static_cast<std::size_t>(levelIndex) + 1);
      levels_.back().selected = index;
      OpenSubmenu();
      return {};
    case TMouseAction::Up:
      if (HasSubmenu(item)) return {};
      return Enter(levelIndex, index);
    default:
      return {};
  }
}

}  // namespace vcl
