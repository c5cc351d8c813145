// The test form: loading from the module's resources, binding, scaling, and how it behaves
// under the dialog keys in its modal loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "TestSupport.h"
#include "support/Throws.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace vcltest;

namespace {

// Loads a form from the test module's resources and drives its modal loop with scripted keys,
// clicks and callbacks. TTestForm binds its fields and handlers by name while it is constructed;
// the handlers append their names to calls, and the public members alter what Save and closing do.
// A test sets those members and creates a StepScope before ShowModal, then compares calls, the
// result and the log. Steps run in order, so a callback sees the state left by the events before
// it. Screen and Application are shared between tests, so what is changed there has to be put
// back.
class TTestForm : public TForm {
 public:
  TMemo* txtText = nullptr;
  TButton* btnCancel = nullptr;
  TButton* btnSave = nullptr;
  TLabel* lbMessage = nullptr;
  TLabel* lbLink = nullptr;

  std::vector<std::string> calls;
  // Copied into the close event's action by FormClose at the moment of closing, so a callback may
  // change it while the form is open.
  TCloseAction closeAction = caHide;
  bool saveRaises = false;
  bool saveCloses = true;
  // Runs inside the Save handler, before the handler raises or closes, so it can open a box while
  // the press is still being handled.
  std::function<void()> onSave;

  explicit TTestForm(TComponent* owner = nullptr) : TForm(owner) {
    // Called from the constructor body, when the null initialisers of the fields have already run
    // and can no longer wipe the bound pointers. The handlers capture this, so the form must stay
    // at its address.
    InitFromResource(
        TestModule(), "TfrmTestForm",
        {{FieldOf("txtText", txtText), FieldOf("btnCancel", btnCancel), FieldOf("btnSave", btnSave),
          FieldOf("lbMessage", lbMessage), FieldOf("lbLink", lbLink)},
         {{"btnSaveClick", TNotifyEvent([this](TObject*) {
             // Recorded first, so a press shows up in calls even if the handler then raises. A
             // raise also skips Close, and the form stays open.
             calls.push_back("btnSaveClick");
             if (onSave) onSave();
             if (saveRaises) throw rtl::Exception("Disk on fire");
             if (saveCloses) Close();
           })},
          {"btnCancelClick", TNotifyEvent([this](TObject*) {
             calls.push_back("btnCancelClick");
             Close();
           })},
          {"lbLinkClick", TNotifyEvent([this](TObject*) { calls.push_back("lbLinkClick"); })},
          {"FormClose", TCloseEvent([this](TObject*, TCloseAction& action) {
             calls.push_back("FormClose");
             action = closeAction;
           })}}});
  }
  AnsiString ClassName() const override { return "TfrmTestForm"; }
};

const char* const kMemoText =
    "first line\r\n\r\n\ttabbed, with a join across lines\r\nquote ' and code AB\r\n";

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen->PixelsPerInch = 96; }
  // The density belongs to the global Screen, and the scaling test ends with it at 144; without
  // the reset, forms built later elsewhere would be scaled too.
  void TearDown() override { Screen->PixelsPerInch = 96; }
};

