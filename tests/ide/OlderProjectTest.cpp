// Projects and groups of the IDEs before 2007: their option files and group files read from
// memory, and the projects opened from disk, upgraded by the first save.
#include <gtest/gtest.h>

#include <fstream>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "ide/OlderProjects.h"
#include "support/CodePageGuard.h"
#include "win/TestControls.h"

namespace ide {
namespace {

using idetest::HasLine;
using idetest::Sandbox;

std::string Describe(const ImportedOptions& o) {
  return "exe=" + o.exeOutput + " dcu=" + o.unitOutput + " bpl=" + o.bplOutput +
         " dcp=" + o.dcpOutput + " search=" + o.searchPath + " defines=" + o.defines +
         " main=" + o.mainSource;
}

TEST(OlderOptions, ReadFromEachFormat) {
  struct Row {
    const char* what;
    ImportedOptions (*parse)(std::string_view);
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"dof: only [Directories] counts, keys in any case, CRLF", ParseDof,
       "[Compiler]\r\nOutputDir=not-this\r\n[directories]\r\noutputdir = ..\\bin \r\n"
       "UnitOutputDir=dcu\r\n; OutputDir=commented\r\nPackageDLLOutputDir=C:\\Bpl\r\n"
       "PackageDCPOutputDir=C:\\Dcp\r\nSearchPath=a;b\r\nConditionals=X;Y\r\n[Other]\r\n"
       "OutputDir=not-that\r\n",
       "exe=..\\bin dcu=dcu bpl=C:\\Bpl dcp=C:\\Dcp search=a;b defines=X;Y main="},
      {"dof: empty file", ParseDof, "", "exe= dcu= bpl= dcp= search= defines= main="},
      {"cfg: quoted folders with blanks, several switches a line, -$ switches skipped", ParseCfg,
       "-$A8 -$E- -$D+\n-E\"..\\Out Dir\" -N\"dcu\"\r\n-LE\"c:\\bpl\" -LNdcp\n-U\"Lib;Common\"\n"
       "-DDEBUG;TRACE\n-cg -vn\n",
       "exe=..\\Out Dir dcu=dcu bpl=c:\\bpl dcp=dcp search=Lib;Common defines=DEBUG;TRACE main="},
      {"cfg: the last -E wins; later compilers' -NU names the unit folder, -NS does not", ParseCfg,
       "-Efirst\n-Esecond\n-NUunits\n-NSVcl;System\n/Uslash",
       "exe=second dcu=units bpl= dcp= search=slash defines= main="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Describe(row.parse(row.text)), row.expected);
  }
  EXPECT_EQ(Describe(ParseBdsproj(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><BorlandProject><Delphi.Personality>"
                "<Source><Source Name=\"MainSource\">Other.dpr</Source></Source>"
                "<Compiler><Compiler Name=\"A\">8</Compiler></Compiler>"
                "<Directories><Directories Name=\"OutputDir\">..\\bin</Directories>"
                "<Directories Name=\"Conditionals\">A&amp;B</Directories></Directories>"
                "</Delphi.Personality></BorlandProject>",
                "C:\\X.bdsproj")),
            "exe=..\\bin dcu= bpl= dcp= search= defines=A&B main=Other.dpr");
}

TEST(OlderOptions, BrokenBdsprojNamesTheFile) {
  const std::pair<const char*, const char*> rows[] = {
      {"<BorlandProject><Delphi.Personality>",
       "C:\\X.bdsproj:1:36: XML error: Start-end tags mismatch"},
      {"<Project/>",
       "C:\\X.bdsproj: not a BDS 2006 project (root element <Project> instead of "
       "<BorlandProject>)"},
      {"<BorlandProject><CSharp.Personality/></BorlandProject>",
       "C:\\X.bdsproj: not a Delphi project (no <Delphi.Personality>)"},
      // A folder the code page cannot hold would be written into the first .dproj as "??".
      {"<BorlandProject><Delphi.Personality><Directories><Directories Name=\"OutputDir\">"
       "..\\\xE6\x97\xA5</Directories></Directories></Delphi.Personality></BorlandProject>",
       "C:\\X.bdsproj: the name ..\\<U+65E5>: the character U+65E5 is not in code page 1252; "
       "run with --codepage 932, a code page that has it"},
  };
  for (const auto& [text, message] : rows) {
    SCOPED_TRACE(text);
    try {
      ParseBdsproj(text, "C:\\X.bdsproj");
      ADD_FAILURE() << "parsed";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(message).size()), message) << e.what();
    }
  }
}

