// The manifest dialog itself: its template, its layout (also scaled), its keys and its link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ide/TestControls.h"
#include "vcl/Classes.h"
#include "vcl/StdCtrls.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace pkgtest {
namespace {

// Closing the dialog with Alt+C still leaves its window on record, and the text is compared from
// that record. The loop counts CR LF pairs and steps over both bytes of each. The last check holds
// only if no bare line feed comes before the first pair.
TEST(Dialog, TheEditorHoldsTheFortyTemplateLinesWithCrLf) {
  Road s;
  s.OpenApp("Proj");
  StepFrontEnd& d = s.Run("%c");
  ASSERT_EQ(d.Windows().size(), 1u);
  const std::string& text = d.Windows()[0].memoText;
  EXPECT_EQ(text.size(), 1358u);
  EXPECT_EQ(text, ManifestTemplate());
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 40u);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

// Windows' MulDiv: rounds to the nearest, halves away from zero.
int Scale(int v, int m, int d) {
  // The product is widened before multiplying so that it cannot overflow an int. Adding half the
  // divisor to the magnitude rounds halves up, and the sign goes back on afterwards. For example,
  // -11 at 144 over 96 gives (1584 * 2 + 96) / 192 = 17, so -17, where plain integer division
  // would give -16. The divisor must be positive.
  const long long p = static_cast<long long>(v) * m;
  const long long q = (std::llabs(p) * 2 + d) / (2LL * d);
  return static_cast<int>(p < 0 ? -q : q);
}

// A control's place and font in design pixels, that is at 96 pixels per inch; the test scales them
// before comparing. A negative font height is the VCL's way to give the character height without
// the internal leading.
struct Geometry {
  const char* name;
  int left, top, width, height, fontHeight;
};

// The parameter is the screen's pixels per inch.
class DialogLayout : public ::testing::TestWithParam<int> {};

TEST_P(DialogLayout, FollowsTheDesignScaledToTheScreen) {
  const int ppi = GetParam();
  Road s;
  s.OpenApp("Proj");
  // This has to be set before the run, which opens the dialog that is expected at this scale.
  vcl::Screen->PixelsPerInch = ppi;
  const auto px = [&](int v) { return Scale(v, ppi, 96); };

  // The callback runs each time a window is asked for input, and only the first call inspects the
  // form. The count is checked after the run, because a callback that never ran would otherwise
  // let every expectation inside it pass unseen.
  int inspected = 0;
  s.Run("%c", [&](vcl::TCustomForm& form) {
    if (inspected++) return;
    EXPECT_EQ(form.ClientWidth(), px(734));
    EXPECT_EQ(form.ClientHeight(), px(452));
    EXPECT_EQ(form.Caption(), "Application Manifest");
    EXPECT_EQ(form.BorderStyle, vcl::bsDialog);
    EXPECT_EQ(form.Position, vcl::poScreenCenter);
    EXPECT_EQ(form.Color, vcl::clBtnFace);
    EXPECT_EQ(form.Font.Name, "Tahoma");
    EXPECT_EQ(form.Font.Charset, vcl::DEFAULT_CHARSET);
    EXPECT_EQ(form.Font.Color, vcl::clWindowText);
    EXPECT_EQ(form.Font.Height, px(-11));
    EXPECT_TRUE(static_cast<bool>(form.OnClose));

    // The numbers hang together: the editor and Cancel both end at 726, 8 short of the client
    // width of 734, and the buttons start 6 below the editor's bottom edge at 417. The link is
    // left out because its size follows its caption.
    const Geometry geometry[] = {
        {"lbWarningMessage", 8, 8, 714, 55, -13},
        {"txtManifest", 8, 64, 718, 353, -16},
        {"btnCancel", 651, 423, 75, 25, -11},
        {"btnSave", 570, 423, 75, 25, -11},
    };
    for (const Geometry& g : geometry) {
      SCOPED_TRACE(g.name);
      auto* c = dynamic_cast<vcl::TControl*>(form.FindComponent(g.name));
      // A failed ASSERT leaves only this lambda, so the script still goes on and closes the
      // dialog.
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Left, px(g.left));
      EXPECT_EQ(c->Top, px(g.top));
      EXPECT_EQ(c->Width, px(g.width));
      EXPECT_EQ(c->Height, px(g.height));
      EXPECT_EQ(c->Font.Height, px(g.fontHeight));
      EXPECT_EQ(c->Font.Name, "Tahoma");
    }

    auto* warning = dynamic_cast<vcl::TLabel*>(form.FindComponent("lbWarningMessage"));
    auto* memo = dynamic_cast<vcl::TMemo*>(form.FindComponent("txtManifest"));
    auto* cancel = dynamic_cast<vcl::TButton*>(form.FindComponent("btnCancel"));
    auto* save = dynamic_cast<vcl::TButton*>(form.FindComponent("btnSave"));
    auto* link = dynamic_cast<vcl::TLabel*>(form.FindComponent("lbLink"));
    ASSERT_TRUE(warning && memo && cancel && save && link);

    EXPECT_FALSE(warning->AutoSize);
    EXPECT_TRUE(warning->WordWrap);

    // With WantReturns on and WantTabs off, Enter types a line break while Tab moves the focus. A
    // MaxLength of 0 sets no limit on the text.
    EXPECT_EQ(memo->ScrollBars, vcl::ssBoth);
    EXPECT_FALSE(memo->WordWrap);
    EXPECT_TRUE(memo->WantReturns);
    EXPECT_FALSE(memo->WantTabs);
    EXPECT_FALSE(memo->ReadOnly);
    EXPECT_EQ(memo->MaxLength, 0);
    EXPECT_EQ(memo->TabOrder(), 0);
    EXPECT_EQ(form.ActiveControl(), memo);

    // No button is the default, so Enter presses a button only when that button has the focus. The
    // tab order of editor, Cancel, Save is what the key scripts of DialogKeys count on: one Tab
    // reaches Cancel, two reach Save.
    EXPECT_EQ(cancel->Caption(), "&Cancel");
    EXPECT_TRUE(cancel->Cancel);
    EXPECT_FALSE(cancel->Default);
    EXPECT_EQ(cancel->TabOrder(), 1);
    EXPECT_EQ(save->Caption(), "&Save");
    EXPECT_FALSE(save->Default);
    EXPECT_FALSE(save->Cancel);
    EXPECT_EQ(save->TabOrder(), 2);

    EXPECT_EQ(link->Caption(), "By: Velmor Drask");
    EXPECT_EQ(link->Left, px(8));
    EXPECT_EQ(link->Top, px(428));
    // AutoSize makes the width depend on the font's measurements, so it is only required to be
    // more than zero.
    EXPECT_TRUE(link->AutoSize);
    EXPECT_GT(link->Width, 0);
    EXPECT_EQ(link->Cursor, vcl::crHandPoint);
    EXPECT_EQ(link->Font.Height, px(-11));
    EXPECT_EQ(link->Font.Color, vcl::clHotLight);
    EXPECT_EQ(link->Font.Style, vcl::TFontStyles{vcl::fsUnderline});
    EXPECT_TRUE(static_cast<bool>(link->OnClick));
  });
  EXPECT_EQ(inspected, 1);
}

