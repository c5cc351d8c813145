// The one loop that writes a whole buffer to a descriptor. It reports how a write failed
// rather than throwing, so that each caller raises its own error: the resource file its
// IoError, the Windows layer the std::system_error its writer turns into a reason.
// Uses only POSIX write.
#pragma once

#include <cstdint>
#include <span>

namespace base {

// What WriteAll returns when the system wrote nothing and named no error.
inline constexpr int kNoProgress = -1;

// Writes every byte of bytes to fd at its current position, retrying short and interrupted
// writes. Returns 0 when all were written, else the errno of the write that failed, or
// kNoProgress.
[[nodiscard]] int WriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace base
