// Folders and files for tests: a fresh temporary folder per test, whole-file reads and writes,
// a picture of a folder tree to prove what changed on disk, and a temporary folder that is drive
// C: for the Windows layer while it lives.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under `base`, removed with everything in it when the object goes. Write bits
// are given back first, so read-only leftovers of a test go too.
class TempDir {
 public:
  explicit TempDir(const fs::path& base = fs::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& file);
// Replaces the file's content; its folder must exist.
void WriteBytes(const fs::path& file, const std::string& bytes);
// Copies a folder's content into `to`, creating it.
void CopyTree(const fs::path& from, const fs::path& to);
// Gives the owner every right on root and everything below it.
void MakeTreeWritable(const fs::path& root);

// Relative path -> bytes of every file under a folder ("sub/" -> "" for each folder).
using Tree = std::map<std::string, std::string>;
Tree TreeOf(const fs::path& root);

// A temporary folder mapped as drive C: for as long as it lives. Paths below C:\ are written
// with backslashes ("Work\\Demo\\Demo.dproj"; forward slashes do too). Going, it puts every drive
// letter back as it found it and clears the injected faults, so neither a test's drives nor its
// faults reach the next test.
class DriveC {
 public:
  explicit DriveC(const fs::path& base = fs::temp_directory_path());
  ~DriveC();
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;

  const fs::path& Root() const { return dir_.path(); }
  // The Linux path of a path below C:\.
  fs::path At(const std::string& windowsRelative) const;
  std::string Read(const std::string& windowsRelative) const;
  // Writes a file, creating its folders, and returns its Linux path.
  fs::path Write(const std::string& windowsRelative, const std::string& bytes) const;
  // The same, with these permission bits.
  fs::path Write(const std::string& windowsRelative, const std::string& bytes,
                 fs::perms mode) const;
  fs::path MakeDir(const std::string& windowsRelative) const;
  bool Exists(const std::string& windowsRelative) const;
  // Names of the entries of a folder, sorted.
  std::vector<std::string> List(const std::string& windowsRelative = "") const;
  void MakeReadOnly(const std::string& windowsRelative) const;

 private:
  TempDir dir_;
  std::map<char, fs::path> drivesBefore_;
};

}  // namespace testsupport
