// Save with each file operation on its road made to fail in turn: the check that the old
// manifest may be replaced, the check and the deletion of the resource script, the manifest's
// temporary file, and the temporary files of the project's own saves (.dproj, .dpr, .res),
// before and after the embedded manifest's rename. The project's saves write only what differs from
// the disk, so the .res is written once, by the save after the rename, and the unchanged .dproj and
// .dpr not at all. After each fault the disk holds every file as it was or wholly new, no temporary
// file, the boxes the add-in and the IDE show, and a second Save with the fault gone succeeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Road.h"
#include "ide/TestControls.h"
#include "vcl/Classes.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace faults {
namespace {

const char* const kManifest = "Work\\Demo\\Demo.exe.manifest";
const char* const kScript = "Work\\Demo\\ApplicationManifest.rc";
const char* const kOldManifest = "<old manifest/>\r\n";
const char* const kDialog = "Form shown: Application Manifest";

// What the disk holds once a Save has stopped at a fault.
struct Midway {
  bool oldManifestGone = false;
  bool scriptGone = false;
  bool manifestWritten = false;
  bool resRenamed = false;
};

struct FaultCase {
  const char* name;
  win::Fault fault;
  // The fault is set once the manifest has been written (so it hits the saves that follow).
  bool afterManifest = false;
  std::vector<std::string> boxes;  // the boxes the fault shows, in order, each once
  bool dialogStaysOpen = true;
  Midway midway;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

win::Fault F(win::FileOp op, const char* path, int count = -1,
             std::uint32_t error = win::ERROR_ACCESS_DENIED) {
  return {op, path, count, error};
}

class SaveFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    WriteBytes(road_.Disk().At(kManifest), kOldManifest);
    WriteBytes(road_.Disk().At(kScript), "1 24 \"ApplicationManifest.manifest\"\r\n");
    before_ = TreeOf(road_.Disk().Root());
    components_ = vcl::LiveComponents();
    objects_ = ide::LiveObjects(road_.Ide());
  }
  void TearDown() override {
    if (observer_) win::RemoveFileObserver(observer_);
  }

  Tree Expected(const Midway& m) const {
    Tree t = before_;
    if (m.oldManifestGone) t.erase("Work/Demo/Demo.exe.manifest");
    if (m.scriptGone) t.erase("Work/Demo/ApplicationManifest.rc");
    if (m.manifestWritten) t["Work/Demo/Demo.exe.manifest"] = ManifestTemplate();
    if (m.resRenamed) t["Work/Demo/Demo.res"] = RenamedDemoRes();
    return t;
  }
  void ExpectDisk(const Tree& expected, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(TemporaryFiles(road_.Disk().Root()), std::vector<std::string>{});
    const Tree now = TreeOf(road_.Disk().Root());
    for (const auto& [path, bytes] : expected) {
      const auto it = now.find(path);
      if (it == now.end())
        ADD_FAILURE() << path << " is missing";
      else if (it->second != bytes)
        ADD_FAILURE() << path << " holds " << it->second.size() << " bytes, expected "
                      << bytes.size()
                      << (before_.count(path) && it->second == before_[path] ? " (it is as it was)"
                                                                             : "");
    }
    for (const auto& [path, bytes] : now)
      if (!expected.count(path)) ADD_FAILURE() << path << " should not be there";
  }
  // Once, for the first Save only.
  void ArmAfterManifest(const win::Fault& fault) {
    observer_ =
        win::AddFileObserver([this, fault](win::FileEvent event, const rtl::AnsiString& path) {
          if (armed_ || event == win::FileEvent::Deleted || !path.ends_with(".manifest")) return;
          armed_ = true;
          win::InjectFault(fault);
        });
  }

  Road road_;
  Tree before_;
  std::int64_t components_ = 0, objects_ = 0;
  int observer_ = 0;
  bool armed_ = false;
};

TEST_P(SaveFault, LeavesEveryFileWholeAndASecondSaveSucceeds) {
  const FaultCase& c = GetParam();
  if (c.afterManifest)
    ArmAfterManifest(c.fault);
  else
    win::InjectFault(c.fault);

  std::vector<std::string> expectedWindows{kDialog};
  std::vector<Step> dismiss;
  for (const std::string& box : c.boxes) {
    expectedWindows.push_back("Box shown: Error: " + box);
    dismiss = dismiss + Keys("{ENTER}");
  }

  bool stayedOpen = false;
  auto midway = Do([&](vcl::TCustomForm& front) {
    stayedOpen = front.ClassName() == "TfrmManifestForm";
    ExpectDisk(Expected(c.midway), "after the failed save");
    win::ClearFaults();
  });
  const std::size_t unused = road_.Run(Keys("%s") + dismiss + midway + Keys("%s")).Remaining();
  EXPECT_EQ(road_.WindowsShown(), expectedWindows);

  if (c.dialogStaysOpen) {
    EXPECT_TRUE(stayedOpen) << "the dialog should still wait after the fault";
    EXPECT_EQ(unused, 0u);
  } else {
    // The dialog closed on the first Save; the fault's effect is what it left behind.
    EXPECT_EQ(unused, 2u);
    ExpectDisk(Expected(c.midway), "after the save that closed the dialog");
    win::ClearFaults();
    road_.Run(Keys("%s"));
    EXPECT_EQ(road_.WindowsShown(), std::vector<std::string>{kDialog});
  }
  ExpectDisk(Expected({true, true, true, true}), "after the second save");
  EXPECT_EQ(vcl::LiveComponents(), components_);
  EXPECT_EQ(ide::LiveObjects(road_.Ide()), objects_);
}

