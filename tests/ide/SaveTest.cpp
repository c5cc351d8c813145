// Saving projects through the Windows layer: forced or not, declined, moved, failing writes.
#include <gtest/gtest.h>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace ide {
namespace {

using idetest::Sandbox;

const char* kAppFiles[] = {"Work\\App\\App.dproj", "Work\\App\\App.dpr", "Work\\App\\App.res"};

struct Stamps {
  std::vector<std::string> values;
  Stamps(const Sandbox& s) {
    for (const char* f : kAppFiles) values.push_back(s.Stamp(f));
  }
};

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ide.OpenFile("C:\\Work\\App\\App.dproj");
    project = ide.ProjectAt(0);
  }
  std::vector<std::string> Contents() {
    std::vector<std::string> out;
    for (const char* f : kAppFiles) out.push_back(sandbox.Read(f));
    return out;
  }
  Sandbox sandbox;
  Ide ide;
  Project* project = nullptr;
};

TEST_F(SaveTest, ForceWritesUnchangedFilesByteForByte) {
  const Stamps before(sandbox);
  const std::vector<std::string> contents = Contents();

  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);
  EXPECT_EQ(Stamps(sandbox).values, before.values);  // nothing changed: nothing written

  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);
  const Stamps after(sandbox);
  for (std::size_t i = 0; i < before.values.size(); ++i)
    EXPECT_NE(after.values[i], before.values[i]) << kAppFiles[i];
  EXPECT_EQ(Contents(), contents);
}

TEST_F(SaveTest, OnlyChangedFilesWithoutForce) {
  res::ResFile* resources = project->Resource();
  ASSERT_NE(resources, nullptr);
  const std::optional<std::size_t> index =
      resources->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(index);
  ASSERT_TRUE(project->RenameResource(*index, res::ResId::Ordinal(24), res::ResId::FromAscii("2")));
  const Stamps before(sandbox);
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);
  const Stamps after(sandbox);
  EXPECT_EQ(after.values[0], before.values[0]);
  EXPECT_EQ(after.values[1], before.values[1]);
  EXPECT_NE(after.values[2], before.values[2]);
  EXPECT_FALSE(project->Modified());

  const res::ResFile reread = res::ResFile::Open(sandbox.At("Work\\App\\App.res"));
  EXPECT_FALSE(reread.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  EXPECT_TRUE(reread.Find(res::ResId::Ordinal(24), res::ResId::FromAscii("2")));
}

TEST_F(SaveTest, AddedFilesAreWrittenIntoTheProjectFile) {
  const std::string original = sandbox.Read("Work\\App\\App.dproj");
  project->AddFile("C:\\Work\\App\\uExtra.pas", true);
  project->AddFile("C:\\Work\\App\\ApplicationManifest.rc", false);
  project->AddFile("C:\\Work\\App\\uExtra.pas", true);  // already there: nothing happens
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);

  const std::string written = sandbox.Read("Work\\App\\App.dproj");
  EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");  // the byte-order mark stays
  EXPECT_NE(written.find("<DCCReference Include=\"uExtra.pas\" />"), std::string::npos) << written;
  EXPECT_NE(written.find("<None Include=\"ApplicationManifest.rc\" />"), std::string::npos);
  // Everything that was there is still there, as it was.
  const std::size_t cut = original.find("    <DCCReference Include=\"uData.pas\" />");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(written.substr(0, cut), original.substr(0, cut));

  Ide::Current()->CloseAll();
  ide.OpenFile("C:\\Work\\App\\App.dproj");
  const std::vector<AnsiString> files = ide.ProjectAt(0)->ModuleFiles();
  EXPECT_EQ(files,
            (std::vector<AnsiString>{
                "C:\\Work\\App\\App.dpr", "C:\\Work\\App\\uMain.pas", "C:\\Work\\App\\uMain.dfm",
                "C:\\Work\\App\\uData.pas", "C:\\Work\\App\\uExtra.pas",
                "C:\\Work\\App\\ApplicationManifest.rc", "C:\\Work\\App\\App.res"}));
}

TEST_F(SaveTest, DeclinedSaveWritesNothing) {
  ide.DeclineSaves(project, true);
  const Stamps before(sandbox);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Declined);
  EXPECT_EQ(Stamps(sandbox).values, before.values);
  EXPECT_EQ(ide.SaveCount(project), 1);
  ide.DeclineSaves(project, false);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);
}

