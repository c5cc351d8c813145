// Save before a manifest Windows would refuse: the warning box with the faults, No back to the
// editor with nothing written and the caret at the first fault, Yes on as before; no box for a
// manifest Windows takes; settings Windows ignores in the IDE's messages.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ide/TestControls.h"
#include "support/Disk.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace pkgtest {
namespace {

const char* const kManifest = "Work\\Demo\\Demo.exe.manifest";
// Line 36 of the template, from its first character to "requireAdminist": the next key deletes
// the "r" after it, leaving the level "requireAdministator".
const char* const kTypo = "^{END}{UP 5}{HOME}{RIGHT 49}{DEL}";

class CheckedSave : public ::testing::Test {
 protected:
  void SetUp() override { project_ = s_.OpenDemo(); }
  std::vector<std::string> Fronts() { return s_.Fronts(); }
  std::string Typo() const {
    std::string text = ManifestTemplate();
    const std::size_t at = text.rfind("requireAdministrator");
    return text.replace(at, 20, "requireAdministator");
  }
  Road s_;
  ide::Project* project_ = nullptr;
};

// Text typed as it stands: the key script's special characters in braces.
std::string Literal(const std::string& text) {
  std::string keys;
  for (char c : text) {
    if (std::string_view("{}+^%~()").find(c) != std::string_view::npos)
      keys += std::string("{") + c + "}";
    else
      keys += c;
  }
  return keys;
}

const vcl::TMemo& Editor(vcl::TCustomForm& form) {
  return dynamic_cast<const vcl::TMemo&>(*form.FindComponent("txtManifest"));
}

TEST_F(CheckedSave, ATypoAnsweredNoChangesNothingAndPutsTheCaretOnIt) {
  const testsupport::Tree before = testsupport::TreeOf(s_.Disk().Root());
  std::string held, box;
  std::size_t caret = 0;
  bool editorFocused = false;
  int savesAtBox = -1;
  s_.Run(Keys(std::string(kTypo) + "%s") + Do([&](vcl::TCustomForm& front) {
           savesAtBox = ide::SaveCount(s_.Ide(), project_);
           box = front.Caption();
         }) +
         Keys("%n") + Do([&](vcl::TCustomForm& front) {
           held = Editor(front).Text();
           caret = Editor(front).SelStart();
           editorFocused = front.ActiveControl() == front.FindComponent("txtManifest");
         }) +
         Keys("%c"));
  EXPECT_EQ(box, "Warning");
  EXPECT_EQ(savesAtBox, 0);
  EXPECT_TRUE(s_.RunLogHas(
      "Box shown: Warning: Windows would refuse this manifest, and the program would not start: "
      "/  / line 36, column 35: level \"requireAdministator\" is not asInvoker, highestAvailable "
      "or requireAdministrator /  / Save it anyway?"));
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Warning", "dialog"}));
  // Nothing saved, written or deleted; the text as typed, the caret at the fault.
  EXPECT_EQ(ide::SaveCount(s_.Ide(), project_), 0);
  EXPECT_EQ(testsupport::TreeOf(s_.Disk().Root()), before);
  EXPECT_EQ(held, Typo());
  EXPECT_EQ(caret, Typo().find("requireAdministator"));
  EXPECT_TRUE(editorFocused);
}

// The check reads the bytes Save writes (here UTF-8, where an "é" takes two), yet the caret goes
// to the fault's place in the editor's own text.
TEST_F(CheckedSave, TheCaretFindsTheFaultPastCharactersTheEncodingWidens) {
  std::size_t caret = 0;
  std::string held;
  s_.Run(Keys(std::string(kTypo) + "^{HOME}{DOWN}<!-- caf\xc3\xa9 \xc3\xa9t\xc3\xa9 -->%s") +
         Keys("%n") + Do([&](vcl::TCustomForm& front) {
           held = Editor(front).Text();
           caret = Editor(front).SelStart();
         }) +
         Keys("%c"));
  ASSERT_NE(held.find("requireAdministator"), std::string::npos) << held;
  EXPECT_EQ(caret, held.find("requireAdministator"));
}

// Esc and the box's close box answer No as the No button does; Yes then saves.
TEST_F(CheckedSave, NoThenYesSavesTheTextByteForByte) {
  s_.Run(std::string(kTypo) + "%s{ESC}%s{CLOSE}%s%y");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Warning", "dialog", "Warning", "dialog",
                                                "Warning"}));
  EXPECT_EQ(s_.Disk().Read(kManifest), Typo());
  // Yes goes on as a save without the box does: three saves and the rename.
  EXPECT_EQ(ide::SaveCount(s_.Ide(), project_), 3);
  EXPECT_TRUE(s_.RunLogHas("  written C:\\Work\\Demo\\Demo.exe.manifest"));
  EXPECT_EQ(s_.LastRun().Remaining(), 0u);
}

