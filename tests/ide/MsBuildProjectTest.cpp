// Project files evaluated from disk by MSBuild's rules: the fixtures under data/MsBuild with
// the properties xbuild gives them (their .expected files), imports and their faults, items,
// and the environment a project sees.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "Sandbox.h"
#include "ide/Ide.h"
#include "win/Windows.h"

namespace ide {
namespace {

using idetest::Sandbox;
using projects::IdeVariables;
using projects::ParseProjectFile;
using projects::ProjectFileInfo;

// The environment scripts/xbuild-properties gives xbuild.
ProjectEnvironment TestEnvironment() {
  // The IDE's variables come first and DEPLOYROOT last. EachEvaluationSeesItsOwnEnvironment
  // changes DEPLOYROOT through back(), so a variable appended after it here would make that test
  // alter the wrong entry.
  ProjectEnvironment environment = IdeVariables('C', "User");
  environment.emplace_back("DEPLOYROOT", "C:\\Deploy");
  return environment;
}

ProjectFileInfo Evaluate(const Sandbox& sandbox, const std::string& below) {
  return ParseProjectFile(sandbox.Read(below), "C:\\" + below, WindowsProjectFiles(),
                          TestEnvironment());
}

// A property that was never set reads as "", the same as one set to nothing, so an expected ""
// does not tell the two apart. Where the difference matters, properties.at() is used, which throws
// for a missing name.
std::string Property(const ProjectFileInfo& info, const std::string& name) {
  auto it = info.properties.find(name);
  return it == info.properties.end() ? "" : it->second;
}

TEST(MsBuildProject, FixturesGiveXbuildsProperties) {
  Sandbox sandbox;
  for (const char* fixture : {"Work\\MsBuild\\Mixed\\Mixed", "Work\\MsBuild\\D2009\\Viewer",
                              "Work\\MsBuild\\XE2\\Widgets", "Work\\MsBuild\\Imports\\Tool"}) {
    SCOPED_TRACE(fixture);
    const ProjectFileInfo info = Evaluate(sandbox, std::string(fixture) + ".dproj");
    // The stream is not checked for having opened. A missing .expected file simply gives no lines,
    // and the count after the loop turns that into a failure.
    std::ifstream expected(sandbox.At(std::string(fixture) + ".expected"));
    int checked = 0;
    for (std::string line; std::getline(expected, line);) {
      if (line.empty() || line[0] == '#') continue;
      // The split is at the first '=', so a value may itself hold further equals signs: "A=b=c"
      // gives the name A and the value "b=c".
      const std::size_t eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << line;
      EXPECT_EQ(Property(info, line.substr(0, eq)), line.substr(eq + 1)) << line;
      ++checked;
    }
    // Without this check a missing or empty list of expectations would pass, since the loop would
    // have compared nothing.
    EXPECT_GT(checked, 0);
  }
}

TEST(MsBuildProject, ItemsWithEntitiesListsAndConditions) {
  Sandbox sandbox;
  const ProjectFileInfo viewer = Evaluate(sandbox, "Work\\MsBuild\\D2009\\Viewer.dproj");
  // ASSERT rather than EXPECT, because the lines below index the units and must not run when there
  // are fewer than two.
  ASSERT_EQ(viewer.units.size(), 2u);  // vcl.dcp is a package reference
  EXPECT_EQ(viewer.units[0].path, "Forms\\uViewer.pas");
  EXPECT_EQ(viewer.units[0].form, "frmViewer");
  EXPECT_EQ(viewer.units[1].path, "R&D\\uTools.pas");
  EXPECT_EQ(viewer.otherFiles, (std::vector<AnsiString>{"Notes <draft>.txt", "ReadMe.txt"}));

  // Item conditions see the final properties; an Include that expands to nothing adds nothing.
  const ProjectFileInfo tool = Evaluate(sandbox, "Work\\MsBuild\\Imports\\Tool.dproj");
  ASSERT_EQ(tool.units.size(), 1u);
  EXPECT_EQ(tool.units[0].path, "uTool.pas");
  EXPECT_EQ(tool.otherFiles, std::vector<AnsiString>{"Build\\Common.props"});
  // The compile item may name the main source through a property.
  EXPECT_EQ(Evaluate(sandbox, "Work\\MsBuild\\XE2\\Widgets.dproj").mainSource, "Widgets.dpk");
}

std::string Project(const std::string& body) {
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n" + body +
         "</Project>\n";
}

TEST(MsBuildProject, ImportsSeenTwiceAreIgnoredWithAWarning) {
  Sandbox sandbox;
  const ProjectFileInfo tool = Evaluate(sandbox, "Work\\MsBuild\\Imports\\Tool.dproj");
  // The whole list is compared, so the order counts too: the warning from inside the imported
  // Paths.props comes before the one for the later Import in Tool.dproj itself.
  EXPECT_EQ(
      tool.warnings,
      (std::vector<std::string>{
          "C:\\Work\\MsBuild\\Shared\\Paths.props:8:3: C:\\Work\\MsBuild\\Shared\\Paths.props "
          "imports itself, directly or indirectly; the import is ignored",
          "C:\\Work\\MsBuild\\Imports\\Tool.dproj:16:3: "
          "C:\\Work\\MsBuild\\Imports\\Build\\Common.props is imported more than once; the "
          "import is ignored"}));
  // The IDE logs them when it opens the project.
  Ide ide;
  ide.OpenFile("C:\\Work\\MsBuild\\Imports\\Tool.dproj");
  int logged = 0;
  // The comparison yields 0 or 1, so the sum is the number of log lines that hold the phrase. Both
  // warnings above end with it, hence 2.
  for (const std::string& line : ide.LogLines())
    logged += line.find("the import is ignored") != std::string::npos;
  EXPECT_EQ(logged, 2);
}

TEST(MsBuildProject, WildcardImportsAreNotFollowed) {
  Sandbox sandbox;
  sandbox.Write("Work\\W\\Parts\\A.props", Project("<PropertyGroup><A>1</A></PropertyGroup>"));
  sandbox.Write("Work\\W\\W.dproj",
                Project("  <PropertyGroup><MainSource>W.dpr</MainSource></PropertyGroup>\n"
                        "  <Import Project=\"Parts\\*.props\" />\n"));
  const ProjectFileInfo info = Evaluate(sandbox, "Work\\W\\W.dproj");
  // Parts\A.props exists and matches the pattern, so an empty A shows that the file was left
  // unread, not that there was nothing to find.
  EXPECT_EQ(Property(info, "A"), "");
  EXPECT_EQ(info.warnings, std::vector<std::string>{
                               "C:\\Work\\W\\W.dproj:3:3: C:\\Work\\W\\Parts\\*.props: imports by "
                               "wildcard are not followed; the import is ignored"});
  // A great many are named for the first few, then counted.
  std::string many = "  <PropertyGroup><MainSource>W.dpr</MainSource></PropertyGroup>\n";
  for (int i = 0; i < 1000; ++i) many += "  <Import Project=\"Parts\\*.props\" />\n";
  sandbox.Write("Work\\W\\W.dproj", Project(many));
  const ProjectFileInfo flooded = Evaluate(sandbox, "Work\\W\\W.dproj");
  // Of 1000 ignored imports the first 20 get a warning of their own and one last line counts the
  // rest: 1000 - 20 = 980, at index 20 of 21 entries.
  ASSERT_EQ(flooded.warnings.size(), 21u);
  EXPECT_EQ(flooded.warnings[20], "C:\\Work\\W\\W.dproj: 980 more imports ignored");
}

TEST(MsBuildProject, FaultsNameTheFilesThePlaceAndTheCause) {
  Sandbox sandbox;
  sandbox.Write("Work\\E\\Broken.props", "<Project>\n  <PropertyGroup>\n</Project>\n");
  sandbox.Write("Work\\E\\Page.props", "<html/>");
  // Writing a file below Folder.props makes Folder.props a directory, which gives an import that
  // exists but cannot be read as a file.
  sandbox.Write("Work\\E\\Folder.props\\x", "");
  const std::string main = "  <PropertyGroup><MainSource>A.dpr</MainSource></PropertyGroup>\n";
  struct Row {
    const char* name;
    std::string body;
    std::string message;
  };
  // Columns count from 1. In the reserved property row, two spaces and the 15 characters of
  // <PropertyGroup> put the property at column 18. Positions within a condition count the same
  // way: '$(Config)'=='Debug' or is 23 characters long, so its end is found at character 24.
  const Row rows[] = {
      {"import not found", main + "  <Import Project=\"Gone.props\" />\n",
       "C:\\Work\\E\\A.dproj:3:3: imported project C:\\Work\\E\\Gone.props not found"},
      {"import whose condition holds, not found",
       main + "  <Import Project=\"..\\Gone.props\" Condition=\"'$(MainSource)'!=''\" />\n",
       "C:\\Work\\E\\A.dproj:3:3: imported project C:\\Work\\Gone.props not found"},
      {"import of broken XML", main + "  <Import Project=\"Broken.props\" />\n",
       "C:\\Work\\E\\Broken.props:3:3: XML error: Start-end tags mismatch (imported by "
       "C:\\Work\\E\\A.dproj)"},
      {"import of another kind of file", main + "  <Import Project=\"Page.props\" />\n",
       "C:\\Work\\E\\Page.props: not a project file to import (root element <html> instead of "
       "<Project>) (imported by C:\\Work\\E\\A.dproj)"},
      {"import of a folder", main + "  <Import Project=\"Folder.props\" />\n",
       "C:\\Work\\E\\A.dproj:3:3: imported project C:\\Work\\E\\Folder.props cannot be read ("},
      {"import of nothing", main + "  <Import Project=\"$(Nothing)\" />\n",
       "C:\\Work\\E\\A.dproj:3:3: an Import names no project (Project=\"$(Nothing)\")"},
      {"group condition that does not parse",
       main + "  <PropertyGroup Condition=\"'$(Config)'=='Debug' or\">\n  </PropertyGroup>\n",
       "C:\\Work\\E\\A.dproj:3:3: bad condition \"'$(Config)'=='Debug' or\": expected a value, "
       "found the end at character 24"},
      {"property condition that cannot be evaluated",
       main + "  <PropertyGroup>\n    <X Condition=\"'$(MainSource)' &gt; 1\">1</X>\n"
              "  </PropertyGroup>\n",
       "C:\\Work\\E\\A.dproj:4:5: bad condition \"'$(MainSource)' > 1\": '>' compares numbers, "
       "but '$(MainSource)' is \"A.dpr\" at character 1"},
      {"reserved property set",
       main + "  <PropertyGroup><MSBuildProjectName>X</MSBuildProjectName></PropertyGroup>\n",
       "C:\\Work\\E\\A.dproj:3:18: the property MSBuildProjectName is reserved and cannot be set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same project file is written anew for each row, while the files it may import stay as
    // they were set up above.
    sandbox.Write("Work\\E\\A.dproj", Project(row.body));
    try {
      Evaluate(sandbox, "Work\\E\\A.dproj");
      ADD_FAILURE() << "no fault";
    } catch (const projects::Error& e) {
      // Only the start of the message is compared, as the row for the folder stops at an opening
      // bracket, before the reason for the failed read. A message shorter than expected still
      // fails, because substr then returns less than the row's text.
      EXPECT_EQ(std::string(e.what()).substr(0, row.message.size()), row.message);
    }
  }
}

TEST(MsBuildProject, ImportDepthIsBounded) {
  Sandbox sandbox;
  // A chain of distinct files, each importing the next.
  for (int i = 0; i < 40; ++i) {
    sandbox.Write("Work\\Deep\\P" + std::to_string(i) + ".props",
                  Project("  <Import Project=\"P" + std::to_string(i + 1) + ".props\" />\n"));
  }
  // The last file ends the chain without an import, so with no bound on depth the project would
  // evaluate without fault. The exception can then only come from the bound, not from a file that
  // is not found.
  sandbox.Write("Work\\Deep\\P40.props", Project(""));
  sandbox.Write("Work\\Deep\\A.dproj",
                Project("  <PropertyGroup><MainSource>A.dpr</MainSource></PropertyGroup>\n"
                        "  <Import Project=\"P0.props\" />\n"));
  try {
    Evaluate(sandbox, "Work\\Deep\\A.dproj");
    ADD_FAILURE() << "no fault";
  } catch (const projects::Error& e) {
    // P0 is the first level and P31 the 32nd, so P32 would be the 33rd. The fault is placed at the
    // Import in P31 that asks for it, not in P32.
    EXPECT_EQ(std::string(e.what()),
              "C:\\Work\\Deep\\P31.props:2:3: imports nested more than 32 deep at "
              "C:\\Work\\Deep\\P32.props");
  }
  // Within the bound the chain is followed to its end.
  sandbox.Write("Work\\Deep\\P20.props",
                Project("  <PropertyGroup><End>20</End></PropertyGroup>\n"));
  // P20 no longer imports P21, so the chain now stops 21 levels down. The property set in that
  // last file has to reach the project through all the levels above it.
  EXPECT_EQ(Property(Evaluate(sandbox, "Work\\Deep\\A.dproj"), "End"), "20");
}

TEST(MsBuildProject, ChooseNestingIsBounded) {
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += "<Choose><When Condition=\"true\">";
      // The closing tags are put in front of those already there, so they mirror the opening ones
      // around the innermost group.
      close = "</When></Choose>" + close;
    }
    return Project("<PropertyGroup><MainSource>A.dpr</MainSource></PropertyGroup>\n" + open +
                   "<PropertyGroup><Deep>yes</Deep></PropertyGroup>" + close + "\n");
  };
  // Exactly 32 levels are still allowed, and the group within them takes effect. This form of the
  // call passes neither files nor an environment, as the text needs none.
  EXPECT_EQ(Property(ParseProjectFile(nested(32), "C:\\A.dproj"), "Deep"), "yes");
  try {
    ParseProjectFile(nested(1000), "C:\\A.dproj");
    ADD_FAILURE() << "no fault";
  } catch (const projects::Error& e) {
    EXPECT_EQ(std::string(e.what()), "C:\\A.dproj:3:993: Choose nested more than 32 deep");
  }
}

// Values that double each other are refused once one is longer than a value may be, and the
// expansions of one project are bounded in all, naming the file, the place and the property.
TEST(MsBuildProject, ExpandedValuesAreBounded) {
  std::string doubling = "<PropertyGroup><MainSource>A.dpr</MainSource><A>x</A>\n";
  for (int i = 0; i < 28; ++i) doubling += "<A>$(A)$(A)</A>\n";
  std::string many = "<PropertyGroup><MainSource>A.dpr</MainSource><A>x</A>\n";
  for (int i = 0; i < 20; ++i) many += "<A>$(A)$(A)</A>\n";
  for (int i = 0; i < 300; ++i) many += "<B>$(A)</B>\n";
  // The lambda is called on the spot to build the 20 doublings, this time on one line. They take
  // 20 * 15 = 300 characters; with </PropertyGroup> and <ItemGroup> after them, None starts at
  // column 328. A itself is just within the limit, and naming it twice in the Include goes over.
  const std::string items = "<PropertyGroup><MainSource>A.dpr</MainSource><A>x</A>\n" + [] {
    std::string p;
    for (int i = 0; i < 20; ++i) p += "<A>$(A)$(A)</A>";
    return p;
  }() + "</PropertyGroup><ItemGroup><None Include=\"$(A)$(A)\"/></ItemGroup>";
  struct Row {
    std::string xml;
    const char* message;
  };
  const Row rows[] = {
      {doubling + "</PropertyGroup>",
       "C:\\A.dproj:23:1: the property A expands to more than 1048576 bytes (at $(A))"},
      {many + "</PropertyGroup>",
       "C:\\A.dproj:276:1: the project's values expand to more than 268435456 bytes in all (at "
       "the property B)"},
      {items, "C:\\A.dproj:3:328: the None's Include expands to more than 1048576 bytes (at $(A))"},
  };
  for (const Row& row : rows) {
    try {
      ParseProjectFile(Project(row.xml), "C:\\A.dproj");
      ADD_FAILURE() << "no fault: " << row.message;
    } catch (const projects::Error& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

TEST(MsBuildProject, ExistsTakesRelativePathsFromTheProjectAndForAnImportFromItsFile) {
  Sandbox sandbox;
  sandbox.Write("Work\\Rel\\Top.txt", "");
  sandbox.Write("Work\\Rel\\Sub\\Only.txt", "");
  // J.props lies only in Sub, beside the file that imports it. Looked for from the project's
  // folder, it would not exist and J would stay unset.
  sandbox.Write("Work\\Rel\\Sub\\J.props",
                Project("  <PropertyGroup><J>imported</J></PropertyGroup>\n"));
  sandbox.Write("Work\\Rel\\Sub\\I.props",
                Project("  <PropertyGroup>\n"
                        "    <A Condition=\"Exists('Only.txt')\">sub</A>\n"
                        "    <B Condition=\"Exists('Top.txt')\">project</B>\n"
                        "  </PropertyGroup>\n"
                        "  <Import Project=\"J.props\" Condition=\"Exists('J.props')\" />\n"));
  sandbox.Write("Work\\Rel\\A.dproj",
                Project("  <PropertyGroup><MainSource>A.dpr</MainSource></PropertyGroup>\n"
                        "  <Import Project=\"Sub\\I.props\" />\n"));
  const ProjectFileInfo info = Evaluate(sandbox, "Work\\Rel\\A.dproj");
  // The condition stands in Sub\I.props, but for a property Exists looks from the project's
  // folder, Work\Rel. Only.txt is in Sub and so is not found, while Top.txt is.
  EXPECT_EQ(Property(info, "A"), "");
  EXPECT_EQ(Property(info, "B"), "project");
  // (xbuild takes this one from the project's folder too; MSBuild from the importing file.)
  EXPECT_EQ(Property(info, "J"), "imported");
}

// The project itself is among the files seen, whether it is imported first or after another.
TEST(MsBuildProject, AProjectImportingItselfIsWarnedOf) {
  Sandbox sandbox;
  sandbox.Write("Work\\Self\\Other.props", Project(""));
  sandbox.Write("Work\\Self\\A.dproj",
                Project("  <PropertyGroup><MainSource>A.dpr</MainSource></PropertyGroup>\n"
                        "  <Import Project=\"$(MSBuildThisFile)\" />\n"));
  sandbox.Write("Work\\Self\\B.dproj",
                Project("  <PropertyGroup><MainSource>B.dpr</MainSource></PropertyGroup>\n"
                        "  <Import Project=\"Other.props\" />\n"
                        "  <Import Project=\"B.dproj\" />\n"));
  // In A.dproj the import is written as a property that gives the file's own name, so the expanded
  // path is what is compared with the files seen.
  EXPECT_EQ(Evaluate(sandbox, "Work\\Self\\A.dproj").warnings,
            std::vector<std::string>{"C:\\Work\\Self\\A.dproj:3:3: C:\\Work\\Self\\A.dproj imports "
                                     "itself, directly or indirectly; the import is ignored"});
  EXPECT_EQ(Evaluate(sandbox, "Work\\Self\\B.dproj").warnings,
            std::vector<std::string>{"C:\\Work\\Self\\B.dproj:4:3: C:\\Work\\Self\\B.dproj imports "
                                     "itself, directly or indirectly; the import is ignored"});
}

TEST(MsBuildProject, EnvironmentAndReservedProperties) {
  Sandbox sandbox;
  sandbox.Write(
      "Work\\Env\\A.dproj",
      Project("  <PropertyGroup>\n"
              "    <MainSource>A.dpr</MainSource>\n"
              "    <FromEnv>$(DEPLOYROOT)|$(deployroot)</FromEnv>\n"
              "    <DEPLOYROOT>D:\\Override</DEPLOYROOT>\n"
              "    <After>$(DEPLOYROOT)</After>\n"
              "    <Tools>$(MSBuildBinPath)</Tools>\n"
              "    <Here>$(MSBuildThisFileDirectory)|$(MSBuildProjectDirectoryNoRoot)</Here>\n"
              "  </PropertyGroup>\n"));
  ProjectEnvironment environment = TestEnvironment();
  environment.emplace_back("MSBuildProjectName", "NotThis");  // reserved: the file's own wins
  const ProjectFileInfo info =
      ParseProjectFile(sandbox.Read("Work\\Env\\A.dproj"), "C:\\Work\\Env\\A.dproj",
                       WindowsProjectFiles(), environment);
  // Properties are evaluated in order, so FromEnv still has the environment's value although the
  // project overrides DEPLOYROOT on the next line. The second half shows that names are found
  // whatever their case.
  EXPECT_EQ(Property(info, "FromEnv"), "C:\\Deploy|C:\\Deploy");
  EXPECT_EQ(Property(info, "After"), "D:\\Override");
  EXPECT_EQ(Property(info, "Tools"), "C:\\WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727");
  // MSBuildThisFileDirectory ends with a backslash, whereas MSBuildProjectDirectoryNoRoot has
  // neither the drive and root nor a trailing one.
  EXPECT_EQ(Property(info, "Here"), "C:\\Work\\Env\\|Work\\Env");
  EXPECT_EQ(Property(info, "MSBuildProjectName"), "A");
  EXPECT_EQ(Property(info, "BDSUSERDIR"),
            "C:\\Documents and Settings\\User\\My Documents\\RAD Studio\\5.0");
}

// Projects evaluated one after another see each their own environment, however it changes.
TEST(MsBuildProject, EachEvaluationSeesItsOwnEnvironment) {
  Sandbox sandbox;
  sandbox.Write("Work\\Env\\B.dproj", Project("  <PropertyGroup>\n"
                                              "    <MainSource>B.dpr</MainSource>\n"
                                              "    <FromEnv>$(DEPLOYROOT)</FromEnv>\n"
                                              "  </PropertyGroup>\n"));
  const ProjectEnvironment deploy = TestEnvironment();
  ProjectEnvironment other = deploy;
  // The last entry is DEPLOYROOT, which TestEnvironment appends after the IDE's own variables.
  other.back().second = "E:\\Other";
  ProjectEnvironment without = IdeVariables('C', "User");
  const std::pair<const ProjectEnvironment*, const char*> rows[] = {
      {&deploy, "C:\\Deploy"}, {&other, "E:\\Other"}, {&without, ""}};
  // The second pass returns to environments already used after others came between. A value kept
  // from the first use of some environment, or left over from the project before, would show up as
  // a wrong FromEnv.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [environment, expected] : rows) {
      const ProjectFileInfo info =
          ParseProjectFile(sandbox.Read("Work\\Env\\B.dproj"), "C:\\Work\\Env\\B.dproj",
                           WindowsProjectFiles(), *environment);
      EXPECT_EQ(Property(info, "FromEnv"), expected) << "pass " << pass;
    }
}

// The environment's properties lie under each project's as one table the projects share: a
// project that overrides one, and conditions on it, changes nothing the next project sees, and
// a project keeps the values it was evaluated with when the environment changes after it.
TEST(MsBuildProject, OverridingTheEnvironmentStaysWithinTheProject) {
  Sandbox sandbox;
  sandbox.Write(
      "Work\\Env\\C.dproj",
      Project("  <PropertyGroup>\n"
              "    <MainSource>C.dpr</MainSource>\n"
              "    <DEPLOYROOT Condition=\"'$(Override)' != ''\">$(Override)</DEPLOYROOT>\n"
              "    <Seen Condition=\"'$(DEPLOYROOT)' == 'D:\\Mine'\">mine</Seen>\n"
              "    <Seen Condition=\"'$(DEPLOYROOT)' == 'C:\\Deploy'\">env</Seen>\n"
              "  </PropertyGroup>\n"));
  auto open = [&](const ProjectEnvironment& environment) {
    return ParseProjectFile(sandbox.Read("Work\\Env\\C.dproj"), "C:\\Work\\Env\\C.dproj",
                            WindowsProjectFiles(), environment);
  };
  ProjectEnvironment overriding = TestEnvironment();
  overriding.emplace_back("Override", "D:\\Mine");
  // The override is conditional on a variable that only this environment has. Seen is evaluated
  // after it, so its conditions must find D:\Mine and not the environment's C:\Deploy.
  const ProjectFileInfo mine = open(overriding);
  EXPECT_EQ(Property(mine, "DEPLOYROOT"), "D:\\Mine");
  EXPECT_EQ(Property(mine, "Seen"), "mine");

  ProjectEnvironment plain = TestEnvironment();
  plain.emplace_back("Escaped", "a%3Bb");
  // Two evaluations with an equal environment, made after one that overrode DEPLOYROOT: neither
  // may find D:\Mine left behind, and the second must get the same values as the first.
  const ProjectFileInfo first = open(plain), second = open(plain);
  for (const ProjectFileInfo* info : {&first, &second}) {
    EXPECT_EQ(Property(*info, "DEPLOYROOT"), "C:\\Deploy");
    EXPECT_EQ(Property(*info, "Seen"), "env");
    EXPECT_EQ(Property(*info, "Escaped"), "a;b");  // escapes undone as in the project's own
    // The lookup in the finished properties ignores case as well, through at() as through a
    // reference in the project.
    EXPECT_EQ(info->properties.at("deployroot"), "C:\\Deploy");
    EXPECT_THROW(info->properties.at("NotSet"), std::out_of_range);
  }

  // The same vector is changed in place, so a later evaluation that recognised the environment by
  // its address alone would still give "a;b".
  plain.back().second = "changed";
  EXPECT_EQ(Property(open(plain), "Escaped"), "changed");
  EXPECT_EQ(Property(first, "Escaped"), "a;b");
  EXPECT_EQ(Property(mine, "Override"), "D:\\Mine");
}

TEST(MsBuildProject, TheProcessEnvironmentOverridesTheIdesDefaults) {
  Sandbox sandbox;
  ::setenv("BDSCOMMONDIR", "C:\\Common", 1);
  Ide ide;
  // The project has to be opened while BDSCOMMONDIR is set, as its target is expected below that
  // folder. The variable is removed right after, so that it does not reach other tests in this
  // process.
  ide.OpenFile("C:\\Work\\MsBuild\\XE2\\Widgets.dproj");
  ::unsetenv("BDSCOMMONDIR");
  EXPECT_EQ(ide.ProjectAt(0)->TargetName(), "C:\\Common\\Bpl\\Widgets.bpl");

  // Without drive C: the IDE's folders go on the first mapped drive.
  using Variable = std::pair<std::string, std::string>;
  // BDS is the first of the variables, so front() is enough to see which drive the IDE's folders
  // are on.
  EXPECT_EQ(ProcessProjectEnvironment().front(),
            (Variable{"BDS", "C:\\Program Files\\CodeGear\\RAD Studio\\5.0"}));
  win::UnmapDrive('C');
  EXPECT_EQ(ProcessProjectEnvironment().front(),
            (Variable{"BDS", "Z:\\Program Files\\CodeGear\\RAD Studio\\5.0"}));
  // C: goes back to the sandbox root for whatever runs after this. The checks above are EXPECTs,
  // which carry on after a failure; an ASSERT would return with the drive still unmapped.
  win::MapDrive('C', sandbox.Root());
}

}  // namespace
}  // namespace ide
