// Option files and group files of the IDEs before 2007 read from memory, and the 2007 project
// file written from them.
#include <gtest/gtest.h>

#include "projects/OlderProjects.h"
#include "support/CodePageGuard.h"

namespace projects {
namespace {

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
      "  Sub.uTool in 'Sub\\uTool.pas',\n"  // a dotted name is one name
      "  Vcl.Graphics;\n"
      "begin\n"
      "  uses in 'After.pas';\n"
      "end.\n";
  const std::vector<UnitReference> units = ParseUsesClause(source);
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].path, "Src\\uMain.pas");
  EXPECT_EQ(units[0].form, "frmMain");
  EXPECT_EQ(units[1].path, "uData.pas");
  EXPECT_EQ(units[1].form, "DataMod");
  EXPECT_EQ(units[2].path, "It's.pas");
  EXPECT_EQ(units[2].form, "no form");  // a comment after the unit names its form
  EXPECT_EQ(units[3].path, "Sub\\uTool.pas");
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

}  // namespace
}  // namespace projects
