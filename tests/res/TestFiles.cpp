/*
 * Moves byte vectors to and from disk for the res tests and turns a ResFile into text that can be
 * compared. ReadAll and WriteAll only convert between vector and string around the shared disk
 * helpers, while SaveTo hands WriteTo a raw descriptor. Dump uses the entry headers alone and
 * reads no entry data.
 */
#include "TestFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace restest {

// The bytes of support/Disk.h's whole-file reads and writes, as the .res library takes them.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  const std::string bytes = testsupport::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

void SaveTo(const res::ResFile& file, const std::filesystem::path& path) {
  // O_TRUNC empties an existing file before WriteTo runs, so path must not be the file being read
  // from.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  try {
    // A failure is rethrown after the close, so callers can expect res::IoError here.
    file.WriteTo(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

std::string Dump(const res::ResFile& file) {
  std::ostringstream out;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const res::Entry& e = file.entry(i);
    char lang[16], flags[16];
    std::snprintf(lang, sizeof lang, "0x%04x", e.languageId);
    std::snprintf(flags, sizeof flags, "0x%04x", e.memoryFlags);
    out << e.type.ToString() << " " << e.name.ToString() << " lang " << lang << " flags " << flags
        << " size " << e.dataSize;
    if (e.dataVersion) out << " dataVersion " << e.dataVersion;
    if (e.version) out << " version " << e.version;
    if (e.characteristics) out << " characteristics " << e.characteristics;
    out << "\n";
  }
  return out.str();
}

}  // namespace restest
