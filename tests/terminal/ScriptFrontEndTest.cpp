// The script front end: steps reach the front window in order, snapshots print the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "Pictures.h"
#include "support/Throws.h"
#include "vcl/Dialogs.h"
#include "vcl/KeyScript.h"

namespace {

using namespace vcl;
using terminal_test::FrontEndScope;
using terminal_test::MakeSmallDialog;

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

TEST(ScriptFrontEnd, SnapshotsShowEachStateAndTheScriptGoesOn) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  d.save->ModalResult = mrOk;
  std::ostringstream out;
  ScriptFrontEnd script(ParseKeyScript("{SNAPSHOT}ab{SNAPSHOT}%s"), out, 56, 18);
  FrontEndScope scope(&script);
  EXPECT_EQ(d.form->ShowModal(), mrOk);
  EXPECT_EQ(script.Remaining(), 0u);

  const std::string separator = std::string(56, '=') + "\n";
  const std::vector<std::string> parts = Split(out.str(), separator);
  ASSERT_EQ(parts.size(), 3u) << out.str();
  EXPECT_EQ(parts[2], "");
  EXPECT_NE(parts[0].find("│ <root>"), std::string::npos) << parts[0];
  EXPECT_NE(parts[1].find("│ ab<root>"), std::string::npos) << parts[1];
  // Each snapshot is the whole screen, one line per row, then the focus.
  EXPECT_EQ(std::count(parts[0].begin(), parts[0].end(), '\n'), 18 + 1);
  EXPECT_TRUE(parts[0].ends_with("\nfocus: txtText\n")) << parts[0];
  EXPECT_EQ(d.memo->Text().substr(0, 8), "ab<root>");
}

TEST(ScriptFrontEnd, TooSmallSnapshotSaysSoAndTheScriptGoesOn) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  std::ostringstream out;
  ScriptFrontEnd script(ParseKeyScript("{TAB}{SNAPSHOT}{CLOSE}"), out, 20, 6);
  FrontEndScope scope(&script);
  EXPECT_EQ(d.form->ShowModal(), mrCancel);
  EXPECT_EQ(out.str(), "\n\n    needs 27x10\n    Ctrl+C quits\n\n\nfocus: btnCancel\n" +
                           std::string(20, '=') + "\n");
}

TEST(ScriptFrontEnd, RunningOutWhileAWindowWaitsNamesIt) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  std::ostringstream out;
  ScriptFrontEnd script(ParseKeyScript("x{SNAPSHOT}"), out);
  FrontEndScope scope(&script);
  if (const auto e = testsupport::Thrown<EInputExhausted>([&] { d.form->ShowModal(); })) {
    EXPECT_NE(std::string(e->what()).find("\"Small Dialog\""), std::string::npos) << e->what();
  }
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(d.memo->Text().substr(0, 7), "x<root>");
  EXPECT_NE(out.str().find("│ x<root>"), std::string::npos);
}

// A click by a name the front window lacks refuses the script there, naming what it has, and
// ends every window: a box open over the dialog, and the dialog beneath, whose own control the
// script named while the box was in front.
TEST(ScriptFrontEnd, AClickOnAControlTheFrontWindowLacksRefusesTheScript) {
  auto d = MakeSmallDialog();
  std::unique_ptr<TForm> owner(d.form);
  bool boxClosed = false;
  d.save->OnClick = [&](TObject*) {
    MessageDlg("Saved?", mtConfirmation, {mbYes, mbNo}, 0);
    boxClosed = true;
  };
  std::ostringstream out;
  ScriptFrontEnd script(ParseKeyScript("x{CLICK btnSave}{CLICK btnCancel}y"), out);
  FrontEndScope scope(&script);
  const auto e = testsupport::Thrown<EKeyScriptRefused>([&] { d.form->ShowModal(); });
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->what(),
               "key script: {CLICK btnCancel}: The window \"Confirmation\" has no control named "
               "btnCancel; it has Yes, No");
  EXPECT_EQ(e->GetReason(), EInputExhausted::Reason::Refused);
  EXPECT_FALSE(boxClosed);
  EXPECT_TRUE(Screen->ModalStack().empty());
  EXPECT_EQ(script.Remaining(), 2u);  // the refused click and the y after it
  EXPECT_EQ(d.memo->Text().substr(0, 7), "x<root>");
}

}  // namespace
