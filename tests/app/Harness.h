// The end-to-end suite's harness: the built ranvik-ide run as a process (support/Program.h) on
// folders a test prepares, a temporary folder (drive C: maps onto it) with copies of the demo and
// of the projects under data/.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Program.h"

namespace apptest {

namespace fs = std::filesystem;

using testsupport::DemoSource;
using testsupport::ManifestTemplate;
using testsupport::ProgramPath;
using testsupport::RunIde;
using testsupport::RunOptions;
using testsupport::RunResult;

// This suite's projects, tests/app/data.
inline fs::path DataDir() {
  return testsupport::DataDir("app");
}

using testsupport::CopyTree;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::TreeOf;
using testsupport::WriteBytes;

// A word for the shell, quoted so that it stands as it is.
inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A temporary folder that is the program's drive C:, and the arguments of a run on it fed a key
// script.
struct Workspace {
  TempDir dir;
  fs::path Work() const { return dir.path() / "Work"; }
  // --drive C:=<the folder> --keys <a file holding `keys`>, then `rest`.
  std::vector<std::string> Args(const std::string& keys, std::vector<std::string> rest) const {
    WriteBytes(dir.path() / "keys.txt", keys);
    std::vector<std::string> args{"--drive", "C:=" + dir.path().string(), "--keys",
                                  (dir.path() / "keys.txt").string()};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  }
};

}  // namespace apptest
