// Where the tree's sources and built programs are, and ranvik-ide run as a process, for every
// suite that needs them. Uses support/Process.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"

namespace testsupport {

std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// The built ranvik-ide.
std::filesystem::path ProgramPath();
// The built add-in.
std::filesystem::path PackageLibrary();
// The demo project, examples/Demo.
std::filesystem::path DemoSource();
// A suite's data folder, tests/<suite>/data.
std::filesystem::path DataDir(const std::string& suite);

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace testsupport
