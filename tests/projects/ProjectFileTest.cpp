// Project files read from memory: main source keywords and directives, .dproj evaluation,
// path arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "projects/ProjectFile.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "support/CodePageGuard.h"

namespace projects {
namespace {

TEST(MainSource, KindAndTargetExtension) {
  struct Row {
    const char* text;
    ProjectKind kind;
    const char* ext;
    const char* prefix;
    const char* suffix;
  };
  const Row rows[] = {
      {"program Demo;\r\nbegin end.", ProjectKind::Program, ".exe", "", ""},
      {"PROGRAM Demo; begin end.", ProjectKind::Program, ".exe", "", ""},
      {"library Tool; begin end.", ProjectKind::Library, ".dll", "", ""},
      {"package Tools; end.", ProjectKind::Package, ".bpl", "", ""},
      // comments and directives before the keyword
      {"{ header }\r\n// line\r\n(* old style *)\r\n{$R *.res}\r\nlibrary X;", ProjectKind::Library,
       ".dll", "", ""},
      {"\xEF\xBB\xBFprogram X;", ProjectKind::Program, ".exe", "", ""},
      // extension directives
      {"program X; {$E cpl}", ProjectKind::Program, ".cpl", "", ""},
      {"library X; {$EXTENSION ocx}", ProjectKind::Library, ".ocx", "", ""},
      {"library X; (*$E .scr*)", ProjectKind::Library, ".scr", "", ""},
      {"program X; {$e cpl} {$E scr}", ProjectKind::Program, ".scr", "", ""},
      {"program X; {$E ''}", ProjectKind::Program, "", "", ""},
      {"program X; {$E}", ProjectKind::Program, ".exe", "", ""},
      {"package X; {$E cpl}", ProjectKind::Package, ".bpl", "", ""},
      // not directives: in a line comment, in a string, a longer name, a switch
      {"program X; // {$E cpl}\r\n", ProjectKind::Program, ".exe", "", ""},
      {"program X; const S = '{$E cpl}';", ProjectKind::Program, ".exe", "", ""},
      {"program X; {$EXTENDEDSYNTAX ON} {$EXTERNALSYM Foo}", ProjectKind::Program, ".exe", "", ""},
      {"program X; {$E+}", ProjectKind::Program, ".exe", "", ""},
      {"program X; { $E cpl }", ProjectKind::Program, ".exe", "", ""},
      // library prefix and suffix
      {"package X; {$LIBSUFFIX '100'}", ProjectKind::Package, ".bpl", "", "100"},
      {"library X; {$LIBPREFIX 'lib'} {$LIBSUFFIX '_d11'}", ProjectKind::Library, ".dll", "lib",
       "_d11"},
      // conditional compilation as this IDE's compiler (18.5) sees it
      {"package X;\r\n{$IFDEF VER150}{$LIBSUFFIX '70'}{$ENDIF}\r\n"
       "{$IFDEF VER180}{$LIBSUFFIX '100'}{$ENDIF}\r\n{$IFDEF VER200}{$LIBSUFFIX '120'}{$ENDIF}",
       ProjectKind::Package, ".bpl", "", "100"},
      {"package X; {$IFNDEF VER185}{$LIBSUFFIX '90'}{$ELSE}{$LIBSUFFIX '100'}{$ENDIF}",
       ProjectKind::Package, ".bpl", "", "100"},
      {"package X; {$IF CompilerVersion >= 20.0}{$LIBSUFFIX '120'}"
       "{$ELSEIF CompilerVersion >= 18.5}{$LIBSUFFIX '100'}{$ELSE}{$LIBSUFFIX '70'}{$IFEND}",
       ProjectKind::Package, ".bpl", "", "100"},
      {"package X; {$IF Defined(WIN32) and not Defined(WIN64) and (RTLVersion = 18)}"
       "{$LIBSUFFIX 'w32'}{$IFEND}",
       ProjectKind::Package, ".bpl", "", "w32"},
      {"library X; {$DEFINE Small}{$UNDEF small}{$IFDEF SMALL}{$E sml}{$ENDIF}"
       "(*$IFNDEF SMALL*){$IFDEF MSWINDOWS}{$E cpl}{$ENDIF}(*$ENDIF*)",
       ProjectKind::Library, ".cpl", "", ""},
      // nested branches inside one not taken; an expression that is not known here
      {"library X; {$IFDEF LINUX}{$IFDEF VER180}{$E so}{$ELSE}{$E so2}{$ENDIF}{$DEFINE K}"
       "{$ENDIF}{$IFDEF K}{$LIBSUFFIX 'k'}{$ENDIF}{$IF SizeOf(Pointer) = 4}{$E ocx}{$IFEND}",
       ProjectKind::Library, ".dll", "", ""},
      // a keyword the compiler does not see comes before the one it does
      {"{$IFDEF CLR}library X;{$ELSE}program X;{$ENDIF}", ProjectKind::Program, ".exe", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<MainSourceInfo> info = ParseMainSource(row.text);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->kind, row.kind);
    EXPECT_EQ(info->TargetExtension(), row.ext);
    EXPECT_EQ(info->libPrefix, row.prefix);
    EXPECT_EQ(info->libSuffix, row.suffix);
  }
}

TEST(MainSource, WhereTheNameStands) {
  const std::string text = "\xEF\xBB\xBF{ c }\r\nlibrary {x} Tool_2;";
  const std::optional<MainSourceInfo> info = ParseMainSource(text);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(text.substr(info->nameOffset, info->nameLength), "Tool_2");
}

TEST(MainSource, NotAProjectSource) {
  for (const char* text : {"", "   \r\n", "unit Helper; interface implementation end.",
                           "{ program X; }", "// program X;", "'program' X;", "{unterminated"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseMainSource(text).has_value());
  }
}

TEST(MainSource, DoubleByteTrailBytesNeverEndAComment) {
  const testsupport::CodePageGuard codePage(932);
  // 0x83 0x7D is one character in code page 932; its trail byte is "}".
  const std::string text = "{ \x83\x7D {$E cpl} }\r\nprogram X;\r\n{$E scr}";
  const std::optional<MainSourceInfo> info = ParseMainSource(text);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->TargetExtension(), ".scr");
}

// Nesting that would exhaust the stack is refused where it goes too deep, naming the file.
TEST(MainSource, DeepDirectiveExpressionsAreRefusedWithTheirPlace) {
  const std::string parens = "program X;\r\n{$IF " + std::string(11000, '(') + "1" +
                             std::string(11000, ')') + "}{$E cpl}{$IFEND}";
  std::string nots = "program X;\r\n{$IF";
  for (int i = 0; i < 60000; ++i) nots += " not";
  nots += " Defined(X)}{$IFEND}";
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {parens, "C:\\Work\\X.dpr:2:70: {$IF} expression nested more than 64 deep"},
      {nots, "C:\\Work\\X.dpr:2:262: {$IF} expression nested more than 64 deep"},
      {"program X;\r\n{$IFDEF A}{$ELSEIF " + std::string(100, '(') + "}",
       "C:\\Work\\X.dpr:2:84: {$ELSEIF} expression nested more than 64 deep"},
  };
  for (const Row& row : rows) {
    try {
      ParseMainSource(row.text, "C:\\Work\\X.dpr");
      ADD_FAILURE() << "not refused: " << row.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
  // 64 levels are still read.
  const std::string deep = "library X; {$IF " + std::string(62, '(') + "not not 1" +
                           std::string(62, ')') + "}{$E cpl}{$IFEND}";
  EXPECT_EQ(ParseMainSource(deep)->TargetExtension(), ".cpl");
}

// An extension, suffix or prefix is part of a file name: one that would put the target in
// another folder is ignored, with a warning naming the file, line and value.
TEST(MainSource, DirectivesThatNameAFolderAreIgnored) {
  const std::string text =
      "program X;\r\n{$E \\..\\..\\Windows\\notepad.exe}\r\n{$LIBSUFFIX 'a/b'}"
      "{$LIBPREFIX 'C:x'}\r\n  {$EXTENSION ..}{$E ok}";
  const std::optional<MainSourceInfo> info = ParseMainSource(text, "C:\\Work\\X.dpr");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->TargetExtension(), ".ok");
  EXPECT_EQ(info->libSuffix, "");
  EXPECT_EQ(info->libPrefix, "");
  const char* const kIgnored = "} ignored: the target's name may hold no folder, drive or \"..\"";
  EXPECT_EQ(info->warnings,
            (std::vector<std::string>{
                "C:\\Work\\X.dpr:2:1: {$E \\..\\..\\Windows\\notepad.exe" + std::string(kIgnored),
                "C:\\Work\\X.dpr:3:1: {$LIBSUFFIX a/b" + std::string(kIgnored),
                "C:\\Work\\X.dpr:3:19: {$LIBPREFIX C:x" + std::string(kIgnored),
                "C:\\Work\\X.dpr:4:3: {$EXTENSION .." + std::string(kIgnored)}));
  // A file of many is named for the first few, then counted.
  std::string many = "program X;\r\n";
  for (int i = 0; i < 100000; ++i) many += "{$E ..}";
  const std::vector<std::string> warnings = ParseMainSource(many, "C:\\Work\\X.dpr")->warnings;
  ASSERT_EQ(warnings.size(), 21u);
  EXPECT_EQ(warnings[19], "C:\\Work\\X.dpr:2:134: {$E .." + std::string(kIgnored));
  EXPECT_EQ(warnings[20], "C:\\Work\\X.dpr: 99980 more such directives ignored");
  // A double-byte character whose trail byte is "\\" is no separator.
  const testsupport::CodePageGuard codePage(932);
  EXPECT_EQ(ParseMainSource("program X; {$E \x83\x5C}")->TargetExtension(), ".\x83\x5C");
}

std::string Dproj(const std::string& firstGroup, const std::string& rest = "") {
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
         "  <PropertyGroup>\n" +
         firstGroup + "  </PropertyGroup>\n" + rest + "</Project>\n";
}

const char* kDefaults =
    "    <MainSource>Demo.dpr</MainSource>\n"
    "    <Configuration Condition=\" '$(Configuration)' == '' \">Debug</Configuration>\n"
    "    <Platform Condition=\" '$(Platform)' == '' \">AnyCPU</Platform>\n";

TEST(ProjectFile, ActiveConfigurationSelectsItsOutputFolder) {
  const std::string xml =
      Dproj(kDefaults,
            "  <PropertyGroup Condition=\" '$(Configuration)|$(Platform)' == 'Release|AnyCPU' \">\n"
            "    <DCC_ExeOutput>Rel</DCC_ExeOutput>\n"
            "  </PropertyGroup>\n"
            "  <PropertyGroup Condition=\" '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' \">\n"
            "    <DCC_ExeOutput>Dbg</DCC_ExeOutput>\n"
            "    <DCC_BplOutput>$(BDSCOMMONDIR)\\Bpl</DCC_BplOutput>\n"
            "  </PropertyGroup>\n"
            "  <ItemGroup>\n"
            "    <DelphiCompile "
            "Include=\"Demo.dpr\"><MainSource>MainSource</MainSource></DelphiCompile>\n"
            "    <DCCReference Include=\"rtl.dcp\" />\n"
            "    <DCCReference Include=\"uMain.pas\"><Form>frmMain</Form></DCCReference>\n"
            "    <DCCReference Include=\"..\\Common\\uUtil.pas\" />\n"
            "    <None Include=\"ReadMe.txt\" />\n"
            "  </ItemGroup>\n");
  const ProjectFileInfo info = ParseProjectFile(xml, "C:\\Work\\Demo.dproj");
  EXPECT_EQ(info.mainSource, "Demo.dpr");
  EXPECT_EQ(info.configuration, "Debug");
  EXPECT_EQ(info.platform, "AnyCPU");
  EXPECT_EQ(info.exeOutput, "Dbg");
  // The IDE's own folders are known by their defaults on C:.
  EXPECT_EQ(info.bplOutput,
            "C:\\Documents and Settings\\All Users\\Documents\\RAD Studio\\5.0\\Bpl");
  ASSERT_EQ(info.units.size(), 2u);
  EXPECT_EQ(info.units[0].path, "uMain.pas");
  EXPECT_EQ(info.units[0].form, "frmMain");
  EXPECT_EQ(info.units[1].path, "..\\Common\\uUtil.pas");
  EXPECT_EQ(info.units[1].form, "");
  EXPECT_EQ(info.otherFiles, std::vector<AnsiString>{"ReadMe.txt"});
}

TEST(ProjectFile, ExplicitConfigurationAndMainSourceFromCompileItem) {
  const std::string xml =
      Dproj("    <Configuration>Release</Configuration>\n",
            "  <PropertyGroup Condition=\"'$(Configuration)|$(Platform)'=='Release|AnyCPU'\">\n"
            "    <DCC_ExeOutput>Wrong</DCC_ExeOutput>\n"
            "  </PropertyGroup>\n"
            "  <PropertyGroup Condition=\"'$(Configuration)'=='Release'\">\n"
            "    <DCC_ExeOutput>Rel</DCC_ExeOutput>\n"
            "  </PropertyGroup>\n"
            "  <ItemGroup><DelphiCompile Include=\"Other.dpr\" /></ItemGroup>\n");
  const ProjectFileInfo info = ParseProjectFile(xml, "C:\\Work\\Other.dproj");
  EXPECT_EQ(info.mainSource, "Other.dpr");
  EXPECT_EQ(info.configuration, "Release");
  EXPECT_EQ(info.platform, "");
  // With no platform the first group's condition reads 'Release|' and does not hold.
  EXPECT_EQ(info.exeOutput, "Rel");
}

// Names order as rtl::CompareText orders them, ASCII case aside, bytes past ASCII as they are.
TEST(ProjectFile, PropertyNamesOrderAsCompareText) {
  const char* names[] = {"",     "a",    "A",       "ab",       "aB_",      "a_",
                         "a[",   "a`",   "a{",      "Z",        "z",        "za",
                         "_",    "@",    "MSBuild", "msbuildX", "MSBUILDx", "\xC4",
                         "\xE4", "\x7F", "a\xC4",   "A\xE4",    "MSBuildZ", "Mz"};
  const NoCaseLess less;
  for (const char* a : names) {
    for (const char* b : names) {
      SCOPED_TRACE(std::string(a) + " / " + b);
      EXPECT_EQ(less(a, b), rtl::CompareText(a, b) < 0);
    }
  }
}

// Every reserved property, with the build tools' folders from the environment where it sets
// them and their defaults where it does not; the project's layer holds its own in name order.
TEST(ProjectFile, ReservedPropertiesAndToolFolders) {
  std::string xml = Dproj("    <MainSource>Demo.dpr</MainSource>\n", "");
  xml.insert(std::string("<Project").size(), " DefaultTargets=\"Build\"");
  struct Row {
    ProjectEnvironment environment;
    const char *bin, *tools, *extensions, *extensions32;
  };
  const Row rows[] = {
      {{},
       "C:\\WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727",
       "C:\\WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727",
       "C:\\Program Files\\MSBuild",
       "C:\\Program Files\\MSBuild"},
      {{{"MSBuildBinPath", "D:\\Bin"}, {"MSBuildExtensionsPath", "D:\\Ext"}},
       "D:\\Bin",
       "D:\\Bin",
       "D:\\Ext",
       "D:\\Ext"},
      {{{"msbuildbinpath", "D:\\Bin"},
        {"MSBuildToolsPath", "E:\\Tools"},
        {"MSBuildExtensionsPath32", "E:\\Ext32"},
        {"MSBuildProjectName", "NotThis"}},
       "D:\\Bin",
       "E:\\Tools",
       "C:\\Program Files\\MSBuild",
       "E:\\Ext32"},
  };
  struct NoFiles : ProjectFileAccess {
    bool Exists(const AnsiString&) const override { return false; }
    std::optional<std::string> Read(const AnsiString&, std::string*) const override {
      return std::nullopt;
    }
  };
  for (const Row& row : rows) {
    const ProjectFileInfo info =
        ParseProjectFile(xml, "C:\\Work\\Sub\\Demo.Main.dproj", NoFiles(), row.environment);
    const std::pair<const char*, const char*> expected[] = {
        {"MSBuildBinPath", row.bin},
        {"MSBuildExtensionsPath", row.extensions},
        {"MSBuildExtensionsPath32", row.extensions32},
        {"MSBuildProjectDefaultTargets", "Build"},
        {"MSBuildProjectDirectory", "C:\\Work\\Sub"},
        {"MSBuildProjectDirectoryNoRoot", "Work\\Sub"},
        {"MSBuildProjectExtension", ".dproj"},
        {"MSBuildProjectFile", "Demo.Main.dproj"},
        {"MSBuildProjectFullPath", "C:\\Work\\Sub\\Demo.Main.dproj"},
        {"MSBuildProjectName", "Demo.Main"},
        {"MSBuildThisFile", "Demo.Main.dproj"},
        {"MSBuildThisFileDirectory", "C:\\Work\\Sub\\"},
        {"MSBuildThisFileDirectoryNoRoot", "Work\\Sub\\"},
        {"MSBuildThisFileExtension", ".dproj"},
        {"MSBuildThisFileFullPath", "C:\\Work\\Sub\\Demo.Main.dproj"},
        {"MSBuildThisFileName", "Demo.Main"},
        {"MSBuildToolsPath", row.tools},
        {"MSBuildToolsVersion", "2.0"},
    };
    for (const auto& [name, value] : expected) {
      SCOPED_TRACE(name);
      const auto it = info.properties.find(rtl::UpperCase(name));
      ASSERT_NE(it, info.properties.end());
      EXPECT_EQ(it->second, value);
      // The build tools' are the same for every project of the environment, and shared.
      const bool shared = std::string_view(name).starts_with("MSBuildTools") ||
                          std::string_view(name).starts_with("MSBuildBinPath") ||
                          std::string_view(name).starts_with("MSBuildExtensionsPath");
      EXPECT_EQ(info.properties.own().count(name), shared ? 0u : 1u);
    }
    std::vector<std::string> own, sorted;
    for (const auto& [name, value] : info.properties.own()) own.push_back(name);
    sorted = own;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return rtl::CompareText(a, b) < 0;
    });
    EXPECT_EQ(own, sorted);
    EXPECT_EQ(own.size(), std::size(expected) - 5 + 1);  // and MainSource
  }
}

