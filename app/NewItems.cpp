#include "NewItems.h"

#include <algorithm>

#include "vcl/StdCtrls.h"

namespace app {
namespace {

// Layout in pixels at 96 pixels per inch: a line of text is a 16-pixel row, a character 8
// pixels wide, as the terminal draws them.
constexpr int kLine = 16;
constexpr int kMargin = 8;
constexpr int kCharWidth = 8;
constexpr int kMinWidth = 600;
// 78 columns: the window fits 80x24 at its natural size, so the terminal shows the rows as laid
// out here.
constexpr int kMaxWidth = 624;
// Each list keeps to its rows and scrolls, so the window fits 64x23 whatever the group holds.
constexpr int kMaxProjectRows = 4;
constexpr int kMaxListRows = 6;
constexpr int kMaxStatusLines = 5;
constexpr int kMessageRows = 3;
constexpr std::size_t kMaxMessages = 1000;

int Scaled(int pixels) {
  const int ppi = vcl::Screen ? vcl::Screen->PixelsPerInch : 96;
  return static_cast<int>((static_cast<long long>(pixels) * ppi + 48) / 96);
}

rtl::AnsiString Joined(const std::vector<rtl::AnsiString>& lines) {
  rtl::AnsiString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

template <class T>
T* MakeControl(vcl::TForm& form, const char* name) {
  auto* control = new T(&form);
  control->SetName(name);
  control->SetParent(&form);
  control->Font.Height = -Scaled(11);
  return control;
}

vcl::TLabel* MakeLabel(vcl::TForm& form, const char* name) {
  auto* label = MakeControl<vcl::TLabel>(form, name);
  label->AutoSize = false;
  label->WordWrap = false;
  return label;
}

// A message as rows of at most `columns` characters, broken at blanks (a word longer than a row
// at the row's end); the rows after the first are indented, so each message reads as one.
std::vector<rtl::AnsiString> WrappedLines(const rtl::AnsiString& text, int columns) {
  constexpr std::size_t kIndent = 4;
  const std::size_t first = static_cast<std::size_t>(columns);
  std::vector<rtl::AnsiString> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t room = rows.empty() ? first : first - kIndent;
    std::size_t end = std::min(text.size(), at + room);
    if (end < text.size()) {
      const std::size_t blank = text.rfind(' ', end);
      if (blank != rtl::AnsiString::npos && blank > at) end = blank;
    }
    rows.push_back((rows.empty() ? rtl::AnsiString() : rtl::AnsiString(kIndent, ' ')) +
                   text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

}  // namespace

// The dialog keys press the Cancel button on Esc only while a button has the focus; in this
// window Esc leaves from the list too, so the window's input passes through here and Esc
// becomes a press of its Close button. Other windows' input is left alone.
class EscapeCloses : public vcl::FrontEnd {
 public:
  EscapeCloses(vcl::FrontEnd& inner, vcl::TCustomForm& form) : inner_(inner), form_(form) {}
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override {
    auto event = inner_.NextEvent(front);
    if (event && &front == &form_ && IsEscape(*event))
      return vcl::InputEvent(vcl::ClickControlInput{"btnClose"});
    return event;
  }
  void Invalidate() override { inner_.Invalidate(); }

 private:
  static bool IsEscape(const vcl::InputEvent& e) {
    if (auto* key = std::get_if<vcl::KeyInput>(&e))
      return key->key == vcl::VK_ESCAPE && key->shift.Empty();
    if (auto* ch = std::get_if<vcl::CharInput>(&e)) return ch->ch == "\x1b";
    return false;
  }
  vcl::FrontEnd& inner_;
  vcl::TCustomForm& form_;
};

// The window's lists: q leaves the window, and the page and comment follow the selection.
class NewItemsList : public vcl::TListBox {
 public:
  NewItemsList(vcl::TComponent* owner, NewItemsWindow& window)
      : vcl::TListBox(owner), window_(window) {}

  bool KeyDown(vcl::TVirtualKey key, vcl::TShiftState shift) override {
    if (window_.SaveAllKey(key, shift)) return true;
    const bool handled = vcl::TListBox::KeyDown(key, shift);
    window_.ShowSelection();
    return handled;
  }
  bool KeyPress(std::string_view ch) override {
    if (ch == "q" || ch == "Q") {
      window_.form_->Close();
      return true;
    }
    return vcl::TListBox::KeyPress(ch);
  }
  void MouseDown(int x, int y, bool doubleClick, vcl::TShiftState shift) override {
    vcl::TListBox::MouseDown(x, y, doubleClick, shift);
    window_.ShowSelection();
  }
  void MouseMove(int x, int y) override {
    vcl::TListBox::MouseMove(x, y);
    window_.ShowSelection();
  }
  bool MouseWheel(int lines) override {
    const bool scrolled = vcl::TListBox::MouseWheel(lines);
    window_.ShowSelection();
    return scrolled;
  }

 private:
  NewItemsWindow& window_;
};

// The Close button takes Save All's keys too, so they work wherever the focus is.
class NewItemsButton : public vcl::TButton {
 public:
  NewItemsButton(vcl::TComponent* owner, NewItemsWindow& window)
      : vcl::TButton(owner), window_(window) {}
  bool KeyDown(vcl::TVirtualKey key, vcl::TShiftState shift) override {
    return window_.SaveAllKey(key, shift) || vcl::TButton::KeyDown(key, shift);
  }

 private:
  NewItemsWindow& window_;
};

NewItemsWindow::NewItemsWindow(std::vector<ide::RepositoryItem> items, ProjectLines projects,
                               PickHandler pick)
    : items_(std::move(items)),
      projects_(std::move(projects)),
      pick_(std::move(pick)),
      form_(std::make_unique<vcl::TForm>(nullptr)) {
  vcl::TForm& form = *form_;
  form.SetName("NewItems");
  form.SetCaption("New Items");
  form.BorderStyle = vcl::bsDialog;
  form.BorderIcons = vcl::TBorderIcons{vcl::biSystemMenu};
  form.Position = vcl::poScreenCenter;
  form.Font.Height = -Scaled(11);

  const auto makeList = [&](const char* name) {
    auto* list = new NewItemsList(&form, *this);
    list->SetName(name);
    list->SetParent(&form);
    list->Font.Height = -Scaled(11);
    list->Color = vcl::clWindow;
    list->TabStop = true;
    return list;
  };
  lbProjects_ = MakeLabel(form, "lbProjects");
  lbProjects_->SetCaption("Projects:");
  lstProjects_ = makeList("lstProjects");
  lstProjects_->OnDblClick = [this](vcl::TObject*) { ActivateSelected(); };
  lbPage_ = MakeLabel(form, "lbPage");
  lstItems_ = makeList("lstItems");
  for (const auto& item : items_) lstItems_->Items.Add(item.name + " - " + item.author);
  if (items_.empty())
    lstItems_->Items.Add("(the repository is empty: no package registered an item)");
  lstItems_->ItemIndex = 0;
  lstItems_->OnDblClick = [this](vcl::TObject*) { PickSelected(); };
  lbComment_ = MakeLabel(form, "lbComment");
  lbComment_->WordWrap = true;
  lbStatus_ = MakeLabel(form, "lbStatus");
  lbStatus_->WordWrap = true;
  lbMessages_ = MakeLabel(form, "lbMessages");
  lbMessages_->SetCaption("Messages:");
  lstMessages_ = makeList("lstMessages");
  lbHelp_ = MakeLabel(form, "lbHelp");
  btnClose_ = new NewItemsButton(&form, *this);
  btnClose_->SetName("btnClose");
  btnClose_->SetParent(&form);
  btnClose_->Font.Height = -Scaled(11);
  btnClose_->SetCaption("&Close");
  btnClose_->Cancel = true;
  btnClose_->ModalResult = vcl::mrCancel;
  btnClose_->TabStop = true;
  // The items first: the window opens with the focus on them.
  lstItems_->SetTabOrder(0);
  lstProjects_->SetTabOrder(1);
  lstMessages_->SetTabOrder(2);
  btnClose_->SetTabOrder(3);

  form.OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) {
    if (closeQuery_ && !closeQuery_()) action = vcl::caNone;
  };

  SetHasProjects(true);
  FillProjects();
  Layout();
  ShowSelection();  // the list, first in tab order, has the focus when the window opens
}

NewItemsWindow::~NewItemsWindow() = default;

int NewItemsWindow::ShowModal() {
  vcl::FrontEnd* inner = vcl::Application->GetFrontEnd();
  if (!inner) return form_->ShowModal();  // the modal loop reports the missing input itself
  EscapeCloses keys(*inner, *form_);
  vcl::Application->SetFrontEnd(&keys);
  struct Restore {
    vcl::FrontEnd* inner;
    ~Restore() { vcl::Application->SetFrontEnd(inner); }
  } restore{inner};
  return form_->ShowModal();
}

bool NewItemsWindow::SaveAllKey(vcl::TVirtualKey key, vcl::TShiftState shift) {
  if (key != 'S' || !shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssAlt)) return false;
  if (saveAll_) {
    status_ = saveAll_();
    FillProjects();
    Layout();
  }
  return true;
}

void NewItemsWindow::SetHasProjects(bool any) {
  // Started with no project, the hint says how to open one.
  lbHelp_->SetCaption(any ? "Enter: pick    Ctrl+S: save all    Esc or q: leave"
                          : "Esc or q: leave, then open a project: ranvik-ide X.dproj");
}

void NewItemsWindow::FillProjects() {
  const int selected = lstProjects_->ItemIndex;
  const std::vector<rtl::AnsiString> lines = projects_();
  lstProjects_->Items.Clear();
  for (const auto& line : lines) lstProjects_->Items.Add(line);
  if (selected >= 0 && selected < lstProjects_->Items.Count()) {
    lstProjects_->ItemIndex = selected;
    return;
  }
  // At first the active project is selected.
  lstProjects_->ItemIndex = 0;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].ends_with(" (active)")) lstProjects_->ItemIndex = i;
}

