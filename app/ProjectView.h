// The open modules as the project manager shows them: each project group with its projects
// indented under it, the projects of no group after, the active project marked. Read through
// the tools interface, as any add-in would. Uses host/ and rtl/.
#pragma once

#include <string>
#include <vector>

#include "rtl/System.h"

namespace app {

// The one line shown when no module is open.
inline constexpr char kNoProjectsLine[] = "(no projects open)";
// One line per module, in code-page text, e.g. "  Demo.dproj (active)"; a single line
// kNoProjectsLine when there are none.
std::vector<rtl::AnsiString> ProjectManagerLines();
// The same lines with the project file each names (empty for a group's line).
struct ProjectManagerEntry {
  rtl::AnsiString line;
  rtl::AnsiString fileName;
};
std::vector<ProjectManagerEntry> ProjectManagerEntries();

}  // namespace app
