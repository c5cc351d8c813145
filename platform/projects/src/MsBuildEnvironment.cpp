/*
 * Looks properties up in two layers, a project's own map over a shared one, and builds the default
 * tool and document folders for a given drive and user.
 */
#include "projects/MsBuildEnvironment.h"

#include <stdexcept>
#include <string>

#include "rtl/Text.h"

namespace projects {

// The project's own value hides a shared one of the same name. The result points into the map that
// holds the entry, or is null when neither does.
LayeredProperties::const_iterator LayeredProperties::find(std::string_view name) const {
  if (auto it = own_.find(name); it != own_.end()) return &*it;
  if (shared_)
    if (auto it = shared_->find(name); it != shared_->end()) return &*it;
  return nullptr;
}

const std::string& LayeredProperties::at(std::string_view name) const {
  if (const_iterator it = find(name)) return it->second;
  throw std::out_of_range("no property " + std::string(name));
}

// The folders are composed as text, without looking at any disk.
ProjectEnvironment IdeVariables(char drive, std::string_view user) {
  const std::string root = std::string(1, rtl::AsciiUpper(drive)) + ":\\";
  const std::string documents =
      root + "Documents and Settings\\" + std::string(user) + "\\My Documents\\RAD Studio\\";
  return {
      {"BDS", root + "Program Files\\CodeGear\\RAD Studio\\5.0"},
      {"BDSCOMMONDIR", root + "Documents and Settings\\All Users\\Documents\\RAD Studio\\5.0"},
      {"BDSUSERDIR", documents + "5.0"},
      {"BDSPROJECTSDIR", documents + "Projects"},
      {"MSBuildBinPath", root + "WINDOWS\\Microsoft.NET\\Framework\\v2.0.50727"},
      {"MSBuildExtensionsPath", root + "Program Files\\MSBuild"},
  };
}

}  // namespace projects