TEST_F(SaveTest, SavesThroughTheToolsInterfaceAreLogged) {
  IPtr<IOTAProject> active = GetActiveProject();
  EXPECT_TRUE(active->Save(false, false));
  ide.DeclineSaves(project, true);
  EXPECT_FALSE(active->Save(false, true));
  ide.DeclineSaves(project, false);
  win::InjectFault({win::FileOp::RenameTemp, "App.dpr", 1, win::ERROR_ACCESS_DENIED});
  EXPECT_FALSE(active->Save(false, true));
  const std::vector<std::string>& log = ide.LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 3], "Saved project C:\\Work\\App\\App.dproj");
  EXPECT_EQ(log[log.size() - 2], "Save of project C:\\Work\\App\\App.dproj declined");
  EXPECT_EQ(log.back().rfind("Save of project C:\\Work\\App\\App.dproj failed: ", 0), 0u)
      << log.back();
  EXPECT_NE(log.back().find("App.dpr"), std::string::npos) << log.back();
  EXPECT_EQ(ide.SaveCount(project), 3);
}

TEST_F(SaveTest, MoveOnNextSaveWritesEverythingUnderTheNewName) {
  std::filesystem::create_directories(sandbox.At("Work\\Else\\Sub"));
  const std::string res = sandbox.Read("Work\\App\\App.res");
  ide.MoveOnNextSave(project, "C:\\Work\\Else\\Sub\\NewApp.dproj");
  EXPECT_EQ(project->FileName(), "C:\\Work\\App\\App.dproj");  // until the save
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);

  EXPECT_EQ(project->FileName(), "C:\\Work\\Else\\Sub\\NewApp.dproj");
  EXPECT_EQ(project->TargetName(), "C:\\Work\\Else\\Bin\\Debug\\NewApp.exe");
  EXPECT_EQ(project->ResourceFileName(), "C:\\Work\\Else\\Sub\\NewApp.res");
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\NewApp.res"), res);
  std::string dpr = sandbox.Read("Work\\App\\App.dpr");
  dpr.replace(0, std::string("program App;").size(), "program NewApp;");
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\NewApp.dpr"), dpr);
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\uMain.dfm"), sandbox.Read("Work\\App\\uMain.dfm"));
  EXPECT_TRUE(sandbox.Exists("Work\\Else\\Sub\\uData.pas"));
  EXPECT_TRUE(sandbox.Exists("Work\\App\\App.dproj"));  // the old project stays where it was

  // The written project opens on its own and says the same.
  ide.CloseAll();
  ide.OpenFile("C:\\Work\\Else\\Sub\\NewApp.dproj");
  EXPECT_EQ(ide.ProjectAt(0)->TargetName(), "C:\\Work\\Else\\Bin\\Debug\\NewApp.exe");
  EXPECT_EQ(ide.ProjectAt(0)->ModuleFiles().size(), 5u);
}

TEST_F(SaveTest, FailedMoveKeepsTheProjectWhereItWas) {
  ide.MoveOnNextSave(project, "C:\\Work\\NoSuchFolder\\NewApp.dproj");
  const SaveResult result = project->Save(false);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_NE(result.reason.find("NoSuchFolder"), std::string::npos) << result.reason;
  EXPECT_EQ(project->FileName(), "C:\\Work\\App\\App.dproj");
  EXPECT_EQ(project->TargetName(), "C:\\Work\\Bin\\Debug\\App.exe");
}

TEST_F(SaveTest, AFailedWriteLeavesThatFileAsItWas) {
  const Stamps before(sandbox);
  const std::string res = sandbox.Read("Work\\App\\App.res");
  win::InjectFault({win::FileOp::WriteTemp, "App.res", 1, win::ERROR_DISK_FULL});
  const SaveResult result = project->Save(true);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_NE(result.reason.find("App.res"), std::string::npos) << result.reason;
  const Stamps after(sandbox);
  EXPECT_NE(after.values[0], before.values[0]);  // the other files were written
  EXPECT_EQ(after.values[2], before.values[2]);
  EXPECT_EQ(sandbox.Read("Work\\App\\App.res"), res);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);  // the fault was for one write
}

TEST_F(SaveTest, ReadOnlyFileIsNotReplaced) {
  sandbox.MakeReadOnly("Work\\App\\App.dpr");
  const std::string before = sandbox.Stamp("Work\\App\\App.dpr");
  EXPECT_EQ(project->Save(true).kind, SaveResult::Failed);
  EXPECT_EQ(sandbox.Stamp("Work\\App\\App.dpr"), before);
}

}  // namespace
}  // namespace ide
