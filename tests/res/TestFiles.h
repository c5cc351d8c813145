// Helpers shared by the res tests: a scratch folder, whole-file reads and writes, a text dump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "res/ResFile.h"

namespace restest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string ReadText(const std::filesystem::path& path);

// Writes the file through WriteTo into a new file at path.
void SaveTo(const res::ResFile& file, const std::filesystem::path& path);

// One line per entry: type, name, language, flags, data size, and the rest when not zero.
std::string Dump(const res::ResFile& file);

}  // namespace restest
