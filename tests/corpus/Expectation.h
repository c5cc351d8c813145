// What one corpus entry must open as: read from the `expect` file of its folder, and checked
// against the messages log of a ranvik-ide run. Standard library only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corpus {

struct ExpectedProject {
  std::string project;  // the project file the IDE opened, as a Windows path
  std::string target;   // its target name, as a Windows path
};

// The lines of an `expect` file, each a keyword and its text:
//   kind TEXT          what the entry is, for the messages
//   open PATH          a file to give the program, relative to the entry's folder ("/" apart)
//   option ARG         an argument to give the program before the files (e.g. "--codepage")
//   group PATH         the project group the program opens
//   project P | T      project P (in any casing, as Windows names files) is opened with target T
//   skipped TEXT       a log line that is no "Opened" line names TEXT (a member not opened);
//                      the program then exits 1, else 0
//   refused TEXT       the program exits non-zero, opens no project and a log line holds TEXT
//   gap REASON         a known gap: the entry does not open as expected yet, for REASON
// "#" starts a comment line.
struct Expectation {
  std::string kind;
  std::vector<std::string> open;
  std::vector<std::string> options;
  std::string group;
  std::vector<ExpectedProject> projects;
  std::vector<std::string> skipped;
  std::string refused;
  std::string gap;
};

// Throws std::runtime_error naming the file and the line for a line it does not understand.
Expectation ReadExpectation(const std::filesystem::path& file);

// Every way the log of a run departs from the expectation, one sentence each; empty when the
// run is what was expected.
std::vector<std::string> Compare(const Expectation& expected, int status,
                                 const std::vector<std::string>& logLines);

}  // namespace corpus
