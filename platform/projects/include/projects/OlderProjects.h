// Project files of the IDEs before 2007, read from memory: the options beside a main source
// (.bdsproj, .dof, .cfg), the units its uses clause names, the older project groups (.bdsgroup,
// .bpg), and the 2007 project and group files the IDE writes from them. No file access here.
// Uses rtl/ and pugixml.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "projects/ProjectFile.h"

namespace projects {

// What a project's older option file says about where its output goes and how it compiles.
// Every field is as written ("" when the file does not set it).
struct ImportedOptions {
  AnsiString exeOutput;   // OutputDir, -E
  AnsiString unitOutput;  // UnitOutputDir, -N
  AnsiString bplOutput;   // PackageDLLOutputDir, -LE
  AnsiString dcpOutput;   // PackageDCPOutputDir, -LN
  AnsiString searchPath;  // SearchPath, -U
  AnsiString defines;     // Conditionals, -D
  AnsiString mainSource;  // a .bdsproj's MainSource
};

// A .bdsproj (XML, <BorlandProject> with <Delphi.Personality>). Throws projects::Error naming
// fileName when it is no such file.
ImportedOptions ParseBdsproj(std::string_view xml, const AnsiString& fileName);
// A .dof (INI: [Directories] OutputDir=...). Never fails: lines it does not know are skipped.
ImportedOptions ParseDof(std::string_view ini);
// A .cfg (the command-line compiler's switches, one or more a line). Never fails.
ImportedOptions ParseCfg(std::string_view text);

// The units the main source's uses clause names with "in 'file'" (units found on the search
// path are no files of the project), with the form named in the {comment} after each.
std::vector<UnitReference> ParseUsesClause(std::string_view mainSource);

// A .dproj in the 2007 format for a project whose main source is `mainSource` (a name in the
// project folder), with the imported options in both configurations and the units as items.
std::string WriteProjectFile(const AnsiString& mainSource, ProjectKind kind,
                             const ImportedOptions& options,
                             const std::vector<UnitReference>& units);

// A group's members as written (relative to the group's folder), in order.
struct GroupListing {
  std::vector<AnsiString> projects;
  int active = -1;  // index into projects, -1 when the file names none
  // Members named but without a file to open ("b.bpl: no rule names its project file").
  std::vector<std::string> problems;
};

// A .bdsgroup: <Projects ActiveProject="X.exe"><Projects Name="X.exe">path\X.bdsproj</Projects>.
// Throws projects::Error naming fileName when it is no such file.
GroupListing ParseBdsgroup(std::string_view xml, const AnsiString& fileName);
// A .bpg: the make file with "PROJECTS = a.exe b.bpl" and a rule "a.exe: path\a.dpr" for each.
// Throws projects::Error naming fileName when it has no PROJECTS line.
GroupListing ParseBpg(std::string_view text, const AnsiString& fileName);

// A .groupproj in the 2007 format listing these projects (paths relative to its folder).
std::string WriteGroupFile(const std::vector<AnsiString>& projects);

}  // namespace projects