void NewItemsWindow::Layout() {
  // Wide enough for the longest line of the lists, within bounds.
  std::size_t longest = 0;
  for (const auto* list :
       {static_cast<vcl::TListBox*>(lstProjects_), static_cast<vcl::TListBox*>(lstItems_)})
    for (int i = 0; i < list->Items.Count(); ++i)
      longest = std::max(longest, list->Items[i].size() + 2);
  const int width =
      std::clamp(static_cast<int>(longest) * kCharWidth + 2 * kMargin, kMinWidth, kMaxWidth);
  const int inner = width - 2 * kMargin;
  // Whole rows, so that each control lands on its own rows of cells; the size depends only on
  // the lists' lengths, never on what the last pick or the messages hold, so nothing moves when
  // they change.
  int row = 0;
  auto place = [&](vcl::TControl* control, int rows) {
    control->Left = Scaled(kMargin);
    control->Top = Scaled(row * kLine);
    control->Width = Scaled(inner);
    control->Height = Scaled(rows * kLine);
    row += rows;
  };

  place(lbProjects_, 1);
  const int projectRows = std::clamp(lstProjects_->Items.Count(), 1, kMaxProjectRows);
  place(lstProjects_, projectRows);
  lstProjects_->VisibleItems = projectRows;
  ++row;
  place(lbPage_, 1);  // directly above its list
  const int rows = std::clamp(lstItems_->Items.Count(), 3, kMaxListRows);
  place(lstItems_, rows);
  lstItems_->VisibleItems = rows;  // clicks and PgUp/PgDn map onto the rows shown
  place(lbComment_, 2);
  ++row;

  std::vector<rtl::AnsiString> status = status_;
  if (status.size() > kMaxStatusLines) {
    status.resize(kMaxStatusLines);
    status.back() = "  ... (the whole list is in the messages log)";
  }
  lbStatus_->SetCaption(Joined(status));
  place(lbStatus_, kMaxStatusLines);

  // The messages pane keeps its rows from the start; it shows the latest and scrolls back.
  place(lbMessages_, 1);
  place(lstMessages_, kMessageRows);
  lstMessages_->VisibleItems = kMessageRows;
  // As wide as the pane was last drawn (narrower on a small terminal), else as laid out; the
  // last column is the scroll bar's.
  const int shown = lstMessages_->VisibleColumns;
  WrapMessages((shown > 0 ? shown : inner / kCharWidth) - 1);

  // The button at the right of the hint line, a column clear of the frame.
  place(lbHelp_, 1);
  lbHelp_->Width = Scaled(inner - 88);
  btnClose_->Left = Scaled(width - 2 * kMargin - 75);
  btnClose_->Top = lbHelp_->Top;
  btnClose_->Width = Scaled(75);
  btnClose_->Height = Scaled(kLine);

  form_->SetClientWidth(Scaled(width));
  form_->SetClientHeight(Scaled(row * kLine));
}