TEST(UsesClause, NamesTheProjectsUnitsAndForms) {
  const char* source =
      "program P;\n"
      "{ uses Fake in 'Fake.pas' }\n"
      "uses\n"
      "  Forms, // Dummy in 'Dummy.pas'\n"
      "  uMain in 'Src\\uMain.pas' {frmMain},\n"
      "  uData in 'uData.pas' {DataMod: TDataModule},\n"
      "  uOdd in 'It''s.pas' (*no form*),\n"
      "  Vcl.Graphics;\n"
      "begin\n"
      "  uses in 'After.pas';\n"
      "end.\n";
  const std::vector<UnitReference> units = ParseUsesClause(source);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].path, "Src\\uMain.pas");
  EXPECT_EQ(units[0].form, "frmMain");
  EXPECT_EQ(units[1].path, "uData.pas");
  EXPECT_EQ(units[1].form, "DataMod");
  EXPECT_EQ(units[2].path, "It's.pas");
  EXPECT_EQ(units[2].form, "no form");  // a comment after the unit names its form
  // A package's units are in its contains clause.
  const auto pkg = ParseUsesClause("package K; requires rtl; contains uK in 'uK.pas'; end.");
  ASSERT_EQ(pkg.size(), 1u);
  EXPECT_EQ(pkg[0].path, "uK.pas");
}

// The .dproj written for an older project reads back as the older files said, also where a
// folder's name holds "%" or a unit's path ";".
TEST(OlderOptions, TheWrittenDprojReadsBackAsWritten) {
  ImportedOptions options;
  options.exeOutput = "..\\Bin%41";
  options.bplOutput = "$(BDSCOMMONDIR)\\Bpl";
  options.searchPath = "Src;Lib 100%";
  const std::vector<UnitReference> units{{"Src\\u%41.pas", "frm%41"}, {"a;b.pas", ""}};
  const ProjectFileInfo info = ParseProjectFile(
      WriteProjectFile("P%41.dpr", ProjectKind::Package, options, units), "C:\\W\\P%41.dproj");
  EXPECT_EQ(info.mainSource, "P%41.dpr");
  EXPECT_EQ(info.exeOutput, "..\\Bin%41");
  EXPECT_EQ(info.bplOutput,
            "C:\\Documents and Settings\\All Users\\Documents\\RAD Studio\\5.0\\Bpl");
  EXPECT_EQ(info.properties.at("DCC_UnitSearchPath"), "Src;Lib 100%");
  ASSERT_EQ(info.units.size(), 2u);
  EXPECT_EQ(info.units[0].path, "Src\\u%41.pas");
  EXPECT_EQ(info.units[0].form, "frm%41");
  EXPECT_EQ(info.units[1].path, "a;b.pas");
  EXPECT_EQ(ParseGroupFile(WriteGroupFile({"A%41\\A.dproj", "x;y.dproj"}), "G.groupproj"),
            (std::vector<AnsiString>{"A%41\\A.dproj", "x;y.dproj"}));
}