TEST(ProjectFile, ErrorsNameTheFileAndTheFault) {
  struct Row {
    std::string xml;
    std::string message;
    std::size_t line, column;  // as the error carries them; 0 for the whole file
  };
  const Row rows[] = {
      // XML faults are placed by line and column, in characters.
      {"<Project>\n  <PropertyGroup>\n    <A>\xC3\xA9t\xC3\xA9</B>",
       "C:\\Work\\Bad.dproj:3:13: XML error: Start-end tags mismatch", 3, 13},
      {"\xEF\xBB\xBF<Project><PropertyGroup>",
       "C:\\Work\\Bad.dproj:1:24: XML error: Start-end tags mismatch", 1, 24},
      {"", "C:\\Work\\Bad.dproj:1:1: XML error: No document element found", 1, 1},
      {"<html><body/></html>",
       "C:\\Work\\Bad.dproj: not a Delphi project (root element <html> instead of <Project>)", 0,
       0},
      {Dproj("    <Configuration>Debug</Configuration>\n"),
       "C:\\Work\\Bad.dproj: not a Delphi project (no MainSource)", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.xml);
    try {
      ParseProjectFile(row.xml, "C:\\Work\\Bad.dproj");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, row.message.size()), row.message);
      EXPECT_EQ(e.Where().file, "C:\\Work\\Bad.dproj");
      EXPECT_EQ(e.Where().line, row.line);
      EXPECT_EQ(e.Where().column, row.column);
    }
  }
}

TEST(GroupFile, ProjectsInOrder) {
  const std::string xml =
      "<Project><ItemGroup><Projects Include=\"A\\A.dproj\" /><Projects Include=\"..\\B.dproj\" />"
      "</ItemGroup><ItemGroup><Projects Include=\"C.dproj\" /></ItemGroup></Project>";
  EXPECT_EQ(ParseGroupFile(xml, "C:\\G.groupproj"),
            (std::vector<AnsiString>{"A\\A.dproj", "..\\B.dproj", "C.dproj"}));
  EXPECT_THROW(ParseGroupFile("<Projects/>", "C:\\G.groupproj"), Error);
}

}  // namespace
}  // namespace projects
