#include "FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win/Windows.h"

std::unique_ptr<TFileSource> TFileSource::Open(const rtl::AnsiString& windowsPath,
                                               std::string& why) {
  const auto path = win::ToLinuxPath(windowsPath);
  if (!path) {
    why = "it is not a path on a mapped drive";
    return nullptr;
  }
  // Non-blocking, so that a FIFO of that name does not wait for a writer before it is refused.
  const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TFileSource>(new TFileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

TFileSource::~TFileSource() {
  ::close(fd_);
}

bool TFileSource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A file cut short while it is read ends the read.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
