// terminal-demo OUTPUT: shows the small test dialog on the terminal front end and, when it
// closes, writes "result=<modal result>" and the memo's text to OUTPUT. Save with an empty
// memo shows an information box instead of closing; the link opens https://example.com/demo
// with the shell, whose lines go to OUTPUT.log. The memo has a popup menu of the memo's edit
// operations and a submenu that inserts "[mark]" or "[stamp]".
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "Pictures.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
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
    // The memo's menu: its items enabled as the memo can use them when it opens.
    auto* menu = new vcl::TPopupMenu(f);
    memo->PopupMenu = menu;
    const auto item = [&](vcl::TMenuItem* parent, const char* caption,
                          std::function<void()> action) {
      auto* i = new vcl::TMenuItem(f);
      i->SetCaption(caption);
      if (action) i->OnClick = [action](vcl::TObject*) { action(); };
      parent->Add(i);
      return i;
    };
    vcl::TMenuItem* root = menu->Items();
    vcl::TMenuItem* undo = item(root, "&Undo", [memo] { memo->Undo(); });
    vcl::TMenuItem* cut = item(root, "Cu&t", [memo] { memo->CutToClipboard(); });
    vcl::TMenuItem* copy = item(root, "&Copy", [memo] { memo->CopyToClipboard(); });
    vcl::TMenuItem* paste = item(root, "&Paste", [memo] { memo->PasteFromClipboard(); });
    vcl::TMenuItem* del = item(root, "&Delete", [memo] { memo->ClearSelection(); });
    item(root, "-", nullptr);
    item(root, "Select &All", [memo] { memo->SelectAll(); });
    item(root, "-", nullptr);
    vcl::TMenuItem* insert = item(root, "&Insert", nullptr);
    item(insert, "&Mark", [memo] { memo->PasteText("[mark]"); });
    item(insert, "&Stamp", [memo] { memo->PasteText("[stamp]"); });
    menu->OnPopup = [=](vcl::TObject*) {
      const bool selected = memo->SelLength() > 0;
      undo->Enabled = memo->CanUndo();
      cut->Enabled = copy->Enabled = del->Enabled = selected;
      paste->Enabled = vcl::Clipboard()->HasText();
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
