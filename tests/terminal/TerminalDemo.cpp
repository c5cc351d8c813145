// terminal-demo OUTPUT: shows the small test dialog on the terminal front end and, when it
// closes, writes "result=<modal result>" and the memo's text to OUTPUT. Save with an empty
// memo shows an information box instead of closing.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "Pictures.h"
#include "vcl/Dialogs.h"
#include "vcl/Terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: terminal-demo OUTPUT\n";
    return 2;
  }
  try {
    auto d = terminal_test::MakeSmallDialog();
    std::unique_ptr<vcl::TForm> form(d.form);
    d.cancel->ModalResult = vcl::mrCancel;
    vcl::TMemo* memo = d.memo;
    vcl::TForm* f = d.form;
    d.save->OnClick = [memo, f](vcl::TObject*) {
      if (memo->Text().empty())
        vcl::MessageDlg("Nothing to save!", vcl::mtInformation, {vcl::mbOK}, 0);
      else
        f->ModalResult = vcl::mrOk;
    };
    int result;
    std::string text;
    {
      vcl::TerminalFrontEnd terminal;
      vcl::Application->SetFrontEnd(&terminal);
      result = d.form->ShowModal();
      text = memo->Text();
      vcl::Application->SetFrontEnd(nullptr);
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "result=" << result << "\n" << text;
    return out ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "terminal-demo: " << e.what() << "\n";
    return 1;
  }
}