// At 96 the design numbers stand unchanged. At 144 the odd ones fall on a half and test the
// rounding: a button width of 75 becomes 112.5 and so 113.
INSTANTIATE_TEST_SUITE_P(PixelsPerInch, DialogLayout, ::testing::Values(96, 144));

// What a key script does to the dialog, seen from the outside.
struct KeysCase {
  // Also the test's name in the suite, so it must be unique and hold only letters and digits.
  const char* what;
  const char* keys;
  bool saved;
  // The editor's text when the dialog is asked for input the second time ("" = not checked).
  std::string afterFirstKey;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.what;
}

class DialogKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(DialogKeys, OnlyTheButtonsActAndNeverByDefault) {
  const KeysCase& c = GetParam();
  Road s;
  s.OpenApp("Proj");
  // Both counts are taken before the dialog exists and compared after the run, so a form or an IDE
  // object left behind by any way of closing shows up.
  const auto components = vcl::LiveComponents();
  const auto objects = ide::LiveObjects(s.Ide());

  std::vector<std::string> texts;
  s.Run(c.keys, [&](vcl::TCustomForm& form) {
    // The editor's text is noted before each key is handled: texts[0] is the untouched template
    // and texts[1] is what the first key left. A front window without the editor adds nothing.
    if (auto* memo = dynamic_cast<vcl::TMemo*>(form.FindComponent("txtManifest")))
      texts.push_back(memo->Text());
  });
  EXPECT_EQ(s.Disk().Exists("Out\\App.exe.manifest"), c.saved);
  EXPECT_EQ(ide::SaveCount(s.Ide(), s.Ide().ProjectAt(0)) > 0, c.saved);
  if (!c.afterFirstKey.empty()) {
    // Guards the index below: a script that closes the dialog with its first key yields one text
    // only, which is why such cases leave afterFirstKey empty.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], c.afterFirstKey);
  }
  // Every case ends with the dialog closed and freed.
  EXPECT_EQ(s.LastRun().Remaining(), 0u);
  EXPECT_EQ(vcl::LiveComponents(), components);
  EXPECT_EQ(ide::LiveObjects(s.Ide()), objects);
}

