// What an MSBuild project is evaluated with: its properties' map, the files it may reach and the
// variables set before it sets its own. Uses rtl/.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/System.h"

namespace projects {

using rtl::AnsiString;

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

}  // namespace projects
