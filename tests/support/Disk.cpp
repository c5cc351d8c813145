/*
 * Gives tests real folders to work in and, through DriveC, shows one of them to the Windows layer
 * as drive C:. DriveC turns each Windows-style path into one below its root with At, then leaves
 * the work to the free functions or std::filesystem. Its destructor restores the drive letters
 * first; only then does its TempDir member delete the folder.
 */
#include "support/Disk.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "win/TestControls.h"
#include "win/Windows.h"

namespace testsupport {

TempDir::TempDir(const fs::path& base) {
  std::string pattern = (base / "ranvik-test-XXXXXX").string();
  // mkdtemp writes the final name over the six X characters, so it needs a buffer of its own to
  // change.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + base.string());
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  MakeTreeWritable(path_);
  // With an error code remove_all reports a failure instead of throwing, which in a destructor
  // would end the process.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  // This merges: files that only `to` has stay as they are.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void MakeTreeWritable(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  if (ec) return;
  // A folder gets its rights before the increment that descends into it, so one that was closed to
  // its owner can still be walked. The walk ends silently at the first error.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

Tree TreeOf(const fs::path& root) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(e.path(), root).string();
    // The slash tells an empty folder from an empty file: "a/" and "a" both map to "".
    if (e.is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadBytes(e.path());
  }
  return tree;
}

DriveC::DriveC(const fs::path& base) : dir_(base) {
  // Must run before C: is mapped, or the temporary folder would be recorded as the earlier C:. A
  // letter without a directory gets no entry, and the destructor unmaps it.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (auto dir = win::DriveDirectory(letter)) drivesBefore_[letter] = *dir;
  win::MapDrive('C', Root());
}

DriveC::~DriveC() {
  win::ClearFaults();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto before = drivesBefore_.find(letter);
    if (before == drivesBefore_.end())
      win::UnmapDrive(letter);
    else
      win::MapDrive(letter, before->second);
  }
}

fs::path DriveC::At(const std::string& windowsRelative) const {
  std::string relative = windowsRelative;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // The path must not start with a separator: operator/ drops its left side when the right side is
  // absolute, and the result would leave Root().
  return Root() / relative;
}

std::string DriveC::Read(const std::string& windowsRelative) const {
  return ReadBytes(At(windowsRelative));
}

fs::path DriveC::Write(const std::string& windowsRelative, const std::string& bytes) const {
  const fs::path file = At(windowsRelative);
  fs::create_directories(file.parent_path());
  WriteBytes(file, bytes);
  return file;
}

fs::path DriveC::Write(const std::string& windowsRelative, const std::string& bytes,
                       fs::perms mode) const {
  const fs::path file = Write(windowsRelative, bytes);
  // The mode is set after the bytes are written, so one without write permission does not block
  // the write.
  fs::permissions(file, mode, fs::perm_options::replace);
  return file;
}

fs::path DriveC::MakeDir(const std::string& windowsRelative) const {
  const fs::path dir = At(windowsRelative);
  fs::create_directories(dir);
  return dir;
}

bool DriveC::Exists(const std::string& windowsRelative) const {
  return fs::exists(At(windowsRelative));
}

std::vector<std::string> DriveC::List(const std::string& windowsRelative) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(At(windowsRelative)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void DriveC::MakeReadOnly(const std::string& windowsRelative) const {
  fs::permissions(At(windowsRelative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

}  // namespace testsupport
