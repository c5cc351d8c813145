#include "vcl/Forms.h"

#include <algorithm>
#include <csignal>
#include <utility>

#include "rtl/Text.h"
#include "vcl/Menus.h"

namespace vcl {

namespace {
TApplication theApplication;
TScreen theScreen;

bool IsLetterOrDigit(char c) {
  const char upper = rtl::AsciiUpper(c);
  return (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9');
}

bool Usable(const TControl* c) {
  return c->IsShowing() && c->IsEnabledInParents();
}

TControl* FindIn(const TWinControl& parent, std::string_view name) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (rtl::SameText(c->Name(), name)) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* inner = FindIn(*w, name)) return inner;
  }
  return nullptr;
}

template <class F>
void ForEachControl(const TWinControl& parent, F&& f) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    f(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(*w, f);
  }
}

TControl* HitTest(const TWinControl& parent, int x, int y) {
  for (int i = parent.ControlCount() - 1; i >= 0; --i) {
    TControl* c = parent.Controls(i);
    if (!c->Visible) continue;
    if (x < c->Left || y < c->Top || x >= c->Left + c->Width || y >= c->Top + c->Height) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* inner = HitTest(*w, x - c->Left, y - c->Top)) return inner;
    return c;
  }
  return nullptr;
}
}  // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

// ---- The form -------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  Visible = false;
  Width = 320;
  Height = 240;
}

TCustomForm::~TCustomForm() {
  std::erase(Screen->modal_, this);
  active_ = nullptr;
  menu_.reset();
}

// ---- Popup menus ------------------------------------------------------------------------------

TPopupMenu* TCustomForm::PopupMenuOf(const TControl* control) {
  for (const TControl* c = control; c; c = c->Parent())
    if (c->PopupMenu) return TPopupMenu::Exists(c->PopupMenu) ? c->PopupMenu : nullptr;
  return nullptr;
}

void TCustomForm::OpenPopupMenu(TPopupMenu* menu, std::optional<std::pair<int, int>> at) {
  menu_.reset();
  if (!TPopupMenu::Exists(menu)) return;
  if (menu->OnPopup) menu->OnPopup(menu);
  // OnPopup may free the menu or open a window of its own.
  if (!TPopupMenu::Exists(menu)) return;
  TMenuItem* root = menu->Items();
  bool any = false;
  for (int i = 0; i < root->Count() && !any; ++i) any = root->Items(i)->Visible;
  if (any) menu_ = std::make_unique<MenuTracker>(menu, at);
  if (FrontEnd* f = Application->GetFrontEnd()) f->Invalidate();
}

bool TCustomForm::MenuOpen() {
  // Items changed under the open menu: it closes, and the input goes where it would have gone
  // without it.
  if (menu_ && !menu_->Valid()) menu_.reset();
  return menu_ != nullptr;
}

const MenuTracker* TCustomForm::OpenMenu() const {
  return menu_ && menu_->Valid() ? menu_.get() : nullptr;
}

void TCustomForm::CloseMenu() {
  menu_.reset();
}

void TCustomForm::PopupOn(TControl* control, std::optional<std::pair<int, int>> at) {
  TPopupMenu* menu = PopupMenuOf(control);
  if (!menu || !menu->AutoPopup) return;
  menu->PopupComponent = control;
  OpenPopupMenu(menu, at);
}

void TCustomForm::MenuInput(const InputEvent& event) {
  MenuTracker::Outcome outcome;
  if (const auto* k = std::get_if<KeyInput>(&event)) {
    outcome = menu_->Key(k->key, k->shift);
  } else if (const auto* c = std::get_if<CharInput>(&event)) {
    outcome = menu_->Char(c->ch);
  } else if (const auto* m = std::get_if<MenuMouseInput>(&event)) {
    outcome = menu_->Mouse(m->action, m->level, m->item);
  } else if (const auto* m = std::get_if<MouseInput>(&event)) {
    // The mouse in the window rather than on the menu: a press there closes it, unused.
    outcome = menu_->Mouse(m->action, -1, -1);
  } else if (std::holds_alternative<PasteInput>(event)) {
    return;
  } else {
    // A click on a control or the close box is a click outside the menu.
    outcome.close = true;
  }
  if (!outcome.close) return;
  menu_.reset();
  // The item's handler runs once the menu is gone, so a window it opens comes up alone.
  if (outcome.chosen) outcome.chosen->Click();
}

std::string TCustomForm::ShownLogLine() const {
  return "Form shown: " + Caption();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == active_) return;
  if (control && (control->ParentForm() != this || control == this || !control->CanFocus()))
    throw rtl::Exception("Cannot focus a disabled or invisible window");
  active_ = control;
}

