/*
 * Builds the paths the suites need from two folders fixed at compile time by macros. Nothing here
 * checks that a path exists: if the program is not built, RunIde returns status 127 from the
 * failed execv.
 */
#include "support/Program.h"

namespace testsupport {

std::filesystem::path SourceDir() {
  return RANVIK_SOURCE_DIR;
}
std::filesystem::path BinaryDir() {
  return RANVIK_BINARY_DIR;
}
std::filesystem::path ProgramPath() {
  return BinaryDir() / "bin" / "ranvik-ide";
}
std::filesystem::path PackageLibrary() {
  return BinaryDir() / "bin" / "RanvikD2007.so";
}
std::filesystem::path DemoSource() {
  return SourceDir() / "examples" / "Demo";
}
std::filesystem::path DataDir(const std::string& suite) {
  return SourceDir() / "tests" / suite / "data";
}

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(ProgramPath().string(), args, options);
}

}  // namespace testsupport
