// Forms, the modal loop, the application (front end, error reporting, the log of windows
// opened) and the screen (pixel density). Uses rtl/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "rtl/Resources.h"
#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

namespace vcl {

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = rtl::Set<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

// What a form class publishes to its description: its fields by control name and its handlers
// by name, so the description's objects and events bind to them.
struct FormBindings {
  struct Field {
    std::string name;
    std::function<void(TComponent*)> bind;  // checks the class and stores the pointer
  };
  struct Handler {
    std::string name;
    std::variant<TNotifyEvent, TCloseEvent> event;
  };
  std::vector<Field> fields;
  std::vector<Handler> handlers;
};
// A field binding that checks the control's class: FieldOf("txtManifest", txtManifest).
template <class T>
FormBindings::Field FieldOf(std::string name, T*& field);

// Input to the front window.
struct KeyInput {
  TVirtualKey key;
  TShiftState shift;
};
struct CharInput {
  AnsiString ch;  // one code-page character
};
struct PasteInput {
  AnsiString text;  // code-page bytes
};
// A click on a named control; a right-click opens the control's popup menu.
struct ClickControlInput {
  std::string name;
  bool right = false;
};
struct ClickInput {
  int x, y;  // client pixels of the front window
  bool doubleClick = false;
};
struct CloseBoxInput {};
// The mouse in the front window's client pixels: a press, a move of the held button, its
// release, or the wheel turned one notch (the pointer's position says over which control).
enum class TMouseAction { Down, Move, Up, WheelUp, WheelDown };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
struct MouseInput {
  TMouseAction action;
  int x, y;
  TShiftState shift;
  bool doubleClick = false;
  TMouseButton button = mbLeft;
};
// The mouse over an open popup menu, as the front end drew it: the level of the submenu
// (0: the menu itself) and the index of the item under the pointer among that level's items;
// level -1 is outside every box of the menu, item -1 a box's frame.
struct MenuMouseInput {
  TMouseAction action;
  int level = -1, item = -1;
};
using InputEvent = std::variant<KeyInput, CharInput, PasteInput, ClickControlInput, ClickInput,
                                CloseBoxInput, MouseInput, MenuMouseInput>;

class TPopupMenu;
class MenuTracker;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  AnsiString ClassName() const override { return "TCustomForm"; }

  int ClientWidth() const { return Width; }
  int ClientHeight() const { return Height; }
  void SetClientWidth(int w) { Width = w; }
  void SetClientHeight(int h) { Height = h; }
  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition Position = poDesigned;
  bool Scaled = true;
  int PixelsPerInch = 96;  // the density the description was made at
  TCloseEvent OnClose;
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

  TModalResult ModalResult = mrNone;
  bool IsModal() const { return modal_; }
  // Runs the modal loop until the form closes (close box, Close, a ModalResult) and returns
  // the modal result. When OnClose set caFree, the form is freed after its loop ends, before
  // ShowModal returns: the caller must not touch it afterwards.
  int ShowModal();
  // Closes the form: in the modal loop, ends it with mrCancel; OnClose runs on every close.
  void Close();

  TWinControl* ActiveControl() const { return active_; }
  void SetActiveControl(TWinControl* control);
  // Moves the focus to the next (or previous) control in tab order, wrapping round.
  void SelectNext(bool forward);

  // Input for this form from the front end. Dialog keys (Tab, Enter, Esc, Alt+letter, and a
  // bare letter while a button has the focus) are handled here as the platform's dialog
  // manager does; the rest go to the focused control.
  void HandleKey(TVirtualKey key, TShiftState shift);
  void HandleChar(std::string_view ch);
  void HandlePaste(std::string_view text);
  // A click at (x, y) in client pixels; on nothing, nothing happens.
  void HandleClick(int x, int y, bool doubleClick);
  // Presses, drags, releases and the wheel: the control pressed gets the moves and the release.
  void HandleMouse(const MouseInput& mouse);
  // Forgets the control that holds the mouse (it is going away).
  void ReleaseCapture(const TControl* control);
  // A click on the named control; false when the form has no such control.
  bool ClickControl(std::string_view name);
  // The names a click by name can reach: the named controls shown and enabled that act on a
  // click (buttons, controls with OnClick, controls that take the focus), in creation order.
  std::vector<std::string> ClickableNames() const;
  // Why a click by `name` cannot be had here: "The window "Caption" has no control named
  // name; it has a, b" (the clickable names).
  std::string NoControlNamed(std::string_view name) const;
  void HandleCloseBox();
  // The control at a client position (the topmost), or nullptr.
  TControl* ControlAt(int x, int y) const;
  // A control of the form by name (any depth), or nullptr.
  TControl* FindControl(std::string_view name) const;
  // The line the messages log gets when the modal loop starts ("Form shown: <caption>").
  virtual std::string ShownLogLine() const;

