// The end-to-end suite's harness: the built ranvik-ide run as a process (support/Program.h) on
// folders a test prepares, a temporary folder (drive C: maps onto it) with copies of the demo and
// of the projects under data/.
#pragma once

#include <filesystem>

#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Program.h"

namespace apptest {

namespace fs = std::filesystem;

using testsupport::DemoSource;
using testsupport::ManifestTemplate;
using testsupport::ProgramPath;
using testsupport::RunIde;
using testsupport::RunOptions;
using testsupport::RunResult;

// This suite's projects, tests/app/data.
inline fs::path DataDir() {
  return testsupport::DataDir("app");
}

using testsupport::CopyTree;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::TreeOf;
using testsupport::WriteBytes;

}  // namespace apptest
