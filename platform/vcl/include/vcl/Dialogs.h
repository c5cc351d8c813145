// The standard message box: a modal window with the kind's own caption and icon, the buttons
// asked for, the first focused. Uses rtl/.
#pragma once

#include "vcl/Forms.h"

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = rtl::Set<TMsgDlgBtn>;

// The box itself, built in code: a TLabel "Icon" whose caption is the kind's symbol ("i", "X",
// "!", "?"), a TLabel "Message" with the text, and the buttons named after their kind ("OK",
// "Cancel", "Yes", ...). The default button (the first, or the one named) has the focus, so
// Enter presses it. Drawing code may look at DlgType.
class TMessageForm : public TForm {
 public:
  TMessageForm(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
  TMessageForm(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
               TMsgDlgBtn defaultButton);
  AnsiString ClassName() const override { return "TMessageForm"; }
  TMsgDlgType DlgType;
  TLabel* Icon = nullptr;
  TLabel* Message = nullptr;
  // "Box shown: <Caption>: <text>", line breaks of the text shown as " / ".
  std::string ShownLogLine() const override;
};

// The caption of a box of that kind ("Information"; the application's title for mtCustom).
AnsiString MessageDlgCaption(TMsgDlgType type);

// Shows the box modally and returns the modal result of the button pressed (mrOk for OK;
// Enter, Space or Esc close a box with only OK). Caption "Information", "Error", "Warning",
// "Confirmation" by kind.
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
// The same with the button Enter presses named (one of `buttons`; else the first is).
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
               TMsgDlgBtn defaultButton);
void ShowMessage(const AnsiString& msg);

}  // namespace vcl
