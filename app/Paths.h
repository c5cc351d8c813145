// Paths from the command line: a Linux path becomes the Windows path on the drive whose folder
// holds it most closely; a Windows path is taken as it stands. Uses win/ and rtl/.
#pragma once

#include <filesystem>
#include <string>

#include "rtl/System.h"

namespace app {

// True for "C:\..." or "C:/..." (a drive letter and a separator).
bool LooksLikeWindowsPath(const std::string& path);

// The Windows path (code-page text) of a file named on the command line, which must exist and
// be a readable file. `what` names it in errors ("project file", "--active"). Throws UsageError.
rtl::AnsiString CommandLineFileToWindows(const std::string& path, const std::string& what);

// The program's own folder (for the default package).
std::filesystem::path ProgramDirectory();
// Where an installed program's package and libraries are, and its data (the demo): folders
// relative to the program's own, so an installed tree works wherever it was put.
std::filesystem::path InstalledLibraryDirectory();
std::filesystem::path InstalledDataDirectory();

}  // namespace app
