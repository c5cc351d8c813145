// Form descriptions: what the parser accepts, and the message of each fault, word for word.
#include <gtest/gtest.h>

#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "support/Throws.h"
#include "vcl/FormReader.h"
#include "vcl/Menus.h"

using namespace vcl;

namespace {

// Feeds form descriptions to the parser and applies them to a plain TForm, then checks the
// controls that result or the exact text of the fault. Fixture holds the form together with the
// field and handler names that a description may bind to, and its Load parses and applies in one
// call, so faults of both stages come out of the same place. ExpectRefused builds a new Fixture
// for each text, which keeps a half-applied description away from the next row. Tests of values
// alone skip the form and read the DfmObject tree that the parser returns.
struct Fixture {
  TForm form{nullptr};
  // Null until Load binds it to the control of the same name. A description without such a control
  // is refused, so texts meant to load must contain a txtMemo.
  TMemo* txtMemo = nullptr;
  // The two handlers have different event types on purpose of the checks: FormClose is a known
  // name, yet OnClick must refuse it because it is not a TNotifyEvent.
  FormBindings bindings{{FieldOf("txtMemo", txtMemo)},
                        {{"btnClick", TNotifyEvent([](TObject*) {})},
                         {"FormClose", TCloseEvent([](TObject*, TCloseAction&) {})}}};
  // The parse is an argument of the apply call, so a text with a syntax fault throws before the
  // form is touched. TFRMX is the resource name that messages quote; TfrmX is the class the root
  // object must declare.
  void Load(std::string_view text) {
    ApplyFormDescription(form, ParseFormDescription(text, "TFRMX"), "TFRMX", "TfrmX", bindings);
  }
};

std::string Form(std::string_view body) {
  return "object frmX: TfrmX\n" + std::string(body) + "  object txtMemo: TMemo\n  end\nend\n";
}

// The description is refused with exactly this message (after the resource's name).
void ExpectRefused(const std::string& text, const std::string& message) {
  SCOPED_TRACE(text);
  Fixture f;
  EXPECT_EQ(testsupport::ThrownMessage<EFilerError>([&] { f.Load(text); }),
            "Form description TFRMX, " + message);
}

TEST(FormReaderTest, FaultsAreReportedWithTheResourceAndTheLine) {
  struct Row {
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      // error case: structure
      {"", "line 1: expected 'object', found the end of the description"},
      {"inherited frmX: TfrmX\nend", "line 1: expected 'object', found 'inherited'"},
      {"object = 1\nend", "line 1: expected the name and class of the object, found '='"},
      {"object frmX: 12\nend", "line 1: expected the class of frmX, found '12'"},
      {"object frmX: TfrmX\n  Left 3\nend", "line 2: expected '=' after Left, found '3'"},
      {"object frmX: TfrmX\n  Left =\nend", "line 3: expected the value of Left, found 'end'"},
      {"object frmX: TfrmX\n  = 3\nend",
       "line 2: expected a property, 'object' or 'end', found '='"},
      {"object frmX: TfrmX\n  object txtMemo: TMemo\n  end\n",
       "line 4: the description ends before the 'end' of frmX"},
      {"object frmX: TfrmX\nend\nend", "line 3: unexpected text after the final 'end': 'end'"},
      // error case: values
      {"object frmX: TfrmX\n  Caption = 'open\nend", "line 2: unterminated string"},
      {"object frmX: TfrmX\n  Caption = 'a' +\nend",
       "line 3: expected a string after '+', found 'end'"},
      {"object frmX: TfrmX\n  Caption = #70000\nend", "line 2: invalid character code #70000"},
      {"object frmX: TfrmX\n  Caption = #x\nend", "line 2: expected digits after '#'"},
      {"object frmX: TfrmX\n  Left = 99999999999\nend",
       "line 2: integer 99999999999 is out of range"},
      {"object frmX: TfrmX\n  Left = 1.5\nend", "line 2: invalid number '1.5'"},
      {"object frmX: TfrmX\n  Left = -x\nend",
       "line 2: expected a number after the sign, found 'x'"},
      {"object frmX: TfrmX\n  Left = @\nend", "line 2: unexpected character '@'"},
      {"object frmX: TfrmX\n  Font.Style = [fsBold fsItalic]\nend",
       "line 2: expected ',' or ']' in the set, found 'fsItalic'"},
      {"object frmX: TfrmX\n  Font.Style = [fsBold,]\nend",
       "line 2: expected a name after ',' in the set, found ']'"},
      {"object frmX: TfrmX\n  DesignSize = ( 1 = )\nend",
       "line 2: expected a value or ')' in the list, found '='"},
  };
  for (const Row& r : rows) ExpectRefused(r.text, r.message);
}

TEST(FormReaderTest, DescriptionsThatDoNotFitTheFormClass) {
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"object frmX: TfrmY\nend", "line 1: the root object is of class TfrmY, not TfrmX"},
      {Form("  object txtMemo: TMemo\n    Colour = clRed\n  end\n"),
       "line 3: unknown property 'Colour' of TMemo"},
      {Form("  Colour = clRed\n"), "line 2: unknown property 'Colour' of TfrmX"},
      {Form("  object edtName: TEdit\n  end\n"), "line 2: unknown class 'TEdit'"},
      {Form("  object btnX: TButton\n    OnClick = btnClik\n  end\n"),
       "line 3: unknown handler 'btnClik' for property 'OnClick' of TButton"},
      {Form("  object btnX: TButton\n    OnClick = FormClose\n  end\n"),
       "line 3: handler 'FormClose' does not fit property 'OnClick' of TButton"},
      {Form("  BorderStyle = bsRound\n"),
       "line 2: invalid value bsRound for property 'BorderStyle' of TfrmX"},
      {Form("  Left = 'ten'\n"), "line 2: invalid value 'ten' for property 'Left' of TfrmX"},
      {Form("  Scaled = 1\n"), "line 2: invalid value 1 for property 'Scaled' of TfrmX"},
      {Form("  Font.Style = [fsBold, fsWide]\n"),
       "line 2: invalid value fsWide in property 'Font.Style' of TfrmX"},
      {Form("  object btnX: TButton\n  end\n  object btnX: TButton\n  end\n"),
       "line 4: duplicate name 'btnX'"},
      {Form("  object lbX: TLabel\n    FocusControl = txtNone\n  end\n"),
       "line 3: unknown control 'txtNone' for property 'FocusControl' of TLabel"},
      {Form("  object lbX: TLabel\n    object btnX: TButton\n    end\n  end\n"),
       "line 3: TLabel cannot contain other controls"},
      {"object frmX: TfrmX\n  object txtMemo: TButton\n  end\nend",
       "line 2: Field txtMemo has class TButton, which does not fit its declaration"},
      // popup menus
      {Form("  PopupMenu = pmNone\n"),
       "line 2: unknown popup menu 'pmNone' for property 'PopupMenu' of TfrmX"},
      {Form("  object btnX: TButton\n    PopupMenu = btnX\n  end\n"),
       "line 3: unknown popup menu 'btnX' for property 'PopupMenu' of TButton"},
      {Form("  object miX: TMenuItem\n  end\n"), "line 2: a menu item must be inside a menu"},
      {Form("  object pmX: TPopupMenu\n    object btnX: TButton\n    end\n  end\n"),
       "line 3: TPopupMenu can hold only menu items, not TButton"},
      {Form("  object pmX: TPopupMenu\n    object miX: TMenuItem\n      Shortcut = 1\n    end\n"
            "  end\n"),
       "line 4: unknown property 'Shortcut' of TMenuItem"},
      {Form("  object pmX: TPopupMenu\n    OnPopup = FormClose\n  end\n"),
       "line 3: handler 'FormClose' does not fit property 'OnPopup' of TPopupMenu"},
      {Form("  object pmX: TPopupMenu\n  end\n  object miX: TButton\n  end\n"
            "  object pmY: TPopupMenu\n    object miX: TMenuItem\n    end\n  end\n"),
       "line 7: duplicate name 'miX'"},
  };
  for (const Row& r : rows) ExpectRefused(r.text, r.message);
  Fixture f;
  EXPECT_EQ(testsupport::ThrownMessage<EFilerError>([&] { f.Load("object frmX: TfrmX\nend"); }),
            "Form description TFRMX: the form class has a field txtMemo, but the description has "
            "no control of that name");
}

