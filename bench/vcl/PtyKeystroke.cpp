#include "PtyKeystroke.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace bench_vcl {
namespace {

using Clock = std::chrono::steady_clock;

class Pty {
 public:
  Pty(const std::string& program, const std::vector<std::string>& args) {
    struct winsize size {};
    size.ws_col = 102;
    size.ws_row = 34;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::setenv("TERM", "xterm-256color", 1);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Pty() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Reads what is there until the screen has been quiet for `quietMs`; false when nothing
  // came at all within `timeoutMs`.
  bool Drain(int quietMs, int timeoutMs) {
    bool any = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      if (!Wait(any ? quietMs : 50)) {
        if (any) return true;
        continue;
      }
      any = ReadSome() || any;
    }
    return any;
  }

  // Reads what comes until the screen has been quiet for `quietMs`, or `timeoutMs` at most.
  void Quiet(int quietMs, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline && Wait(quietMs)) ReadSome();
  }

  // Writes all of `bytes`, reading the screen's output meanwhile so neither side blocks.
  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      struct pollfd p {
        master_, POLLIN | POLLOUT, 0
      };
      if (::poll(&p, 1, 5000) <= 0) throw std::runtime_error("the terminal stopped answering");
      if (p.revents & POLLIN) ReadSome();
      if (p.revents & POLLOUT) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
          throw std::runtime_error("cannot write to the terminal");
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      if (p.revents & (POLLHUP | POLLERR)) throw std::runtime_error("ranvik-ide left early");
    }
  }

  // One key: the time until the last byte of the screen's whole answer (the answer ends when
  // the screen has been quiet for a few milliseconds, which is not counted).
  double Key(char key) {
    const auto start = Clock::now();
    if (::write(master_, &key, 1) != 1) throw std::runtime_error("cannot write to the terminal");
    if (!Wait(5000)) throw std::runtime_error("the screen did not answer a key");
    auto last = Clock::now();
    while (ReadSome()) {
      last = Clock::now();
      if (!Wait(5)) break;
    }
    return std::chrono::duration<double, std::micro>(last - start).count();
  }

 private:
  bool Wait(int ms) {
    struct pollfd p {
      master_, POLLIN, 0
    };
    const int r = ::poll(&p, 1, ms);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
      throw std::runtime_error("ranvik-ide left early");
    return r > 0;
  }
  bool ReadSome() {
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0;
  }

  pid_t pid_ = -1;
  int master_ = -1;
};

std::string PasteOf(int lines) {
  std::string text = "\x1b[200~";
  for (int i = 0; i < lines; ++i)
    text += "\t\t<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/> " +
            std::to_string(i) + "\r";
  return text + "\x1b[201~";
}

}  // namespace

std::vector<PtyFigures> PtyKeystrokes(const std::string& program, const std::string& root,
                                      const std::vector<int>& lines, int keys) {
  Pty pty(program,
          {"--drive", "C:=" + root, "--run", "Application Manifest", "C:\\Work\\Demo\\Demo.dproj"});
  if (!pty.Drain(300, 10000)) throw std::runtime_error("ranvik-ide drew nothing on the terminal");
  std::vector<PtyFigures> figures;
  int held = 0;
  double pasteMs = 0;
  for (const int want : lines) {
    if (want > held) {
      const auto t0 = Clock::now();
      pty.Write(PasteOf(want - held));
      held = want;
      pty.Quiet(500, 600000);
      pasteMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // The caret at the end of the text, where a paste leaves it, so every size types on the
    // same kind of line: the last, at the foot of the view.
    pty.Write("\x1b[1;5F");
    pty.Quiet(50, 5000);
    PtyFigures f;
    f.pasteMs = pasteMs;
    for (int i = 0; i < keys; ++i) f.micros.push_back(pty.Key(i % 2 == 0 ? 'x' : '\x7f'));
    figures.push_back(std::move(f));
  }
  return figures;
}

}  // namespace bench_vcl
