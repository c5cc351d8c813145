#include "Harness.h"
#include "support/ManifestTemplate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ranvik-apptest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      tree[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
    else if (e.is_directory())
      tree[fs::relative(e.path(), root).string() + "/"] = "";
  return tree;
}

std::string ManifestTemplate() {
  return testsupport::ManifestTemplate();
}

}  // namespace apptest
