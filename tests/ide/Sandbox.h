// What the IDE's tests share: a temporary folder that is drive C: for as long as it lives,
// holding a copy of tests/ide/data as C:\Work with the compiled .res files in place.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace idetest {

namespace fs = std::filesystem;

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The Linux path of a path on C: written with backslashes ("Work\\App\\App.res").
  fs::path At(const std::string& windowsRelative) const;
  std::string Read(const std::string& windowsRelative) const;
  void Write(const std::string& windowsRelative, const std::string& bytes) const;
  bool Exists(const std::string& windowsRelative) const;
  void MakeReadOnly(const std::string& windowsRelative) const;
  // Inode and size: the file writer replaces files, so a new stamp means the file was written.
  std::string Stamp(const std::string& windowsRelative) const;

 private:
  fs::path root_;
};

}  // namespace idetest
