// The application's report of an exception: a log line and, with a front end, the error box.
// Defined above the message box it shows, which is itself a form, so that forms need not include
// the dialogs.
#include <exception>
#include <string>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace vcl {

void TApplication::ShowException(const std::exception& e) {
  const std::string message = e.what();
  Log("Error: " + message);
  // Without a front end there is nobody to show a box to; the log line is the report.
  if (!frontEnd_) return;
  MessageDlg(message, mtError, {mbOK}, 0);
}

}  // namespace vcl