void TCustomForm::SelectNext(bool forward) {
  const std::vector<TWinControl*> list = TabList();
  if (list.empty()) return;
  const auto it = std::find(list.begin(), list.end(), active_);
  const std::size_t n = list.size();
  std::size_t next;
  if (it == list.end())
    next = forward ? 0 : n - 1;
  else
    next = (static_cast<std::size_t>(it - list.begin()) + (forward ? 1 : n - 1)) % n;
  active_ = list[next];
}

TControl* TCustomForm::ControlAt(int x, int y) const {
  return HitTest(*this, x, y);
}

TControl* TCustomForm::FindControl(std::string_view name) const {
  return FindIn(*this, name);
}

TButton* TCustomForm::FindButton(bool cancel) const {
  TButton* found = nullptr;
  ForEachControl(*this, [&](TControl* c) {
    auto* b = dynamic_cast<TButton*>(c);
    if (!found && b && (cancel ? b->Cancel : b->Default) && Usable(b)) found = b;
  });
  return found;
}

bool TCustomForm::PressAccelerator(char letter) {
  const char wanted = rtl::AsciiUpper(letter);
  TControl* target = nullptr;
  ForEachControl(*this, [&](TControl* c) {
    const auto* label = dynamic_cast<const TLabel*>(c);
    if (label && !label->ShowAccelChar) return;
    if (!target && Usable(c) && c->Accelerator() == wanted) target = c;
  });
  if (!target) return false;
  if (auto* label = dynamic_cast<TLabel*>(target)) {
    if (label->FocusControl && label->FocusControl->CanFocus())
      SetActiveControl(label->FocusControl);
  } else if (dynamic_cast<TButton*>(target)) {
    target->Click();
  } else if (auto* w = dynamic_cast<TWinControl*>(target); w && w->CanFocus()) {
    SetActiveControl(w);
  }
  return true;
}

void TCustomForm::HandleKey(TVirtualKey key, TShiftState shift) {
  if (MenuOpen()) return MenuInput(KeyInput{key, shift});
  TWinControl* focused = active_;
  if (key == VK_APPS || (key == VK_F10 && shift == TShiftState{ssShift})) {
    PopupOn(focused ? static_cast<TControl*>(focused) : this, std::nullopt);
    return;
  }
  const bool alt = shift.Contains(ssAlt), ctrl = shift.Contains(ssCtrl);
  const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  if (alt && !ctrl) {
    if (letterOrDigit) PressAccelerator(static_cast<char>(key));
    return;
  }
  switch (key) {
    case VK_TAB:
      if (!ctrl && focused && focused->WantsTab() && focused->KeyDown(key, shift)) return;
      SelectNext(!shift.Contains(ssShift));
      return;
    case VK_RETURN:
      if (focused && focused->WantsReturn() && focused->KeyDown(key, shift)) return;
      if (dynamic_cast<TButton*>(focused)) {
        focused->KeyDown(key, shift);
        return;
      }
      if (TButton* b = FindButton(false)) b->Click();
      return;
    case VK_ESCAPE:
      if (dynamic_cast<TButton*>(focused))
        if (TButton* b = FindButton(true)) b->Click();
      return;
    default:
      break;
  }
  if (focused && focused->KeyDown(key, shift)) return;
  // Keys nobody took that stand for a character are typed, as the platform translates them.
  if (ctrl || alt) return;
  if (key == VK_SPACE) {
    HandleChar(" ");
  } else if (letterOrDigit) {
    const bool upper = shift.Contains(ssShift);
    char c = static_cast<char>(key);
    if (!upper) c = rtl::AsciiLower(c);
    HandleChar(std::string(1, c));
  }
}

void TCustomForm::HandleChar(std::string_view ch) {
  if (MenuOpen()) return MenuInput(CharInput{AnsiString(ch)});
  if (ch == "\t") return HandleKey(VK_TAB, {});
  if (ch == "\r" || ch == "\n") return HandleKey(VK_RETURN, {});
  if (ch == "\x1b") return HandleKey(VK_ESCAPE, {});
  if (ch == "\b" || ch == "\x7f") return HandleKey(VK_BACK, {});
  // A button has no use for a letter, so the dialog manager takes it as an accelerator without
  // Alt (Y or N in a Yes/No box); a control that takes text (the editor, a list) gets it.
  if (dynamic_cast<TButton*>(active_) && ch.size() == 1 && IsLetterOrDigit(ch[0]) &&
      PressAccelerator(ch[0]))
    return;
  if (active_) active_->KeyPress(ch);
}

void TCustomForm::HandlePaste(std::string_view text) {
  if (MenuOpen()) return;
  if (active_) active_->PasteText(text);
}

void TCustomForm::HandleClick(int x, int y, bool doubleClick) {
  HandleMouse({TMouseAction::Down, x, y, {}, doubleClick});
  HandleMouse({TMouseAction::Up, x, y, {}});
}

