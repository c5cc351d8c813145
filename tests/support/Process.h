// Runs a built program (ranvik-ide) as a process for the end-to-end and fault suites: feeds its
// stdin, collects stdout and stderr, and can set environment variables, a file-size limit, a
// limit on open files or another user. The program starts with every signal's default action,
// as from a shell. Uses POSIX only.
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
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace testsupport
