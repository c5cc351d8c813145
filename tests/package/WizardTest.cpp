// Picking the repository item: the active project's checks and the dialog it opens.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Harness.h"
#include "ide/TestControls.h"
#include "vcl/Classes.h"

namespace pkgtest {
namespace {

// Drives the wizard through scripted picks and checks what the user would see and what is left
// behind. A test builds its own Road, usually puts a project on its disk and opens it, then passes
// Run a key script. The StepFrontEnd that comes back holds the windows met, while the run log
// holds boxes, forms and opened projects as text lines. Counts of live components, and mostly of
// IDE objects, are taken after the project is open and before Run, so that a difference afterwards
// can come only from the pick.
const std::string kNotSupported = "Box shown: Information: Project type is not supported.";
const std::string kNoProject = "Box shown: Information: No Active project!";

// The dialog's message is compared with this text as a whole, so wording, line breaks and the
// final full stop all have to match.
std::string Warning(const std::string& manifestName) {
  return "this Add-In will replace the current manifest with this new manifest.\n"
         "this new manifest will be saved as (" +
         manifestName +
         ").\n"
         "this manifest file must be in the same directory as the application executable file.";
}

struct RefusalCase {
  const char* what;
  const char* dataFolder;  // "" for no project at all
  const char* projectFile;
  // Full path as the run log prints it on opening; it checks the fixture and is not handed to the
  // wizard.
  const char* target;
  std::string box;
  // The target has no extension, which the IDE gives only for an empty {$E ''}.
  bool emptyExtension = false;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.what;
}

class ExecuteRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExecuteRefuses, WithAnInformationBoxAndNoDialog) {
  const RefusalCase& c = GetParam();
  Road s;
  // Creates the folder Out\Rel.2 before any project is opened, since the DotInFolderOnly target
  // lies in it. The other cases get it too and ignore it.
  s.Disk().Write("Out\\Rel.2\\keep", "");
  if (*c.dataFolder) {
    s.Disk().CopyData(c.dataFolder, "Proj");
    s.Open(std::string("C:\\Proj\\") + c.projectFile);
    // The fixture really builds the target the case is about.
    const std::string opened =
        std::string("Opened project C:\\Proj\\") + c.projectFile + " (target " + c.target + ")";
    // Only the two cases marked emptyExtension may be skipped. For the rest a different target is
    // a failure, because the refusal would then be tested on the wrong path.
    if (c.emptyExtension && !s.RunLogHas(opened))
      GTEST_SKIP() << "the IDE does not build a target without extension from {$E ''}";
    ASSERT_TRUE(s.RunLogHas(opened)) << opened;
  }
  const auto components = vcl::LiveComponents();
  const auto objects = ide::LiveObjects(s.Ide());