using win::FileOp;
const Midway kUntouched{};
// The manifest is written, the .res refused: the embedded manifest still applies.
const Midway kResAsItWas{true, true, true, false};
const Midway kAllDone{true, true, true, true};

std::string NotWritten(const std::string& why) {
  return "The manifest C:\\Work\\Demo\\Demo.exe.manifest could not be saved: " + why +
         " Your text is still in the editor: put that right and press Save again.";
}
const std::string kStillApplies =
    "The manifest embedded in C:\\Work\\Demo\\Demo.res still applies: the file could not be "
    "saved with its manifest entry renamed. Save the project again once the file can be "
    "written.";

INSTANTIATE_TEST_SUITE_P(
    Matrix, SaveFault,
    ::testing::Values(
        // The refusals before the manifest is written: nothing is touched.
        FaultCase{"DeleteOldManifest",
                  F(FileOp::Delete, "Demo.exe.manifest"),
                  false,
                  {"Cann't Delete file C:\\Work\\Demo\\Demo.exe.manifest"},
                  true,
                  kUntouched},
        FaultCase{"DeleteResourceScript",
                  F(FileOp::Delete, "ApplicationManifest.rc"),
                  false,
                  {"Cann't Delete file C:\\Work\\Demo\\ApplicationManifest.rc"},
                  true,
                  kUntouched},
        // A file that cannot be looked at is not absent: the script is refused as one that
        // cannot be deleted, the manifest in the box of a manifest that cannot be written.
        FaultCase{"LookAtResourceScript",
                  F(FileOp::Look, "ApplicationManifest.rc", -1, win::ERROR_READ_FAULT),
                  false,
                  {"Cann't Delete file C:\\Work\\Demo\\ApplicationManifest.rc"},
                  true,
                  kUntouched},
        FaultCase{"LookAtOldManifest",
                  F(FileOp::Look, "Demo.exe.manifest", -1, win::ERROR_READ_FAULT),
                  false,
                  {NotWritten("cannot write (injected fault looking at the file).")},
                  true,
                  kUntouched},
        // The manifest itself: one box, the dialog stays, the old manifest and the script are
        // as they were.
        FaultCase{"CreateManifestTemp",
                  F(FileOp::CreateTemp, "Demo.exe.manifest"),
                  false,
                  {NotWritten("permission denied (injected fault creating the temporary file).")},
                  true,
                  kUntouched},
        FaultCase{"WriteManifestTemp",
                  F(FileOp::WriteTemp, "Demo.exe.manifest", -1, win::ERROR_DISK_FULL),
                  false,
                  {NotWritten("the disk is full (injected fault writing the "
                              "temporary file).")},
                  true,
                  kUntouched},
        FaultCase{"RenameManifestTemp",
                  F(FileOp::RenameTemp, "Demo.exe.manifest"),
                  false,
                  {NotWritten("permission denied (injected fault renaming the temporary file).")},
                  true,
                  kUntouched},
        // The script's deletion refused once the manifest is written: the same box as for a
        // script refused at the start, and the dialog stays for another Save.
        FaultCase{"DeleteResourceScriptAfterManifest",
                  F(FileOp::Delete, "ApplicationManifest.rc"),
                  true,
                  {"Cann't Delete file C:\\Work\\Demo\\ApplicationManifest.rc"},
                  true,
                  {false, false, true, false}},
        // The .res is written by the save after the rename: the IDE shows its own error box
        // for it once (the final save meets the same refusal within the same press), the
        // add-in says the embedded manifest still applies, and the dialog closes with the
        // manifest written and the .res as it was.
        FaultCase{"CreateResTemp",
                  F(FileOp::CreateTemp, "Demo.res"),
                  false,
                  {"C:\\Work\\Demo\\Demo.res: permission denied (injected fault creating the "
                   "temporary file).",
                   kStillApplies},
                  false,
                  kResAsItWas},
        FaultCase{"WriteResTemp",
                  F(FileOp::WriteTemp, "Demo.res", -1, win::ERROR_DISK_FULL),
                  false,
                  {"C:\\Work\\Demo\\Demo.res: the disk is full (injected "
                   "fault writing the temporary file).",
                   kStillApplies},
                  false,
                  kResAsItWas},
        FaultCase{"RenameResTemp",
                  F(FileOp::RenameTemp, "Demo.res"),
                  false,
                  {"C:\\Work\\Demo\\Demo.res: permission denied (injected fault renaming the "
                   "temporary file).",
                   kStillApplies},
                  false,
                  kResAsItWas},
        // Once: the rename's save fails and the final save writes the renamed entry.
        FaultCase{"ResAfterRenameOnce",
                  F(FileOp::RenameTemp, "Demo.res", 1),
                  true,
                  {"C:\\Work\\Demo\\Demo.res: permission denied (injected fault renaming the "
                   "temporary file)."},
                  false,
                  kAllDone},
        // The .dproj and .dpr hold what the disk holds: they are not written, so a fault on
        // them changes nothing.
        FaultCase{
            "DprojUnchanged", F(FileOp::CreateTemp, "Demo.dproj"), false, {}, false, kAllDone},
        FaultCase{"DprUnchanged",
                  F(FileOp::WriteTemp, "Demo.dpr", -1, win::ERROR_DISK_FULL),
                  false,
                  {},
                  false,
                  kAllDone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
