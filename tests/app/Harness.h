// Runs the built ranvik-ide as a process on the folders a test prepares: a temporary folder
// (drive C: maps onto it) with copies of the demo and of the projects under data/.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/Disk.h"
#include "support/Process.h"

namespace apptest {

namespace fs = std::filesystem;

using testsupport::RunOptions;
using testsupport::RunResult;

fs::path ProgramPath();
fs::path DemoSource();
fs::path DataDir();

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options = {});

using testsupport::CopyTree;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::TreeOf;
using testsupport::WriteBytes;

// The manifest the add-in's dialog starts with: 40 lines, each followed by CR LF.
std::string ManifestTemplate();

}  // namespace apptest
