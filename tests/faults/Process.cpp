/*
 * Forwards arguments and options unchanged to the built program.
 */
#include "Process.h"

#include "Road.h"

namespace faults {

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options) {
  // RunProgram is found in testsupport through the type of options.
  return RunProgram(ProgramPath().string(), args, options);
}

}  // namespace faults
