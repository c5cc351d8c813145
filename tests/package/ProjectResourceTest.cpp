// Finding the current project and its resource editor among the open modules, and taking the
// embedded manifest out of play. Runs the package's units against the stand-in IDE directly.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ide/TestControls.h"
#include "res/ResFile.h"
#include "uProjectResource.h"

namespace pkgtest {
namespace {

std::string FileNameOf(const IPtr<IOTAModule>& module) {
  return module ? module->GetFileName() : "";
}

// C:\G holds projects A, B, C (each with resources), the group G (B, C) and an empty group.
class ProjectLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.CopyData("Group", "G");
    for (const char* name : {"A", "B", "C"})
      disk_.CopyRes("WithManifest", std::string("G\\") + name + ".res");
  }
  void Open(const std::vector<std::string>& files) {
    for (const auto& f : files) ide_.OpenFile("C:\\G\\" + f);
  }
  Sandbox disk_;
  ide::Ide ide_;
};

struct OrderCase {
  const char* what;
  std::vector<std::string> files;
  const char* current;  // "" for none
};
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class ModuleOrder : public ProjectLookup, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ModuleOrder, DecidesTheCurrentProjectAndItsResources) {
  const OrderCase& c = GetParam();
  Open(c.files);
  const auto objects = ide::LiveObjects(ide_);
  {
    const IPtr<IOTAProject> project = GetCurrentProject();
    EXPECT_EQ(FileNameOf(project), c.current);
    const IPtr<IOTAProjectResource> resource = GetProjectResource();
    if (*c.current) {
      ASSERT_TRUE(resource);
      const std::string current = c.current;
      EXPECT_EQ(resource->GetFileName(), current.substr(0, current.size() - 6) + ".res");
    } else {
      EXPECT_FALSE(resource);
    }
  }
  EXPECT_EQ(ide::LiveObjects(ide_), objects);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleOrder,
    ::testing::Values(OrderCase{"NothingOpen", {}, ""},
                      OrderCase{"FirstLooseProject", {"A.dproj", "C.dproj"}, "C:\\G\\A.dproj"},
                      // A group wins over the loose projects before it.
                      OrderCase{"GroupAfterProject", {"A.dproj", "G.groupproj"}, "C:\\G\\B.dproj"},
                      OrderCase{"GroupBeforeProject", {"G.groupproj", "A.dproj"}, "C:\\G\\B.dproj"},
                      // Its answer stands even when it has no active project.
                      OrderCase{"EmptyGroupAfterProject", {"A.dproj", "Empty.groupproj"}, ""},
                      OrderCase{"FirstGroupDecides", {"Empty.groupproj", "G.groupproj"}, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ProjectLookup, AProjectWithoutResourcesHasNoResourceEditor) {
  fs::remove(disk_.At("G\\A.res"));
  Open({"A.dproj"});
  EXPECT_TRUE(GetCurrentProject());
  EXPECT_FALSE(GetProjectResource());
  // Nothing to rename, nothing saved.
  DeleteProjectManifest();
  EXPECT_EQ(ide::SaveCount(ide_, ide_.ProjectAt(0)), 0);
}

TEST_F(ProjectLookup, TheManifestEntryIsRenamedToTheTextNameTwoKeepingItsData) {
  Open({"A.dproj"});
  ide::Project* project = ide_.ProjectAt(0);
  const auto objects = ide::LiveObjects(ide_);
  // Held in memory: the save replaces the file, and a file source reads only the file it read.
  const std::string beforeText = testsupport::ReadBytes(disk_.At("G\\A.res"));
  const std::vector<std::uint8_t> beforeBytes(beforeText.begin(), beforeText.end());
  const auto before = res::ResFile::FromBytes(beforeBytes);
  const auto index = before.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(index);

  EXPECT_FALSE(DeleteProjectManifest().StillApplies());
  EXPECT_EQ(ide::SaveCount(ide_, project), 1);
  EXPECT_EQ(ide::LiveObjects(ide_), objects);

  // In the open resource file: found under the text name, no longer under the integer 1.
  {
    const IPtr<IOTAProjectResource> resource = GetProjectResource();
    ASSERT_TRUE(resource);
    EXPECT_FALSE(resource->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(1)));
    EXPECT_FALSE(resource->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(2)));
    const auto entry =
        resource->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromName("2"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetResourceType(), TOTAResourceId::FromInt(24));
  }

  // On disk, after the save: same data, language and flags under the new name; the other
  // entries untouched.
  const auto after = res::ResFile::Open(disk_.At("G\\A.res"));
  ASSERT_EQ(after.size(), before.size());
  const auto renamed = after.Find(res::ResId::Ordinal(24), res::ResId::FromName(u"2"));
  ASSERT_TRUE(renamed);
  EXPECT_FALSE(after.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
  const res::Entry& was = before.entry(*index);
  const res::Entry& now = after.entry(*renamed);
  EXPECT_EQ(now.type, res::ResId::Ordinal(24));
  EXPECT_EQ(now.languageId, was.languageId);
  EXPECT_EQ(now.memoryFlags, was.memoryFlags);
  EXPECT_EQ(after.Data(*renamed), before.Data(*index));
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == *index) continue;
    const auto j = after.Find(before.entry(i).type, before.entry(i).name);
    ASSERT_TRUE(j);
    EXPECT_EQ(after.Data(*j), before.Data(i));
  }

  // Once renamed, there is nothing left to rename and no further save.
  DeleteProjectManifest();
  EXPECT_EQ(ide::SaveCount(ide_, project), 1);
}