TEST_F(FormTest, LoadsEverySettingOfTheDescription) {
  TTestForm form;
  EXPECT_EQ(form.Name(), "frmTestForm");
  EXPECT_EQ(form.Caption(), "Test Form");
  EXPECT_EQ(form.ClientWidth(), 734);
  EXPECT_EQ(form.ClientHeight(), 452);
  EXPECT_EQ(form.BorderStyle, bsDialog);
  EXPECT_EQ(form.Position, poScreenCenter);
  EXPECT_EQ(form.Color, clBtnFace);
  EXPECT_EQ(form.Font.Height, -11);
  // The checks below dereference these fields, so the test stops here if one was not bound.
  ASSERT_TRUE(form.txtText && form.btnCancel && form.btnSave && form.lbMessage && form.lbLink);

  const TMemo& memo = *form.txtText;
  EXPECT_EQ(memo.Text(), kMemoText);
  // The text ends with a line break, which starts no fifth line. The empty second line counts.
  EXPECT_EQ(memo.Lines().Count(), 4);
  EXPECT_EQ(memo.ScrollBars, ssBoth);
  EXPECT_FALSE(memo.WordWrap);
  EXPECT_FALSE(memo.WantTabs);
  EXPECT_TRUE(memo.WantReturns);
  EXPECT_EQ(memo.MaxLength, 0);
  EXPECT_FALSE(memo.ReadOnly);
  EXPECT_EQ(memo.Font.Height, -16);
  EXPECT_EQ(memo.Left, 8);
  EXPECT_EQ(memo.Width, 718);
  EXPECT_EQ(memo.TabOrder(), 0);

  EXPECT_EQ(form.btnCancel->Caption(), "&Cancel");
  EXPECT_EQ(form.btnCancel->Accelerator(), 'C');
  EXPECT_TRUE(form.btnCancel->Cancel);
  EXPECT_EQ(form.btnCancel->TabOrder(), 1);
  EXPECT_EQ(form.btnSave->Accelerator(), 'S');
  // Save reacts to Enter only when it has the focus; an Enter in the memo stays a line break.
  EXPECT_FALSE(form.btnSave->Default);
  EXPECT_EQ(form.btnSave->TabOrder(), 2);
  // Buttons that set no font take the form's.
  EXPECT_EQ(form.btnSave->Font.Height, -11);

  // Without AutoSize the label keeps the 714 by 55 of its description, while the link below is
  // measured from its caption.
  EXPECT_FALSE(form.lbMessage->AutoSize);
  EXPECT_TRUE(form.lbMessage->WordWrap);
  EXPECT_EQ(form.lbMessage->Width, 714);
  EXPECT_EQ(form.lbMessage->Height, 55);
  EXPECT_EQ(form.lbMessage->Font.Height, -13);

  EXPECT_EQ(form.lbLink->Cursor, crHandPoint);
  EXPECT_EQ(form.lbLink->Font.Color, clHotLight);
  EXPECT_TRUE(form.lbLink->Font.Style.Contains(fsUnderline));
  // Sized to its caption: 14 characters of 6 pixels, one line of 11.
  EXPECT_EQ(form.lbLink->Width, 84);
  EXPECT_EQ(form.lbLink->Height, 11);
  ASSERT_TRUE(form.OnClose);
}

TEST_F(FormTest, ScalesToTheScreensDensity) {
  struct Row {
    int ppi;
    int clientWidth, memoLeft, memoTop, memoWidth, memoHeight, memoFont, formFont, saveLeft;
  };
  // Values are scaled by ppi / 96 and rounded to the nearest, halves away from zero. At 120 the
  // client width is 734 * 1.25 = 917.5, so 918, and the memo height 353 * 1.25 = 441.25, so 441.
  // At 144 the form font is -11 * 1.5 = -16.5, so -17.
  const Row rows[] = {
      {96, 734, 8, 64, 718, 353, -16, -11, 570},
      {120, 918, 10, 80, 898, 441, -20, -14, 713},
      {144, 1101, 12, 96, 1077, 530, -24, -17, 855},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ppi);
    // Must come before the form is built, because the scaling is done while it loads.
    Screen->PixelsPerInch = r.ppi;
    TTestForm form;
    EXPECT_EQ(form.PixelsPerInch, r.ppi);
    EXPECT_EQ(form.ClientWidth(), r.clientWidth);
    EXPECT_EQ(form.txtText->Left, r.memoLeft);
    EXPECT_EQ(form.txtText->Top, r.memoTop);
    EXPECT_EQ(form.txtText->Width, r.memoWidth);
    EXPECT_EQ(form.txtText->Height, r.memoHeight);
    EXPECT_EQ(form.txtText->Font.Height, r.memoFont);
    EXPECT_EQ(form.Font.Height, r.formFont);
    EXPECT_EQ(form.btnSave->Left, r.saveLeft);
  }
}

