// Saving projects through the Windows layer: forced or not, declined, moved, failing writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "ide/TestControls.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace ide {
namespace {

using idetest::Sandbox;

// The change a test hands RenameResource, to see the save report it once it is on disk.
const DiskChange kRenamed{DiskChange::Kind::ResourceRenamed, "C:\\Work\\App\\App.res",
                          TOTAResourceId::FromInt(24),       TOTAResourceId::FromInt(1),
                          TOTAResourceId::FromInt(24),       TOTAResourceId::FromName("2")};

// The order matters: Stamps and Contents() keep it, so index 0 is the project file, 1 the main
// source and 2 the compiled resources wherever a test compares single values.
const char* kAppFiles[] = {"Work\\App\\App.dproj", "Work\\App\\App.dpr", "Work\\App\\App.res"};

// The stamps of the three files at one moment. A test takes one before a save and one after it:
// equal values mean that the file was left alone, different ones that it was replaced.
struct Stamps {
  std::vector<std::string> values;
  Stamps(const Sandbox& s) {
    for (const char* f : kAppFiles) values.push_back(s.Stamp(f));
  }
};

// Opens the project on a fresh disk for each test. The sandbox is declared before the Ide, so the
// drive is there before the Ide is built and until after it is destroyed. `project` is a plain
// pointer to what the Ide holds; tests that close everything fetch the project again with
// ProjectAt(0).
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ide.OpenFile("C:\\Work\\App\\App.dproj");
    project = ide.ProjectAt(0);
  }
  // Stamps only compare inode and size; this compares the bytes themselves.
  std::vector<std::string> Contents() {
    std::vector<std::string> out;
    for (const char* f : kAppFiles) out.push_back(sandbox.Read(f));
    return out;
  }
  Sandbox sandbox;
  Ide ide;
  Project* project = nullptr;
};

// A forced save writes only the files whose bytes differ from what is on disk.
TEST_F(SaveTest, AForcedSaveWritesOnlyWhatDiffersFromTheDisk) {
  const Stamps before(sandbox);
  const std::vector<std::string> contents = Contents();
  // Nothing was edited, so neither save has anything to write, yet both answer Saved: that result
  // means the disk is up to date, not that a file was written.
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);
  EXPECT_EQ(Stamps(sandbox).values, before.values);
  EXPECT_EQ(Contents(), contents);

  // The added file alters the project file and the rename alters the .res, while the main source
  // stays as it is. That is why stamps 0 and 2 must change below and stamp 1 must not.
  project->AddFile("C:\\Work\\App\\Notes.txt", false);
  res::ResFile* resources = project->Resource();
  ASSERT_TRUE(
      project->RenameResource(*resources->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)),
                              res::ResId::Ordinal(24), res::ResId::FromAscii("2"), kRenamed));
  const SaveResult saved = project->Save(true);
  EXPECT_EQ(saved.kind, SaveResult::Saved);
  // The save hands back the change given to RenameResource once the .res holding it is written.
  EXPECT_EQ(saved.resourceChanges, std::vector<DiskChange>{kRenamed});
  const Stamps after(sandbox);
  EXPECT_NE(after.values[0], before.values[0]);
  EXPECT_EQ(after.values[1], before.values[1]);  // the main source did not change
  EXPECT_NE(after.values[2], before.values[2]);

  // What was just written is known: the next forced save writes nothing again, and the open
  // copy reads its entries from the new file.
  EXPECT_TRUE(project->Save(true).resourceChanges.empty());
  EXPECT_EQ(Stamps(sandbox).values, after.values);
  const res::ResFile reread = res::ResFile::Open(sandbox.At("Work\\App\\App.res"));
  // `resources` was fetched before the saves, and the same object has to serve the entries of the
  // file that replaced the one it was read from.
  ASSERT_EQ(resources->size(), reread.size());
  for (std::size_t i = 0; i < reread.size(); ++i) EXPECT_EQ(resources->Data(i), reread.Data(i));
}

