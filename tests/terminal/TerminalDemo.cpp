// terminal-demo OUTPUT: shows the small test dialog on the terminal front end and, when it
// closes, writes "result=<modal result>" and the memo's text to OUTPUT. Save with an empty
// memo shows an information box instead of closing; the link opens https://example.com/demo
// with the shell, whose lines go to OUTPUT.log.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "Pictures.h"
#include "vcl/Dialogs.h"
#include "vcl/Terminal.h"
#include "win/Windows.h"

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
    const std::string shellLog = std::string(argv[1]) + ".log";
    win::SetShellLog([&shellLog](const rtl::AnsiString& line) {
      std::ofstream(shellLog, std::ios::app) << line << "\n";
    });
    d.link->OnClick = [](vcl::TObject*) {
      win::ShellExecute(0, "Open", "https://example.com/demo", "", "", win::SW_SHOWNORMAL);
    };
    std::string result;
    {
      vcl::TerminalFrontEnd terminal;
      vcl::Application->SetFrontEnd(&terminal);
      try {
        result = "result=" + std::to_string(d.form->ShowModal());
      } catch (const vcl::EInterrupted& e) {
        // Ended by a signal: the terminal is given back below, and what was typed is kept.
        result = e.what();
      }
      vcl::Application->SetFrontEnd(nullptr);
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << result << "\n" << memo->Text();
    return out ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "terminal-demo: " << e.what() << "\n";
    return 1;
  }
}