// The safe answer is the default: Enter on the box keeps the text unsaved, as No does.
TEST_F(CheckedSave, EnterOnTheBoxAnswersNo) {
  const testsupport::Tree before = testsupport::TreeOf(s_.Disk().Root());
  std::string focused;
  s_.Run(Keys(std::string(kTypo) + "%s") + Do([&](vcl::TCustomForm& front) {
           focused = front.ActiveControl() ? front.ActiveControl()->Name() : "";
         }) +
         Keys("{ENTER}%c"));
  EXPECT_EQ(focused, "No");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Warning", "dialog"}));
  EXPECT_EQ(ide::SaveCount(s_.Ide(), project_), 0);
  EXPECT_EQ(testsupport::TreeOf(s_.Disk().Root()), before);
}

// However Save was pressed, after No the editor has the focus, so typing goes on at the fault.
struct Press {
  const char* how;
  std::vector<testsupport::Step> steps;
};
void PrintTo(const Press& p, std::ostream* os) {
  *os << p.how;
}
constexpr int kSaveX = 600, kSaveY = 430;
class CheckedSavePressed : public CheckedSave, public ::testing::WithParamInterface<Press> {};

TEST_P(CheckedSavePressed, AfterNoTheEditorHasTheFocus) {
  std::string focused;
  std::size_t caret = 0;
  s_.Run(Keys(kTypo) + GetParam().steps + Keys("{ESC}") + Do([&](vcl::TCustomForm& front) {
           focused = front.ActiveControl() ? front.ActiveControl()->Name() : "";
           caret = Editor(front).SelStart();
         }) +
         Keys("%c"));
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Warning", "dialog"}));
  EXPECT_EQ(focused, "txtManifest");
  EXPECT_EQ(caret, Typo().find("requireAdministator"));
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CheckedSavePressed,
    ::testing::Values(Press{"Accelerator", Keys("%s")},
                      Press{"ControlClick", Keys("{CLICK btnSave}")},
                      // A press and release over the button, where the dialog's description
                      // puts it (checked first).
                      Press{"Mouse", Do([](vcl::TCustomForm& front) {
                                       const vcl::TControl& save = *front.FindControl("btnSave");
                                       ASSERT_LE(save.Left, kSaveX);
                                       ASSERT_LT(kSaveX, save.Left + save.Width);
                                       ASSERT_LE(save.Top, kSaveY);
                                       ASSERT_LT(kSaveY, save.Top + save.Height);
                                     }) + std::vector<testsupport::Step>{vcl::InputEvent{
                                              vcl::ClickInput{kSaveX, kSaveY}}}},
                      Press{"TabAndEnter", Keys("{TAB 2}{ENTER}")}),
    [](const auto& info) { return std::string(info.param.how); });

// The caret goes to the first fault Windows refuses, past a setting it only ignores.
TEST_F(CheckedSave, TheCaretSkipsAnIgnoredSettingBeforeTheFault) {
  std::size_t caret = 0;
  std::string held;
  const std::string ignored =
      "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>"
      "<supportedOS Id=\"{00000000-0000-0000-0000-000000000000}\"/></application>"
      "</compatibility>";
  s_.Run(Keys(std::string(kTypo) + "^{HOME}{DOWN 2}{END}" + Literal(ignored) + "%s{ESC}") +
         Do([&](vcl::TCustomForm& front) {
           held = Editor(front).Text();
           caret = Editor(front).SelStart();
         }) +
         Keys("%c"));
  ASSERT_LT(held.find("{00000000-"), held.find("requireAdministator")) << held;
  EXPECT_EQ(caret, held.find("requireAdministator"));
  bool warned = false;
  for (const std::string& line : s_.RunLog())
    warned =
        warned || (line.starts_with("[Manifest Warning] C:\\Work\\Demo\\Demo.exe.manifest(3,") &&
                   line.ends_with("and ignores it"));
  EXPECT_TRUE(warned) << testing::PrintToString(s_.RunLog());
}

// Five faults are all listed; a sixth is counted, not listed.
class CheckedSaveFaults : public CheckedSave, public ::testing::WithParamInterface<int> {};