// EnterInEditor expects the line break ahead of the whole template, so the caret has to start at
// the very beginning of the text.
INSTANTIATE_TEST_SUITE_P(
    Focus, DialogKeys,
    ::testing::Values(
        // Enter in the editor is a line break, never Save.
        KeysCase{"EnterInEditor", "{ENTER}%c", false, "\r\n" + ManifestTemplate()},
        // Tab moves the focus and is never typed.
        KeysCase{"TabIsNotTyped", "{TAB}+{TAB}%c", false, ManifestTemplate()},
        KeysCase{"TabTabEnterSaves", "{TAB}{TAB}{ENTER}", true, ""},
        // Esc in the editor does nothing; the dialog is still there for Alt+C.
        KeysCase{"EscInEditor", "{ESC}%c", false, ManifestTemplate()},
        KeysCase{"AltSSaves", "%s", true, ""}, KeysCase{"AltCCancels", "%c", false, ""},
        KeysCase{"EscOnCancel", "{TAB}{ESC}", false, ""},
        KeysCase{"EscOnSave", "{TAB}{TAB}{ESC}", false, ""},
        KeysCase{"EnterOnCancel", "{TAB}{ENTER}", false, ""},
        KeysCase{"ClickSave", "{CLICK btnSave}", true, ""},
        KeysCase{"CloseBox", "{CLOSE}", false, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Dialog, TheLinkOpensTheMakersAddressAndLeavesTheDialogOpen) {
  Road s;
  s.OpenApp("Proj");
  std::vector<win::ShellCall> calls;
  // The hook takes the call in place of the shell and notes it, so no browser opens. ShellExecute
  // reports success with a value above 32, hence the 42.
  win::SetShellExecuteHook([&](const win::ShellCall& call) -> std::intptr_t {
    calls.push_back(call);
    return 42;
  });

  std::vector<std::string> fronts;
  // One class name is noted per key, the first before the click and the second before Alt+C.
  s.Run("{CLICK lbLink}%c", [&](vcl::TCustomForm& form) { fronts.push_back(form.ClassName()); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, "Open");
  EXPECT_EQ(calls[0].file, "https://www.example.com/velmor-drask/");
  EXPECT_EQ(calls[0].parameters, "");
  EXPECT_EQ(calls[0].directory, "");
  EXPECT_EQ(calls[0].show, win::SW_SHOWNORMAL);
  // The dialog was still the front window for the key after the click.
  EXPECT_EQ(fronts, (std::vector<std::string>{"TfrmManifestForm", "TfrmManifestForm"}));
}

}  // namespace
}  // namespace pkgtest
