// The IDE's own project saves, as the add-in calls them through the tools interface: a fault
// on any one of the project's files makes Save answer false, leaves that file as it was and the
// others whole, leaves no temporary file, and the next Save writes everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Road.h"
#include "ToolsAPI.h"
#include "ide/TestControls.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace faults {
namespace {

IPtr<IOTAProjectResource> ResourceEditor(const IPtr<IOTAProject>& project) {
  for (int i = 0; i < project->GetModuleFileCount(); ++i) {
    IPtr<IOTAProjectResource> editor;
    if (rtl::Supports(project->GetModuleFileEditor(i), editor)) return editor;
  }
  return {};
}

struct ProjectFault {
  const char* name;
  win::FileOp op;
  const char* file;  // below Work/Demo
};

void PrintTo(const ProjectFault& c, std::ostream* os) {
  *os << c.name;
}

class ProjectSave : public ::testing::TestWithParam<ProjectFault> {
 protected:
  // Changes the project in both of the ways the add-in does: a file added, the manifest entry
  // renamed.
  IPtr<IOTAProject> ChangedProject() {
    IPtr<IOTAProject> project = GetActiveProject();
    project->AddFile("C:\\Work\\Demo\\Notes.txt", false);
    IPtr<IOTAProjectResource> editor = ResourceEditor(project);
    IPtr<IOTAResourceEntry> entry =
        editor->FindEntry(TOTAResourceId::FromInt(24), TOTAResourceId::FromInt(1));
    entry->Change(entry->GetResourceType(), TOTAResourceId::FromName("2"));
    return project;
  }

  Road road_;
};

TEST_P(ProjectSave, AnswersFalseAndKeepsEveryFileWhole) {
  const ProjectFault& c = GetParam();
  const std::string failing = std::string("Work/Demo/") + c.file;
  const Tree before = TreeOf(road_.Disk().Root());
  {
    IPtr<IOTAProject> project = ChangedProject();
    win::InjectFault({c.op, c.file, -1, win::ERROR_DISK_FULL, true});
    EXPECT_FALSE(project->Save(false, true));
    const Tree midway = TreeOf(road_.Disk().Root());
    EXPECT_EQ(TemporaryFiles(road_.Disk().Root()), std::vector<std::string>{});
    EXPECT_EQ(midway.at(failing), before.at(failing));

    win::ClearFaults();
    EXPECT_TRUE(project->Save(false, true));
    const Tree after = TreeOf(road_.Disk().Root());
    EXPECT_EQ(after.at("Work/Demo/Demo.res"), RenamedDemoRes());
    EXPECT_NE(after.at("Work/Demo/Demo.dproj").find("Notes.txt"), std::string::npos);
    // Midway each file was either as it was or as the good save writes it.
    ASSERT_EQ(midway.size(), before.size());
    for (const auto& [path, bytes] : midway)
      EXPECT_TRUE(bytes == before.at(path) || bytes == after.at(path)) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, ProjectSave,
    ::testing::Values(ProjectFault{"CreateDproj", win::FileOp::CreateTemp, "Demo.dproj"},
                      ProjectFault{"WriteDproj", win::FileOp::WriteTemp, "Demo.dproj"},
                      ProjectFault{"RenameDproj", win::FileOp::RenameTemp, "Demo.dproj"},
                      ProjectFault{"CreateRes", win::FileOp::CreateTemp, "Demo.res"},
                      ProjectFault{"WriteRes", win::FileOp::WriteTemp, "Demo.res"},
                      ProjectFault{"RenameRes", win::FileOp::RenameTemp, "Demo.res"}),
    [](const auto& info) { return std::string(info.param.name); });

// The main source is not changed by what the add-in does, so a forced save does not write it and
// a fault on it changes nothing.
TEST(ProjectSaveMainSource, AnUnchangedMainSourceIsNotWrittenSoItsFaultsDoNotMatter) {
  Road road;
  for (const win::FileOp op :
       {win::FileOp::CreateTemp, win::FileOp::WriteTemp, win::FileOp::RenameTemp})
    win::InjectFault({op, "Demo.dpr", -1, win::ERROR_DISK_FULL, true});
  const Tree before = TreeOf(road.Disk().Root());
  {
    IPtr<IOTAProject> project = GetActiveProject();
    project->AddFile("C:\\Work\\Demo\\Notes.txt", false);
    EXPECT_TRUE(project->Save(false, true));
  }
  win::ClearFaults();
  const Tree after = TreeOf(road.Disk().Root());
  EXPECT_EQ(after.at("Work/Demo/Demo.dpr"), before.at("Work/Demo/Demo.dpr"));
  EXPECT_NE(after.at("Work/Demo/Demo.dproj"), before.at("Work/Demo/Demo.dproj"));
}

// A save that moves the project (as Save As does) and fails on the way stays where it was.
TEST(ProjectMove, AFailedMoveKeepsTheProjectInItsFolder) {
  Road road;
  const Tree before = TreeOf(road.Disk().Demo());
  ide::Project* project = road.Project();
  ide::MoveOnNextSave(road.Ide(), project, "C:\\Work\\Moved\\Renamed.dproj");
  fs::create_directories(road.Disk().Root() / "Work" / "Moved");
  win::InjectFault({win::FileOp::RenameTemp, "Renamed.res", -1, win::ERROR_ACCESS_DENIED});
  {
    IPtr<IOTAProject> p = GetActiveProject();
    EXPECT_FALSE(p->Save(false, true));
    EXPECT_EQ(p->GetFileName(), "C:\\Work\\Demo\\Demo.dproj");
  }
  EXPECT_EQ(TreeOf(road.Disk().Demo()), before);
  EXPECT_EQ(TemporaryFiles(road.Disk().Root()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(road.Disk().Root() / "Work" / "Moved" / "Renamed.res"));

  win::ClearFaults();
  {
    IPtr<IOTAProject> p = GetActiveProject();
    EXPECT_TRUE(p->Save(false, true));
    EXPECT_EQ(p->GetFileName(), "C:\\Work\\Moved\\Renamed.dproj");
  }
  EXPECT_EQ(ReadBytes(road.Disk().Root() / "Work" / "Moved" / "Renamed.res"),
            before.at("Demo.res"));
}

}  // namespace
}  // namespace faults
