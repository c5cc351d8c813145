// Popup menus: the items' tree, the open menu driven by keys, accelerators and the mouse, the
// menu a control names, and the picture of the open menu through the key-script front end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "rtl/Text.h"
#include "support/CodePageGuard.h"
#include "vcl/Draw.h"
#include "vcl/KeyScript.h"
#include "vcl/Menus.h"

using namespace vcl;
using namespace vcltest;

namespace {

// A form with a memo and a button, and a menu on the memo:
//   &Undo, Cu&t, &Copy, -, &Paste (disabled), Ch&ecked (checked), &More > (&First, &Second),
//   &Caps (a second 'C'), Hidden (not visible).
struct MenuForm {
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TMemo* memo = new TMemo(form.get());
  TButton* button = new TButton(form.get());
  TPopupMenu* menu = new TPopupMenu(form.get());
  std::vector<std::string> clicks;
  int popups = 0;
  std::function<void()> onPopup;

  TMenuItem* Item(const char* caption, TMenuItem* parent = nullptr) {
    auto* item = new TMenuItem(form.get());
    item->SetCaption(caption);
    item->OnClick = [this, item](TObject* sender) {
      EXPECT_EQ(sender, item);
      // The menu is gone before the handler runs.
      EXPECT_EQ(form->OpenMenu(), nullptr);
      clicks.push_back(item->Caption());
    };
    (parent ? parent : menu->Items())->Add(item);
    return item;
  }

  MenuForm() {
    form->SetCaption("Menus");
    form->BorderIcons = {biSystemMenu};
    form->SetClientWidth(240);
    form->SetClientHeight(130);
    memo->SetName("txtText");
    memo->SetParent(form.get());
    memo->SetBounds(8, 8, 224, 78);
    memo->TabStop = true;
    memo->SetText("abc");
    memo->PopupMenu = menu;
    button->SetName("btnOk");
    button->SetCaption("OK");
    button->SetParent(form.get());
    button->SetBounds(150, 96, 80, 25);
    button->TabStop = true;
    button->OnClick = [this](TObject*) { clicks.push_back("button"); };
    Item("&Undo");
    Item("Cu&t");
    Item("&Copy");
    Item("-");
    Item("&Paste")->Enabled = false;
    Item("Ch&ecked")->Checked = true;
    TMenuItem* more = Item("&More");
    Item("&First", more);
    Item("&Second", more);
    Item("&Caps");
    Item("Hidden")->Visible = false;
    menu->OnPopup = [this](TObject* sender) {
      EXPECT_EQ(sender, menu);
      ++popups;
      if (onPopup) onPopup();
    };
    form->SetActiveControl(memo);
  }

