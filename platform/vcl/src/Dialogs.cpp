#include "vcl/Dialogs.h"

#include <algorithm>
#include <memory>

namespace vcl {

namespace {
struct ButtonKind {
  TMsgDlgBtn kind;
  const char* name;
  const char* caption;
  int result;
};
constexpr ButtonKind kButtons[] = {
    {mbYes, "Yes", "&Yes", mrYes},
    {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},
    {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore},
    {mbAll, "All", "&All", 8},
    {mbHelp, "Help", "&Help", mrNone},
};

// The first button of the set in the order the box lays them out.
TMsgDlgBtn FirstOf(TMsgDlgButtons buttons) {
  for (const ButtonKind& k : kButtons)
    if (buttons.Contains(k.kind)) return k.kind;
  return mbOK;
}

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 6;
// Wide enough for a sentence, narrow enough that a box fits the smallest screen the terminal
// takes (64 columns) at its natural size, where a shrunk box would cut its text.
constexpr int kMaxTextWidth = 300;
}  // namespace

AnsiString MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    case mtCustom:
      break;
  }
  return Application->Title;
}

TMessageForm::TMessageForm(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons)
    : TMessageForm(msg, type, buttons, buttons.Empty() ? mbOK : FirstOf(buttons)) {}

TMessageForm::TMessageForm(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                           TMsgDlgBtn defaultButton)
    : TForm(nullptr), DlgType(type) {
  SetName("MessageBox");
  SetCaption(MessageDlgCaption(type));
  BorderStyle = bsDialog;
  BorderIcons = {biSystemMenu};
  Position = poScreenCenter;
  Font.Height = -11;

  Icon = new TLabel(this);
  Icon->SetName("Icon");
  Icon->SetParent(this);
  Icon->AutoSize = false;
  Icon->SetCaption(type == mtError          ? "X"
                   : type == mtWarning      ? "!"
                   : type == mtConfirmation ? "?"
                   : type == mtInformation  ? "i"
                                            : "");
  Icon->Visible = type != mtCustom;
  Icon->SetBounds(kMargin, kMargin, kIconSize, kIconSize);

  Message = new TLabel(this);
  Message->SetName("Message");
  Message->SetParent(this);
  Message->ShowAccelChar = false;  // a box's text is shown as written, as Windows shows it
  Message->SetCaption(msg);        // sized to the text
  if (Message->Width > kMaxTextWidth) {
    Message->AutoSize = false;
    Message->WordWrap = true;
    Message->Width = kMaxTextWidth;
    Message->AdjustSize();
  }
  const int textLeft = Icon->Visible ? kMargin + kIconSize + kMargin : kMargin;
  Message->Left = textLeft;
  Message->Top = kMargin;

  std::vector<TButton*> made;
  if (buttons.Empty()) buttons.Include(mbOK);
  TButton* byDefault = nullptr;
  for (const ButtonKind& k : kButtons) {
    if (!buttons.Contains(k.kind)) continue;
    auto* b = new TButton(this);
    if (k.kind == defaultButton) byDefault = b;
    b->SetName(k.name);
    b->SetParent(this);
    b->SetCaption(k.caption);
    b->ModalResult = static_cast<TModalResult>(k.result);
    made.push_back(b);
  }
  // Esc answers as Cancel, else No, else a lone OK.
  TButton* cancel = nullptr;
  for (TButton* b : made)
    if (b->ModalResult == mrCancel) cancel = b;
  if (!cancel)
    for (TButton* b : made)
      if (b->ModalResult == mrNo) cancel = b;
  if (!cancel && made.size() == 1 && made[0]->ModalResult == mrOk) cancel = made[0];
  if (cancel) cancel->Cancel = true;
  if (!byDefault) byDefault = made.front();
  byDefault->Default = true;

  const int rowWidth = static_cast<int>(made.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  const int contentBottom =
      std::max(Icon->Visible ? kMargin + kIconSize : 0, Message->Top + Message->Height);
  const int width = std::max({textLeft + Message->Width + kMargin, rowWidth + 2 * kMargin, 150});
  const int buttonTop = contentBottom + kMargin;
  int x = (width - rowWidth) / 2;
  for (TButton* b : made) {
    b->SetBounds(x, buttonTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }
  SetClientWidth(width);
  SetClientHeight(buttonTop + kButtonHeight + kMargin);
  SetActiveControl(byDefault);
}

std::string TMessageForm::ShownLogLine() const {
  std::string text;
  const std::string& msg = Message->Caption();
  for (std::size_t i = 0; i < msg.size(); ++i) {
    if (msg[i] == '\r' || msg[i] == '\n') {
      text += " / ";
      if (msg[i] == '\r' && i + 1 < msg.size() && msg[i + 1] == '\n') ++i;
    } else {
      text += msg[i];
    }
  }
  return "Box shown: " + Caption() + ": " + text;
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  auto box = std::make_unique<TMessageForm>(msg, type, buttons);
  return box->ShowModal();
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int,
               TMsgDlgBtn defaultButton) {
  auto box = std::make_unique<TMessageForm>(msg, type, buttons, defaultButton);
  return box->ShowModal();
}

void ShowMessage(const AnsiString& msg) {
  MessageDlg(msg, mtCustom, {mbOK}, 0);
}

}  // namespace vcl