TEST(FormReaderTest, PopupMenusAreComponentsOfTheFormThatControlsName) {
  TForm form(nullptr);
  TMemo* txtMemo = nullptr;
  TPopupMenu* pmEdit = nullptr;
  TMenuItem* miUndo = nullptr;
  std::vector<std::string> calls;
  const FormBindings bindings{
      {FieldOf("txtMemo", txtMemo), FieldOf("pmEdit", pmEdit), FieldOf("miUndo", miUndo)},
      {{"miClick", TNotifyEvent([&](TObject*) { calls.push_back("click"); })},
       {"pmPopup", TNotifyEvent([&](TObject*) { calls.push_back("popup"); })}}};
  // The menu written after the control that names it, as designers write them.
  ApplyFormDescription(form,
                       ParseFormDescription(R"(object frmX: TfrmX
  object txtMemo: TMemo
    PopupMenu = pmEdit
  end
  object pmEdit: TPopupMenu
    AutoPopup = False
    OnPopup = pmPopup
    object miUndo: TMenuItem
      Caption = '&Undo'
      Enabled = False
      OnClick = miClick
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object miMore: TMenuItem
      Caption = '&More'
      Checked = True
      Visible = False
      object miInner: TMenuItem
        Caption = 'Inner'
      end
    end
  end
end
)",
                                            "TFRMX"),
                       "TFRMX", "TfrmX", bindings);
  ASSERT_TRUE(txtMemo && pmEdit && miUndo);
  EXPECT_EQ(txtMemo->PopupMenu, pmEdit);
  EXPECT_EQ(form.ControlCount(), 1);  // the menu is no control
  EXPECT_EQ(pmEdit->Owner(), &form);
  EXPECT_FALSE(pmEdit->AutoPopup);
  const TMenuItem* root = pmEdit->Items();
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(0), miUndo);
  EXPECT_EQ(miUndo->Caption(), "&Undo");
  EXPECT_FALSE(miUndo->Enabled);
  EXPECT_TRUE(root->Items(1)->IsLine());
  const TMenuItem* more = root->Items(2);
  EXPECT_TRUE(more->Checked);
  EXPECT_FALSE(more->Visible);
  ASSERT_EQ(more->Count(), 1);
  EXPECT_EQ(more->Items(0)->Name(), "miInner");
  EXPECT_EQ(form.FindComponent("miInner"), more->Items(0));
  miUndo->Enabled = true;
  miUndo->Click();
  pmEdit->OnPopup(pmEdit);
  EXPECT_EQ(calls, (std::vector<std::string>{"click", "popup"}));
}

