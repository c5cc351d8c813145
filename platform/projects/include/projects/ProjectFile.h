// Reading the 2007 project files: a .dproj (an MSBuild project, evaluated by MSBuild's rules)
// and a .groupproj. Files are reached only through
// ProjectFileAccess, which the IDE supplies with the Windows layer. Uses rtl/ and pugixml.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "projects/Error.h"
#include "projects/MainSource.h"
#include "projects/MsBuildEnvironment.h"
#include "rtl/System.h"

namespace projects {

using rtl::AnsiString;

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
  // Every property as evaluated (UTF-8, escapes undone), environment and reserved ones included;
  // the environment's layer is shared by the projects evaluated with the same environment.
  LayeredProperties properties;
  // Faults that do not stop the project, such as a file imported twice.
  std::vector<std::string> warnings;
};

// Evaluates a .dproj: properties in document order under their conditions, imports followed in
// place, then the items. Throws projects::Error naming the file, the place and the fault, such as
// "C:\Work\Bad.dproj:3:7: XML error: ...", "C:\Work\Bad.dproj:9:3: bad condition ..." or
// "C:\Work\Bad.dproj: not a Delphi project (no MainSource)".
ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName,
                                 const ProjectFileAccess& files,
                                 const ProjectEnvironment& environment);
// The same with no environment and no files: every import not known to be the IDE's own is an
// error, Exists() is false.
ProjectFileInfo ParseProjectFile(std::string_view xml, const AnsiString& fileName);

// The project files a .groupproj lists, as written and in order. Throws projects::Error like
// ParseProjectFile. A member whose name the code page cannot hold is left out, its line added
// to *problems (thrown when problems is nullptr). ParseProjectFile likewise refuses a project
// naming a file or an output folder the code page cannot hold.
std::vector<AnsiString> ParseGroupFile(std::string_view xml, const AnsiString& fileName,
                                       std::vector<std::string>* problems = nullptr);

}  // namespace projects
