// The program's own folders: where it is, and where an installed program finds its package and
// its data. (Paths named on the command line are mapped by win::UserFileToWindows.) Uses only
// the standard library.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// The program's own folder (for the default package).
std::filesystem::path ProgramDirectory();
// Where an installed program's package and libraries are, and its data (the demo): folders
// relative to the program's own, so an installed tree works wherever it was put.
std::filesystem::path InstalledLibraryDirectory();
std::filesystem::path InstalledDataDirectory();
// A library of the program's: the one built beside it, else the one installed with it.
std::filesystem::path ProgramLibrary(const std::string& name);

}  // namespace app