void TCustomForm::HandleMouse(const MouseInput& mouse) {
  if (MenuOpen()) return MenuInput(mouse);
  const int x = mouse.x, y = mouse.y;
  if (mouse.button != mbLeft &&
      (mouse.action == TMouseAction::Down || mouse.action == TMouseAction::Move ||
       mouse.action == TMouseAction::Up)) {
    // The right button focuses what it presses, and its release opens that control's menu
    // at the pointer; the control itself sees neither.
    if (mouse.button != mbRight) return;
    if (mouse.action == TMouseAction::Down) {
      rightPressed_ = nullptr;
      TControl* c = ControlAt(x, y);
      if (!c || !Usable(c)) return;
      if (auto* w = dynamic_cast<TWinControl*>(c); w && w->TabStop && w->CanFocus())
        SetActiveControl(w);
      rightPressed_ = c;
    } else if (mouse.action == TMouseAction::Up) {
      if (TControl* c = std::exchange(rightPressed_, nullptr); c && Usable(c))
        PopupOn(c, std::pair{x, y});
    }
    return;
  }
  switch (mouse.action) {
    case TMouseAction::Down: {
      capture_ = nullptr;
      TControl* c = ControlAt(x, y);
      if (!c || !Usable(c)) return;
      if (auto* w = dynamic_cast<TWinControl*>(c); w && w->TabStop && w->CanFocus())
        SetActiveControl(w);
      capture_ = c;
      c->MouseDown(x - c->ClientOriginX(), y - c->ClientOriginY(), mouse.doubleClick, mouse.shift);
      return;
    }
    case TMouseAction::Move:
      if (capture_ && Usable(capture_))
        capture_->MouseMove(x - capture_->ClientOriginX(), y - capture_->ClientOriginY());
      return;
    case TMouseAction::Up:
      if (TControl* c = std::exchange(capture_, nullptr); c && Usable(c))
        c->MouseUp(x - c->ClientOriginX(), y - c->ClientOriginY());
      return;
    case TMouseAction::WheelUp:
    case TMouseAction::WheelDown: {
      const int lines = mouse.action == TMouseAction::WheelUp ? -1 : 1;
      // The control under the pointer, or else the one with the focus.
      for (TControl* c = ControlAt(x, y); c; c = c->Parent())
        if (Usable(c) && c->MouseWheel(lines)) return;
      if (active_ && Usable(active_)) active_->MouseWheel(lines);
      return;
    }
  }
}

void TCustomForm::ReleaseCapture(const TControl* control) {
  if (capture_ == control) capture_ = nullptr;
  if (rightPressed_ == control) rightPressed_ = nullptr;
}

std::vector<std::string> TCustomForm::ClickableNames() const {
  std::vector<std::string> names;
  ForEachControl(*this, [&](TControl* c) {
    if (c->Name().empty() || !Usable(c)) return;
    const auto* w = dynamic_cast<const TWinControl*>(c);
    if (dynamic_cast<const TButton*>(c) || c->OnClick || (w && w->TabStop))
      names.push_back(c->Name());
  });
  return names;
}

std::string TCustomForm::NoControlNamed(std::string_view name) const {
  std::string names;
  for (const std::string& n : ClickableNames()) names += (names.empty() ? "" : ", ") + n;
  return "The window \"" + Caption() + "\" has no control named " + std::string(name) +
         (names.empty() ? std::string("; it has none to click") : "; it has " + names);
}

bool TCustomForm::ClickControl(std::string_view name) {
  TControl* c = FindControl(name);
  if (!c) return false;
  if (!Usable(c)) return true;
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->TabStop && w->CanFocus())
    SetActiveControl(w);
  c->Click();
  return true;
}

void TCustomForm::HandleCloseBox() {
  if (MenuOpen()) return MenuInput(CloseBoxInput{});
  if (BorderIcons.Contains(biSystemMenu)) Close();
}

void TCustomForm::Close() {
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action != caNone) Visible = false;
}

bool TCustomForm::CloseModal() {
  TCloseAction action = caHide;
  try {
    if (OnClose) OnClose(this, action);
  } catch (const EInputExhausted&) {
    throw;
  } catch (const std::exception& e) {
    ModalResult = mrNone;
    Application->ShowException(e);
    return false;
  }
  if (action == caNone) {
    ModalResult = mrNone;
    return false;
  }
  if (action == caFree) freeOnClose_ = true;
  return true;
}