// An open project keeps no file open: each save opens what it needs again and checks it.
TEST(OpenProject, HoldsNoFileOpen) {
  // Listing the folder opens a descriptor of its own, which is counted in each reading alike, so
  // only the difference between two readings means something.
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  Sandbox sandbox;
  Ide ide;
  // The count is needed before the project opens, so this test builds its own Sandbox and Ide
  // instead of using the fixture, which opens the project in SetUp.
  const auto before = openFiles();
  ide.OpenFile("C:\\Work\\App\\App.dproj");
  EXPECT_EQ(openFiles(), before);
  Project* project = ide.ProjectAt(0);
  ASSERT_TRUE(project->RenameResource(
      *project->Resource()->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)),
      res::ResId::Ordinal(24), res::ResId::FromAscii("2")));
  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);
  EXPECT_EQ(openFiles(), before);
}

// Another program changed a project file while it was open: the save refuses that file, keeps
// the other program's bytes, and still writes the others.
TEST_F(SaveTest, AFileChangedOnDiskIsNeverOverwritten) {
  struct Row {
    const char* file;
    std::string replacement;
  };
  const Row rows[] = {
      {"Work\\App\\App.dproj", "<Project>changed elsewhere</Project>"},
      {"Work\\App\\App.dpr", "program App; { changed elsewhere } begin end."},
      {"Work\\App\\App.res", std::string(32, '\0') + "changed elsewhere"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // A fresh drive C: for each row keeps one row's replacement from reaching the next. The
    // project is closed and opened again from that drive, so the fixture's own `project` is not
    // used here.
    Sandbox disk;
    Ide::Current()->CloseAll();
    ide.OpenFile("C:\\Work\\App\\App.dproj");
    Project* p = ide.ProjectAt(0);
    // These edits give the project file and the .res something new to write. The main source has
    // no edit, so its row shows that a foreign change is noticed even in a file the IDE did not
    // alter.
    p->AddFile("C:\\Work\\App\\Notes.txt", false);
    ASSERT_TRUE(
        p->RenameResource(*p->Resource()->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)),
                          res::ResId::Ordinal(24), res::ResId::FromAscii("2"), kRenamed));
    // Rewritten in place, as an editor that does not replace files does.
    {
      // Truncating keeps the inode, so the change cannot be recognized by a new inode alone. The
      // block closes the stream, which puts the bytes in the file before the save looks at it.
      std::ofstream out(disk.At(r.file), std::ios::binary | std::ios::trunc);
      out << r.replacement;
    }
    const SaveResult result = p->Save(true);
    EXPECT_EQ(result.kind, SaveResult::Failed);
    EXPECT_NE(
        result.reason.find(std::string("C:\\") + r.file + ": another program changed this file"),
        std::string::npos)
        << result.reason;
    EXPECT_NE(result.reason.find("reopen the project to take those changes"), std::string::npos);
    EXPECT_EQ(disk.Read(r.file), r.replacement);
    // A failed save can still report changes. If the .res was the refused file, the rename did not
    // reach the disk and is left out; if another file was refused, the .res was written and the
    // rename is listed.
    if (std::string(r.file).ends_with(".res")) {
      EXPECT_TRUE(result.resourceChanges.empty());
    } else {
      EXPECT_EQ(result.resourceChanges, std::vector<DiskChange>{kRenamed});
    }
    // Still refused: the IDE never takes the other program's file for its own.
    EXPECT_EQ(p->Save(true).kind, SaveResult::Failed);
    EXPECT_EQ(disk.Read(r.file), r.replacement);
  }
}

// A .res deleted meanwhile cannot be written from: the save says so, and what to do.
TEST_F(SaveTest, AResourceFileDeletedMeanwhileIsNamed) {
  std::filesystem::remove(sandbox.At("Work\\App\\App.res"));
  // No edit was made: the forced save alone fails, because the resource data has to come from the
  // file that is gone.
  const SaveResult result = project->Save(true);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_EQ(result.reason,
            "C:\\Work\\App\\App.res: deleted by another program since it was read; its "
            "resources cannot be written. Put the file back, or reopen the project.");
  // The failed save must not leave a new or partial file in its place.
  EXPECT_FALSE(sandbox.Exists("Work\\App\\App.res"));
}

