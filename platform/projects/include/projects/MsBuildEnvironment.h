// What an MSBuild project is evaluated with: its properties' map, the files it may reach and the
// variables set before it sets its own. Uses rtl/.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/System.h"
#include "rtl/Text.h"

namespace projects {

using rtl::AnsiString;

// Names of properties compare without regard to ASCII case, as MSBuild's do (rtl::CompareText,
// inline, as every property set or looked up costs several comparisons).
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return rtl::CompareText(a, b) < 0;
  }
  using is_transparent = void;
};
using PropertyMap = std::map<std::string, std::string, NoCaseLess>;

// A project's properties in two layers: its own (what it set, the reserved ones that name its
// file) over the environment's, which every project evaluated with the same environment shares
// rather than copies, the reserved ones that are the same for all of them included (the build
// tools' folders and version). A name the project sets hides the environment's. Found entries are
// pointers, end() is nullptr, so `it == end() ? ... : it->second` reads as for a map.
class LayeredProperties {
 public:
  using value_type = PropertyMap::value_type;
  using const_iterator = const value_type*;

  LayeredProperties() = default;
  LayeredProperties(PropertyMap own, std::shared_ptr<const PropertyMap> shared)
      : own_(std::move(own)), shared_(std::move(shared)) {}

  const_iterator find(std::string_view name) const;
  const_iterator end() const { return nullptr; }
  // Throws std::out_of_range for a name that is not set.
  const std::string& at(std::string_view name) const;

  PropertyMap& own() { return own_; }
  const PropertyMap& own() const { return own_; }
  const std::shared_ptr<const PropertyMap>& shared() const { return shared_; }

 private:
  PropertyMap own_;
  std::shared_ptr<const PropertyMap> shared_;  // nullptr for none
};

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