  // Runs the form modally on the events `next` gives (with the front window), then closes it.
  void Run(std::function<std::optional<InputEvent>(TCustomForm&)> next) {
    struct Front : FrontEnd {
      std::function<std::optional<InputEvent>(TCustomForm&)> next;
      std::optional<InputEvent> NextEvent(TCustomForm& f) override {
        if (auto e = next(f)) return e;
        return CloseBoxInput{};
      }
    } front;
    front.next = std::move(next);
    testsupport::FrontEndScope scope(&front);
    form->ShowModal();
  }
  void Run(std::vector<InputEvent> events) {
    std::size_t i = 0;
    Run([&](TCustomForm&) -> std::optional<InputEvent> {
      if (i < events.size()) return events[i++];
      return std::nullopt;
    });
  }
  // A key script's input, then whether the menu is still open at its end.
  bool RunKeys(const std::string& script) {
    std::vector<InputEvent> events;
    for (const ScriptStep& s : ParseKeyScript(script).steps)
      if (const auto* e = std::get_if<InputEvent>(&s)) events.push_back(*e);
    bool open = false;
    std::size_t i = 0;
    Run([&](TCustomForm& f) -> std::optional<InputEvent> {
      if (i < events.size()) return events[i++];
      if (i++ == events.size()) open = f.OpenMenu() != nullptr;
      // The close box closes an open menu first, then the window.
      return std::nullopt;
    });
    return open;
  }
  // The drawing of the screen, with its layout.
  std::string Snapshot(const std::string& script, int columns = 60, int rows = 20) {
    std::ostringstream out;
    ScriptFrontEnd front(ParseKeyScript(script + "{SNAPSHOT}{CLOSE 2}"), out, columns, rows);
    testsupport::FrontEndScope scope(&front);
    form->ShowModal();
    return out.str();
  }
};

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

TEST(MenuItems, ATreeOfItemsThatUnlinkAndFreeThemselves) {
  const auto live = LiveComponents();
  {
    TForm form(nullptr);
    TPopupMenu menu(&form);
    auto* a = new TMenuItem(&form);
    auto* b = new TMenuItem(&form);
    auto* c = new TMenuItem(&form);
    menu.Items()->Add(a);
    menu.Items()->Insert(0, b);
    a->Add(c);
    EXPECT_EQ(menu.Items()->Count(), 2);
    EXPECT_EQ(menu.Items()->Items(0), b);
    EXPECT_EQ(c->Parent(), a);
    // An item is in one menu at a time, and never inside itself.
    EXPECT_THROW(menu.Items()->Add(c), rtl::Exception);
    EXPECT_THROW(c->Add(a), rtl::Exception);
    EXPECT_THROW(a->Add(a), rtl::Exception);
    EXPECT_THROW(a->Insert(5, new TMenuItem(&form)), rtl::Exception);
    // Delete takes it out, whole, without freeing it; it may go elsewhere.
    menu.Items()->Delete(1);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->Count(), 1);
    b->Add(a);
    // Freeing an item takes it out of its parent and frees its subitems.
    const auto before = LiveComponents();
    delete a;
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(LiveComponents(), before - 2);
    // Clear frees them all; the owner frees the rest with the form.
    b->Add(new TMenuItem(&form));
    b->Clear();
    EXPECT_EQ(b->Count(), 0);
  }
  EXPECT_EQ(LiveComponents(), live);

  TMenuItem item(nullptr);
  int clicked = 0;
  item.OnClick = [&](TObject*) { ++clicked; };
  item.Enabled = false;
  item.Click();
  EXPECT_EQ(clicked, 0);
  item.Enabled = true;
  item.Click();
  EXPECT_EQ(clicked, 1);
  item.SetCaption("Save &As && &Quit");
  EXPECT_EQ(item.Accelerator(), 'A');
  item.SetCaption("-");
  EXPECT_TRUE(item.IsLine());
}

