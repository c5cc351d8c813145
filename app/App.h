// The IDE program: puts the code page, the screen, the drives, the IDE, its log, the package and
// the open projects together, then lists the repository, runs one item, or shows the New Items
// window, driven from a key script or the terminal. Uses ide/, vcl/, win/ and rtl/.
#pragma once

#include <string>
#include <vector>

namespace app {

// Runs the whole program on the arguments after its name and returns the exit status:
// 0 when the session ended with no window waiting, 1 when the key script ran out while one
// waited (or the session failed). Throws UsageError for what main reports with status 2.
int Run(const std::vector<std::string>& args);

}  // namespace app