  // Popup menus. OpenPopupMenu runs the menu's OnPopup and opens it over the form at a point
  // (client pixels) or, with none, at the focused control's caret; a menu without a visible
  // item stays closed. While a menu is open it takes all input; choosing an item closes the
  // menu, then runs the item's OnClick. Shift+F10 and the Menu key open the focused control's
  // menu, a right-click the menu of the control clicked.
  void OpenPopupMenu(TPopupMenu* menu, std::optional<std::pair<int, int>> at);
  void CloseMenu();
  // The open menu, for the painter; nullptr when none is open (or its items changed under it,
  // which closes it at the next input).
  const MenuTracker* OpenMenu() const;
  // The menu a control opens: its own, or else the nearest parent's; nullptr when none.
  static TPopupMenu* PopupMenuOf(const TControl* control);

 protected:
  // Reads the description RT_RCDATA named after the class in upper case from the module,
  // creates its controls, sets their properties, binds fields and handlers, and scales to the
  // screen's density. Throws EFilerError naming the resource, the line and the fault.
  void InitFromResource(rtl::HMODULE module, std::string_view className,
                        const FormBindings& bindings);

 private:
  friend class TApplication;
  bool modal_ = false;
  bool freeOnClose_ = false;
  TWinControl* active_ = nullptr;
  TControl* capture_ = nullptr;       // the control pressed, while the button is held
  TControl* rightPressed_ = nullptr;  // the control right-pressed, until the release
  std::unique_ptr<MenuTracker> menu_;
  bool MenuOpen();
  void MenuInput(const InputEvent& event);
  void PopupOn(TControl* control, std::optional<std::pair<int, int>> at);
  // Runs OnClose for a ModalResult that became non-zero; false when it keeps the form open.
  bool CloseModal();
  void Dispatch(const InputEvent& event);
  bool PressAccelerator(char letter);
  TButton* FindButton(bool cancel) const;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  AnsiString ClassName() const override { return "TForm"; }
};

// A form description that cannot be read or does not fit the form class.
class EFilerError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
// A modal window waits and there is no more input for it: the front end's input ran out (a key
// script ended, the terminal hung up), there was no front end at all, the program was asked
// to end (EInterrupted), or the key script was refused at a step the window cannot take
// (EKeyScriptRefused). Carries the window's caption, so whoever reports it can name the
// window in its own words.
class EInputExhausted : public rtl::Exception {
 public:
  enum class Reason { InputEnded, NoFrontEnd, Interrupted, Refused };
  EInputExhausted(AnsiString windowCaption, Reason reason);
  const AnsiString& WindowCaption() const { return window_; }  // "" when not known
  Reason GetReason() const { return reason_; }

 protected:
  EInputExhausted(const std::string& message, AnsiString windowCaption, Reason reason);

 private:
  AnsiString window_;
  Reason reason_;
};
// The user or the system asked the program to end (SIGINT, SIGTERM, SIGHUP): the modal
// windows close on the way out, like input that ended, so the program ends through its
// normal path.
class EInterrupted : public EInputExhausted {
 public:
  explicit EInterrupted(int signal);
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// Where input comes from and where windows are drawn: the key script or the terminal.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The next input for the front window; std::nullopt when there is no more.
  virtual std::optional<InputEvent> NextEvent(TCustomForm& front) = 0;
  // A window opened or closed, or the model changed: redraw when convenient.
  virtual void Invalidate() {}
};

class TScreen {
 public:
  int PixelsPerInch = 96;
  // Open modal windows, bottom first; the last is the front window.
  const std::vector<TCustomForm*>& ModalStack() const { return modal_; }
  TCustomForm* ActiveForm() const { return modal_.empty() ? nullptr : modal_.back(); }

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> modal_;
};

class TApplication {
 public:
  AnsiString Title = "Ranvik IDE";
  void SetFrontEnd(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }
  FrontEnd* GetFrontEnd() const { return frontEnd_; }
  // Shows an exception as the IDE reports errors: an error box with its message (and a log line).
  void ShowException(const std::exception& e);
  // Lines for the messages log: windows as they open ("form", caption, text), errors.
  std::function<void(const std::string& line)> OnLog;
  void Log(const std::string& line);
  // Tells the log, with a "Warning: " line, of each character typed or pasted that the code
  // page lacks (`lost`, UTF-8, as TypedText names them) the first time it is lost, with the
  // option that changes the code page; the front ends call it as they deliver the input. In
  // TypedText.cpp.
  void TellLostCharacters(std::string_view lost);
  // The input whose handling is under way, numbered from 1 as the modal loops take their
  // inputs; 0 while none is. A box that a handler opens takes inputs of its own, and once it
  // closes the handler's input is the current one again, so whatever one press of a button
  // causes sees one number.
  std::uint64_t CurrentInput() const { return currentInput_; }
  // A message (code-page text) for where a window in front hides the one that lists them: the
  // front ends draw it over the screen's last rows (wrapped) until the modal loop takes the next
  // key or mouse press.
  void SetMessageLine(const AnsiString& line);
  const AnsiString& MessageLine() const { return messageLine_; }

 private:
  friend class TCustomForm;
  FrontEnd* frontEnd_ = nullptr;
  std::unordered_set<char32_t> toldLost_;
  std::uint64_t inputsTaken_ = 0;
  std::uint64_t currentInput_ = 0;
  AnsiString messageLine_;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl

#include "vcl/FormsInline.h"
