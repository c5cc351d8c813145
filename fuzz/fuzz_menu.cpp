// Drives a form's popup menu with input read from arbitrary bytes (keys, characters, the mouse
// on the menu's cells as drawn and on stale ones, the menu's items changed, hidden, disabled
// or freed meanwhile), drawing the screen at every step. The boxes drawn must lie on the grid,
// hold the items of their level, and map each of their rows back to that item; a crash, a
// leak or a difference is a finding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vcl/Draw.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;

class Driver : public FrontEnd {
 public:
  Driver(const std::uint8_t* data, std::size_t size, TForm& form, TPopupMenu*& menu)
      : data_(data), size_(size), form_(form), menu_(menu) {}

  std::optional<InputEvent> NextEvent(TCustomForm& front) override {
    Grid grid(1 + Byte() % 90, 1 + Byte() % 30);
    try {
      layout_ = DrawScreen(grid, Screen->ModalStack());
    } catch (const ETerminalTooSmall&) {
      layout_ = {};
    }
    Check(grid, front);
    while (at_ < size_) {
      const std::uint8_t b = Byte();
      switch (b % 8) {
        case 0:
          return KeyInput{kKeys[(b / 8) % std::size(kKeys)],
                          (b & 0x80) ? TShiftState{ssShift} : TShiftState{}};
        case 1:
          return CharInput{std::string(1, static_cast<char>('a' + (b / 8) % 26))};
        case 2: {
          // A cell of the last drawing, which the terminal maps onto the menu.
          int level = -1, item = -1;
          layout_.MenuHit(Byte() % 90, Byte() % 30, level, item);
          return MenuMouseInput{static_cast<TMouseAction>((b / 8) % 5), level, item};
        }
        case 3:
          // A report of cells a drawing no longer shows.
          return MenuMouseInput{static_cast<TMouseAction>((b / 8) % 5), Byte() % 4 - 1,
                                Byte() % 12 - 1};
        case 4:
          return MouseInput{static_cast<TMouseAction>((b / 8) % 5),
                            Byte(),
                            Byte(),
                            {},
                            false,
                            b & 0x80 ? mbRight : mbLeft};
        case 5:
          Change(b / 8);
          return KeyInput{VK_APPS, {}};
        case 6:
          if (menu_) menu_->Popup(Byte(), Byte());
          break;
        default:
          Change(b / 8);
          break;
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr TVirtualKey kKeys[] = {VK_UP,  VK_DOWN,   VK_LEFT,   VK_RIGHT, VK_HOME,
                                          VK_END, VK_RETURN, VK_ESCAPE, VK_F10,   VK_APPS,
                                          VK_TAB, 'M',       'S'};

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // Adds, hides, disables, takes out or frees an item somewhere in the tree, or the menu.
  void Change(int how) {
    if (!menu_) return;
    TMenuItem* item = menu_->Items();
    for (int depth = Byte() % 4; depth > 0 && item->Count() > 0; --depth)
      item = item->Items(Byte() % item->Count());
    switch (how % 7) {
      case 0: {
        auto* added = new TMenuItem(&form_);
        added->SetCaption(Byte() % 3 == 0 ? "-" : "&" + std::string(1, 'a' + Byte() % 26));
        item->Insert(Byte() % (item->Count() + 1), added);
        break;
      }
      case 1:
        item->Visible = !item->Visible;
        break;
      case 2:
        item->Enabled = !item->Enabled;
        break;
      case 3:
        item->Checked = !item->Checked;
        break;
      case 4:
        if (item->Count() > 0) item->Delete(Byte() % item->Count());  // owned by the form still
        break;
      case 5:
        if (item != menu_->Items()) delete item;
        break;
      default:
        if (Byte() % 8 == 0) {
          delete menu_;
          menu_ = nullptr;
        }
        break;
    }
  }

  void Check(const Grid& grid, const TCustomForm& front) const {
    const MenuTracker* open = front.OpenMenu();
    const auto& boxes = layout_.Menu();
    if (!open) {
      if (!boxes.empty()) __builtin_trap();
      return;
    }
    if (boxes.size() > open->Levels().size()) __builtin_trap();
    for (std::size_t l = 0; l < boxes.size(); ++l) {
      const ScreenLayout::MenuBox& box = boxes[l];
      const TMenuItem* menu = open->Levels()[l].menu;
      if (box.box.x < 0 || box.box.y < 0) __builtin_trap();
      if (box.box.Right() > grid.Columns() && box.box.x != 0) __builtin_trap();
      for (std::size_t row = 0; row < box.items.size(); ++row) {
        const int index = box.items[row];
        if (index >= menu->Count()) __builtin_trap();
        const int y = box.box.y + 1 + static_cast<int>(row);
        if (y >= grid.Rows() || box.box.w < 3) continue;
        int level = -1, item = -1;
        layout_.MenuHit(box.box.x + 1, y, level, item);
        // A later box may cover this one; where it does not, the row maps back to its item.
        if (level == static_cast<int>(l) && item != index) __builtin_trap();
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
  TForm& form_;
  TPopupMenu*& menu_;
  ScreenLayout layout_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TForm form(nullptr);
  form.SetCaption("Menu");
  form.SetClientWidth(200);
  form.SetClientHeight(100);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(4, 4, 190, 60);
  memo->TabStop = true;
  memo->SetText("some text\r\nand more");
  TPopupMenu* menu = new TPopupMenu(&form);
  memo->PopupMenu = menu;
  for (const char* caption : {"&Undo", "Cu&t", "-", "&Select all", "&More"}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    item->OnClick = [](TObject*) {};
    menu->Items()->Add(item);
  }
  auto* inner = new TMenuItem(&form);
  inner->SetCaption("&Inner");
  menu->Items()->Items(4)->Add(inner);
  Driver driver(data, size, form, menu);
  FrontEnd* before = Application->GetFrontEnd();
  Application->SetFrontEnd(&driver);
  try {
    form.ShowModal();
  } catch (const EInputExhausted&) {
  }
  Application->SetFrontEnd(before);
  return 0;
}
