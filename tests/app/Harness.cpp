/*
 * Builds the paths of the program, the demo and the test data from directories fixed at compile
 * time, and passes program runs and the manifest template through to testsupport.
 */
#include "Harness.h"
#include "support/ManifestTemplate.h"

namespace apptest {

fs::path ProgramPath() {
  return fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide";
}
fs::path DemoSource() {
  return fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo";
}
fs::path DataDir() {
  return fs::path(RANVIK_SOURCE_DIR) / "tests" / "app" / "data";
}

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options) {
  return testsupport::RunProgram(ProgramPath().string(), args, options);
}

std::string ManifestTemplate() {
  return testsupport::ManifestTemplate();
}

}  // namespace apptest
