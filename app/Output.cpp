/*
 * Puts its own buffer under std::cout and empties it with POSIX write when it fills, on a flush
 * and on destruction. Drain does the writing for all three and remembers the first failure, which
 * Flush turns into a sentence for the caller.
 */
#include "Output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace app {

StandardOutput::StandardOutput() : previous_(std::cout.rdbuf()) {
  std::cout.flush();
  setp(buffer_, buffer_ + sizeof buffer_);
  std::cout.rdbuf(this);
}

StandardOutput::~StandardOutput() {
  Drain();
  std::cout.rdbuf(previous_);
  std::cout.clear();
}

bool StandardOutput::Drain() {
  const char* at = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // Empties the buffer before the write; the bytes stay in place for at and left, and after a
  // failure they are not tried again.
  setp(buffer_, buffer_ + sizeof buffer_);
  // Once a write failed, the rest is dropped: output with a hole in it is no better.
  if (failed_) return false;
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      // A write that returns 0 sets no errno, so 0 here means no reason is known.
      error_ = n < 0 ? errno : 0;
      return false;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StandardOutput::sync() {
  return Drain() ? 0 : -1;
}

std::optional<std::string> StandardOutput::Flush() {
  std::cout.flush();
  Drain();
  if (!failed_) return std::nullopt;
  std::string why = "standard output could not be written";
  if (error_ == EPIPE)
    why += ": the program reading it has closed it";
  else if (error_ != 0)
    why += std::string(": ") + std::strerror(error_);
  return why + "; what was written there is incomplete";
}

}  // namespace app