TEST_F(FormTest, TabTabEnterFromTheMemoPressesTheControlWithTabOrderTwo) {
  TTestForm form;
  // The focus starts on the memo (tab order 0); the first Tab reaches Cancel (1), the second Save
  // (2), and Enter presses the focused button.
  StepScope s({[&](TCustomForm& f) { EXPECT_EQ(f.ActiveControl(), form.txtText); }, Key(VK_TAB),
               Key(VK_TAB), [&](TCustomForm& f) { EXPECT_EQ(f.ActiveControl(), form.btnSave); },
               Key(VK_RETURN)});
  // Save gives mrCancel as well: its handler just calls Close and sets no result of its own.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.calls, (std::vector<std::string>{"btnSaveClick", "FormClose"}));
  EXPECT_EQ(s.log, std::vector<std::string>{"Form shown: Test Form"});
  EXPECT_TRUE(Screen->ModalStack().empty());
}

TEST_F(FormTest, EnterAndEscInTheMemoAndEscOnAButton) {
  TTestForm form;
  StepScope s({Key(VK_RETURN), Key(VK_ESCAPE), Key(VK_TAB, {ssShift}),
               [&](TCustomForm& f) {
                 // Enter broke the line; Esc did nothing; Shift+Tab wrapped round to Save.
                 EXPECT_EQ(form.txtText->Text(), std::string("\r\n") + kMemoText);
                 // The line break typed at the start counts as two characters, \r and \n.
                 EXPECT_EQ(form.txtText->CaretPos(), 2u);
                 EXPECT_TRUE(form.calls.empty());
                 EXPECT_EQ(f.ActiveControl(), form.btnSave);
               },
               Key(VK_ESCAPE)});
  // The last Esc was sent with Save focused, yet it pressed btnCancel, the button whose Cancel is
  // set.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.calls, (std::vector<std::string>{"btnCancelClick", "FormClose"}));
}

TEST_F(FormTest, TabIsNeverTypedIntoTheMemo) {
  TTestForm form;
  // A tab that arrives as a typed character moves the focus just as the key does, because the memo
  // has WantTabs off. Space then presses Cancel.
  StepScope s({Char("\t"), [&](TCustomForm& f) { EXPECT_EQ(f.ActiveControl(), form.btnCancel); },
               Key(VK_SPACE)});
  form.ShowModal();
  EXPECT_EQ(form.txtText->Text(), kMemoText);
  EXPECT_EQ(form.calls.front(), "btnCancelClick");
}

TEST_F(FormTest, AltLetterPressesTheButtonWithThatAcceleratorFromTheMemo) {
  TTestForm form;
  StepScope s({Char("x"), Key('S', {ssAlt})});
  form.ShowModal();
  EXPECT_EQ(form.calls, (std::vector<std::string>{"btnSaveClick", "FormClose"}));
  EXPECT_EQ(form.txtText->Text(), std::string("x") + kMemoText);
}