TEST_F(SaveTest, OnlyChangedFilesWithoutForce) {
  res::ResFile* resources = project->Resource();
  ASSERT_NE(resources, nullptr);
  const std::optional<std::size_t> index =
      resources->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  // Find gives an empty optional when there is no such entry, so this guards the dereference in
  // the next step.
  ASSERT_TRUE(index);
  ASSERT_TRUE(project->RenameResource(*index, res::ResId::Ordinal(24), res::ResId::FromAscii("2")));
  const Stamps before(sandbox);
  // Without force only the .res is written, as the rename touched nothing else; the save also
  // clears the modified state.
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);
  const Stamps after(sandbox);
  EXPECT_EQ(after.values[0], before.values[0]);
  EXPECT_EQ(after.values[1], before.values[1]);
  EXPECT_NE(after.values[2], before.values[2]);
  EXPECT_FALSE(project->Modified());

  // Read back from the disk: the entry has moved from ordinal 1 to the name "2", and no copy stays
  // under the old identifier.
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
  // EF BB BF is the UTF-8 byte-order mark.
  EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");  // the byte-order mark stays
  EXPECT_NE(written.find("<DCCReference Include=\"uExtra.pas\" />"), std::string::npos) << written;
  EXPECT_NE(written.find("<None Include=\"ApplicationManifest.rc\" />"), std::string::npos);
  // Everything that was there is still there, as it was.
  const std::size_t cut = original.find("    <DCCReference Include=\"uData.pas\" />");
  // cut is where the reference to uData.pas begins. The bytes before it must be identical, so the
  // new elements can only have gone in after that point.
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(written.substr(0, cut), original.substr(0, cut));

  Ide::Current()->CloseAll();
  ide.OpenFile("C:\\Work\\App\\App.dproj");
  // Opening the project again shows that the written file parses. Five files were there before and
  // two are new, which makes seven: uExtra.pas is listed once although it was added twice, and the
  // .res stays last.
  const std::vector<AnsiString> files = ide.ProjectAt(0)->ModuleFiles();
  EXPECT_EQ(files,
            (std::vector<AnsiString>{
                "C:\\Work\\App\\App.dpr", "C:\\Work\\App\\uMain.pas", "C:\\Work\\App\\uMain.dfm",
                "C:\\Work\\App\\uData.pas", "C:\\Work\\App\\uExtra.pas",
                "C:\\Work\\App\\ApplicationManifest.rc", "C:\\Work\\App\\App.res"}));
}

TEST_F(SaveTest, DeclinedSaveWritesNothing) {
  ide::DeclineSaves(ide, project, true);
  const Stamps before(sandbox);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Declined);
  EXPECT_EQ(Stamps(sandbox).values, before.values);
  // A declined save counts as a save all the same.
  EXPECT_EQ(ide::SaveCount(ide, project), 1);
  ide::DeclineSaves(ide, project, false);
  EXPECT_EQ(project->Save(true).kind, SaveResult::Saved);
}

TEST_F(SaveTest, SavesThroughTheToolsInterfaceAreLogged) {
  IPtr<IOTAProject> active = GetActiveProject();
  EXPECT_TRUE(active->Save(false, false));
  ide::DeclineSaves(ide, project, true);
  EXPECT_FALSE(active->Save(false, true));
  ide::DeclineSaves(ide, project, false);
  active->AddFile("C:\\Work\\App\\Notes.txt", false);
  // The fault hits one rename of the temporary file onto App.dproj, which the added file makes
  // necessary.
  win::InjectFault({win::FileOp::RenameTemp, "App.dproj", 1, win::ERROR_ACCESS_DENIED});
  // Splits the log: the two lines before the mark belong to the first two saves, those from the
  // mark on to the failing one. Adding a file and setting the fault must log nothing, or mark - 1
  // would no longer be the declined save.
  const std::size_t mark = ide.LogLines().size();
  EXPECT_FALSE(active->Save(false, true));
  const std::vector<std::string>& log = ide.LogLines();
  ASSERT_GE(mark, 2u);
  EXPECT_EQ(log[mark - 2], "Saved project C:\\Work\\App\\App.dproj");
  EXPECT_EQ(log[mark - 1], "Save of project C:\\Work\\App\\App.dproj declined");
  // The failed write, the failed save, and the error the IDE reports for it.
  const std::string why =
      "C:\\Work\\App\\App.dproj: permission denied (injected fault renaming the temporary file).";
  // Comparing the whole tail shows that the failure is logged in these three lines, in this order,
  // and with nothing else.
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end()),
            (std::vector<std::string>{"Write failed: " + why,
                                      "Save of project C:\\Work\\App\\App.dproj failed: " + why,
                                      "Error: " + why}));
  // Saved, declined and failed: each of the three attempts counts.
  EXPECT_EQ(ide::SaveCount(ide, project), 3);
}