TEST(PopupMenu, KeysAcceleratorsAndSubmenus) {
  struct Row {
    const char* script;
    const char* clicks;  // the items chosen
    bool open;           // the menu still open at the end
  } rows[] = {
      // Opened from the keyboard the first item is selected; Down skips the separator and the
      // disabled Paste, Up wraps round to the last visible item.
      {"+{F10}~", "&Undo", false},
      {"{APPS}{DOWN 3}~", "Ch&ecked", false},
      {"+{F10}{UP}~", "&Caps", false},
      {"+{F10}{END}{HOME}~", "&Undo", false},
      // Accelerators, either case; a disabled item's does nothing, nor an unknown letter.
      {"{APPS}t", "Cu&t", false},
      {"{APPS}E", "Ch&ecked", false},
      {"{APPS}px", "", true},
      // Two items with one letter take turns being selected.
      {"{APPS}c~", "&Copy", false},
      {"{APPS}cc~", "&Caps", false},
      // Submenus: Right or the accelerator opens, Left and Esc close one level.
      {"{APPS}{DOWN 4}{RIGHT}{DOWN}~", "&Second", false},
      {"{APPS}mf", "&First", false},
      {"{APPS}m{LEFT}t", "Cu&t", false},
      {"{APPS}m{ESC}", "", true},
      {"{APPS}m{ESC}{ESC}", "", false},
      // Right on an item without a submenu stays where it is.
      {"{APPS}{RIGHT}~", "&Undo", false},
      // Shift+F10 without Shift is F10 and opens nothing; the menu takes every key while open.
      {"{F10}", "", false},
      {"{APPS}{TAB}%p{PASTE x}zq", "", true},
      // A right-click on a control opens its menu, with nothing selected.
      {"{RCLICK txtText}~", "", true},
      {"{RCLICK txtText}{DOWN}~", "&Undo", false},
      // A click on a control while the menu is open closes the menu, and only that.
      {"{APPS}{CLICK btnOk}", "", false},
      {"{APPS}{ESC}{CLICK btnOk}", "button", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    MenuForm f;
    EXPECT_EQ(f.RunKeys(r.script), r.open);
    EXPECT_EQ(Joined(f.clicks), r.clicks);
    // None of the keys reached the memo.
    EXPECT_EQ(f.memo->Text(), "abc");
  }
}

TEST(PopupMenu, OnPopupSetsTheItemsBeforeTheMenuOpens) {
  MenuForm f;
  TMenuItem* undo = f.menu->Items()->Items(0);
  TMenuItem* paste = f.menu->Items()->Items(4);
  f.onPopup = [&] {
    EXPECT_EQ(f.form->OpenMenu(), nullptr);
    undo->Enabled = false;
    paste->Enabled = true;
  };
  // Undo disabled: the first item selected is Cut; Paste's accelerator now works.
  f.RunKeys("{APPS}~{APPS}p{APPS}u{ESC}");
  EXPECT_EQ(Joined(f.clicks), "Cu&t,&Paste");
  EXPECT_EQ(f.popups, 3);
  EXPECT_EQ(f.menu->PopupComponent, f.memo);

  // A menu whose items are all hidden does not open; one the control names after it was freed
  // opens nothing either.
  MenuForm hidden;
  hidden.onPopup = [&] {
    for (int i = 0; i < hidden.menu->Items()->Count(); ++i)
      hidden.menu->Items()->Items(i)->Visible = false;
  };
  EXPECT_FALSE(hidden.RunKeys("{APPS}"));
  EXPECT_EQ(hidden.popups, 1);
  delete hidden.menu;
  EXPECT_FALSE(hidden.RunKeys("{APPS}t"));
  EXPECT_EQ(hidden.memo->Text(), "tabc");

  // A control without a menu of its own opens its parent's.
  MenuForm parent;
  parent.memo->PopupMenu = nullptr;
  parent.form->PopupMenu = parent.menu;
  parent.RunKeys("{APPS}t");
  EXPECT_EQ(Joined(parent.clicks), "Cu&t");
  EXPECT_EQ(parent.menu->PopupComponent, parent.memo);
  // The menu forgets the control it was opened on when that goes; with no control focused the
  // form's own menu opens.
  delete parent.memo;
  EXPECT_EQ(parent.menu->PopupComponent, nullptr);
  parent.button->Enabled = false;
  parent.RunKeys("+{F10}u");
  EXPECT_EQ(Joined(parent.clicks), "Cu&t,&Undo");
  EXPECT_EQ(parent.menu->PopupComponent, parent.form.get());
}

TEST(PopupMenu, PopupByCodeAndItemsChangedWhileOpen) {
  // Popup at a point of the window: nothing selected; OnPopup runs each time.
  MenuForm f;
  f.button->OnClick = [&](TObject*) { f.menu->Popup(0, 0); };
  std::vector<InputEvent> events{ClickControlInput{"btnOk"}, Key(VK_DOWN), Key(VK_RETURN)};
  bool openedAtPoint = false;
  std::size_t i = 0;
  f.Run([&](TCustomForm& front) -> std::optional<InputEvent> {
    if (const MenuTracker* open = front.OpenMenu())
      openedAtPoint = open->At() == std::pair{0, 0} && open->Levels().back().selected <= 0;
    if (i < events.size()) return events[i++];
    return std::nullopt;
  });
  EXPECT_TRUE(openedAtPoint);
  EXPECT_EQ(Joined(f.clicks), "&Undo");
  EXPECT_EQ(f.popups, 1);
  EXPECT_EQ(f.menu->PopupComponent, nullptr);  // opened on no control
  // With no window open there is nowhere to show it: only OnPopup runs.
  f.menu->Popup(5, 5);
  EXPECT_EQ(f.popups, 2);
  EXPECT_EQ(f.form->OpenMenu(), nullptr);

  // Items freed or taken out while the menu is open (by whatever runs meanwhile) close it: the
  // next key goes where it would have gone, and nothing touches what went.
  for (const auto& change : std::vector<std::function<void(MenuForm&)>>{
           [](MenuForm& m) { m.menu->Items()->Clear(); },
           [](MenuForm& m) { delete m.menu->Items()->Items(6); },
           [](MenuForm& m) { m.menu->Items()->Items(6)->Delete(0); },
           [](MenuForm& m) { delete m.menu; }}) {
    MenuForm m;
    std::size_t step = 0;
    m.Run([&](TCustomForm&) -> std::optional<InputEvent> {
      switch (step++) {
        case 0:
          return Key(VK_APPS);
        case 1:
          return Char("m");  // the submenu open
        case 2:
          EXPECT_NE(m.form->OpenMenu(), nullptr);
          change(m);
          EXPECT_EQ(m.form->OpenMenu(), nullptr);
          return Char("x");
        default:
          return std::nullopt;
      }
    });
    EXPECT_EQ(m.memo->Text(), "xabc");
    EXPECT_TRUE(m.clicks.empty());
  }
}

TEST(PopupMenu, TheMouseOnTheMenuAsDrawn) {
  // Each step draws the screen first, so the cells clicked are those of the drawing.
  struct Step {
    const char* what;  // an item's caption, "outside", "frame" or "line" (a separator)
    TMouseAction action;
  };
  // Returns whether the menu was still open after the steps.
  const auto run = [](MenuForm& f, std::vector<Step> steps) {
    std::size_t i = 0;
    bool opened = false, openAfter = false;
    f.Run([&](TCustomForm&) -> std::optional<InputEvent> {
      if (!opened) {
        opened = true;
        // A right-click in the memo: press and release.
        return MouseInput{TMouseAction::Down, 40, 30, {}, false, mbRight};
      }
      if (i == 0 && !f.form->OpenMenu())
        return MouseInput{TMouseAction::Up, 40, 30, {}, false, mbRight};
      if (i >= steps.size()) {
        if (i++ == steps.size()) openAfter = f.form->OpenMenu() != nullptr;
        return std::nullopt;
      }
      const Step& s = steps[i++];
      Grid grid(60, 20);
      const ScreenLayout layout = DrawScreen(grid, Screen->ModalStack());
      const std::string what = s.what;
      if (what == "outside") return MenuMouseInput{s.action, -1, -1};
      for (int level = 0; level < static_cast<int>(layout.Menu().size()); ++level) {
        const ScreenLayout::MenuBox& box = layout.Menu()[level];
        const TMenuItem* parent = f.form->OpenMenu()->Levels()[level].menu;
        if (what == "frame") {
          int l, item;
          layout.MenuHit(box.box.x, box.box.y, l, item);
          return MenuMouseInput{s.action, l, item};
        }
        for (std::size_t row = 0; row < box.items.size(); ++row) {
          const bool line = box.items[row] < 0;
          if (line != (what == "line") ||
              (!line && parent->Items(box.items[row])->Caption() != what))
            continue;
          int l, item;
          layout.MenuHit(box.box.x + 2, box.box.y + 1 + static_cast<int>(row), l, item);
          return MenuMouseInput{s.action, l, item};
        }
      }
      ADD_FAILURE() << "no item " << what << " drawn";
      return std::nullopt;
    });
    return openAfter;
  };
  using A = TMouseAction;
  {
    MenuForm f;
    EXPECT_FALSE(run(f, {{"Cu&t", A::Down}, {"Cu&t", A::Up}}));
    EXPECT_EQ(Joined(f.clicks), "Cu&t");
    EXPECT_EQ(f.popups, 1);
  }
  {
    // Pressed on one item, released on another: the one released on.
    MenuForm f;
    run(f, {{"&Undo", A::Down}, {"&Copy", A::Move}, {"&Copy", A::Up}});
    EXPECT_EQ(Joined(f.clicks), "&Copy");
  }
  {
    // A disabled item, a separator's row and the frame do nothing; the submenu opens on its
    // item and its items are chosen in turn.
    MenuForm f;
    EXPECT_TRUE(run(f, {{"&Paste", A::Down},
                        {"&Paste", A::Up},
                        {"line", A::Down},
                        {"line", A::Up},
                        {"frame", A::Down},
                        {"frame", A::Up},
                        {"&More", A::Down},
                        {"&More", A::Up}}));
    EXPECT_TRUE(f.clicks.empty());
    EXPECT_EQ(f.form->OpenMenu(), nullptr);
    MenuForm g;
    EXPECT_FALSE(
        run(g, {{"&More", A::Down}, {"&More", A::Up}, {"&Second", A::Down}, {"&Second", A::Up}}));
    EXPECT_EQ(Joined(g.clicks), "&Second");
  }
  {
    // A release outside does nothing; a press there closes the menu without choosing.
    MenuForm f;
    EXPECT_TRUE(run(f, {{"outside", A::Up}}));
    MenuForm g;
    EXPECT_FALSE(run(g, {{"outside", A::Up}, {"outside", A::Down}}));
    EXPECT_TRUE(f.clicks.empty());
    EXPECT_TRUE(g.clicks.empty());
  }
}

TEST(PopupMenu, TheWheelAndTheWindowsMouseWhileOpen) {
  MenuForm f;
  int step = 0;
  std::vector<int> selected;
  f.Run([&](TCustomForm& front) -> std::optional<InputEvent> {
    const MenuTracker* open = front.OpenMenu();
    if (open) selected.push_back(open->Levels().back().selected);
    switch (step++) {
      case 0:
        return MouseInput{TMouseAction::Down, 40, 30, {}, false, mbRight};
      case 1:
        return MouseInput{TMouseAction::Up, 40, 30, {}, false, mbRight};
      case 2:
      case 3:
        return MenuMouseInput{TMouseAction::WheelDown, -1, -1};
      case 4:
        return MenuMouseInput{TMouseAction::WheelUp, 0, 0};
      case 5:
        // A left press in the window, off the menu, closes it; the memo does not see it.
        return MouseInput{TMouseAction::Down, 20, 20, {}};
      case 6:
        return MouseInput{TMouseAction::Up, 20, 20, {}};
      default:
        EXPECT_EQ(front.OpenMenu(), nullptr);
        return std::nullopt;
    }
  });
  // Right-click: none selected; the wheel down to Undo, Cut, then back up to Undo.
  EXPECT_EQ(selected, (std::vector<int>{-1, 0, 1, 0}));
  EXPECT_TRUE(f.clicks.empty());
  EXPECT_EQ(f.memo->CaretPos(), 0u);
}

TEST(PopupMenu, PictureOfTheOpenMenuAndItsSubmenu) {
  // Below the caret: the check mark, the separator, the arrow, the submenu beside its item.
  MenuForm f;
  EXPECT_EQ(f.Snapshot("{APPS}{DOWN 4}{RIGHT}"), R"(


         ┌─ Menus ─────────────────────────────[X]┐
         │                                        │
         │ abc                                    │
         │ ┌─────────────┐                        │
         │ │   Undo      │                        │
         │ │   Cut       │                        │
         │ │   Copy      │                        │
         │ ├─────────────┤                        │
         │ │   Paste     │                        │
         │ │ √ Checked   │┌──────────┐            │
         │ │   More    ► ││   First  │[ OK ]      │
         │ │   Caps      ││   Second │            │
         │ └─────────────┘└──────────┘            │
         └────────────────────────────────────────┘



focus: txtText
============================================================
)");
  // The selection, the accelerators and the disabled item, which the text cannot show.
  // Text after a tab is a column of its own on the right; the caret is hidden meanwhile.
  MenuForm g;
  g.menu->Items()->Items(1)->SetCaption("Cu&t\tCtrl+X");
  std::vector<Cell> cells;
  std::string cutRow;
  bool caretHidden = false;
  g.Run([&](TCustomForm& front) -> std::optional<InputEvent> {
    if (!front.OpenMenu())
      return cells.empty() ? std::optional<InputEvent>(Key(VK_APPS)) : std::nullopt;
    Grid grid(60, 20);
    const ScreenLayout layout = DrawScreen(grid, Screen->ModalStack());
    const CellRect box = layout.Menu().at(0).box;
    caretHidden = layout.Caret().x < 0;
    for (int x = box.x; x < box.Right(); ++x) cutRow += rtl::EncodeUtf8(grid.At(x, box.y + 2).ch);
    // Undo (selected) at its 'U', Cut at its 't', Paste (disabled) at its 'P'.
    for (const auto& [dx, dy] : {std::pair{4, 1}, {6, 2}, {4, 5}, {5, 1}})
      cells.push_back(grid.At(box.x + dx, box.y + dy));
    return Key(VK_ESCAPE);
  });
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].ch, U'U');
  EXPECT_TRUE(cells[0].underline);
  // The selection in reverse video, so a terminal without colours shows it too: white on dark
  // blue where colours show.
  EXPECT_TRUE(cells[0].reverse);
  EXPECT_EQ(cells[0].fg, CellColor::DarkBlue);
  EXPECT_EQ(cells[0].bg, CellColor::White);
  EXPECT_EQ(cells[1].ch, U't');
  EXPECT_TRUE(cells[1].underline);
  EXPECT_FALSE(cells[1].reverse);
  EXPECT_EQ(cells[2].ch, U'P');
  EXPECT_EQ(cells[2].fg, CellColor::Gray);
  EXPECT_FALSE(cells[3].underline);
  EXPECT_EQ(cutRow, "│   Cut      Ctrl+X   │");  // the arrows' column last
  EXPECT_TRUE(caretHidden);

  // Opened at the caret where there is no room below it: above the caret's row, which stays
  // in sight.
  MenuForm low;
  low.form->SetClientHeight(260);
  low.memo->SetBounds(8, 8, 224, 230);
  low.memo->SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\nlast");
  low.memo->SetSelStart(low.memo->Text().size());
  CellRect lowBox;
  CaretPosition lowCaret;
  low.Run([&](TCustomForm& front) -> std::optional<InputEvent> {
    Grid grid(60, 24);
    const ScreenLayout layout = DrawScreen(grid, Screen->ModalStack());
    if (!front.OpenMenu()) {
      if (lowBox.w) return std::nullopt;
      lowCaret = layout.Caret();  // before the menu hides it
      return Key(VK_APPS);
    }
    lowBox = layout.Menu().at(0).box;
    return Key(VK_ESCAPE);
  });
  EXPECT_EQ(lowBox.x, lowCaret.x);
  EXPECT_EQ(lowBox.Bottom(), lowCaret.y);

  // Where it does not fit to the right and below the point, it opens to the left and above;
  // a submenu without room on the right opens on the left of its menu.
  MenuForm h;
  h.form->PopupMenu = h.menu;
  EXPECT_EQ(h.Snapshot("{RCLICK btnOk}{END}{UP}{RIGHT}", 44, 16), R"(
 ┌─ Menus ────────┌─────────────┐──────[X]┐
 │                │   Undo      │         │
 │ abc            │   Cut       │         │
 │                │   Copy      │         │
 │                ├─────────────┤         │
 │                │   Paste     │         │
 │    ┌──────────┐│ √ Checked   │         │
 │    │   First  ││   More    ► │         │
 │    │   Second ││   Caps      │         │
 │    └──────────┘└─────────────┘         │
 │                            [ OK ]      │
 │                                        │
 │                                        │
 └────────────────────────────────────────┘

focus: btnOk
============================================
)");
}

TEST(PopupMenu, DoubleByteCaptions) {
  // A double-byte code page: two columns a character, and the accelerator after them.
  const testsupport::CodePageGuard cp(932);
  MenuForm f;
  f.menu->Items()->Clear();
  f.Item("\x83\x81\x83\x6a\x83\x85\x81\x5b(&M)");  // "メニュー(&M)"
  f.Item("&Undo");
  std::string row;
  f.Run([&](TCustomForm& front) -> std::optional<InputEvent> {
    if (!front.OpenMenu())
      return row.empty() ? std::optional<InputEvent>(Key(VK_APPS)) : std::nullopt;
    Grid grid(60, 20);
    const ScreenLayout layout = DrawScreen(grid, Screen->ModalStack());
    const CellRect box = layout.Menu().at(0).box;
    for (int x = box.x; x < box.Right(); ++x)
      if (!grid.At(x, box.y + 1).wideTail) row += rtl::EncodeUtf8(grid.At(x, box.y + 1).ch);
    return Char("m");
  });
  EXPECT_EQ(row, "│   メニュー(M) │");
  EXPECT_EQ(f.clicks.size(), 1u);
}

}  // namespace