TEST(FormReaderTest, StringsCodesJoinsSetsAndLists) {
  const DfmObject root = ParseFormDescription(
      "object frmX: TfrmX\r\n"
      "  Caption = 'It''s'#13#10'two' +\r\n"
      "    ' lines'\r\n"
      "  Left = -12\r\n"
      "  Font.Style = [fsBold, fsUnderline]\r\n"
      "  BorderIcons = []\r\n"
      "  DesignSize = (\r\n    734\r\n    452)\r\n"
      "  object lbA: TLabel\r\n  end\r\n"
      "  object TLabel\r\n  end\r\n"
      "end\r\n",
      "TFRMX");
  EXPECT_EQ(root.name, "frmX");
  ASSERT_EQ(root.properties.size(), 5u);
  // The doubled quote becomes one, #13#10 becomes a line break inside the string, and the + joins
  // the piece on the next line.
  EXPECT_EQ(root.properties[0].value.text, "It's\r\ntwo lines");
  EXPECT_EQ(root.properties[1].value.integer, -12);
  EXPECT_EQ(root.properties[1].line, 4);
  EXPECT_EQ(root.properties[2].value.names, (std::vector<std::string>{"fsBold", "fsUnderline"}));
  EXPECT_TRUE(root.properties[3].value.names.empty());
  EXPECT_EQ(root.properties[4].value.elements.size(), 2u);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].line, 10);
  // A single word after 'object' is the class, and the name stays empty.
  EXPECT_EQ(root.children[1].name, "");
  EXPECT_EQ(root.children[1].className, "TLabel");
}

TEST(FormReaderTest, WideCharacterCodesBecomeCodePageText) {
  struct Row {
    int codePage;
    const char* text;
    std::string expected;
  };
  // Codes from 256 up are UTF-16 units converted to the code page, with "?" for what it lacks. The
  // surrogate pair gives one "?", not two, so both codes must be joined before the conversion. The
  // expected euro text is split in two literals because \x80 would otherwise take the 5 as another
  // hex digit.
  const Row rows[] = {
      {1252, "#8364'5'",
       "\x80"
       "5"},                                      // the euro sign
      {1252, "#12354", "?"},                      // not in the code page
      {932, "#12354#12356", "\x82\xA0\x82\xA2"},  // two kana
      {932, "#55357#56832", "?"},                 // a surrogate pair the code page lacks
      {1252, "#200", "\xC8"},                     // below 256: a byte as it stands
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Has to be in place before the parse, since the conversion happens there.
    const testsupport::CodePageGuard codePage(r.codePage);
    const DfmObject root = ParseFormDescription(
        std::string("object frmX: TfrmX\n  Caption = ") + r.text + "\nend\n", "TFRMX");
    EXPECT_EQ(root.properties.at(0).value.text, r.expected);
  }
}