TEST_F(SaveTest, MoveOnNextSaveWritesEverythingUnderTheNewName) {
  // The target folder has to exist beforehand; the next test shows that a save into a missing one
  // fails.
  std::filesystem::create_directories(sandbox.At("Work\\Else\\Sub"));
  const std::string res = sandbox.Read("Work\\App\\App.res");
  ide::MoveOnNextSave(ide, project, "C:\\Work\\Else\\Sub\\NewApp.dproj");
  EXPECT_EQ(project->FileName(), "C:\\Work\\App\\App.dproj");  // until the save
  EXPECT_EQ(project->Save(false).kind, SaveResult::Saved);

  EXPECT_EQ(project->FileName(), "C:\\Work\\Else\\Sub\\NewApp.dproj");
  // The output path is relative to the project's folder and moves with it: from C:\Work\App it led
  // to C:\Work\Bin\Debug, so from C:\Work\Else\Sub it leads to C:\Work\Else\Bin\Debug. The program
  // takes the new project name.
  EXPECT_EQ(project->TargetName(), "C:\\Work\\Else\\Bin\\Debug\\NewApp.exe");
  EXPECT_EQ(project->ResourceFileName(), "C:\\Work\\Else\\Sub\\NewApp.res");
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\NewApp.res"), res);
  // The expected main source is the old one with just its first words replaced, so a difference
  // anywhere else in the text fails too.
  std::string dpr = sandbox.Read("Work\\App\\App.dpr");
  dpr.replace(0, std::string("program App;").size(), "program NewApp;");
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\NewApp.dpr"), dpr);
  EXPECT_EQ(sandbox.Read("Work\\Else\\Sub\\uMain.dfm"), sandbox.Read("Work\\App\\uMain.dfm"));
  EXPECT_TRUE(sandbox.Exists("Work\\Else\\Sub\\uData.pas"));
  EXPECT_TRUE(sandbox.Exists("Work\\App\\App.dproj"));  // the old project stays where it was
  // The IDE knows the project by its new name only.
  EXPECT_EQ(ide.FindProject("C:\\Work\\Else\\Sub\\NewApp.dproj"), project);
  EXPECT_EQ(ide.FindProject("C:\\Work\\App\\App.dproj"), nullptr);

  // The written project opens on its own and says the same.
  ide.CloseAll();
  // Asked for again through ProjectAt(0), as the old pointer belongs to the project that was just
  // closed.
  ide.OpenFile("C:\\Work\\Else\\Sub\\NewApp.dproj");
  EXPECT_EQ(ide.ProjectAt(0)->TargetName(), "C:\\Work\\Else\\Bin\\Debug\\NewApp.exe");
  // The main source, uMain.pas, uMain.dfm, uData.pas and the .res.
  EXPECT_EQ(ide.ProjectAt(0)->ModuleFiles().size(), 5u);
}

TEST_F(SaveTest, FailedMoveKeepsTheProjectWhereItWas) {
  ide::MoveOnNextSave(ide, project, "C:\\Work\\NoSuchFolder\\NewApp.dproj");
  // The new name may take effect only if the save succeeds. After the failure the file name, the
  // target and the lookup all have to give the old project, and the new name must find nothing.
  const SaveResult result = project->Save(false);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_NE(result.reason.find("NoSuchFolder"), std::string::npos) << result.reason;
  EXPECT_EQ(project->FileName(), "C:\\Work\\App\\App.dproj");
  EXPECT_EQ(project->TargetName(), "C:\\Work\\Bin\\Debug\\App.exe");
  EXPECT_EQ(ide.FindProject("C:\\Work\\App\\App.dproj"), project);
  EXPECT_EQ(ide.FindProject("C:\\Work\\NoSuchFolder\\NewApp.dproj"), nullptr);
}