TEST(OlderGroups, BpgMembersInOrderWithContinuationsAndComments) {
  const GroupListing g = ParseBpg(
      "# PROJECTS = Commented.exe\r\n"
      "ROOT = C:\\Delphi7\r\n"
      "PROJECTS = a.exe \\\r\n"
      "   B.BPL \\   \r\n"
      "   none.exe # a comment\r\n"
      "default: $(PROJECTS)\r\n"
      "a.exe: App\\a.dpr Shared.inc\r\n"
      "\t$(DCC)\r\n"
      "b.bpl: C:\\Pkg\\b.dpk\r\n"
      "a.exe: Second\\rule.dpr\r\n",
      "C:\\G.bpg");
  EXPECT_EQ(g.projects, (std::vector<AnsiString>{"App\\a.dpr", "C:\\Pkg\\b.dpk"}));
  // The IDE writes a path with blanks as it stands.
  const GroupListing spaced = ParseBpg(
      "PROJECTS = WebMapper.exe Quoted.exe Pkg.bpl\r\n"
      "WebMapper.exe: JvDiagramShape\\1. WebSiteScanner\\WebMapper.dpr\r\n"
      "Quoted.exe: \"My Tools\\Quoted.dpr\" x.inc\r\n"
      "Pkg.bpl: Packages\\D 7\\Pkg.DPK  Pkg.res\r\n",
      "C:\\G.bpg");
  EXPECT_EQ(spaced.projects,
            (std::vector<AnsiString>{"JvDiagramShape\\1. WebSiteScanner\\WebMapper.dpr",
                                     "My Tools\\Quoted.dpr", "Packages\\D 7\\Pkg.DPK"}));
  ASSERT_EQ(g.problems.size(), 1u);
  EXPECT_EQ(g.problems[0], "C:\\G.bpg: member none.exe has no rule naming its project");
  try {
    ParseBpg("a.exe: a.dpr\n", "C:\\G.bpg");
    ADD_FAILURE() << "parsed";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "C:\\G.bpg: not a project group (no PROJECTS line naming its projects)");
  }
}

// In code page 932 the second byte of 0x95 0x5C is no "\\": a name ending in that character
// does not continue its line.
TEST(OlderGroups, BpgTrailByteIsNoContinuation) {
  testsupport::CodePageGuard cp(932);
  const GroupListing g = ParseBpg(
      "PROJECTS = a.exe \x95\x5C\n"
      "a.exe: a.dpr\n"
      "\x95\x5C: \x95\x5C\\b.dpr\n",
      "C:\\G.bpg");
  EXPECT_EQ(g.projects, (std::vector<AnsiString>{"a.dpr", "\x95\x5C\\b.dpr"}));
  EXPECT_TRUE(g.problems.empty());
}

TEST(OlderGroups, BdsgroupMembersAndActiveProject) {
  const GroupListing g = ParseBdsgroup(
      "<BorlandProject><Default.Personality><Projects ActiveProject=\"b.exe\">"
      "<Projects Name=\"a.exe\">A\\a.bdsproj</Projects>"
      "<Projects Name=\"B.exe\">B\\b.bdsproj</Projects>"
      "<Projects Name=\"c.exe\"></Projects>"
      "<Projects Name=\"Targets\">a.exe B.exe c.exe</Projects>"
      "</Projects></Default.Personality></BorlandProject>",
      "C:\\G.bdsgroup");
  EXPECT_EQ(g.projects, (std::vector<AnsiString>{"A\\a.bdsproj", "B\\b.bdsproj"}));
  EXPECT_EQ(g.active, 1);
  EXPECT_EQ(g.problems,
            std::vector<std::string>{"C:\\G.bdsgroup: member c.exe names no project file"});
}

TEST(OlderGroups, BdsgroupMemberTheCodePageCannotHoldIsNamedNotOpened) {
  const GroupListing g = ParseBdsgroup(
      "<BorlandProject><Default.Personality><Projects>"
      "<Projects Name=\"a.exe\">A\\a.bdsproj</Projects>"
      "<Projects Name=\"b.exe\">\xE8\xA1\xA8\\b.bdsproj</Projects>"
      "</Projects></Default.Personality></BorlandProject>",
      "C:\\G.bdsgroup");
  EXPECT_EQ(g.projects, std::vector<AnsiString>{"A\\a.bdsproj"});
  EXPECT_EQ(g.problems, std::vector<std::string>{
                            "C:\\G.bdsgroup: the member <U+8868>\\b.bdsproj: the character U+8868 "
                            "is not in code page 1252; run with --codepage 932, a code page that "
                            "has it"});
}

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
    ide.DeclineSaves(project, true);
    EXPECT_FALSE(tool->Save(false, false));
    EXPECT_FALSE(sandbox.Exists("Work\\Older\\Seven\\Seven.dproj"));
    ide.DeclineSaves(project, false);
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
  ide.SetGroupActiveProject(group, ide.ProjectAt(1));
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
