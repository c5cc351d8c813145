// A scratch folder for one test, removed with everything in it afterwards, and the layer's
// global settings (drives, code page, faults) put back as they were.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "rtl/CodePage.h"
#include "win/TestControls.h"
#include "win/Windows.h"

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "win-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    win::MapDrive('C', path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    win::ClearFaults();
    win::ResetDrives();
    rtl::SetSystemCodePage(1252);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // Creates a file (and its folders) under the scratch folder; `name` is a Linux relative path.
  std::filesystem::path Write(const std::string& name, const std::string& content,
                              mode_t mode = 0644) const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    ::chmod(p.c_str(), mode);
    return p;
  }
  std::filesystem::path MakeDir(const std::string& name) const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p);
    return p;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, to prove no temporary file was left behind.
  std::size_t EntryCount(const std::string& folder = "") const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path_ / folder)) ++n;
    return n;
  }

 private:
  std::filesystem::path path_;
};