// On a button a bare letter is its accelerator, as Windows dialogs take it; in the memo it is
// typed. Letters no control answers to, and disabled buttons, press nothing.
TEST_F(FormTest, ABareLetterOnAButtonPressesTheButtonWithThatAccelerator) {
  struct Case {
    const char* name;
    std::vector<Step> keys;
    std::vector<std::string> calls;
    std::string typed;  // in front of the memo's text
  } cases[] = {
      {"s on Cancel presses Save", {Key(VK_TAB), Char("s")}, {"btnSaveClick", "FormClose"}, ""},
      {"C on Save presses Cancel",
       {Key(VK_TAB), Key(VK_TAB), Char("C")},
       {"btnCancelClick", "FormClose"},
       ""},
      {"a key script's letter key on a button",
       {Key(VK_TAB), Key('S')},
       {"btnSaveClick", "FormClose"},
       ""},
      {"typed in the memo", {Char("s"), Char("c"), {CloseBoxInput{}}}, {"FormClose"}, "sc"},
      {"a letter no button has", {Key(VK_TAB), Char("x"), {CloseBoxInput{}}}, {"FormClose"}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestForm form;
    StepScope s(c.keys);
    form.ShowModal();
    EXPECT_EQ(form.calls, c.calls);
    EXPECT_EQ(form.txtText->Text(), c.typed + kMemoText);
  }
  TTestForm form;
  form.btnSave->Enabled = false;
  StepScope s({Key(VK_TAB), Char("s"), {CloseBoxInput{}}});
  form.ShowModal();
  EXPECT_EQ(form.calls, std::vector<std::string>{"FormClose"});
}

// A click by a name the window lacks is refused with the names a click can reach.
TEST_F(FormTest, AClickOnAMissingControlNamesTheControlsThereAre) {
  TTestForm form;
  form.btnCancel->Visible = false;
  StepScope s({{ClickControlInput{"btnNope"}}, Key(VK_RETURN), {CloseBoxInput{}}});
  form.ShowModal();
  EXPECT_EQ(s.log.at(1),
            "Error: The window \"Test Form\" has no control named btnNope; it has txtText, "
            "btnSave, lbLink");
}

TEST_F(FormTest, DisabledOrHiddenControlsTakeNoFocusAndNoClicks) {
  TTestForm form;
  form.btnSave->Enabled = false;
  form.btnCancel->Visible = false;
  // Alt+S and the click both aim at the disabled Save and do nothing. Tab finds no other control,
  // since Cancel is hidden, so the close box is the way left to end the loop.
  StepScope s({Key('S', {ssAlt}),
               {vcl::ClickControlInput{"btnSave"}},
               Key(VK_TAB),
               [&](TCustomForm& f) {
                 EXPECT_EQ(f.ActiveControl(), form.txtText);  // the only control left
                 EXPECT_TRUE(form.calls.empty());
               },
               {vcl::CloseBoxInput{}}});
  form.ShowModal();
  EXPECT_EQ(form.calls, std::vector<std::string>{"FormClose"});
}

TEST_F(FormTest, AControlFreedWhileTheFormLivesLeavesItsTabOrderAndTheFocus) {
  TTestForm form;
  form.SetActiveControl(form.txtText);
  delete form.txtText;
  EXPECT_EQ(form.ActiveControl(), nullptr);
  EXPECT_EQ(form.FindControl("txtText"), nullptr);
  // The tab order holds the buttons alone, renumbered.
  const std::vector<TWinControl*> tabs = form.TabList();
  EXPECT_EQ(tabs.size(), 2u);
  for (const TWinControl* c : tabs) EXPECT_TRUE(c == form.btnSave || c == form.btnCancel);
  EXPECT_EQ(form.btnCancel->TabOrder() + form.btnSave->TabOrder(), 1);
  form.SelectNext(true);
  EXPECT_NE(form.ActiveControl(), nullptr);
}

TEST_F(FormTest, ClickingTheLinkRunsItsHandlerAndLeavesTheFormOpen) {
  TTestForm form;
  const TLabel& link = *form.lbLink;
  // Clicks are given in form coordinates, taken from the controls' own positions. The link's
  // handler does not close the form, so the loop goes on until the click on Cancel.
  StepScope s({{vcl::ClickInput{link.Left + 2, link.Top + 2}},
               [&](TCustomForm&) {
                 EXPECT_EQ(form.calls, std::vector<std::string>{"lbLinkClick"});
                 EXPECT_TRUE(form.IsModal());
               },
               {vcl::ClickInput{1, 1}},  // on nothing
               {vcl::ClickInput{form.btnCancel->Left + 1, form.btnCancel->Top + 1}}});
  form.ShowModal();
  EXPECT_EQ(form.calls, (std::vector<std::string>{"lbLinkClick", "btnCancelClick", "FormClose"}));
}

// A button acts on the release of a press that began on it, over it.
TEST_F(FormTest, AButtonActsOnTheReleaseOfAPressThatBeganOnIt) {
  constexpr int kOff = 1000;  // beyond the button (and the window)
  // Offsets count from the button's left edge, so -3 begins the press just outside it. What
  // decides is where the press began and where it ended: leaving and coming back still presses,
  // while a release on the button after a press beside it does not.
  struct Case {
    const char* what;
    int downDx, moveDx, upDx;  // from the button's left edge, on its second row of pixels
    bool pressed;
  } cases[] = {
      {"press and release on it", 1, 2, 5, true},
      {"dragged off before the release", 1, kOff, kOff, false},
      {"dragged off and back", 1, kOff, 2, true},
      {"pressed beside it, released on it", -3, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestForm form;
    const TButton& b = *form.btnSave;
    const auto at = [&](TMouseAction action, int dx) {
      return Step{vcl::InputEvent{vcl::MouseInput{action, b.Left + dx, b.Top + 1, {}}}};
    };
    StepScope s({at(TMouseAction::Down, c.downDx),
                 at(TMouseAction::Move, c.moveDx),
                 [&](TCustomForm&) { EXPECT_TRUE(form.calls.empty()) << "acted on the press"; },
                 at(TMouseAction::Up, c.upDx),
                 [&](TCustomForm&) { EXPECT_EQ(form.calls.empty(), !c.pressed); },
                 {vcl::CloseBoxInput{}}});
    form.ShowModal();
    // Save records its name before it closes the form, so it comes first if the button acted.
    // Otherwise the close box ends the loop and FormClose is the first entry.
    EXPECT_EQ(form.calls.front(), c.pressed ? "btnSaveClick" : "FormClose");
  }
}

TEST_F(FormTest, AHandlerThatRaisesLeavesTheFormOpenAndShowsAnErrorBox) {
  TTestForm form;
  form.saveRaises = true;
  // The exception does not leave ShowModal: it is shown in a box above the form, making two modal
  // windows. Enter closes the box alone, the form is in front again, and it takes the close box to
  // end it.
  StepScope s({Key('S', {ssAlt}),
               [&](TCustomForm& front) {
                 auto* box = dynamic_cast<TMessageForm*>(&front);
                 ASSERT_NE(box, nullptr);
                 EXPECT_EQ(box->Caption(), "Error");
                 EXPECT_EQ(box->DlgType, mtError);
                 EXPECT_EQ(box->Message->Caption(), "Disk on fire");
                 EXPECT_EQ(Screen->ModalStack().size(), 2u);
               },
               Key(VK_RETURN),
               [&](TCustomForm& front) {
                 EXPECT_EQ(&front, &form);
                 EXPECT_EQ(Screen->ModalStack().size(), 1u);
               },
               {vcl::CloseBoxInput{}}});
  EXPECT_EQ(form.ShowModal(), mrCancel);
  // FormClose comes from the close box here, as the raise kept Save from reaching Close.
  EXPECT_EQ(form.calls, (std::vector<std::string>{"btnSaveClick", "FormClose"}));
  EXPECT_EQ(s.log, (std::vector<std::string>{"Form shown: Test Form", "Error: Disk on fire",
                                             "Box shown: Error: Disk on fire"}));
}

// One press sees one input number, also after a box its handler opened has taken inputs of its
// own; the next press has another, and outside any handling there is none.
TEST_F(FormTest, TheInputUnderWayIsTheSameBeforeAndAfterABoxItsHandlerOpens) {
  TTestForm form;
  // Keeps the form open after a press, so that one modal loop can take two of them.
  form.saveCloses = false;
  std::vector<std::uint64_t> seen;
  // Every press adds two numbers, one from before the box and one from after it: seen[0] and
  // seen[1] for the first press, seen[2] and seen[3] for the second.
  form.onSave = [&] {
    seen.push_back(Application->CurrentInput());
    MessageDlg("Saved?", mtInformation, {mbOK}, 0);
    seen.push_back(Application->CurrentInput());
  };
  // Stays 0 if the callback never runs, and the last check then fails because seen[0] is not 0.
  std::uint64_t inBox = 0;
  StepScope s({Key('S', {ssAlt}),
               [&](TCustomForm& front) {
                 EXPECT_NE(&front, &form);
                 inBox = Application->CurrentInput();
               },
               Key(VK_SPACE),
               // Between two presses nothing is under way.
               [&](TCustomForm&) { EXPECT_EQ(Application->CurrentInput(), 0u); },
               Key('S', {ssAlt}),
               Key(VK_RETURN),
               {vcl::CloseBoxInput{}}});
  EXPECT_EQ(Application->CurrentInput(), 0u);
  form.ShowModal();
  EXPECT_EQ(Application->CurrentInput(), 0u);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[0], 0u);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[3], seen[2]);
  EXPECT_NE(seen[2], seen[0]);
  // While the box waits, the press that opened it is still under way.
  EXPECT_EQ(inBox, seen[0]);
}