void NewItemsWindow::WrapMessages(int columns) {
  columns = std::max(columns, 20);
  vcl::TStringList& items = lstMessages_->Items;
  const bool atEnd = items.Count() == 0 || lstMessages_->ItemIndex >= items.Count() - 1;
  items.Clear();
  for (const rtl::AnsiString& message : messages_)
    for (const rtl::AnsiString& line : WrappedLines(message, columns)) items.Add(line);
  if (atEnd || lstMessages_->ItemIndex >= items.Count())
    lstMessages_->ItemIndex = items.Count() - 1;
}

void NewItemsWindow::AddMessage(const rtl::AnsiString& line) {
  // The oldest go first past the bound; the log keeps them all.
  if (messages_.size() >= kMaxMessages) messages_.erase(messages_.begin());
  messages_.push_back(line);
  lstMessages_->ItemIndex = lstMessages_->Items.Count() - 1;  // follow the latest
  Layout();
  if (vcl::FrontEnd* frontEnd = vcl::Application->GetFrontEnd()) frontEnd->Invalidate();
}

void NewItemsWindow::ActivateSelected() {
  if (activate_) activate_(lstProjects_->ItemIndex);
  FillProjects();
  Layout();
}

void NewItemsWindow::ShowSelection() {
  const int index = lstItems_->ItemIndex;
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    lbPage_->SetCaption(items_.empty() ? "" : items_.front().page);
    lbComment_->SetCaption("");
    return;
  }
  lbPage_->SetCaption(items_[index].page);
  lbComment_->SetCaption(items_[index].comment);
}

void NewItemsWindow::PickSelected() {
  const int index = lstItems_->ItemIndex;
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  status_ = pick_(items_[index]);
  FillProjects();
  Layout();
  ShowSelection();
}

}  // namespace app
