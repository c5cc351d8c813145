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
constexpr int kMaxWidth = 720;
constexpr int kMaxListRows = 10;
constexpr int kMaxStatusLines = 10;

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

// The item list: the window's first focusable control. q leaves the window, and the page and
// comment follow the selection.
class NewItemsList : public vcl::TListBox {
 public:
  NewItemsList(vcl::TComponent* owner, NewItemsWindow& window)
      : vcl::TListBox(owner), window_(window) {}

  bool KeyDown(vcl::TVirtualKey key, vcl::TShiftState shift) override {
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

  lbProjects_ = MakeLabel(form, "lbProjects");
  lbPage_ = MakeLabel(form, "lbPage");
  lstItems_ = new NewItemsList(&form, *this);
  lstItems_->SetName("lstItems");
  lstItems_->SetParent(&form);
  lstItems_->Font.Height = -Scaled(11);
  lstItems_->Color = vcl::clWindow;
  lstItems_->TabStop = true;
  lstItems_->SetTabOrder(0);
  for (const auto& item : items_) lstItems_->Items.Add(item.name + " - " + item.author);
  if (items_.empty())
    lstItems_->Items.Add("(the repository is empty: no package registered an item)");
  lstItems_->ItemIndex = 0;
  lstItems_->OnDblClick = [this](vcl::TObject*) { PickSelected(); };
  lbComment_ = MakeLabel(form, "lbComment");
  lbComment_->WordWrap = true;
  lbStatus_ = MakeLabel(form, "lbStatus");
  lbStatus_->WordWrap = true;
  lbHelp_ = MakeLabel(form, "lbHelp");
  lbHelp_->SetCaption("Enter: pick the item    Esc or q: leave");
  btnClose_ = MakeControl<vcl::TButton>(form, "btnClose");
  btnClose_->SetCaption("&Close");
  btnClose_->Cancel = true;
  btnClose_->ModalResult = vcl::mrCancel;
  btnClose_->TabStop = true;
  btnClose_->SetTabOrder(1);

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

void NewItemsWindow::Layout() {
  std::vector<rtl::AnsiString> projectLines{"Projects:"};
  for (auto& line : projects_()) projectLines.push_back("  " + line);
  // Wide enough for the longest line of the list or the project manager, within bounds.
  std::size_t longest = 0;
  for (const auto& line : projectLines) longest = std::max(longest, line.size());
  for (int i = 0; i < lstItems_->Items.Count(); ++i)
    longest = std::max(longest, lstItems_->Items[i].size() + 2);
  const int width =
      std::clamp(static_cast<int>(longest) * kCharWidth + 2 * kMargin, kMinWidth, kMaxWidth);
  const int inner = width - 2 * kMargin;
  auto place = [&](vcl::TControl* control, int top, int lines) {
    control->Left = Scaled(kMargin);
    control->Top = Scaled(top);
    control->Width = Scaled(inner);
    control->Height = Scaled(lines * kLine);
    return top + lines * kLine;
  };

  int top = kMargin;
  lbProjects_->SetCaption(Joined(projectLines));
  top = place(lbProjects_, top, static_cast<int>(projectLines.size())) + kMargin;
  top = place(lbPage_, top, 1);
  const int rows = std::clamp(lstItems_->Items.Count(), 3, kMaxListRows);
  top = place(lstItems_, top, rows) + kMargin / 2;
  lstItems_->VisibleItems = rows;  // clicks and PgUp/PgDn map onto the rows shown
  top = place(lbComment_, top, 2);

  std::vector<rtl::AnsiString> status = status_;
  if (status.size() > kMaxStatusLines) {
    status.resize(kMaxStatusLines);
    status.back() = "  ... (the whole list is in the messages log)";
  }
  lbStatus_->SetCaption(Joined(status));
  lbStatus_->Visible = !status.empty();
  if (!status.empty()) top = place(lbStatus_, top, static_cast<int>(status.size())) + kMargin;
  place(lbHelp_, top, 1);
  // The button sits at the right of the help line, a row and a half tall.
  lbHelp_->Width = Scaled(inner - 88);
  btnClose_->Left = Scaled(width - kMargin - 75);
  btnClose_->Top = Scaled(top - 4);
  btnClose_->Width = Scaled(75);
  btnClose_->Height = Scaled(25);
  top += 25 + kMargin;

  form_->SetClientWidth(Scaled(width));
  form_->SetClientHeight(Scaled(top));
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
  Layout();
  ShowSelection();
}

}  // namespace app
