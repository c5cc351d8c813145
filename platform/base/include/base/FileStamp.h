// What tells one state of a file on disk from another without reading it, kept by the resource
// file to refuse a source that changed and used by the Windows layer to refuse replacing a file
// another program changed. Uses only POSIX stat.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace base {

// A file replaced, rewritten or touched since it was read has another stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

inline FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace base