TEST_P(CheckedSaveFaults, FiveAreListedAndTheRestCounted) {
  const int faults = GetParam();
  std::string keys =
      "^a{DEL}<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
  for (int i = 0; i < faults; ++i) keys += "<Fault" + std::to_string(i) + "/>";
  s_.Run(keys + "</assembly>%s{ESC}%c");
  std::string box;
  for (const std::string& line : s_.WindowsShown())
    if (line.starts_with("Box shown: Warning: ")) box = line;
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(box.find("<Fault" + std::to_string(i) + ">"), std::string::npos) << box;
  EXPECT_EQ(box.find("<Fault5>"), std::string::npos) << box;
  if (faults == 5)
    EXPECT_EQ(box.find(" more"), std::string::npos) << box;
  else
    EXPECT_NE(box.find("/ and 1 more /"), std::string::npos) << box;
}

INSTANTIATE_TEST_SUITE_P(Counts, CheckedSaveFaults, ::testing::Values(5, 6));

TEST_F(CheckedSave, ManyFaultsListAFewAndCountTheRest) {
  std::string keys =
      "^a{DEL}<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
      "manifestVersion=\"1.0\">";
  for (int i = 0; i < 7; ++i) keys += "<assemblyIdentity version=\"1\"/>";
  keys += "</assembly>%s{ESC}%c";
  s_.Run(keys);
  const std::vector<std::string> shown = s_.WindowsShown();
  std::string box;
  for (const std::string& line : shown)
    if (line.starts_with("Box shown: Warning: ")) box = line;
  // Fourteen faults (no name, a one-part version, on each of seven): five listed.
  EXPECT_NE(box.find("/ line 1, column 74: <assemblyIdentity> has no name /"), std::string::npos)
      << box;
  EXPECT_NE(box.find("/ and 9 more /"), std::string::npos) << box;
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
}

// What Windows takes gets no box: the template with elements it knows added, and comments
// wherever XML allows them.
TEST_F(CheckedSave, AManifestWindowsTakesIsSavedWithoutABox) {
  const std::string added =
      "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>"
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/></application></compatibility>"
      "<!-- a comment inside -->";
  s_.Run("^{END}{UP}" + Literal(added) + "^{END}<!-- and one after the root -->%s");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  std::string expected = ManifestTemplate();
  expected.insert(expected.rfind("</assembly>"), added);
  expected += "<!-- and one after the root -->";
  EXPECT_EQ(s_.Disk().Read(kManifest), expected);
  EXPECT_EQ(ide::SaveCount(s_.Ide(), project_), 3);
}

// A setting Windows ignores is no reason for the box: it goes to the IDE's messages with its
// place in the manifest about to be written.
TEST_F(CheckedSave, IgnoredSettingsGoToTheMessagesAsWarnings) {
  s_.Run("^{END}{UP}" +
         Literal("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"
                 "<application><supportedOS Id=\"{00000000-0000-0000-0000-000000000000}\"/>"
                 "</application></compatibility>") +
         "%s");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(s_.RunLogHas(
      "[Manifest Warning] C:\\Work\\Demo\\Demo.exe.manifest(40,97): Windows does not know the "
      "supportedOS Id \"{00000000-0000-0000-0000-000000000000}\" and ignores it"))
      << testing::PrintToString(s_.RunLog());
  EXPECT_TRUE(s_.Disk().Exists(kManifest));
}

TEST_F(CheckedSave, ManyIgnoredSettingsSendAFewAndCountTheRest) {
  std::string settings;
  for (int i = 0; i < 25; ++i) settings += "<supportedOS Id=\"{" + std::to_string(i) + "}\"/>";
  s_.Run("^{END}{UP}" +
         Literal("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"
                 "<application>" +
                 settings + "</application></compatibility>") +
         "%s");
  int warnings = 0;
  for (const std::string& line : s_.RunLog())
    if (line.starts_with("[Manifest Warning] ")) ++warnings;
  EXPECT_EQ(warnings, 20);
  EXPECT_TRUE(s_.RunLogHas("And 5 more settings of the manifest that Windows ignores."));
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
}

TEST_F(CheckedSave, AnUncheckedTextIsSavedWithoutABoxAndSaysSo) {
  std::string keys = "^a{DEL}<assembly>";
  for (int i = 0; i < 70; ++i) keys += "<a>";
  s_.Run(keys + "%s");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(
      s_.RunLogHas("The manifest was not checked before it was saved: its elements are "
                   "nested more than 64 deep."));
  EXPECT_TRUE(s_.Disk().Exists(kManifest));
}

}  // namespace
}  // namespace pkgtest
