// Runs the built ranvik-ide as a process, optionally under a file-size limit (with SIGXFSZ
// ignored, so a write past the limit fails instead of killing it) or as another user, and
// collects its output. Uses POSIX only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace faults {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  bool timedOut = false;
  bool ErrHas(const std::string& part) const { return err.find(part) != std::string::npos; }
};

struct RunOptions {
  std::string input;                  // fed to stdin
  std::optional<long> fileSizeLimit;  // bytes, as `ulimit -f` sets it
  std::optional<uid_t> uid;           // run as this user (and its primary group)
  std::optional<gid_t> gid;
  std::chrono::seconds timeout{60};
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace faults
