// The Save button: the manifest beside the target, the embedded manifest taken out of play, the
// project saved, and every way a save can stop with the dialog still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ide/TestControls.h"
#include "res/ResFile.h"
#include "rtl/CodePage.h"
#include "support/CodePageGuard.h"
#include "vcl/Classes.h"
#include "vcl/StdCtrls.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace pkgtest {
namespace {

const char* const kManifest = "Work\\Demo\\Demo.exe.manifest";
const char* const kScript = "Work\\Demo\\ApplicationManifest.rc";

// C:\Work\Demo\Demo.dproj, building C:\Work\Demo\Demo.exe, with resources (a manifest entry
// unless told otherwise) and the dialog's live counts taken once it is open.
class Save : public ::testing::Test {
 public:
  void OpenDemo(const char* resources = "WithManifest",
                const std::function<void()>& beforeOpen = nullptr) {
    project_ = s_.OpenDemo(resources, beforeOpen);
    components_ = vcl::LiveComponents();
    objects_ = ide::LiveObjects(s_.Ide());
  }
  int Saves() { return ide::SaveCount(s_.Ide(), project_); }
  // The dialog's windows as they came to the front.
  std::vector<std::string> Fronts() { return s_.Fronts(); }
  // Everything released and freed, whatever the road.
  void ExpectNothingLeft() {
    EXPECT_EQ(vcl::LiveComponents(), components_);
    EXPECT_EQ(ide::LiveObjects(s_.Ide()), objects_);
    EXPECT_EQ(s_.LastRun().Remaining(), 0u);
    for (const auto& name : s_.Disk().List("Work\\Demo"))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  res::ResFile SavedResources() { return res::ResFile::Open(s_.Disk().At("Work\\Demo\\Demo.res")); }
  static std::vector<std::uint8_t> OldManifest() {
    std::ifstream in(testsupport::DataDir("package") / "Resources" / "Old.manifest",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  Road s_;
  ide::Project* project_ = nullptr;
  std::int64_t components_ = 0, objects_ = 0;
};

TEST_F(Save, TheRoadOfOneSave) {
  OpenDemo();
  s_.Run("%s");
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  EXPECT_EQ(s_.Disk().Read(kManifest).size(), 1358u);
  // Saved, then saved for the rename, then once more.
  EXPECT_EQ(Saves(), 3);
  const auto res = SavedResources();
  EXPECT_FALSE(res.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  const auto renamed = res.Find(res::ResId::Ordinal(24), res::ResId::FromName(u"2"));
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
  objects_ = ide::LiveObjects(s_.Ide());

  s_.Run("%s{ENTER}");
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Error"}));
  EXPECT_TRUE(s_.RunLogHas(
      "Box shown: Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still applies: that "
      "file already holds a manifest entry named \"2\", so its entry named 1 was not renamed."));
  // The box comes once everything is on disk: the manifest and all three saves.
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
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
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  ExpectNothingLeft();
}

// A link of the manifest's name gives way to the new file, as deleting it and creating the file
// would, even when what it points to is read-only; that file is untouched.
TEST_F(Save, AnOlderManifestThatIsALinkGivesWay) {
  OpenDemo();
  const fs::path theirs =
      s_.Disk().Write("Elsewhere\\Theirs.manifest", "<theirs/>", fs::perms::owner_read);
  fs::create_symlink(theirs, s_.Disk().At(kManifest));
  s_.Run("%s");
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_FALSE(fs::is_symlink(s_.Disk().At(kManifest)));
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  EXPECT_EQ(s_.Disk().Read("Elsewhere\\Theirs.manifest"), "<theirs/>");
  ExpectNothingLeft();
}

// The IDE shows a refused save once in a press of Save, and again in the next press.
TEST_F(Save, ARefusedProjectSaveIsShownAgainOnTheNextPress) {
  OpenDemo();
  s_.Disk().MakeReadOnly("Work\\Demo\\Demo.res");
  const std::string refused =
      "Box shown: Error: C:\\Work\\Demo\\Demo.res: the file is read-only; make it writable, then "
      "try again.";
  s_.Run("%s{ENTER 2}");
  const std::vector<std::string> first = s_.WindowsShown();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1], refused);
  // The rename waits in the open resource file: the next pick's first save meets it.
  s_.Run("%s{ENTER}%c");
  EXPECT_EQ(s_.WindowsShown(),
            (std::vector<std::string>{"Form shown: Application Manifest", refused}));
  EXPECT_EQ(Saves(), 4);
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
  ide::MoveOnNextSave(s_.Ide(), project_, "C:\\Moved\\Renamed.dproj");
  s_.Run("%s");
  // The warning named the old target; the manifest goes beside the new one.
  EXPECT_NE(s_.LastRun().Windows().at(0).message.find("(Demo.exe.manifest)"), std::string::npos);
  EXPECT_EQ(s_.Disk().Read("Moved\\Renamed.exe.manifest"), ManifestTemplate());
  EXPECT_FALSE(s_.Disk().Exists(kManifest));
  EXPECT_FALSE(s_.Disk().Exists("Moved\\ApplicationManifest.rc"));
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
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  ExpectNothingLeft();
}

TEST_F(Save, WithoutAManifestEntryTheProjectIsSavedTwice) {
  OpenDemo("NoManifest");
  const auto before = SavedResources().ToBytes();
  s_.Run("%s");
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  EXPECT_EQ(Saves(), 2);
  EXPECT_EQ(SavedResources().ToBytes(), before);
  ExpectNothingLeft();
}

TEST_F(Save, TheIdeDecliningToSaveStopsWithoutAWord) {
  OpenDemo();
  ide::DeclineSaves(s_.Ide(), project_, true);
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
  objects_ = ide::LiveObjects(s_.Ide());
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
    if (!armed) ide::FailCall(s_.Ide(), {c.call, 1, "Access violation"});
    armed = true;
  });
  ide::ClearCallFaults(s_.Ide());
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

// A failure while finding the embedded entry is swallowed: whether there is one is not known.
TEST_F(Save, AFailureFindingTheEmbeddedEntryIsSwallowedAndTheSaveCompletes) {
  OpenDemo();
  bool armed = false;
  s_.Run("%s", [&](vcl::TCustomForm&) {
    if (!armed) ide::FailCall(s_.Ide(), {"FindEntry", 1, "Access violation"});
    armed = true;
  });
  ide::ClearCallFaults(s_.Ide());
  EXPECT_EQ(Fronts(), std::vector<std::string>{"dialog"});
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  // No save for a rename that did not happen.
  EXPECT_EQ(Saves(), 2);
  EXPECT_TRUE(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  ExpectNothingLeft();
}

// ---- A manifest that cannot be written ------------------------------------------------------

// Each is told in one error box naming the manifest and why; the dialog then waits with the
// user's text, an older manifest and ApplicationManifest.rc are as they were, the project has
// been saved once and its embedded manifest is untouched.
struct RefusedCase {
  const char* what;
  std::function<void(Save&)> arrange;  // opens the project and sets the fault
  const char* manifest;                // below C:
  const char* typed;                   // keys typed before Save
  std::string box;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.what;
}

std::string NotWritten(const std::string& manifest, const std::string& why) {
  return "The manifest " + manifest + " could not be saved: " + why +
         " Your text is still in the editor: put that right and press Save again.";
}

class SaveRefused : public Save, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SaveRefused, IsToldOnceAndTheDialogKeepsTheText) {
  const RefusedCase& c = GetParam();
  c.arrange(*this);
  const bool hadScript = s_.Disk().Exists(kScript);
  const bool hadManifest = s_.Disk().Exists(c.manifest);
  const std::string before = hadManifest ? s_.Disk().Read(c.manifest) : "";
  std::string atSave;
  using testsupport::operator+;
  s_.Run(testsupport::Keys(c.typed) + testsupport::Do([&](vcl::TCustomForm& front) {
           atSave = dynamic_cast<vcl::TMemo&>(*front.FindComponent("txtManifest")).Text();
         }) +
         testsupport::Keys("%s{ENTER}%c"));
  win::ClearFaults();
  ASSERT_EQ(Fronts(), (std::vector<std::string>{"dialog", "Error", "dialog"}));
  const auto& windows = s_.LastRun().Windows();
  EXPECT_EQ(windows[1].message, c.box);
  // Back in the dialog, the editor holds what the user left in it.
  EXPECT_EQ(windows[2].memoText, atSave);
  EXPECT_NE(atSave, ManifestTemplate());
  EXPECT_EQ(s_.Disk().Exists(c.manifest), hadManifest);
  if (hadManifest) {
    EXPECT_EQ(s_.Disk().Read(c.manifest), before);
  }
  EXPECT_EQ(s_.Disk().Exists(kScript), hadScript);
  EXPECT_EQ(Saves(), 1);
  EXPECT_TRUE(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  ExpectNothingLeft();
}

void DemoWithScript(Save& t) {
  t.OpenDemo();
  t.s_.Disk().Write(kScript, "1 24 \"Demo.exe.manifest\"\r\n");
}
void DemoWithOldManifestAndScript(Save& t) {
  DemoWithScript(t);
  t.s_.Disk().Write(kManifest, "<old/>");
}

INSTANTIATE_TEST_SUITE_P(
    Write, SaveRefused,
    ::testing::Values(
        // Never built: the output folder is not there, and Save does not make it (the project's
        // output folder may be mistyped).
        RefusedCase{"MissingOutputFolder",
                    [](Save& t) {
                      t.s_.Disk().CopyData("Targets/App", "Work\\Demo");
                      t.s_.Disk().CopyRes("WithManifest", "Work\\Demo\\Demo.res");
                      t.s_.Disk().Write(kScript, "");
                      t.s_.Open("C:\\Work\\Demo\\App.dproj");
                      t.project_ = t.s_.Ide().ProjectAt(0);
                      t.components_ = vcl::LiveComponents();
                      t.objects_ = ide::LiveObjects(t.s_.Ide());
                    },
                    "Out\\App.exe.manifest", "^{END}<!-- mine -->",
                    NotWritten("C:\\Out\\App.exe.manifest", "no such folder.")},
        RefusedCase{"DiskFull",
                    [](Save& t) {
                      DemoWithOldManifestAndScript(t);
                      win::InjectFault(
                          {win::FileOp::WriteTemp, "Demo.exe.manifest", -1, win::ERROR_DISK_FULL});
                    },
                    kManifest, "^{END}<!-- mine -->",
                    NotWritten("C:\\Work\\Demo\\Demo.exe.manifest",
                               "the disk is full (injected fault writing "
                               "the temporary file).")},
        RefusedCase{"NoTemporaryFile",
                    [](Save& t) {
                      DemoWithScript(t);
                      win::InjectFault({win::FileOp::CreateTemp, "Demo.exe.manifest"});
                    },
                    kManifest, "^{END}<!-- mine -->",
                    NotWritten("C:\\Work\\Demo\\Demo.exe.manifest",
                               "permission denied (injected fault creating the temporary file).")},
        // The old manifest could be deleted, but the replace itself is refused (a locked file).
        RefusedCase{"ReplaceRefused",
                    [](Save& t) {
                      DemoWithOldManifestAndScript(t);
                      win::InjectFault({win::FileOp::RenameTemp, "Demo.exe.manifest"});
                    },
                    kManifest, "^{END}<!-- mine -->",
                    NotWritten("C:\\Work\\Demo\\Demo.exe.manifest",
                               "permission denied (injected fault renaming the temporary file).")},
        // Text that the encoding it declares cannot hold touches nothing.
        RefusedCase{"CharacterTheEncodingLacks", DemoWithOldManifestAndScript, kManifest,
                    "^a{DEL}<?xml version=\"1.0\" encoding=\"US-ASCII\"?>~<a>\xc3\xa9</a>",
                    "The manifest cannot be saved in the encoding \"US-ASCII\" that its XML "
                    "declaration names: it has no character \"\xe9\" (line 2). Name UTF-8 there, "
                    "or remove that character."},
        RefusedCase{"UnknownEncoding", DemoWithOldManifestAndScript, kManifest,
                    "^a{DEL}<?xml version=\"1.0\" encoding='koi8-r'?>~<a>\xc3\xa9</a>",
                    "The manifest cannot be saved in the encoding \"koi8-r\" that its XML "
                    "declaration names: Save does not know it. Name UTF-8 there, or one of the "
                    "code pages such as windows-1252."}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- An embedded manifest left in force -----------------------------------------------------

// The manifest is written and the dialog closes, but the project's resource file still holds a
// manifest entry named 1 that applies: one box says so, after the IDE's own box for a save it
// could not do, and no box shows twice.
class SaveEmbedded;
struct EmbeddedCase {
  const char* what;
  std::function<void(SaveEmbedded&)> beforeOpen;
  const char* failCall;            // a call into the IDE that raises once the dialog is up
  std::vector<std::string> boxes;  // in the order shown
  bool embeddedOnDisk;             // a manifest entry named 1 is left in Demo.res
};
void PrintTo(const EmbeddedCase& c, std::ostream* os) {
  *os << c.what;
}

std::string StillApplies(const std::string& why) {
  return "The manifest embedded in C:\\Work\\Demo\\Demo.res still applies: " + why;
}
const std::string kResNotSaved = StillApplies(
    "the file could not be saved with its manifest entry renamed. Save the project again once "
    "the file can be written.");

class SaveEmbedded : public Save, public ::testing::WithParamInterface<EmbeddedCase> {
 public:
  // Runs `then` once the manifest is on disk, before the project's saves that follow it.
  void OnceManifestWritten(std::function<void()> then) {
    observer_ = win::AddFileObserver(
        [this, then = std::move(then)](win::FileEvent event, const rtl::AnsiString& path) {
          if (event == win::FileEvent::Deleted || !path.ends_with(".manifest") || fired_) return;
          fired_ = true;
          then();
        });
  }
  void TearDown() override {
    if (observer_) win::RemoveFileObserver(observer_);
  }

 private:
  int observer_ = 0;
  bool fired_ = false;
};

TEST_P(SaveEmbedded, IsToldOnceAndTheDialogCloses) {
  const EmbeddedCase& c = GetParam();
  OpenDemo("WithManifest", [&] { c.beforeOpen(*this); });
  std::string keys = "%s";
  for (std::size_t i = 0; i < c.boxes.size(); ++i) keys += "{ENTER}";
  bool armed = false;
  s_.Run(keys, [&](vcl::TCustomForm&) {
    if (c.failCall && !armed) ide::FailCall(s_.Ide(), {c.failCall, 1, "Access violation"});
    armed = true;
  });
  ide::ClearCallFaults(s_.Ide());
  win::ClearFaults();
  // Two boxes in a row may take the same address: the log tells them apart.
  std::vector<std::string> shown{"Form shown: Application Manifest"};
  for (const std::string& box : c.boxes) shown.push_back("Box shown: Error: " + box);
  EXPECT_EQ(s_.WindowsShown(), shown);
  EXPECT_EQ(s_.Disk().Read(kManifest), ManifestTemplate());
  EXPECT_EQ(SavedResources().Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)).has_value(),
            c.embeddedOnDisk);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Rename, SaveEmbedded,
    ::testing::Values(
        EmbeddedCase{
            "NameTaken",
            [](SaveEmbedded& t) { t.s_.Disk().AddRenamedManifest("Work\\Demo\\Demo.res"); },
            nullptr,
            {StillApplies("that file already holds a manifest entry named \"2\", so its "
                          "entry named 1 was not renamed.")},
            true},
        EmbeddedCase{"RenameRaises",
                     [](SaveEmbedded&) {},
                     "Change",
                     {StillApplies("its manifest entry could not be renamed (Access violation).")},
                     true},
        // The IDE tells its failed save once, though the add-in saves twice after the rename.
        EmbeddedCase{
            "ReadOnlyResourceFile",
            [](SaveEmbedded& t) { t.s_.Disk().MakeReadOnly("Work\\Demo\\Demo.res"); },
            nullptr,
            {"C:\\Work\\Demo\\Demo.res: the file is read-only; make it writable, then try again.",
             kResNotSaved},
            true},
        EmbeddedCase{"ResourceFileChangedOnDisk",
                     [](SaveEmbedded& t) {
                       t.OnceManifestWritten(
                           [&t] { t.s_.Disk().AddRenamedManifest("Work\\Demo\\Demo.res"); });
                     },
                     nullptr,
                     {"C:\\Work\\Demo\\Demo.res: another program changed this file after the "
                      "project was opened, so it was not overwritten; reopen the project to take "
                      "those changes.",
                      kResNotSaved},
                     true},
        // The save at the end writes the rename that the save after it could not.
        EmbeddedCase{"ResourceFileRefusedOnce",
                     [](SaveEmbedded& t) {
                       t.OnceManifestWritten([] {
                         win::InjectFault({win::FileOp::RenameTemp, "Demo.res", 1});
                       });
                     },
                     nullptr,
                     {"C:\\Work\\Demo\\Demo.res: permission denied (injected fault renaming the "
                      "temporary file)."},
                     false},
        EmbeddedCase{"SecondLanguage",
                     [](SaveEmbedded& t) {
                       t.s_.Disk().AddManifestInLanguage("Work\\Demo\\Demo.res", 0x0407);
                     },
                     nullptr,
                     {StillApplies("it holds a second manifest entry named 1, for language 1031, "
                                   "which is not renamed.")},
                     true}),
    [](const auto& info) { return std::string(info.param.what); });

// In code page 932 the second byte of "\x83\x5C" is a backslash: it must not be taken for the
// separator when the manifest is named after the target.
TEST(SaveDoubleByte, TheManifestIsNamedAfterTheWholeFileName) {
  const testsupport::CodePageGuard codePage(932);
  {
    Road s;
    s.Disk().CopyData("DoubleByte", "Work");
    s.Open("C:\\Work\\\x83\x5C.dproj");
    StepFrontEnd& d = s.Run("%s");
    ASSERT_EQ(d.Windows().size(), 1u);
    EXPECT_NE(d.Windows()[0].message.find("(\x83\x5C.exe.manifest)"), std::string::npos)
        << d.Windows()[0].message;
    EXPECT_EQ(s.Disk().Read("Work\\\u30BD.exe.manifest"), ManifestTemplate());
  }
}

}  // namespace
}  // namespace pkgtest
