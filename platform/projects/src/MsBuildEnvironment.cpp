#include "projects/MsBuildEnvironment.h"

#include <string>

#include "rtl/Text.h"

namespace projects {

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  return rtl::CompareText(a, b) < 0;
}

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