TEST_F(SaveTest, AFailedWriteLeavesThatFileAsItWas) {
  const Stamps before(sandbox);
  const std::string res = sandbox.Read("Work\\App\\App.res");
  project->AddFile("C:\\Work\\App\\Notes.txt", false);
  ASSERT_TRUE(project->RenameResource(
      *project->Resource()->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)),
      res::ResId::Ordinal(24), res::ResId::FromAscii("2"), kRenamed));
  // Fails one write of the temporary file for App.res; the project file has an edit too and is not
  // affected by the fault.
  win::InjectFault({win::FileOp::WriteTemp, "App.res", 1, win::ERROR_DISK_FULL});
  const SaveResult result = project->Save(true);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_NE(result.reason.find("App.res"), std::string::npos) << result.reason;
  EXPECT_TRUE(result.resourceChanges.empty());  // the rename did not reach the disk
  const Stamps after(sandbox);
  // One failing file does not keep the others from being written, although the result as a whole
  // is Failed.
  EXPECT_NE(after.values[0], before.values[0]);  // the other files were written
  EXPECT_EQ(after.values[2], before.values[2]);
  EXPECT_EQ(sandbox.Read("Work\\App\\App.res"), res);
  const SaveResult again = project->Save(true);  // the fault was for one write
  EXPECT_EQ(again.kind, SaveResult::Saved);
  // The rename was kept while it could not be written, so it is reported by the save that does put
  // it on the disk.
  EXPECT_EQ(again.resourceChanges, std::vector<DiskChange>{kRenamed});
  EXPECT_NE(sandbox.Read("Work\\App\\App.res"), res);
}

// Save All saves every project as the IDE does, and the one it could not save is the one the
// IDE asks about on leaving, until a save of it goes.
TEST_F(SaveTest, SaveAllAndTheProjectsLeftUnsaved) {
  ASSERT_TRUE(project->RenameResource(
      *project->Resource()->Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)),
      res::ResId::Ordinal(24), res::ResId::FromAscii("2"), kRenamed));
  EXPECT_TRUE(ide.UnsavedProjects().empty());  // changed, but no save failed
  win::InjectFault({win::FileOp::WriteTemp, "App.res", 1, win::ERROR_DISK_FULL});
  EXPECT_EQ(ide.SaveAll(), 1);
  EXPECT_EQ(ide.UnsavedProjects(), std::vector<Project*>{project});
  EXPECT_TRUE(ide.LastChanges().empty());
  EXPECT_TRUE(idetest::HasLine(ide, "Save All"));
  EXPECT_TRUE(idetest::HasLine(ide, "No changes on disk."));

  EXPECT_EQ(ide.SaveAll(), 0);  // the fault was for one write
  EXPECT_TRUE(ide.UnsavedProjects().empty());
  const std::vector<DiskChange>& changes = ide.LastChanges();
  EXPECT_NE(std::find(changes.begin(), changes.end(), kRenamed), changes.end());
  EXPECT_TRUE(idetest::HasLine(ide, "  " + Describe(kRenamed)));

  // A failed save of one project through the IDE, then a good one.
  win::InjectFault({win::FileOp::WriteTemp, "App.dproj", 1, win::ERROR_DISK_FULL});
  project->AddFile("C:\\Work\\App\\Notes.txt", false);
  EXPECT_FALSE(ide.Save(*project));
  EXPECT_EQ(ide.UnsavedProjects().size(), 1u);
  EXPECT_TRUE(ide.Save(*project));
  EXPECT_TRUE(ide.UnsavedProjects().empty());
}

TEST_F(SaveTest, ReadOnlyFileIsNotReplaced) {
  sandbox.MakeReadOnly("Work\\App\\App.dproj");
  // Gives the save a reason to write the protected file; without an edit its bytes would match the
  // disk and it would be left alone anyway.
  project->AddFile("C:\\Work\\App\\Notes.txt", false);
  const std::string before = sandbox.Stamp("Work\\App\\App.dproj");
  EXPECT_EQ(project->Save(true).kind, SaveResult::Failed);
  // The same inode and size show that the file was not swapped for a new one, which a rename over
  // it could do despite the read-only mark.
  EXPECT_EQ(sandbox.Stamp("Work\\App\\App.dproj"), before);
}

}  // namespace
}  // namespace ide
