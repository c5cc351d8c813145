// The standard message box: a modal window with the kind's own caption and icon, the buttons
// asked for, the first focused. Uses rtl/.
#pragma once

#include "vcl/Forms.h"

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = rtl::Set<TMsgDlgBtn>;

// Shows the box modally and returns the modal result of the button pressed (mrOk for OK;
// Enter, Space or Esc close a box with only OK). Caption "Information", "Error", "Warning",
// "Confirmation" by kind.
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
void ShowMessage(const AnsiString& msg);

}  // namespace vcl
