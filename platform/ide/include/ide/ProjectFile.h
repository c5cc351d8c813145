// Reading the IDE's project files from memory: a .dproj (an MSBuild project as the IDE writes
// it), the main source it names (.dpr/.dpk) and a .groupproj. No file access here; Project.h
// reads the files.
// Uses rtl/ and pugixml.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/System.h"

namespace ide {

using rtl::AnsiString;

enum class ProjectKind { Program, Library, Package };

// What the main source says about the file it builds.
struct MainSourceInfo {
  ProjectKind kind = ProjectKind::Program;
  std::optional<AnsiString> extension;  // from {$E ext} or {$EXTENSION ext}, dot included
  AnsiString libPrefix;                 // {$LIBPREFIX 'x'}
  AnsiString libSuffix;                 // {$LIBSUFFIX 'x'}
  // Where the name after the keyword stands in the text ("Demo" in "program Demo;").
  std::size_t nameOffset = 0;
  std::size_t nameLength = 0;

  // ".exe", ".dll", ".bpl" or the {$E} override where it applies.
  AnsiString TargetExtension() const;
};

// Reads the first keyword (program, library, package) and the directives that change the
// target's name. std::nullopt when the first keyword is none of those (a unit, an empty file).
std::optional<MainSourceInfo> ParseMainSource(std::string_view text);

struct UnitReference {
  AnsiString path;  // as written: usually relative to the project folder
  AnsiString form;  // the form's name when the unit has one
};

// The evaluated content of a .dproj, for the configuration it selects by default.
struct ProjectFileInfo {
  AnsiString mainSource;  // as written, relative to the project folder
  AnsiString configuration;
  AnsiString platform;
  AnsiString exeOutput;  // DCC_ExeOutput of the active configuration, "" when none
  AnsiString bplOutput;  // DCC_BplOutput, "" when none
  std::vector<UnitReference> units;
  std::vector<AnsiString> otherFiles;  // None items: files added to the project as they are
};

// Parses a .dproj. Throws ide::Error naming fileName and the fault, such as
// "C:\Work\Bad.dproj: XML error at offset 120: ..." or
// "C:\Work\Bad.dproj: not a Delphi project (no MainSource)".
ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName);

// The project files a .groupproj lists, as written and in order. Throws ide::Error like
// ParseProjectFile.
std::vector<AnsiString> ParseGroupFile(std::string_view xml, const AnsiString& fileName);

}  // namespace ide