  StepFrontEnd& d = s.Run("{ENTER}");
  // Must be an ASSERT: the next line indexes the first window and would read past the end if none
  // was shown.
  ASSERT_EQ(d.Windows().size(), 1u);
  EXPECT_EQ(d.Windows()[0].caption, "Information");
  EXPECT_TRUE(s.RunLogHas(c.box)) << c.box;
  EXPECT_FALSE(s.RunLogHas("Form shown: Application Manifest"));
  // Nothing remains of the script, so the box took the {ENTER}.
  EXPECT_EQ(d.Remaining(), 0u);
  EXPECT_EQ(vcl::LiveComponents(), components);
  EXPECT_EQ(ide::LiveObjects(s.Ide()), objects);
}

// The last argument turns the field what into the end of the test name, for example
// Targets/ExecuteRefuses.WithAnInformationBoxAndNoDialog/Library, so each what must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Targets, ExecuteRefuses,
                         ::testing::Values(RefusalCase{"NoProject", "", "", "", kNoProject},
                                           RefusalCase{"Library", "Targets/Tool", "Tool.dproj",
                                                       "C:\\Out\\Tool.dll", kNotSupported},
                                           // DCC_ExeOutput never moves a package.
                                           RefusalCase{"Package", "Targets/Pkg", "Pkg.dproj",
                                                       "C:\\Documents and Settings\\All "
                                                       "Users\\Documents\\RAD "
                                                       "Studio\\5.0\\Bpl\\Pkg.bpl",
                                                       kNotSupported},
                                           // The comparison is case-sensitive.
                                           RefusalCase{"UpperCaseExe", "Targets/Upper", "App.dproj",
                                                       "C:\\Out\\App.EXE", kNotSupported},
                                           RefusalCase{"NoExtension", "Targets/NoExt", "App.dproj",
                                                       "C:\\Out\\App", kNotSupported, true},
                                           // The dot belongs to a folder, not to the file.
                                           RefusalCase{"DotInFolderOnly", "Targets/Rel2",
                                                       "App.dproj", "C:\\Out\\Rel.2\\App",
                                                       kNotSupported, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Execute, OpensTheDialogWarningAboutTheManifestBesideTheTarget) {
  Road s;
  s.OpenApp("Proj");
  const auto components = vcl::LiveComponents();
  const auto objects = ide::LiveObjects(s.Ide());

  StepFrontEnd& d = s.Run("%c");
  ASSERT_EQ(d.Windows().size(), 1u);
  const Seen& dialog = d.Windows()[0];
  EXPECT_EQ(dialog.className, "TfrmManifestForm");
  EXPECT_EQ(dialog.caption, "Application Manifest");
  // The warning names the file without its folder, although line by line the disk check below
  // looks for it under Out.
  EXPECT_EQ(dialog.message, Warning("App.exe.manifest"));
  EXPECT_EQ(dialog.memoText, ManifestTemplate());
  EXPECT_TRUE(s.RunLogHas("Form shown: Application Manifest"));
  // Cancel closes and frees the dialog; nothing was written.
  EXPECT_EQ(vcl::LiveComponents(), components);
  EXPECT_EQ(ide::LiveObjects(s.Ide()), objects);
  EXPECT_FALSE(s.Disk().Exists("Out\\App.exe.manifest"));
  // Leaving through Cancel must not save the project either.
  EXPECT_EQ(ide::SaveCount(s.Ide(), s.Ide().ProjectAt(0)), 0);
}

TEST(Execute, EachPickStartsFromTheTemplateAgain) {
  Road s;
  s.OpenApp("Proj");
  const auto components = vcl::LiveComponents();

  // Edited, then left through Cancel, and through the close box.
  for (const char* leave : {"%c", "{CLOSE}"}) {
    SCOPED_TRACE(leave);
    // Changes the memo before leaving, so text kept from this pick would show up in the next one.
    StepFrontEnd& first = s.Run(std::string("edited{ENTER}") + leave);
    EXPECT_EQ(first.Windows().size(), 1u);
    EXPECT_EQ(vcl::LiveComponents(), components);

    StepFrontEnd& second = s.Run("%c");
    ASSERT_EQ(second.Windows().size(), 1u);
    EXPECT_EQ(second.Windows()[0].memoText, ManifestTemplate());
  }
}

TEST(Execute, AFailingIdeCallIsReportedByTheIde) {
  Road s;
  s.Disk().CopyData("Targets/App", "Proj");
  s.Open("C:\\Proj\\App.dproj");
  const auto components = vcl::LiveComponents();
  const auto objects = ide::LiveObjects(s.Ide());
  // Armed only after the project is open and the counts are taken, so that opening cannot run into
  // the failure.
  ide::FailCall(s.Ide(), {"GetTargetName", 1, "Access violation"});

  StepFrontEnd& d = s.Run("{ENTER}");
  ASSERT_EQ(d.Windows().size(), 1u);
  EXPECT_EQ(d.Windows()[0].caption, "Error");
  EXPECT_TRUE(s.RunLogHas("Box shown: Error: Access violation"));
  // The counts must return to their baseline on the error path too, so whatever the pick had
  // created before the failing call has to be released.
  EXPECT_EQ(vcl::LiveComponents(), components);
  EXPECT_EQ(ide::LiveObjects(s.Ide()), objects);
}

}  // namespace
}  // namespace pkgtest
