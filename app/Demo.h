// The demo session: a fresh copy of the demo project in a scratch folder that drive C: maps
// onto, so the project reads as C:\Work\Demo\Demo.dproj. Uses the standard library.
#pragma once

#include <filesystem>

namespace app {

struct DemoCopy {
  std::filesystem::path scratch;  // what C: maps onto
  std::filesystem::path project;  // <scratch>/Work/Demo/Demo.dproj
};

// The demo project's folder: $RANVIK_DEMO_DIR when set, else the installed copy (an installed
// program), else examples/Demo of the sources.
std::filesystem::path DemoSourceDirectory();

// Copies the demo into a new folder under $TMPDIR (or /tmp). The copy is kept after the program
// ends, so the user can look at what was written. Throws UsageError.
DemoCopy CopyDemo(const std::filesystem::path& source);

}  // namespace app
