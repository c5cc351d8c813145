/*
 * Fills a temporary drive C: with the test project and gives the IDE's tests their shared checks:
 * a stamp that shows whether a file was replaced, a search of the log, and readable output for a
 * DiskChange.
 */
#include "Sandbox.h"

#include <sys/stat.h>

#include <algorithm>

namespace idetest {

// The tree goes first because copy_file needs its target folders; it also throws if the target
// exists, so the test data must not hold these .res files.
Sandbox::Sandbox() {
  testsupport::CopyTree(IDE_TEST_DATA, At("Work"));
  fs::copy_file(IDE_APP_RES, At("Work\\App\\App.res"));
  fs::copy_file(IDE_TOOL_RES, At("Work\\Lib\\Tool.res"));
}

std::string Sandbox::Stamp(const std::string& windowsRelative) const {
  struct stat st {};
  if (::stat(At(windowsRelative).c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + "/" + std::to_string(st.st_size);
}

bool HasLine(const ide::Ide& ide, const std::string& line) {
  const std::vector<std::string>& lines = ide.LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace idetest

namespace ide {

void PrintTo(const DiskChange& change, std::ostream* os) {
  *os << Describe(change);
}

}  // namespace ide