void TCustomForm::Dispatch(const InputEvent& event) {
  if (active_ && !active_->CanFocus()) {
    const std::vector<TWinControl*> list = TabList();
    active_ = list.empty() ? nullptr : list.front();
  }
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, KeyInput>) {
          HandleKey(e.key, e.shift);
        } else if constexpr (std::is_same_v<E, CharInput>) {
          HandleChar(e.ch);
        } else if constexpr (std::is_same_v<E, PasteInput>) {
          HandlePaste(e.text);
        } else if constexpr (std::is_same_v<E, ClickControlInput>) {
          if (MenuOpen()) return MenuInput(e);
          TControl* c = FindControl(e.name);
          if (!c) throw rtl::Exception(NoControlNamed(e.name));
          if (!e.right) {
            ClickControl(e.name);
          } else if (Usable(c)) {
            // As a right-click in the middle of the control.
            if (auto* w = dynamic_cast<TWinControl*>(c); w && w->TabStop && w->CanFocus())
              SetActiveControl(w);
            PopupOn(c, std::pair{c->ClientOriginX() + c->Width / 2,
                                 c->ClientOriginY() + c->Height / 2});
          }
        } else if constexpr (std::is_same_v<E, ClickInput>) {
          HandleClick(e.x, e.y, e.doubleClick);
        } else if constexpr (std::is_same_v<E, MouseInput>) {
          HandleMouse(e);
        } else if constexpr (std::is_same_v<E, MenuMouseInput>) {
          // The mouse on a menu that is no longer open does nothing.
          if (MenuOpen()) MenuInput(e);
        } else {
          HandleCloseBox();
        }
      },
      event);
}

int TCustomForm::ShowModal() {
  if (modal_) throw rtl::Exception("Cannot make a visible window modal");
  FrontEnd* frontEnd = Application->GetFrontEnd();
  if (!frontEnd) throw EInputExhausted(Caption(), EInputExhausted::Reason::NoFrontEnd);
  modal_ = true;
  freeOnClose_ = false;
  ModalResult = mrNone;
  Visible = true;
  Screen->modal_.push_back(this);
  // Leaves the screen's stack on every way out; the form itself stays alive when an
  // exception passes.
  struct EndModal {
    TCustomForm* form;
    ~EndModal() {
      form->menu_.reset();
      form->rightPressed_ = nullptr;
      std::erase(Screen->modal_, form);
      form->modal_ = false;
      form->Visible = false;
    }
  };
  int result;
  {
    EndModal end{this};
    if (!active_ || !active_->CanFocus()) {
      const std::vector<TWinControl*> list = TabList();
      active_ = list.empty() ? nullptr : list.front();
    }
    Application->Log(ShownLogLine());
    if (OnShow) OnShow(this);
    frontEnd->Invalidate();
    while (ModalResult == mrNone || !CloseModal()) {
      std::optional<InputEvent> event = frontEnd->NextEvent(*this);
      if (!event) throw EInputExhausted(Caption(), EInputExhausted::Reason::InputEnded);
      struct Handling {
        std::uint64_t outer;
        ~Handling() { Application->currentInput_ = outer; }
      } handling{Application->currentInput_};
      Application->currentInput_ = ++Application->inputsTaken_;
      // The message line was seen once the user does something new: a key, a press; not the
      // release or the drag of the press that set it off.
      if (const auto* mouse = std::get_if<MouseInput>(&*event);
          !mouse || mouse->action == TMouseAction::Down)
        Application->messageLine_.clear();
      try {
        Dispatch(*event);
      } catch (const EInputExhausted&) {
        throw;
      } catch (const std::exception& e) {
        Application->ShowException(e);
      }
      frontEnd->Invalidate();
    }
    result = ModalResult;
  }
  frontEnd->Invalidate();
  if (freeOnClose_) delete this;
  return result;
}

// What() keeps the words of the front end that runs unattended, the key script; the terminal's
// program says its own.
EInputExhausted::EInputExhausted(AnsiString windowCaption, Reason reason)
    : EInputExhausted(
          reason == Reason::NoFrontEnd
              ? "there is no input for the window \"" + windowCaption + "\""
              : "the key script ran out while the window \"" + windowCaption + "\" was waiting",
          windowCaption, reason) {}

EInputExhausted::EInputExhausted(const std::string& message, AnsiString windowCaption,
                                 Reason reason)
    : rtl::Exception(message), window_(std::move(windowCaption)), reason_(reason) {}

EInterrupted::EInterrupted(int signal)
    : EInputExhausted(
          std::string("ended by ") + (signal == SIGHUP    ? "SIGHUP"
                                      : signal == SIGINT  ? "SIGINT"
                                      : signal == SIGTERM ? "SIGTERM"
                                                          : "signal " + std::to_string(signal)),
          "", Reason::Interrupted),
      signal_(signal) {}

// ---- The application --------------------------------------------------------------------------

void TApplication::Log(const std::string& line) {
  if (OnLog) OnLog(line);
}

}  // namespace vcl
