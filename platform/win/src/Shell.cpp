#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "win/TestControls.h"
#include "win/Windows.h"

extern char** environ;

namespace win {
namespace {

constexpr std::intptr_t kStarted = 42;  // any value above 32 means success
// Exit status of the intermediate process when xdg-open is not installed.
constexpr int kNoViewer = 127;

struct Hook {
  std::mutex mutex;
  std::function<std::intptr_t(const ShellCall&)> fn;
  std::function<void(const AnsiString&)> log;
};

Hook& hook() {
  static Hook h;
  return h;
}

bool HasWebScheme(std::string_view file) {
  for (std::string_view scheme : {"http://", "https://"})
    if (file.size() > scheme.size() && rtl::SameText(file.substr(0, scheme.size()), scheme))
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

void Log(const AnsiString& line) {
  std::function<void(const AnsiString&)> log;
  {
    std::lock_guard lock(hook().mutex);
    log = hook().log;
  }
  if (log)
    log(line);
  else
    std::fprintf(stderr, "%s\n", rtl::AnsiToUtf8(line).c_str());
}

std::intptr_t Open(const AnsiString& file) {
  char program[] = "xdg-open";
  std::string argument = rtl::AnsiToUtf8(file);
  char* argv[] = {program, argument.data(), nullptr};
  // The viewer gets no terminal: what it prints would land on whatever the terminal shows, and
  // it must not read keys meant for us.
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_ACCESSDENIED;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                       fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  // The viewer is started from a short-lived intermediate process, so it is handed to init and
  // nobody here has to wait for it: no zombie, no thread. The intermediate's exit status says
  // whether the viewer could be started.
  const pid_t middle = ::fork();
  if (middle == 0) {
    pid_t viewer = 0;
    const int rc = ::posix_spawnp(&viewer, program, &actions, nullptr, argv, environ);
    ::_exit(rc == 0 ? 0 : rc == ENOENT ? kNoViewer : 1);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  if (middle < 0) return SE_ERR_ACCESSDENIED;
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return SE_ERR_ACCESSDENIED;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoViewer) {
    Log("ShellExecute: would open " + file);
    return kStarted;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return SE_ERR_ACCESSDENIED;
  // A viewer takes its time to show anything; the user sees at once that it was asked.
  Log("ShellExecute: asked the viewer (xdg-open) to open " + file);
  return kStarted;
}

}  // namespace

std::intptr_t ShellExecute(HWND, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show) {
  if (!rtl::SameText(verb, "open") || !HasWebScheme(file)) return SE_ERR_NOASSOC;
  if (!IsCleanAddress(file)) return SE_ERR_FNF;
  std::function<std::intptr_t(const ShellCall&)> fn;
  {
    std::lock_guard lock(hook().mutex);
    fn = hook().fn;
  }
  if (fn)
    return fn(ShellCall{AnsiString(verb), AnsiString(file), AnsiString(parameters),
                        AnsiString(directory), show});
  return Open(AnsiString(file));
}

void SetShellLog(std::function<void(const AnsiString& line)> log) {
  std::lock_guard lock(hook().mutex);
  hook().log = std::move(log);
}

void SetShellExecuteHook(std::function<std::intptr_t(const ShellCall&)> hook_) {
  std::lock_guard lock(hook().mutex);
  hook().fn = std::move(hook_);
}

}  // namespace win