TEST_F(FormTest, CloseActionNoneKeepsTheFormOpen) {
  TTestForm form;
  form.closeAction = caNone;
  StepScope s({{vcl::CloseBoxInput{}},
               [&](TCustomForm&) {
                 EXPECT_TRUE(form.IsModal());
                 // The refused close must also clear the result, as a result other than mrNone
                 // would end the loop.
                 EXPECT_EQ(form.ModalResult, mrNone);
                 form.closeAction = caHide;
               },
               {vcl::CloseBoxInput{}}});
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.calls, (std::vector<std::string>{"FormClose", "FormClose"}));
}

TEST_F(FormTest, CloseActionFreeFreesTheFormAfterItsLoop) {
  const std::int64_t before = LiveComponents();
  // Created without an owner and not deleted here: caFree has the form freed when its loop ends.
  // After ShowModal the pointer is dangling, so just the count and the modal stack are checked.
  auto* form = new TTestForm;
  EXPECT_EQ(LiveComponents(), before + 6);  // the form and its five controls
  form->closeAction = caFree;
  StepScope s({Key(VK_TAB), Key(VK_RETURN)});  // Cancel
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(LiveComponents(), before);
  EXPECT_TRUE(Screen->ModalStack().empty());
}

TEST_F(FormTest, RunningOutOfInputNamesTheWaitingWindowAndLeavesItAlive) {
  const std::int64_t before = LiveComponents();
  auto* form = new TTestForm;
  // Takes effect on a close, and running out of input is not one. The form therefore survives the
  // exception and the test deletes it itself.
  form->closeAction = caFree;
  {
    StepScope s({Char("a")});
    if (const auto e = testsupport::Thrown<EInputExhausted>([&] { form->ShowModal(); })) {
      EXPECT_STREQ(e->what(), "the key script ran out while the window \"Test Form\" was waiting");
      EXPECT_EQ(e->WindowCaption(), "Test Form");
      EXPECT_EQ(e->GetReason(), EInputExhausted::Reason::InputEnded);
    }
  }
  EXPECT_TRUE(Screen->ModalStack().empty());
  EXPECT_FALSE(form->IsModal());
  EXPECT_EQ(form->txtText->Text().substr(0, 1), "a");
  delete form;
  EXPECT_EQ(LiveComponents(), before);
}

TEST_F(FormTest, ShowModalWithoutAFrontEndThrows) {
  // No StepScope here, so nothing can supply input; the reason is NoFrontEnd, as opposed to
  // InputEnded for a script that ran out.
  TTestForm form;
  if (const auto e = testsupport::Thrown<EInputExhausted>([&] { form.ShowModal(); })) {
    EXPECT_EQ(e->WindowCaption(), "Test Form");
    EXPECT_EQ(e->GetReason(), EInputExhausted::Reason::NoFrontEnd);
  }
  EXPECT_TRUE(Screen->ModalStack().empty());
}

TEST_F(FormTest, AMissingDescriptionIsAFilerError) {
  class TOther : public TForm {
   public:
    TOther() : TForm(nullptr) { InitFromResource(TestModule(), "TfrmOther", {}); }
  };
  // The constructor throws, so no TOther ever comes to exist. The message gives the resource name,
  // which is the class name in capitals, and the name of the module searched.
  EXPECT_EQ(testsupport::ThrownMessage<EFilerError>([&] { TOther other; }),
            "Form description TFRMOTHER is not among the resources of vcl-tests");
}

}  // namespace
