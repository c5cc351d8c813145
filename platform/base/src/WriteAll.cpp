/*
 * Loops over POSIX write until the span is empty.
 */
#include "base/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace base {

int WriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return kNoProgress;
    // After a short write of 3 out of 10 bytes, 7 remain.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace base
