// Runs the built ranvik-ide as a process and prepares the folders it works on: a temporary
// folder per test (drive C: maps onto it), copies of the demo and of the test projects, and a
// picture of a folder tree to prove what changed on disk.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Process.h"

namespace apptest {

namespace fs = std::filesystem;

using testsupport::RunOptions;
using testsupport::RunResult;

fs::path ProgramPath();
fs::path DemoSource();
fs::path DataDir();

RunResult RunIde(const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh folder under the system's temporary folder, removed (write bits restored first) when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void CopyTree(const fs::path& from, const fs::path& to);
std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);
// Relative path -> content of every file under root.
std::map<std::string, std::string> Tree(const fs::path& root);

// The manifest the add-in's dialog starts with: 40 lines, each followed by CR LF.
std::string ManifestTemplate();

}  // namespace apptest
