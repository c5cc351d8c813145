// Reading the 2007 project files: a .dproj (an MSBuild project, evaluated by MSBuild's rules),
// the main source it names (.dpr/.dpk) and a .groupproj. Files are reached only through
// ProjectFileAccess, which the IDE supplies with the Windows layer. Uses rtl/ and pugixml.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "projects/Error.h"
#include "rtl/System.h"

namespace projects {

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
  // Directives ignored, each "FILE:LINE:COLUMN: what" (an extension that names a folder).
  std::vector<std::string> warnings;

  // ".exe", ".dll", ".bpl" or the {$E} override where it applies.
  AnsiString TargetExtension() const;
};

// Reads the first keyword (program, library, package) and the directives that change the
// target's name. std::nullopt when the first keyword is none of those (a unit, an empty file).
// A {$IF} nested past a bound throws projects::Error "FILE:LINE:COLUMN: ..." naming `fileName`; an
// {$E}, {$LIBSUFFIX} or {$LIBPREFIX} whose value holds a folder separator, a drive or ".." is
// ignored with a warning naming it.
std::optional<MainSourceInfo> ParseMainSource(std::string_view text,
                                              const AnsiString& fileName = "<main source>");

struct UnitReference {
  AnsiString path;  // as written: usually relative to the project folder
  AnsiString form;  // the form's name when the unit has one
};

// Names of properties compare without regard to ASCII case, as MSBuild's do.
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};
using PropertyMap = std::map<std::string, std::string, NoCaseLess>;

// How evaluating a project reaches files: the imports it follows and Exists() in conditions.
// Paths are full Windows paths.
class ProjectFileAccess {
 public:
  virtual ~ProjectFileAccess() = default;
  // True for a file or a folder of that name.
  virtual bool Exists(const AnsiString& windowsPath) const = 0;
  // The whole file; std::nullopt when it cannot be read, with the reason in *why.
  virtual std::optional<std::string> Read(const AnsiString& windowsPath,
                                          std::string* why) const = 0;
};

// Variables (name, value; UTF-8) that are properties before the project sets its own: the
// IDE's own and the environment's, as MSBuild takes environment variables. A later pair of the
// same name wins.
using ProjectEnvironment = std::vector<std::pair<std::string, std::string>>;

// The IDE's variables with their default folders on `drive` (a letter), for the user `user`:
// BDS, BDSCOMMONDIR, BDSUSERDIR, BDSPROJECTSDIR, and the folders of the build tools the IDE
// evaluates projects with (MSBuildBinPath, MSBuildExtensionsPath; read-only for projects).
ProjectEnvironment IdeVariables(char drive, std::string_view user);

// The evaluated content of a .dproj, for the configuration it selects by default.
struct ProjectFileInfo {
  AnsiString mainSource;  // as written, relative to the project folder
  AnsiString configuration;
  AnsiString platform;
  AnsiString exeOutput;  // DCC_ExeOutput of the active configuration, "" when none
  AnsiString bplOutput;  // DCC_BplOutput, "" when none
  std::vector<UnitReference> units;
  std::vector<AnsiString> otherFiles;  // None items: files added to the project as they are
  // Every property as evaluated (UTF-8, escapes undone), environment and reserved ones included.
  PropertyMap properties;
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
