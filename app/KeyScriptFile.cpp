#include "KeyScriptFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Options.h"

namespace app {
namespace {

// Closes what it opened, on every way out; standard input stays open.
struct Descriptor {
  int fd = -1;
  bool owned = false;
  ~Descriptor() {
    if (owned && fd >= 0) ::close(fd);
  }
};

[[noreturn]] void CannotRead(const std::string& shown, int error) {
  throw UsageError(shown + ": cannot be read (" + std::strerror(error) + ")");
}

}  // namespace

std::string ReadKeyScriptFile(const std::string& source) {
  const bool standardInput = source == "-";
  const std::string shown = standardInput ? "key script on stdin" : "key script " + source;
  Descriptor in;
  if (standardInput) {
    in.fd = STDIN_FILENO;
  } else {
    // A named pipe waits here for its writer, as a reader of one does.
    do in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    while (in.fd < 0 && errno == EINTR);
    if (in.fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) throw UsageError(shown + ": no such file");
      CannotRead(shown, errno);
    }
    in.owned = true;
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) CannotRead(shown, errno);
  if (S_ISDIR(st.st_mode)) throw UsageError(shown + ": is a folder, not a file");

  std::string text;
  char buffer[65536];
  // One byte past the limit is enough to tell a script that is too long.
  while (text.size() <= kMaxKeyScript) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // A descriptor handed over non-blocking has simply nothing yet: wait for it.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{in.fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) CannotRead(shown, errno);
      continue;
    }
    CannotRead(shown, errno);
  }
  if (text.size() > kMaxKeyScript)
    throw UsageError(shown + ": more than " + std::to_string(kMaxKeyScript >> 20) +
                     " MB, the most a key script may hold; refused");
  return text;
}

}  // namespace app
