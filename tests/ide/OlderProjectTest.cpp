// Projects and groups of the IDEs before 2007 opened from disk, upgraded by the first save.
#include <gtest/gtest.h>

#include <fstream>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "ide/TestControls.h"
#include "projects/OlderProjects.h"
#include "support/CodePageGuard.h"
#include "win/TestControls.h"

namespace ide {
namespace {

using idetest::HasLine;
using idetest::Sandbox;
using projects::ParseGroupFile;
using projects::ParseProjectFile;
using projects::ProjectFileInfo;

TEST(OpenOlderProject, TargetsComeFromTheOlderOptions) {
  Sandbox sandbox;
  Ide ide;
  struct Row {
    const char* given;
    const char* project;  // FileName(): the .dproj the first save writes
    const char* target;
    const char* from;  // ImportedFrom(), "" for a .dproj opened as it is
  };
  const Row rows[] = {
      {"C:\\Work\\Older\\Seven\\Seven.dpr", "C:\\Work\\Older\\Seven\\Seven.dproj",
       "C:\\Work\\Bin\\Seven.exe", "C:\\Work\\Older\\Seven\\Seven.dof"},
      // the .bdsproj is looked for before the .dof
      {"C:\\Work\\Older\\Bds\\Studio.dpr", "C:\\Work\\Older\\Bds\\Studio.dproj",
       "C:\\Work\\Older\\bin\\Studio.exe", "C:\\Work\\Older\\Bds\\Studio.bdsproj"},
      // a library with {$E cpl}, output folder from -E in the .cfg
      {"C:\\Work\\Older\\Cfg\\Plug.dpr", "C:\\Work\\Older\\Cfg\\Plug.dproj",
       "C:\\Work\\Older\\Out Dir\\Plug.cpl", "C:\\Work\\Older\\Cfg\\Plug.cfg"},
      // a package: PackageDLLOutputDir wins, {$LIBSUFFIX} names it
      {"C:\\Work\\Older\\Pkg\\Widgets.dpk", "C:\\Work\\Older\\Pkg\\Widgets.dproj",
       "C:\\Bpl\\Widgets100.bpl", "C:\\Work\\Older\\Pkg\\Widgets.dof"},
      // nothing beside it: the defaults
      {"C:\\Work\\Older\\Plain\\Plain.dpr", "C:\\Work\\Older\\Plain\\Plain.dproj",
       "C:\\Work\\Older\\Plain\\Plain.exe", "C:\\Work\\Older\\Plain\\Plain.dpr"},
      // a .bdsproj given itself opens its main source
      {"C:\\Work\\Older\\Bare\\Bare.bdsproj", "C:\\Work\\Older\\Bare\\Bare.dproj",
       "C:\\Work\\Older\\Bare\\Bare.exe", "C:\\Work\\Older\\Bare\\Bare.bdsproj"},
      // a .dproj beside the main source is what opens
      {"C:\\Work\\Older\\Upgraded\\Upgraded.dpr", "C:\\Work\\Older\\Upgraded\\Upgraded.dproj",
       "C:\\Work\\Older\\Upgraded\\right\\Upgraded.exe", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    ide.OpenFile(row.given);
    Project* project = ide.FindProject(row.given);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->FileName(), row.project);
    EXPECT_EQ(project->TargetName(), row.target);
    EXPECT_EQ(project->ImportedFrom(), row.from);
    EXPECT_TRUE(HasLine(
        ide, "Opened project " + std::string(row.project) + " (target " + row.target + ")"));
  }
  EXPECT_TRUE(HasLine(ide,
                      "Imported project C:\\Work\\Older\\Seven\\Seven.dpr with the options of "
                      "C:\\Work\\Older\\Seven\\Seven.dof; the first save writes "
                      "C:\\Work\\Older\\Seven\\Seven.dproj"));
  EXPECT_TRUE(HasLine(ide,
                      "Imported project C:\\Work\\Older\\Plain\\Plain.dpr with default options; "
                      "the first save writes C:\\Work\\Older\\Plain\\Plain.dproj"));
  // The uses clause gives the module files.
  EXPECT_EQ(ide.FindProject("C:\\Work\\Older\\Seven\\Seven.dpr")->ModuleFiles(),
            (std::vector<AnsiString>{
                "C:\\Work\\Older\\Seven\\Seven.dpr", "C:\\Work\\Older\\Seven\\Src\\uMain.pas",
                "C:\\Work\\Older\\Seven\\Src\\uMain.dfm", "C:\\Work\\Older\\Seven\\uData.pas",
                "C:\\Work\\Older\\Seven\\uData.dfm"}));
  // Opening the main source again, or its .dproj, finds the same project.
  ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dproj");
  EXPECT_EQ(ide.ModuleCount(), 7);
}

TEST(OpenOlderProject, FirstSaveWritesTheDprojThatLaterOpensUse) {
  Sandbox sandbox;
  const std::string dof = sandbox.Read("Work\\Older\\Seven\\Seven.dof");
  {
    Ide ide;
    ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dpr");
    Project* project = ide.ProjectAt(0);
    const IPtr<IOTAProject> tool = GetActiveProject();
    ASSERT_TRUE(tool);
    EXPECT_FALSE(sandbox.Exists("Work\\Older\\Seven\\Seven.dproj"));
    // A declined save writes nothing and the project stays imported.
    ide::DeclineSaves(ide, project, true);
    EXPECT_FALSE(tool->Save(false, false));
    EXPECT_FALSE(sandbox.Exists("Work\\Older\\Seven\\Seven.dproj"));
    ide::DeclineSaves(ide, project, false);
    // Not forced: the .dproj that is not on disk yet counts as changed.
    EXPECT_TRUE(tool->Save(false, false));
    EXPECT_TRUE(HasLine(ide,
                        "Wrote project file C:\\Work\\Older\\Seven\\Seven.dproj (imported from "
                        "C:\\Work\\Older\\Seven\\Seven.dof)"));
    EXPECT_EQ(project->ImportedFrom(), "");
    const std::size_t lines = ide.LogLines().size();
    EXPECT_TRUE(tool->Save(false, true));
    EXPECT_EQ(ide.LogLines().size(), lines + 1);  // only "Saved project ...": no second import
  }
  // A first save that writes the .dproj but fails on another file (the main source changed by
  // another program meanwhile) leaves a project that is no longer imported: the next save
  // takes the .dproj there for its own and refuses only the main source again.
  {
    Sandbox again;
    Ide ide;
    ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dpr");
    Project* project = ide.ProjectAt(0);
    const IPtr<IOTAProject> tool = GetActiveProject();
    ASSERT_TRUE(tool);
    {
      std::ofstream out(again.At("Work\\Older\\Seven\\Seven.dpr"), std::ios::trunc);
      out << "program Seven; { edited elsewhere } begin end.";
    }
    EXPECT_FALSE(tool->Save(false, true));
    EXPECT_TRUE(again.Exists("Work\\Older\\Seven\\Seven.dproj"));
    EXPECT_TRUE(HasLine(ide,
                        "Wrote project file C:\\Work\\Older\\Seven\\Seven.dproj (imported from "
                        "C:\\Work\\Older\\Seven\\Seven.dof)"));
    EXPECT_EQ(project->ImportedFrom(), "");
    const SaveResult second = project->Save(true);
    EXPECT_EQ(second.kind, SaveResult::Failed);
    EXPECT_EQ(second.reason.find("Seven.dproj"), std::string::npos) << second.reason;
    EXPECT_NE(second.reason.find("Seven.dpr: "), std::string::npos) << second.reason;
  }
  EXPECT_EQ(sandbox.Read("Work\\Older\\Seven\\Seven.dof"), dof);  // the old file stays
  const std::string written = sandbox.Read("Work\\Older\\Seven\\Seven.dproj");
  const ProjectFileInfo info = ParseProjectFile(written, "Seven.dproj");
  EXPECT_EQ(info.mainSource, "Seven.dpr");
  EXPECT_EQ(info.configuration, "Debug");
  EXPECT_EQ(info.exeOutput, "..\\..\\Bin");
  ASSERT_EQ(info.units.size(), 2u);
  EXPECT_EQ(info.units[0].path, "Src\\uMain.pas");
  EXPECT_EQ(info.units[0].form, "frmMain");
  for (const char* property : {"<DCC_DcuOutput>Dcu</DCC_DcuOutput>",
                               "<DCC_UnitSearchPath>$(DELPHI)\\Lib;Src</DCC_UnitSearchPath>",
                               "<DCC_Define>TRACE</DCC_Define>"})
    EXPECT_NE(written.find(property), std::string::npos) << property << "\n" << written;

  // The next open reads the .dproj: a changed .dof no longer counts.
  sandbox.Write("Work\\Older\\Seven\\Seven.dof", "[Directories]\r\nOutputDir=elsewhere\r\n");
  Ide ide;
  ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dpr");
  EXPECT_EQ(ide.ProjectAt(0)->ImportedFrom(), "");
  EXPECT_EQ(ide.ProjectAt(0)->TargetName(), "C:\\Work\\Bin\\Seven.exe");
}

// Another program writes the .dproj before the first save, or while that save is held between
// its check that the name is free and putting its file in place: either way its file stays.
TEST(OpenOlderProject, ADprojAnotherProgramWroteMeanwhileIsNotOverwritten) {
  const std::string theirs = "<Project>theirs</Project>";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "written while the save is held before its link" : "written before");
    Sandbox sandbox;
    Ide ide;
    ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dpr");
    Project* project = ide.ProjectAt(0);
    const auto write = [&] { sandbox.Write("Work\\Older\\Seven\\Seven.dproj", theirs); };
    if (held) {
      win::InjectFault({.op = win::FileOp::RenameTemp,
                        .pathContains = "Seven.dproj",
                        .count = 1,
                        .wholeName = true,
                        .hold = write});
    } else {
      write();
    }
    const SaveResult result = project->Save(true);
    win::ClearFaults();
    EXPECT_EQ(result.kind, SaveResult::Failed);
    EXPECT_EQ(result.reason,
              "C:\\Work\\Older\\Seven\\Seven.dproj: created by another program since the "
              "project was imported; not overwritten. Reopen the project to use that file.");
    EXPECT_EQ(sandbox.Read("Work\\Older\\Seven\\Seven.dproj"), theirs);
    EXPECT_EQ(project->ImportedFrom(), "C:\\Work\\Older\\Seven\\Seven.dof");
  }
}

