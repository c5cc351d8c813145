// Helpers shared by the res tests: whole-file reads and writes of byte vectors (over
// support/Disk.h), a text dump, and the shared temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "res/ResFile.h"
#include "support/Disk.h"

namespace restest {

using testsupport::ReadBytes;
using testsupport::TempDir;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Writes the file through WriteTo into a new file at path.
void SaveTo(const res::ResFile& file, const std::filesystem::path& path);

// One line per entry: type, name, language, flags, data size, and the rest when not zero.
std::string Dump(const res::ResFile& file);

}  // namespace restest
