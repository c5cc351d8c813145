/*
 * Starts a program with fork and execv and serves its three standard streams from one poll loop,
 * so a full pipe in one direction does not stall the others. The child applies the options before
 * execv; the parent loops until both outputs end or the deadline passes, then reaps the child and
 * fills the RunResult. A refused limit or user comes back as status 126 and a failed execv as 127,
 * while a failed pipe or fork throws.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::vector<std::string> RunResult::ErrLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool RunResult::ErrHas(const std::string& line) const {
  for (const auto& l : ErrLines())
    if (l == line) return true;
  return false;
}

bool RunResult::ErrContains(const std::string& part) const {
  return err.find(part) != std::string::npos;
}

std::string RunResult::LastErrLine() const {
  auto lines = ErrLines();
  return lines.empty() ? "" : lines.back();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into argv's strings, so argv must not change before execv.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    // With a caller's descriptor the pipe loses its last writer once both sides close it, so the
    // parent reads end of file and the collected text stays empty.
    dup2(options.outFd >= 0 ? options.outFd : out[1], 1);
    dup2(options.errFd >= 0 ? options.errFd : err[1], 2);
    // A copy of in[1] left open here would keep the program's own stdin from ever reaching its
    // end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // The program starts with the signals' default actions, as from a shell: it must guard
    // itself against a file-size limit and a closed pipe.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (options.fileSizeLimit) {
      const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit),
                         static_cast<rlim_t>(*options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.openFileLimit) {
      const rlimit limit{static_cast<rlim_t>(*options.openFileLimit),
                         static_cast<rlim_t>(*options.openFileLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    if (options.emptyEnvironment) clearenv();
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // The group goes first, since after giving up root the process may no longer change it.
    if (options.gid && setgid(*options.gid) != 0) _exit(126);
    if (options.uid && setuid(*options.uid) != 0) _exit(126);
    execv(program.c_str(), cargv.data());
    std::fprintf(stderr, "exec %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  // The parent must drop the child's ends too, or its reads would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  // A blocking write of a large input could hang while the program waits for its full stdout to be
  // read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  RunResult result;
  std::size_t fed = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // poll skips negative descriptors, so setting one to -1 retires that stream.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(fds[2].fd, options.input.data() + fed, options.input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      // A program that stops reading early causes EPIPE; the rest of the input then counts as fed
      // and the pipe is closed.
      if (n < 0 && errno != EAGAIN) fed = options.input.size();
      if (fed == options.input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // SIGKILL is signal 9, so a run killed at the deadline gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testsupport
