// Another program's file that lands after the save's last look, while the save is held at the
// very step that puts its file in place: the file that comes out is not the one the IDE read,
// so it is given its name back and kept, and the save says so. Also: the boxes after such a
// refusal say only what is true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Road.h"
#include "win/TestControls.h"

namespace faults {
namespace {

const char* const kDialog = "Form shown: Application Manifest";
const char* const kChanged =
    ": another program changed this file after the project was opened, so it was not "
    "overwritten; reopen the project to take those changes.";
const std::string kStillApplies =
    "Box shown: Error: The manifest embedded in C:\\Work\\Demo\\Demo.res still applies: the file "
    "could not be saved with its manifest entry renamed. Save the project again once the file "
    "can be written.";

// Writes `bytes` as a new file and moves it over `file`, as an editor that replaces files does.
void ReplaceFile(const fs::path& file, const std::string& bytes) {
  const fs::path side = file.parent_path() / "theirs.tmp";
  WriteBytes(side, bytes);
  fs::rename(side, file);
}

void HoldAtLastStep(const char* name, std::function<void()> write) {
  win::InjectFault({.op = win::FileOp::PutInPlace,
                    .pathContains = name,
                    .count = 1,
                    .wholeName = true,
                    .hold = std::move(write)});
}

// The .res: the IDE's box for a file changed on disk, once for the press; the embedded
// manifest is said to apply only when the file kept on disk still holds it.
TEST(LastStep, AResWrittenThereIsKeptAndToldTruthfully) {
  struct Case {
    const char* what;
    bool theirsHoldsTheManifest;
  };
  for (const Case& c : {Case{"their .res still embeds the manifest", true},
                        Case{"their save renamed the entry already", false}}) {
    SCOPED_TRACE(c.what);
    Road road;
    const fs::path res = road.Disk().Demo() / "Demo.res";
    // Their own edit of the file (one more empty entry), or their save of the same rename.
    const std::string original = ReadBytes(DemoSource() / "Demo.res");
    const std::string theirs =
        c.theirsHoldsTheManifest ? original + original.substr(0, 32) : RenamedDemoRes();
    HoldAtLastStep("Demo.res", [&] { ReplaceFile(res, theirs); });
    road.Run(Keys("%s") + Do([](vcl::TCustomForm&) { win::ClearFaults(); }) +
             Keys(c.theirsHoldsTheManifest ? "{ENTER}{ENTER}" : "{ENTER}"));
    std::vector<std::string> expected{
        kDialog, std::string("Box shown: Error: C:\\Work\\Demo\\Demo.res") + kChanged};
    if (c.theirsHoldsTheManifest) expected.push_back(kStillApplies);
    EXPECT_EQ(road.WindowsShown(), expected);
    EXPECT_EQ(ReadBytes(res), theirs);
    EXPECT_EQ(ReadBytes(road.Disk().Demo() / "Demo.exe.manifest"), ManifestTemplate());
    EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  }
}

// The old manifest: replaced only as it was when Save looked at it; one written since is kept
// and the dialog waits with the text.
TEST(LastStep, AManifestWrittenThereIsKeptAndTold) {
  Road road;
  const fs::path manifest = road.Disk().Demo() / "Demo.exe.manifest";
  WriteBytes(manifest, "<assembly>old</assembly>");
  const Tree before = TreeOf(road.Disk().Root());
  const std::string theirs = "<assembly>theirs</assembly>";
  HoldAtLastStep("Demo.exe.manifest", [&] { ReplaceFile(manifest, theirs); });
  bool waited = false;
  road.Run(Keys("%s{ENTER}") + Do([&](vcl::TCustomForm& front) {
             waited = front.ClassName() == "TfrmManifestForm";
             win::ClearFaults();
           }) +
           Keys("{CLOSE}"));
  EXPECT_TRUE(waited);
  EXPECT_EQ(road.WindowsShown(),
            (std::vector<std::string>{
                kDialog,
                "Box shown: Error: The manifest C:\\Work\\Demo\\Demo.exe.manifest could not be "
                "saved: another program changed this file after the project was opened, so it was "
                "not overwritten; reopen the project to take those changes. Your text is still in "
                "the editor: put that right and press Save again."}));
  Tree expected = before;
  expected["Work/Demo/Demo.exe.manifest"] = theirs;
  EXPECT_EQ(TreeOf(road.Disk().Root()), expected);
}

// The two saves of one press fail for two reasons: the IDE's box still comes once, with the
// first; the log has both.
TEST(LastStep, TheIdesBoxComesOncePerPressWhateverTheReasons) {
  Road road;
  win::InjectFault({win::FileOp::RenameTemp, "Demo.res", 1, win::ERROR_ACCESS_DENIED});
  win::InjectFault({win::FileOp::WriteTemp, "Demo.res", 1, win::ERROR_DISK_FULL});
  road.Run(Keys("%s{ENTER}{ENTER}"));
  win::ClearFaults();
  EXPECT_EQ(road.WindowsShown(),
            (std::vector<std::string>{kDialog,
                                      "Box shown: Error: C:\\Work\\Demo\\Demo.res: the disk is "
                                      "full (injected fault writing the temporary file).",
                                      kStillApplies}));
  EXPECT_TRUE(road.RunLogHas(
      "Save of project C:\\Work\\Demo\\Demo.dproj failed: C:\\Work\\Demo\\Demo.res: permission "
      "denied (injected fault renaming the temporary file)."));
}

}  // namespace
}  // namespace faults
