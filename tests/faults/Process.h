// Runs the built ranvik-ide as a process for the fault suites (see support/Process.h for the
// limits and users it can run under).
#pragma once

#include <string>
#include <vector>

#include "support/Process.h"

namespace faults {

using testsupport::RunOptions;
using testsupport::RunResult;

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace faults