TEST(FormReaderTest, ControlsAreCreatedOwnedBoundAndInTheirTabOrder) {
  Fixture f;
  // ActiveControl names btnB before that button is described, so such names can be resolved only
  // once the controls exist. The controls also stand in another order than their TabOrder values:
  // 2, 0, 1.
  f.Load(
      "object frmX: TfrmX\n"
      "  ActiveControl = btnB\n"
      "  object btnB: TButton\n    TabOrder = 2\n    ModalResult = mrOk\n  end\n"
      "  object txtMemo: TMemo\n    TabOrder = 0\n    MaxLength = 10\n"
      "    Lines.Strings = (\n      'a'\n      'b')\n  end\n"
      "  object btnA: TButton\n    TabOrder = 1\n    Font.Size = 12\n  end\n"
      "  object lbA: TLabel\n    Caption = '&Text'\n    FocusControl = txtMemo\n  end\n"
      "  object lstItems: TListBox\n    TabStop = False\n"
      "    Items.Strings = (\n      'x'\n      'y')\n    ItemIndex = 1\n  end\n"
      "end\n");
  ASSERT_NE(f.txtMemo, nullptr);
  EXPECT_EQ(f.form.ComponentCount(), 5);
  EXPECT_EQ(f.txtMemo->Owner(), &f.form);
  // Every entry of Lines.Strings ends with a line break, the last one too.
  EXPECT_EQ(f.txtMemo->Text(), "a\r\nb\r\n");
  EXPECT_EQ(f.txtMemo->MaxLength, 10);
  auto* btnA = dynamic_cast<TButton*>(f.form.FindControl("btnA"));
  // Control names are found without regard to case.
  auto* btnB = dynamic_cast<TButton*>(f.form.FindControl("BTNB"));
  ASSERT_TRUE(btnA && btnB);
  EXPECT_EQ(btnB->ModalResult, mrOk);
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels; the minus sign marks a character
  // height.
  EXPECT_EQ(btnA->Font.Height, -16);
  EXPECT_EQ(f.txtMemo->TabOrder(), 0);
  EXPECT_EQ(btnA->TabOrder(), 1);
  EXPECT_EQ(btnB->TabOrder(), 2);
  // The list box is left out because its TabStop is False, and the label because it is no windowed
  // control.
  EXPECT_EQ(f.form.TabList(), (std::vector<TWinControl*>{f.txtMemo, btnA, btnB}));
  EXPECT_EQ(f.form.ActiveControl(), btnB);
  auto* label = dynamic_cast<TLabel*>(f.form.FindControl("lbA"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->FocusControl, f.txtMemo);
  auto* list = dynamic_cast<TListBox*>(f.form.FindControl("lstItems"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Items.Count(), 2);
  EXPECT_EQ(list->ItemIndex, 1);
  // A label's accelerator gives the focus to its control.
  f.form.HandleKey('T', {ssAlt});
  EXPECT_EQ(f.form.ActiveControl(), f.txtMemo);
}

}  // namespace

namespace {

TEST(FormReaderTest, SizesAndSelectionsAreKeptSane) {
  Fixture f;
  // ClientWidth decides over both Widths, even the one after it. Height has no client counterpart
  // here, so 480 becomes the client height. ItemIndex 3 lies beyond the single item, whose index
  // is 0, and ends as -1, no selection.
  f.Load(
      Form("  Width = 750\n  ClientWidth = 734\n  Width = 760\n  Height = 480\n"
           "  object lstItems: TListBox\n    ItemIndex = 3\n"
           "    Items.Strings = (\n      'only')\n  end\n"));
  EXPECT_EQ(f.form.ClientWidth(), 734);
  EXPECT_EQ(f.form.ClientHeight(), 480);
  auto* list = dynamic_cast<TListBox*>(f.form.FindControl("lstItems"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ItemIndex, -1);
}

}  // namespace
