#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "rtl/CodePage.h"
#include "win/Windows.h"

extern char** environ;

namespace win {
namespace {

constexpr std::intptr_t kStarted = 42;  // any value above 32 means success

struct Hook {
  std::mutex mutex;
  std::function<std::intptr_t(const ShellCall&)> fn;
};

Hook& hook() {
  static Hook h;
  return h;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool HasWebScheme(std::string_view file) {
  for (std::string_view scheme : {"http://", "https://"})
    if (file.size() > scheme.size() && EqualsIgnoringCase(file.substr(0, scheme.size()), scheme))
      return true;
  return false;
}

// Spaces and control characters would let one "address" carry more than an address.
bool IsCleanAddress(std::string_view file) {
  for (const char c : file) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::intptr_t Open(const std::string& address) {
  char program[] = "xdg-open";
  std::string argument = address;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (rc == ENOENT) {
    std::fprintf(stderr, "ShellExecute: would open %s\n", address.c_str());
    return kStarted;
  }
  if (rc != 0) return SE_ERR_ACCESSDENIED;
  // Nobody waits for the viewer, so reap it in the background: no zombie is left.
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the viewer still runs; only its exit status stays unread.
  }
  return kStarted;
}

}  // namespace

std::intptr_t ShellExecute(HWND, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show) {
  if (!EqualsIgnoringCase(verb, "open") || !HasWebScheme(file)) return SE_ERR_NOASSOC;
  if (!IsCleanAddress(file)) return SE_ERR_FNF;
  std::function<std::intptr_t(const ShellCall&)> fn;
  {
    std::lock_guard lock(hook().mutex);
    fn = hook().fn;
  }
  if (fn)
    return fn(ShellCall{AnsiString(verb), AnsiString(file), AnsiString(parameters),
                        AnsiString(directory), show});
  return Open(rtl::AnsiToUtf8(file));
}

void SetShellExecuteHook(std::function<std::intptr_t(const ShellCall&)> hook_) {
  std::lock_guard lock(hook().mutex);
  hook().fn = std::move(hook_);
}

}  // namespace win
