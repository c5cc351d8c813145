// Finding the current project and its resource editor among the open modules, and taking the
// embedded manifest out of play. Runs the package's units against the stand-in IDE directly.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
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
  const auto objects = ide_.LiveObjects();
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
  EXPECT_EQ(ide_.LiveObjects(), objects);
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
  EXPECT_EQ(ide_.SaveCount(ide_.ProjectAt(0)), 0);
}

TEST_F(ProjectLookup, TheManifestEntryIsRenamedToTheTextNameTwoKeepingItsData) {
  Open({"A.dproj"});
  ide::Project* project = ide_.ProjectAt(0);
  const auto objects = ide_.LiveObjects();
  // Held in memory: the save replaces the file, and a file source reads only the file it read.
  const std::string beforeText = testsupport::ReadBytes(disk_.At("G\\A.res"));
  const std::vector<std::uint8_t> beforeBytes(beforeText.begin(), beforeText.end());
  const auto before = res::ResFile::FromBytes(beforeBytes);
  const auto index = before.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  ASSERT_TRUE(index);

  EXPECT_EQ(DeleteProjectManifest(), std::nullopt);
  EXPECT_EQ(ide_.SaveCount(project), 1);
  EXPECT_EQ(ide_.LiveObjects(), objects);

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
  const auto renamed = after.Find(res::ResId::Ordinal(24), res::ResId::Name(u"2"));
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
  EXPECT_EQ(ide_.SaveCount(project), 1);
}

TEST_F(ProjectLookup, ARenameToATakenNameIsRefusedAndNamesTheResourceFile) {
  disk_.AddRenamedManifest("G\\A.res");
  Open({"A.dproj"});
  const auto objects = ide_.LiveObjects();
  EXPECT_EQ(DeleteProjectManifest(), std::optional<AnsiString>("C:\\G\\A.res"));
  EXPECT_EQ(ide_.LiveObjects(), objects);
  // Saved all the same, with the embedded manifest still under the integer name.
  EXPECT_EQ(ide_.SaveCount(ide_.ProjectAt(0)), 1);
  const auto after = res::ResFile::Open(disk_.At("G\\A.res"));
  EXPECT_TRUE(after.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1)));
}

TEST_F(ProjectLookup, WithoutAManifestEntryNothingChangesAndNothingIsSaved) {
  disk_.CopyRes("NoManifest", "G\\A.res");
  Open({"A.dproj"});
  const std::string bytes = disk_.Read("G\\A.res");
  DeleteProjectManifest();
  EXPECT_EQ(ide_.SaveCount(ide_.ProjectAt(0)), 0);
  EXPECT_EQ(disk_.Read("G\\A.res"), bytes);
}

TEST_F(ProjectLookup, FailuresWhileRenamingOrSavingAreSwallowed) {
  for (const char* call : {"FindEntry", "Change", "Save"}) {
    SCOPED_TRACE(call);
    ide_.CloseAll();
    disk_.CopyRes("WithManifest", "G\\A.res");
    Open({"A.dproj"});
    const auto objects = ide_.LiveObjects();
    ide_.FailCall({call, 1, "Access violation"});
    EXPECT_NO_THROW(DeleteProjectManifest());
    ide_.ClearCallFaults();
    EXPECT_EQ(ide_.LiveObjects(), objects);
    EXPECT_EQ(ide_.SaveCount(ide_.ProjectAt(0)), 0);
  }
}

TEST_F(ProjectLookup, FailuresWhileLookingUpReachTheCaller) {
  Open({"A.dproj"});
  const auto objects = ide_.LiveObjects();
  for (const char* call : {"BorlandIDEServices", "GetModule", "GetModuleFileEditor"}) {
    SCOPED_TRACE(call);
    ide_.FailCall({call, 1, "Access violation"});
    EXPECT_THROW(DeleteProjectManifest(), ide::Error);
    ide_.ClearCallFaults();
    EXPECT_EQ(ide_.LiveObjects(), objects);
  }
}

}  // namespace
}  // namespace pkgtest
