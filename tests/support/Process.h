// Runs a program (a built one, a tool) as a process for the suites: feeds its stdin, collects
// stdout and stderr or hands it a descriptor for them, and can set environment variables, a
// file-size limit, a limit on open files or another user. The program starts with every signal's
// default action, as from a shell. Uses POSIX only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  bool timedOut = false;
  std::vector<std::string> ErrLines() const;
  bool ErrHas(const std::string& line) const;       // one whole line of stderr
  bool ErrContains(const std::string& part) const;  // anywhere in stderr
  std::string LastErrLine() const;
};

struct RunOptions {
  std::string input;                                     // fed to stdin
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the environment
  std::optional<long> fileSizeLimit{};                   // bytes, as `ulimit -f` sets it
  std::optional<long> openFileLimit{};                   // descriptors, as `ulimit -n` sets it
  std::optional<uid_t> uid{};                            // run as this user
  std::optional<gid_t> gid{};
  std::chrono::seconds timeout{60};
  // Start from no variables at all: `env` is then the whole of the environment.
  bool emptyEnvironment = false;
  // This descriptor as the program's standard output or error instead of a pipe the runner
  // reads (a file, /dev/full, a pipe whose reader has gone); the caller keeps it and closes it.
  int outFd = -1;
  int errFd = -1;
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace testsupport