TEST_F(ProjectLookup, ARenameToATakenNameIsRefusedAndNamesTheResourceFile) {
  disk_.AddRenamedManifest("G\\A.res");
  Open({"A.dproj"});
  const auto objects = ide::LiveObjects(ide_);
  const TManifestRename rename = DeleteProjectManifest();
  EXPECT_TRUE(rename.nameTaken);
  EXPECT_EQ(rename.resourceFile, "C:\\G\\A.res");
  EXPECT_TRUE(rename.StillApplies());
  EXPECT_EQ(ide::LiveObjects(ide_), objects);
  // Saved all the same, with the embedded manifest still under the integer name.
  EXPECT_EQ(ide::SaveCount(ide_, ide_.ProjectAt(0)), 1);
  const auto after = res::ResFile::Open(disk_.At("G\\A.res"));
  EXPECT_TRUE(after.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
}

TEST_F(ProjectLookup, WithoutAManifestEntryNothingChangesAndNothingIsSaved) {
  disk_.CopyRes("NoManifest", "G\\A.res");
  Open({"A.dproj"});
  const std::string bytes = disk_.Read("G\\A.res");
  DeleteProjectManifest();
  EXPECT_EQ(ide::SaveCount(ide_, ide_.ProjectAt(0)), 0);
  EXPECT_EQ(disk_.Read("G\\A.res"), bytes);
}

// A failure while renaming or saving does not reach the caller; what it leaves in force is
// in the result. One while finding the entry leaves it unknown whether there is one.
TEST_F(ProjectLookup, FailuresWhileRenamingOrSavingAreSwallowed) {
  struct Row {
    const char* call;
    int saves;
    bool renameFailed, unsaved;
  };
  for (const Row& row : {Row{"FindEntry", 0, false, false}, Row{"Change", 0, true, false},
                         Row{"Save", 0, false, true}}) {
    SCOPED_TRACE(row.call);
    ide_.CloseAll();
    disk_.CopyRes("WithManifest", "G\\A.res");
    Open({"A.dproj"});
    const auto objects = ide::LiveObjects(ide_);
    ide::FailCall(ide_, {row.call, 1, "Access violation"});
    TManifestRename rename;
    EXPECT_NO_THROW(rename = DeleteProjectManifest());
    ide::ClearCallFaults(ide_);
    EXPECT_EQ(rename.renameFailure, row.renameFailed ? "Access violation" : "");
    EXPECT_EQ(rename.unsaved, row.unsaved);
    EXPECT_EQ(rename.StillApplies(), row.renameFailed || row.unsaved);
    EXPECT_EQ(ide::LiveObjects(ide_), objects);
    EXPECT_EQ(ide::SaveCount(ide_, ide_.ProjectAt(0)), row.saves);
  }
}

// One rename takes one entry out of play: a second manifest named 1, for another language, is
// left as it is and still applies.
TEST_F(ProjectLookup, AManifestForAnotherLanguageIsLeftAndReported) {
  disk_.AddManifestInLanguage("G\\A.res", 0x0407);
  Open({"A.dproj"});
  const TManifestRename rename = DeleteProjectManifest();
  EXPECT_FALSE(rename.nameTaken);
  EXPECT_FALSE(rename.unsaved);
  EXPECT_EQ(rename.otherLanguage, std::optional<std::uint16_t>(0x0407));
  const auto after = res::ResFile::Open(disk_.At("G\\A.res"));
  const auto left = after.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(left);
  EXPECT_EQ(after.entry(*left).languageId, 0x0407);
  EXPECT_TRUE(after.Find(res::ResId::Ordinal(24), res::ResId::FromName(u"2")));
}

TEST_F(ProjectLookup, FailuresWhileLookingUpReachTheCaller) {
  Open({"A.dproj"});
  const auto objects = ide::LiveObjects(ide_);
  for (const char* call : {"BorlandIDEServices", "GetModule", "GetModuleFileEditor"}) {
    SCOPED_TRACE(call);
    ide::FailCall(ide_, {call, 1, "Access violation"});
    EXPECT_THROW(DeleteProjectManifest(), ide::Error);
    ide::ClearCallFaults(ide_);
    EXPECT_EQ(ide::LiveObjects(ide_), objects);
  }
}

}  // namespace
}  // namespace pkgtest
