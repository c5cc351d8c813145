#include "NewItems.h"

#include <algorithm>

#include "rtl/CodePage.h"
#include "vcl/StdCtrls.h"

namespace app {
namespace {

// Layout in the terminal's cells at the window's font: a row is a character high, a column half
// as wide (as the painter sizes its cells), so each control has rows and columns of its own
// and the picture is the one laid out here. From 62 columns (the most 64x23 shows unshrunk) to
// 78 (the most 80x24 shows), as the lists' lines need.
constexpr int kMinColumns = 62;
constexpr int kMaxColumns = 78;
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
  // The window's labels show text (paths, a wizard's comment), never an accelerator.
  label->ShowAccelChar = false;
  return label;
}

// A message as rows of at most `columns` characters, broken at blanks (a word longer than a row
// at the row's end); the rows after the first are indented, so each message reads as one.
std::vector<rtl::AnsiString> WrappedLines(const rtl::AnsiString& text, int columns) {
  // Further in than the line's own indentation.
  const std::size_t indent = std::min<std::size_t>(text.find_first_not_of(' '), 8) + 4;
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 20));
  std::vector<rtl::AnsiString> rows;
  const auto add = [&](std::string_view part) {
    rows.push_back((rows.empty() ? rtl::AnsiString() : rtl::AnsiString(indent, ' ')) +
                   rtl::AnsiString(part));
  };
  // A line break in a message starts a further row too.
  std::size_t lineStart = 0;
  do {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == rtl::AnsiString::npos) lineEnd = text.size();
    std::string_view line(text.data() + lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() && lineEnd < text.size()) {
      lineStart = lineEnd + 1;
      continue;
    }
    std::size_t at = 0;
    do {
      const std::size_t room = rows.empty() ? width : width - indent;
      std::size_t end = line.size();
      if (line.size() - at > room) {
        // At the last blank that fits; else after the last whole character that does (a
        // double-byte character is never cut in two).
        const std::size_t blank = line.rfind(' ', at + room);
        if (blank != std::string_view::npos && blank > at) {
          end = blank;
        } else {
          end = at;
          for (std::size_t next;
               end < line.size() && (next = end + rtl::CharLength(line, end)) <= at + room;)
            end = next;
          if (end == at) end = at + rtl::CharLength(line, at);
        }
      }
      add(line.substr(at, end - at));
      at = end;
      while (at < line.size() && line[at] == ' ') ++at;
    } while (at < line.size());
    lineStart = lineEnd + 1;
  } while (lineStart < text.size());
  if (rows.empty()) rows.emplace_back();
  return rows;
}

}  // namespace

// The dialog keys press the Cancel button on Esc only while a button has the focus; in this
// window Esc leaves from the list too, so the window's input passes through here and Esc
// becomes a press of its Close button. Other windows' input is left alone.
class EscapeCloses : public vcl::FrontEnd {
 public:
  EscapeCloses(vcl::FrontEnd& inner, vcl::TCustomForm& form, std::function<bool()> rewrap)
      : inner_(inner), form_(form), rewrap_(std::move(rewrap)) {}
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override {
    // Drawn narrower than laid out (a small terminal): the wrapped lines follow the picture.
    if (&front == &form_ && rewrap_()) inner_.Invalidate();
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
  std::function<bool()> rewrap_;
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
  lbStatus_->WordWrap = false;  // wrapped here, indented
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
  EscapeCloses keys(*inner, *form_, [this] { return Rewrap(); });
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
    InFrontAgain();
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
  const int line = std::max(form_->Font.CharHeight(), 2), column = (line + 1) / 2;
  // Wide enough for the longest line of the lists, within bounds.
  std::size_t longest = 0;
  for (const auto* list :
       {static_cast<vcl::TListBox*>(lstProjects_), static_cast<vcl::TListBox*>(lstItems_)})
    for (int i = 0; i < list->Items.Count(); ++i)
      longest = std::max(longest, list->Items[i].size() + 2);
  const int columns = std::clamp(static_cast<int>(longest), kMinColumns, kMaxColumns);
  const int inner = columns - 2;  // a column of margin each side
  // Whole rows; the size depends only on the lists' lengths, never on what the last pick or the
  // messages hold, so nothing moves when they change.
  int row = 0;
  auto place = [&](vcl::TControl* control, int rows, int width) {
    control->Left = column;
    control->Top = row * line;
    control->Width = width * column;
    control->Height = rows * line;
    row += rows;
  };

  place(lbProjects_, 1, inner);
  const int projectRows = std::clamp(lstProjects_->Items.Count(), 1, kMaxProjectRows);
  place(lstProjects_, projectRows, inner);
  lstProjects_->VisibleItems = projectRows;
  ++row;
  place(lbPage_, 1, inner);  // directly above its list
  const int rows = std::clamp(lstItems_->Items.Count(), 3, kMaxListRows);
  place(lstItems_, rows, inner);
  lstItems_->VisibleItems = rows;  // clicks and PgUp/PgDn map onto the rows shown
  place(lbComment_, 2, inner);

  // As wide as the pane was last drawn (narrower on a small terminal, which widens the cells),
  // else as laid out here.
  const int shown = lstMessages_->VisibleColumns;
  wrappedAt_ = shown;
  const int width = shown > 0 ? shown : inner;
  std::vector<rtl::AnsiString> status;
  for (const rtl::AnsiString& text : status_)
    for (const rtl::AnsiString& wrapped : WrappedLines(text, width)) status.push_back(wrapped);
  if (status.size() > kMaxStatusLines) {
    status.resize(kMaxStatusLines);
    status.back() = "  ... (the whole list is in the messages log)";
  }
  lbStatus_->SetCaption(Joined(status));
  place(lbStatus_, kMaxStatusLines, inner);
  ++row;

  // The messages pane keeps its rows from the start; it shows the latest and scrolls back.
  place(lbMessages_, 1, inner);
  place(lstMessages_, kMessageRows, inner);
  lstMessages_->VisibleItems = kMessageRows;
  WrapMessages(width - 1);  // the last column is the scroll bar's

  // The button at the end of the hint line, a column clear of the frame.
  constexpr int kButtonColumns = 9;  // "[ Close ]"
  const int hintRow = row;
  place(lbHelp_, 1, inner - kButtonColumns - 2);
  btnClose_->Left = (columns - 2 - kButtonColumns) * column;
  btnClose_->Top = hintRow * line;
  btnClose_->Width = kButtonColumns * column;
  btnClose_->Height = line;

  form_->SetClientWidth(columns * column);
  form_->SetClientHeight(row * line);
}

bool NewItemsWindow::Rewrap() {
  if (lstMessages_->VisibleColumns == wrappedAt_) return false;
  Layout();
  return true;
}

void NewItemsWindow::WrapMessages(int columns) {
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
  InFrontAgain();
  ShowSelection();
}

void NewItemsWindow::InFrontAgain() {
  FillProjects();
  Layout();
  // What was told over the last row while a window in front hid the pane is in the pane now.
  vcl::Application->SetMessageLine("");
}

}  // namespace app
