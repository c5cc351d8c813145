// The Save button: the manifest beside the target, the embedded manifest taken out of play, the
// project saved, and every way a save can stop with the dialog still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "res/ResFile.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "vcl/Classes.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace pkgtest {
namespace {

const char* const kManifest = "Work\\Demo\\Demo.exe.manifest";
const char* const kScript = "Work\\Demo\\ApplicationManifest.rc";

// C:\Work\Demo\Demo.dproj, building C:\Work\Demo\Demo.exe, with resources (a manifest entry
// unless told otherwise) and the dialog's live counts taken once it is open.
class Save : public ::testing::Test {
 protected:
  void OpenDemo(const char* resources = "WithManifest") {
    s_.Disk().CopyData("Demo", "Work\\Demo");
    s_.Disk().CopyRes(resources, "Work\\Demo\\Demo.res");
    s_.Open("C:\\Work\\Demo\\Demo.dproj");
    project_ = s_.Ide().ProjectAt(0);
    components_ = vcl::LiveComponents();
    objects_ = s_.Ide().LiveObjects();
  }
  int Saves() { return s_.Ide().SaveCount(project_); }
  // The dialog's windows as they came to the front.
  std::vector<std::string> Fronts() {
    std::vector<std::string> names;
    for (const Seen& w : s_.LastRun().Windows())
      names.push_back(w.className == "TfrmManifestForm" ? "dialog" : w.caption);
    return names;
  }
  // Everything released and freed, whatever the road.
  void ExpectNothingLeft() {
    EXPECT_EQ(vcl::LiveComponents(), components_);
    EXPECT_EQ(s_.Ide().LiveObjects(), objects_);
    EXPECT_EQ(s_.LastRun().Remaining(), 0u);
    for (const auto& name : s_.Disk().List("Work\\Demo"))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  res::ResFile SavedResources() { return res::ResFile::Open(s_.Disk().At("Work\\Demo\\Demo.res")); }
  static std::vector<std::uint8_t> OldManifest() {
    std::ifstream in(fs::path(RANVIK_SOURCE_DIR) / "tests/package/data/Resources/Old.manifest",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  Session s_;
  ide::Project* project_ = nullptr;
  std::int64_t components_ = 0, objects_ = 0;
};

TEST_F(Save, TheRoadOfOneSave) {
  OpenDemo();
  s_.Run("%s");
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  EXPECT_EQ(s_.Disk().Read(kManifest).size(), 1358u);
  // Saved, then saved for the rename, then once more.
  EXPECT_EQ(Saves(), 3);
  const auto res = SavedResources();
  EXPECT_FALSE(res.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  const auto renamed = res.Find(res::ResId::Ordinal(24), res::ResId::Name(u"2"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(res.Data(*renamed), OldManifest());
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(s_.RunLogHas("  written C:\\Work\\Demo\\Demo.exe.manifest"));
  ExpectNothingLeft();
}

TEST_F(Save, AManifestEntryThatCannotBeRenamedIsReportedAndTheDialogCloses) {
  s_.Disk().CopyData("Demo", "Work\\Demo");
  s_.Disk().CopyRes("WithManifest", "Work\\Demo\\Demo.res");
  s_.Disk().AddRenamedManifest("Work\\Demo\\Demo.res");
  s_.Open("C:\\Work\\Demo\\Demo.dproj");
  project_ = s_.Ide().ProjectAt(0);
  components_ = vcl::LiveComponents();
  objects_ = s_.Ide().LiveObjects();

  s_.Run("%s{ENTER}");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Error"}));
  EXPECT_TRUE(s_.RunLogHas(
      "Box shown: Error: The manifest embedded in C:\\Work\\Demo\\Demo.res could not be "
      "renamed: that file already holds a manifest entry named \"2\". The embedded manifest "
      "still applies."));
  // The box comes once everything is on disk: the manifest and all three saves.
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  EXPECT_EQ(Saves(), 3);
  const auto res = SavedResources();
  const auto embedded = res.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(embedded);
  EXPECT_EQ(res.Data(*embedded), OldManifest());
  ExpectNothingLeft();
}

TEST_F(Save, AnOlderManifestIsReplaced) {
  OpenDemo();
  s_.Disk().Write(kManifest, "<old/>");
  s_.Run("%s");
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  ExpectNothingLeft();
}

struct TextCase {
  const char* what;
  const char* keys;  // typed over the whole template
  std::string written;
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.what;
}

class SaveText : public Save, public ::testing::WithParamInterface<TextCase> {};

// The editor's text goes out exactly as the user left it. None of these is a manifest Windows
// takes, so Save asks first, and Yes writes it.
TEST_P(SaveText, IsWrittenAsItStands) {
  OpenDemo();
  s_.Run(std::string("^a{DEL}") + GetParam().keys + "%s%y");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Warning"}));
  EXPECT_EQ(s_.Disk().Read(kManifest), GetParam().written);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Editor, SaveText,
                         ::testing::Values(TextCase{"OnlyLineBreaks", "{ENTER}{ENTER}", "\r\n\r\n"},
                                           TextCase{"NoFinalLineBreak", "<a/>{ENTER}<b/>",
                                                    "<a/>\r\n<b/>"},
                                           TextCase{"OneCharacter", "x", "x"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Save, AnEmptyEditorIsRefusedAndNothingIsTouched) {
  OpenDemo();
  s_.Disk().Write(kScript, "1 24 \"x\"\r\n");
  const std::string res = s_.Disk().Read("Work\\Demo\\Demo.res");
  s_.Run("^a{DEL}%s{ENTER}%c");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Information", "dialog"}));
  EXPECT_TRUE(s_.RunLogHas("Box shown: Information: Nothing to save!"));
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
  EXPECT_TRUE(s_.Disk().Exists(kScript));
  EXPECT_EQ(s_.Disk().Read("Work\\Demo\\Demo.res"), res);
  EXPECT_EQ(Saves(), 0);
  ExpectNothingLeft();
}

TEST_F(Save, TheFirstSaveMovingTheProjectCountsForTheManifest) {
  OpenDemo();
  fs::create_directories(s_.Disk().At("Moved"));
  s_.Disk().Write("Moved\\ApplicationManifest.rc", "");
  s_.Ide().MoveOnNextSave(project_, "C:\\Moved\\Renamed.dproj");
  s_.Run("%s");
  // The warning named the old target; the manifest goes beside the new one.
  EXPECT_NE(s_.LastRun().Windows().at(0).message.find("(Demo.exe.manifest)"), std::string::npos);
  EXPECT_EQ(s_.Disk().Read("Moved\\Renamed.exe.manifest"), DefaultManifest());
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
  EXPECT_FALSE(s_.Disk().Exists("Moved\\ApplicationManifest.rc"));
  ExpectNothingLeft();
}

TEST_F(Save, AMissingOutputFolderLeavesTheDialogOpenWithoutAWord) {
  s_.Disk().CopyData("Targets/App", "Work\\Demo");
  s_.Disk().Write(kScript, "");
  s_.Open("C:\\Work\\Demo\\App.dproj");
  project_ = s_.Ide().ProjectAt(0);
  components_ = vcl::LiveComponents();
  objects_ = s_.Ide().LiveObjects();

  s_.Run("%s%c");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_FALSE(s_.Disk().Exists("Out"));
  // Already saved once, and the script already gone, when the write failed.
  EXPECT_EQ(Saves(), 1);
  EXPECT_FALSE(s_.Disk().Exists(kScript));
  ExpectNothingLeft();
}

struct UndeletableCase {
  const char* what;
  const char* readOnly;
  const char* box;
};
void PrintTo(const UndeletableCase& c, std::ostream* os) {
  *os << c.what;
}

class SaveUndeletable : public Save, public ::testing::WithParamInterface<UndeletableCase> {};

TEST_P(SaveUndeletable, ShowsAnErrorBoxWithTheFullPathAndKeepsTheDialog) {
  const UndeletableCase& c = GetParam();
  OpenDemo();
  s_.Disk().Write(kManifest, "<old/>");
  s_.Disk().Write(kScript, "1 24 \"x\"\r\n");
  s_.Disk().MakeReadOnly(c.readOnly);
  s_.Run("%s{ENTER}%c");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Error", "dialog"}));
  EXPECT_TRUE(s_.RunLogHas(c.box)) << c.box;
  // Refused before anything is touched.
  EXPECT_EQ(s_.Disk().Read(kManifest), "<old/>");
  EXPECT_TRUE(s_.Disk().Exists(kScript));
  // Saved once before the deletions; the entry is still in force.
  EXPECT_EQ(Saves(), 1);
  EXPECT_TRUE(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveUndeletable,
    ::testing::Values(
        UndeletableCase{"OldManifest", kManifest,
                        "Box shown: Error: Cann't Delete file C:\\Work\\Demo\\Demo.exe.manifest"},
        UndeletableCase{"ResourceScript", kScript,
                        "Box shown: Error: Cann't Delete file "
                        "C:\\Work\\Demo\\ApplicationManifest.rc"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Save, AResourceScriptInTheProjectFolderIsRemoved) {
  OpenDemo();
  s_.Disk().Write(kScript, "1 24 \"Demo.exe.manifest\"\r\n");
  s_.Run("%s");
  EXPECT_FALSE(s_.Disk().Exists(kScript));
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  ExpectNothingLeft();
}

TEST_F(Save, WithoutAManifestEntryTheProjectIsSavedTwice) {
  OpenDemo("NoManifest");
  const auto before = SavedResources().ToBytes();
  s_.Run("%s");
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  EXPECT_EQ(Saves(), 2);
  EXPECT_EQ(SavedResources().ToBytes(), before);
  ExpectNothingLeft();
}

TEST_F(Save, TheIdeDecliningToSaveStopsWithoutAWord) {
  OpenDemo();
  s_.Ide().DeclineSaves(project_, true);
  s_.Run("%s%c");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
  EXPECT_TRUE(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  ExpectNothingLeft();
}

TEST_F(Save, WithNoCurrentProjectTheDialogSaysSoAndStaysOpen) {
  // The IDE's active project is the loose one, but the empty group decides the current one.
  OpenDemo();
  s_.Disk().CopyData("Group", "G");
  s_.Open("C:\\G\\Empty.groupproj");
  s_.Ide().SetActiveProject(project_);
  objects_ = s_.Ide().LiveObjects();
  s_.Run("%s{ENTER}%c");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Information", "dialog"}));
  EXPECT_TRUE(s_.RunLogHas("Box shown: Information: No Active project!"));
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
  EXPECT_EQ(Saves(), 0);
  ExpectNothingLeft();
}

// A call into the IDE that raises during Save: the handler stops there, the IDE reports it in
// an error box and the dialog stays open.
struct RaisingCase {
  const char* call;
  int saves;      // saves done before the handler stopped
  bool manifest;  // whether the manifest was written by then
};
void PrintTo(const RaisingCase& c, std::ostream* os) {
  *os << c.call;
}

class SaveRaising : public Save, public ::testing::WithParamInterface<RaisingCase> {};

TEST_P(SaveRaising, IsReportedByTheIdeAndTheDialogStaysOpen) {
  const RaisingCase& c = GetParam();
  OpenDemo();
  bool armed = false;
  s_.Run("%s{ENTER}%c", [&](vcl::TCustomForm&) {
    // Only once the dialog is up, so that opening it is not what fails.
    if (!armed) s_.Ide().FailCall({c.call, 1, "Access violation"});
    armed = true;
  });
  s_.Ide().ClearCallFaults();
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Error", "dialog"}));
  EXPECT_TRUE(s_.RunLogHas("Box shown: Error: Access violation"));
  EXPECT_EQ(Saves(), c.saves);
  EXPECT_EQ(s_.Disk().Exists(kManifest), c.manifest);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Calls, SaveRaising,
                         ::testing::Values(RaisingCase{"BorlandIDEServices", 0, false},
                                           RaisingCase{"GetModule", 0, false},
                                           RaisingCase{"Save", 0, false},
                                           RaisingCase{"GetFileName", 1, false},
                                           RaisingCase{"GetProjectOptions", 1, false},
                                           RaisingCase{"GetTargetName", 1, false}),
                         [](const auto& info) { return std::string(info.param.call); });

// Failures while renaming the embedded entry are swallowed: the save goes on and closes.
class SaveRenameFault : public Save, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveRenameFault, IsSwallowedAndTheSaveCompletes) {
  OpenDemo();
  bool armed = false;
  s_.Run("%s", [&](vcl::TCustomForm&) {
    if (!armed) s_.Ide().FailCall({GetParam(), 1, "Access violation"});
    armed = true;
  });
  s_.Ide().ClearCallFaults();
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_EQ(s_.Disk().Read(kManifest), DefaultManifest());
  // No save for a rename that did not happen.
  EXPECT_EQ(Saves(), 2);
  EXPECT_TRUE(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Calls, SaveRenameFault, ::testing::Values("FindEntry", "Change"),
                         [](const auto& info) { return std::string(info.param); });

// A manifest whose writing fails leaves neither a truncated file nor a temporary one, and the
// older manifest as it was.
class SaveWriteFault : public Save, public ::testing::WithParamInterface<win::FileOp> {};

TEST_P(SaveWriteFault, LeavesNoFileAndKeepsTheDialog) {
  OpenDemo();
  s_.Disk().Write(kManifest, "<old/>");
  win::InjectFault({GetParam(), "Demo.exe.manifest", -1, win::ERROR_DISK_FULL});
  s_.Run("%s%c");
  win::ClearFaults();
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_EQ(s_.Disk().Read(kManifest), "<old/>");
  EXPECT_EQ(s_.Disk().List("Work\\Demo"),
            (std::vector<std::string>{"Demo.dpr", "Demo.dproj", "Demo.exe.manifest", "Demo.res"}));
  EXPECT_EQ(Saves(), 1);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveWriteFault,
                         ::testing::Values(win::FileOp::CreateTemp, win::FileOp::WriteTemp,
                                           win::FileOp::RenameTemp));

// In code page 932 the second byte of "\x83\x5C" is a backslash: it must not be taken for the
// separator when the manifest is named after the target.
TEST(SaveDoubleByte, TheManifestIsNamedAfterTheWholeFileName) {
  const testsupport::CodePageGuard codePage(932);
  {
    Session s;
    s.Disk().CopyData("DoubleByte", "Work");
    s.Open("C:\\Work\\\x83\x5C.dproj");
    StepFrontEnd& d = s.Run("%s");
    ASSERT_EQ(d.Windows().size(), 1u);
    EXPECT_NE(d.Windows()[0].message.find("(\x83\x5C.exe.manifest)"), std::string::npos)
        << d.Windows()[0].message;
    EXPECT_EQ(s.Disk().Read("Work\\\u30BD.exe.manifest"), DefaultManifest());
  }
}

}  // namespace
}  // namespace pkgtest