// The folder was looked at while the project opened, and found without a .dproj; one another
// program writes afterwards, in whatever case, is there for the save all the same.
TEST(OpenOlderProject, ADprojWrittenAfterTheOpenInAnotherCaseIsSeen) {
  Sandbox sandbox;
  Ide ide;
  ide.OpenFile("C:\\Work\\Older\\Seven\\Seven.dpr");
  const std::string theirs = "<Project>theirs</Project>";
  sandbox.Write("Work\\Older\\Seven\\SEVEN.DPROJ", theirs);
  const SaveResult result = ide.ProjectAt(0)->Save(true);
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_EQ(result.reason,
            "C:\\Work\\Older\\Seven\\Seven.dproj: created by another program since the "
            "project was imported; not overwritten. Reopen the project to use that file.");
  EXPECT_EQ(sandbox.Read("Work\\Older\\Seven\\SEVEN.DPROJ"), theirs);
  EXPECT_FALSE(std::filesystem::exists(sandbox.At("Work\\Older\\Seven\\Seven.dproj")));
}

TEST(OpenOlderProject, WhatIsNoProjectIsRefusedSayingWhatOpens) {
  Sandbox sandbox;
  sandbox.Write("Work\\Older\\Picture.dproj", "\x89PNG\r\n\x1a\n");
  sandbox.Write("Work\\Older\\Unit.dpr", "unit Unit;\ninterface\nimplementation\nend.\n");
  sandbox.Write("Work\\Older\\Lost\\Lost.bdsproj",
                "<BorlandProject><Delphi.Personality/></BorlandProject>");
  Ide ide;
  const char* kinds =
      "the IDE opens projects (.dproj, .dpr, .dpk, .bdsproj) and project groups (.groupproj, "
      ".bdsgroup, .bpg)";
  const std::pair<const char*, std::string> rows[] = {
      {"C:\\Work\\Older\\README.txt",
       std::string("C:\\Work\\Older\\README.txt: not a project or project group; ") + kinds},
      {"C:\\Work\\Older\\Picture.dproj",
       std::string("C:\\Work\\Older\\Picture.dproj: not a project file (it holds no XML); ") +
           kinds},
      {"C:\\Work\\Older\\Unit.dpr", "C:\\Work\\Older\\Unit.dpr: not a program, library or package"},
      {"C:\\Work\\Older\\Lost\\Lost.bdsproj",
       "C:\\Work\\Older\\Lost\\Lost.bdsproj: main source C:\\Work\\Older\\Lost\\Lost.dpr not "
       "found"},
      {"C:\\Work\\Older\\Gone.dpr", "C:\\Work\\Older\\Gone.dpr: file not found"},
  };
  for (const auto& [file, message] : rows) {
    SCOPED_TRACE(file);
    try {
      ide.OpenFile(file);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_EQ(ide.ModuleCount(), 0);
}

TEST(OpenOlderGroup, BpgAndBdsgroupOpenTheirMembers) {
  Sandbox sandbox;
  {
    Ide ide;
    ide.OpenFile("C:\\Work\\Older\\Delphi7.bpg");
    ASSERT_TRUE(ide.IsGroup(0));
    ProjectGroup* group = ide.GroupAt(0);
    ASSERT_EQ(group->Projects().size(), 3u);
    EXPECT_EQ(group->Projects()[0]->TargetName(), "C:\\Work\\Bin\\Seven.exe");
    EXPECT_EQ(group->Projects()[1]->TargetName(), "C:\\Work\\Older\\Out Dir\\Plug.cpl");
    EXPECT_EQ(group->Projects()[2]->TargetName(), "C:\\Bpl\\Widgets100.bpl");
    EXPECT_EQ(group->ActiveProject(), group->Projects()[0].get());
    EXPECT_TRUE(HasLine(ide, "Opened project group C:\\Work\\Older\\Delphi7.bpg (3 projects)"));
  }
  Ide ide;
  ide.OpenFile("C:\\Work\\Older\\Studio.bdsgroup");
  ProjectGroup* group = ide.GroupAt(0);
  ASSERT_EQ(group->Projects().size(), 2u);
  EXPECT_EQ(group->Projects()[0]->TargetName(), "C:\\Work\\Older\\bin\\Studio.exe");
  EXPECT_EQ(group->Projects()[1]->FileName(), "C:\\Work\\Older\\Bare\\Bare.dproj");
  // The group file names the active project; a member that is not there is named and skipped.
  EXPECT_EQ(group->ActiveProject(), group->Projects()[1].get());
  EXPECT_TRUE(HasLine(ide, "C:\\Work\\Older\\Gone\\Gone.bdsproj: file not found"));

  // Saved, it is written as a .groupproj beside it; the older file stays.
  const std::string before = sandbox.Read("Work\\Older\\Studio.bdsgroup");
  EXPECT_EQ(group->Save().kind, SaveResult::Saved);
  EXPECT_EQ(sandbox.Read("Work\\Older\\Studio.bdsgroup"), before);
  EXPECT_EQ(ParseGroupFile(sandbox.Read("Work\\Older\\Studio.groupproj"), "Studio.groupproj"),
            (std::vector<AnsiString>{"Bds\\Studio.dproj", "Bare\\Bare.dproj"}));
}

// ---- The IDE's one project group -----------------------------------------------------------

TEST(OneGroup, LooseProjectsFormTheDefaultGroup) {
  Sandbox sandbox;
  Ide ide;
  EXPECT_EQ(ide.OpenProjectGroup({"C:\\Work\\App\\App.dproj", "C:\\Work\\Older\\Seven\\Seven.dpr",
                                  "C:\\Work\\App\\APP.dproj"}),
            0);
  ASSERT_EQ(ide.ModuleCount(), 3);
  ProjectGroup* group = ide.GroupAt(0);
  ASSERT_EQ(group, ide.TheProjectGroup());
  EXPECT_EQ(group->Name(), "ProjectGroup1");
  EXPECT_EQ(group->FileName(), "C:\\Work\\App\\ProjectGroup1.groupproj");
  EXPECT_EQ(group->Projects().size(), 2u);
  EXPECT_EQ(ide.ActiveProject(), ide.ProjectAt(1));
  EXPECT_TRUE(
      HasLine(ide,
              "Opened default project group ProjectGroup1 (2 projects; no group file until it is "
              "saved)"));
  EXPECT_FALSE(sandbox.Exists("Work\\App\\ProjectGroup1.groupproj"));

  // The IDE's active project is the group's, both ways; a project outside it is refused.
  ide.SetActiveProject(ide.ProjectAt(2));
  EXPECT_EQ(group->ActiveProject(), ide.ProjectAt(2));
  ide::SetGroupActiveProject(ide, group, ide.ProjectAt(1));
  EXPECT_EQ(ide.ActiveProject(), ide.ProjectAt(1));
  {
    IPtr<IOTAProject> active = GetActiveProject();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->GetFileName(), "C:\\Work\\App\\App.dproj");
  }
  // A project the tests open beside the group cannot become the IDE's active project.
  ide.OpenFile("C:\\Work\\Lib\\Tool.dproj");
  EXPECT_THROW(ide.SetActiveProject(ide.FindProject("C:\\Work\\Lib\\Tool.dproj")), Error);
  EXPECT_EQ(ide.ActiveProject(), ide.ProjectAt(1));

  // Saving writes the group file with its projects.
  EXPECT_EQ(group->Save().kind, SaveResult::Saved);
  EXPECT_EQ(ParseGroupFile(sandbox.Read("Work\\App\\ProjectGroup1.groupproj"), "G"),
            (std::vector<AnsiString>{"App.dproj", "..\\Older\\Seven\\Seven.dproj"}));
}

TEST(OneGroup, LooseProjectsJoinTheGroupFileGiven) {
  Sandbox sandbox;
  const std::string before = sandbox.Read("Work\\Group\\All.groupproj");
  Ide ide;
  ide.OpenProjectGroup({"C:\\Work\\Applet\\Applet.dproj", "C:\\Work\\Group\\All.groupproj",
                        "C:\\Work\\Lib\\Tool.dproj"});
  ASSERT_TRUE(ide.IsGroup(0));
  ProjectGroup* group = ide.GroupAt(0);
  EXPECT_EQ(ide.ModuleCount(), 5);  // the group, its three projects, Applet
  ASSERT_EQ(group->Projects().size(), 4u);
  EXPECT_EQ(group->Projects()[3]->FileName(), "C:\\Work\\Applet\\Applet.dproj");
  EXPECT_EQ(ide.ActiveProject(), group->Projects()[0].get());
  EXPECT_TRUE(HasLine(ide,
                      "Added project C:\\Work\\Applet\\Applet.dproj to project group "
                      "C:\\Work\\Group\\All.groupproj"));
  EXPECT_EQ(sandbox.Read("Work\\Group\\All.groupproj"), before);
  EXPECT_EQ(group->Save().kind, SaveResult::Saved);
  EXPECT_EQ(ParseGroupFile(sandbox.Read("Work\\Group\\All.groupproj"), "G").back(),
            "..\\Applet\\Applet.dproj");
}

// The group file on disk is the truth: an unchanged one is not written again, and one the IDE
// did not read, or that another program changed since, is refused and kept as it is.
TEST(OneGroup, SavingNeverOverwritesAGroupFileItDidNotRead) {
  {
    Sandbox sandbox;
    Ide ide;
    ide.OpenFile("C:\\Work\\Group\\All.groupproj");
    const std::string stamp = sandbox.Stamp("Work\\Group\\All.groupproj");
    EXPECT_EQ(ide.GroupAt(0)->Save().kind, SaveResult::Saved);
    EXPECT_EQ(sandbox.Stamp("Work\\Group\\All.groupproj"), stamp);
  }
  struct Row {
    const char* what;
    std::vector<AnsiString> open;
    const char* file;  // the group file another program writes after the group was opened
    const char* reason;
  };
  const Row rows[] = {
      {"a .groupproj changed in place",
       {"C:\\Work\\Group\\All.groupproj", "C:\\Work\\Lib\\Tool.dproj"},
       "Work\\Group\\All.groupproj",
       "C:\\Work\\Group\\All.groupproj: another program changed this file"},
      {"the default group's file",
       {"C:\\Work\\App\\App.dproj"},
       "Work\\App\\ProjectGroup1.groupproj",
       "C:\\Work\\App\\ProjectGroup1.groupproj: a group file the IDE did not open is there "
       "already; not overwritten"},
      {"the .groupproj beside an older group",
       {"C:\\Work\\Older\\Studio.bdsgroup"},
       "Work\\Older\\Studio.groupproj",
       "C:\\Work\\Older\\Studio.groupproj: a group file the IDE did not open is there already; "
       "not overwritten"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sandbox sandbox;
    Ide ide;
    ide.OpenProjectGroup(row.open);
    const std::string theirs = "<Project>another program's group</Project>";
    {
      std::ofstream out(sandbox.At(row.file), std::ios::binary | std::ios::trunc);
      out << theirs;
    }
    const SaveResult result = ide.TheProjectGroup()->Save();
    EXPECT_EQ(result.kind, SaveResult::Failed);
    EXPECT_EQ(result.reason.substr(0, std::string(row.reason).size()), row.reason) << result.reason;
    EXPECT_EQ(sandbox.Read(row.file), theirs);
  }
  // The first group file, written by another program while the save is held before its link.
  Sandbox sandbox;
  Ide ide;
  ide.OpenProjectGroup({"C:\\Work\\App\\App.dproj"});
  const std::string theirs = "<Project>another program's group</Project>";
  win::InjectFault({.op = win::FileOp::RenameTemp,
                    .pathContains = "ProjectGroup1.groupproj",
                    .count = 1,
                    .hold = [&] { sandbox.Write("Work\\App\\ProjectGroup1.groupproj", theirs); }});
  const SaveResult result = ide.TheProjectGroup()->Save();
  win::ClearFaults();
  EXPECT_EQ(result.kind, SaveResult::Failed);
  EXPECT_EQ(result.reason,
            "C:\\Work\\App\\ProjectGroup1.groupproj: a group file the IDE did not open is there "
            "already; not overwritten. Open that group file instead, or move it away, then save "
            "again.");
  EXPECT_EQ(sandbox.Read("Work\\App\\ProjectGroup1.groupproj"), theirs);
}

TEST(OneGroup, RefusalsAndSkippedMembers) {
  Sandbox sandbox;
  {
    Ide ide;
    try {
      ide.OpenProjectGroup({"C:\\Work\\Group\\All.groupproj", "C:\\Work\\App\\App.dproj",
                            "C:\\Work\\Older\\Delphi7.bpg"});
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(),
                   "two project groups given (C:\\Work\\Group\\All.groupproj and "
                   "C:\\Work\\Older\\Delphi7.bpg): the IDE holds one project group; open one, "
                   "and name loose projects to add them to it");
    }
    EXPECT_EQ(ide.ModuleCount(), 0);
  }
  {
    // A project given that cannot be opened stops the opening; nothing half-made is left.
    Ide ide;
    EXPECT_THROW(ide.OpenProjectGroup({"C:\\Work\\Bad\\Broken.dproj"}), Error);
    EXPECT_EQ(ide.ModuleCount(), 0);
  }
  Ide ide;
  EXPECT_EQ(ide.OpenProjectGroup({"C:\\Work\\Older\\Studio.bdsgroup"}), 1);
  EXPECT_EQ(ide.GroupAt(0)->Projects().size(), 2u);
}

}  // namespace
}  // namespace ide
