// Helpers for the drawing tests: a small form built in code, and the scope that installs a
// front end for a test.
#pragma once

#include <string>

#include "support/Steps.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace terminal_test {

using testsupport::FrontEndScope;

// The controls of the small test dialog: a wrapped warning, a memo with both scroll bars, two
// buttons at the bottom right and a link label at the bottom left.
struct SmallDialog {
  vcl::TForm* form;
  vcl::TLabel* warning;
  vcl::TMemo* memo;
  vcl::TButton* save;
  vcl::TButton* cancel;
  vcl::TLabel* link;
};

inline SmallDialog MakeSmallDialog() {
  using namespace vcl;
  SmallDialog d{};
  d.form = new TForm(nullptr);
  d.form->SetCaption("Small Dialog");
  d.form->BorderStyle = bsDialog;
  d.form->BorderIcons = {biSystemMenu};
  d.form->SetClientWidth(300);
  d.form->SetClientHeight(160);

  d.memo = new TMemo(d.form);
  d.memo->SetName("txtText");
  d.memo->SetParent(d.form);
  d.memo->SetBounds(8, 40, 284, 80);
  d.memo->ScrollBars = ssBoth;
  d.memo->WordWrap = false;
  d.memo->SetText("<root>\r\n\t<item a=\"1\"/>\r\n  x\tY\r\n</root>\r\n");

  d.cancel = new TButton(d.form);
  d.cancel->SetName("btnCancel");
  d.cancel->SetParent(d.form);
  d.cancel->SetCaption("&Cancel");
  d.cancel->Cancel = true;
  d.cancel->SetBounds(216, 128, 75, 25);

  d.save = new TButton(d.form);
  d.save->SetName("btnSave");
  d.save->SetParent(d.form);
  d.save->SetCaption("&Save");
  d.save->SetBounds(136, 128, 75, 25);

  d.warning = new TLabel(d.form);
  d.warning->SetName("lbWarning");
  d.warning->SetParent(d.form);
  d.warning->AutoSize = false;
  d.warning->WordWrap = true;
  d.warning->SetBounds(8, 4, 284, 34);
  d.warning->SetCaption("this text is wrapped at the width of its label.\nsecond line");

  d.link = new TLabel(d.form);
  d.link->SetName("lbLink");
  d.link->SetParent(d.form);
  d.link->Font.Style = {fsUnderline};
  d.link->Font.Color = clHotLight;
  d.link->SetCaption("By: Someone");
  d.link->SetBounds(8, 132, d.link->Width, d.link->Height);
  return d;
}

}  // namespace terminal_test
