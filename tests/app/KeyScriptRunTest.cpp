// Key-script runs of the built program from where a script really comes from (a named pipe,
// standard input that fails), and a scripted run ended by a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Harness.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

using testsupport::RunProgram;

// Standard input that cannot be read as a script is refused before anything runs, naming why;
// it is never taken for an empty script that then "ran out".
TEST(KeyScriptSource, StandardInputThatCannotBeReadIsRefused) {
  TempDir dir;
  struct Case {
    std::string redirect;  // the shell's redirection of the program's standard input
    std::string message;
  };
  const Case cases[] = {
      {"<" + Quoted(dir.path().string()), "key script on stdin: is a folder, not a file"},
      // Open for writing only: every read fails.
      {"0>>" + Quoted((dir.path() / "out.txt").string()),
       "key script on stdin: cannot be read (Bad file descriptor)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirect);
    const RunResult r = RunProgram("/bin/sh", {"-c", "exec " + Quoted(ProgramPath().string()) +
                                                         " --demo --keys - " + c.redirect});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.LastErrLine(), "ranvik-ide: " + c.message) << r.err;
    EXPECT_FALSE(r.ErrContains("Form shown")) << r.err;
  }
}

// A script from a named pipe whose writer sends it in pieces is read to its end, then run.
TEST(KeyScriptSource, NamedPipeIsReadToItsEnd) {
  TempDir dir;
  CopyTree(DemoSource(), dir.path() / "Work" / "Demo");
  const fs::path pipe = dir.path() / "keys";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&pipe] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (const std::string piece : {"~", "%s", "{ESC}"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    ::close(fd);
  });
  const RunResult r = RunIde({"--drive", "C:=" + dir.path().string(), "--keys", pipe.string(),
                              (dir.path() / "Work" / "Demo" / "Demo.dproj").string()});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.ErrHas("  written C:\\Work\\Demo\\Demo.exe.manifest")) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "Work" / "Demo" / "Demo.exe.manifest"));
}

// The program started with its standard error on a pipe this test reads, so the test can wait
// for a line and then signal the program while it runs.
class RunningIde {
 public:
  explicit RunningIde(const std::vector<std::string>& args) {
    int err[2];
    if (::pipe(err) != 0) return;
    std::vector<std::string> argv{ProgramPath().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(err[1], 2);
      for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
      ::execv(cargv[0], cargv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
  }
  ~RunningIde() {
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0 && err_ >= 0; }
  pid_t pid() const { return pid_; }
  const std::string& err() const { return text_; }

  // Reads standard error until it holds `line`; false at its end or after a minute.
  bool WaitFor(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text_.find(line) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome(1000)) return false;
    }
    return true;
  }
  // Reads standard error to its end, then the exit status (128 + the signal when it died of one).
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && ReadSome(1000)) {
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd p{err_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;  // nothing yet: the caller's clock decides
    char buffer[4096];
    const ssize_t n = ::read(err_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int err_ = -1;
  int status_ = -1;
  std::string text_;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A signal in the middle of a scripted run ends it the normal way, as in the terminal: the
// windows close, the rest of the log comes out, the package is unloaded, and the status is 128
// plus the signal. The script opens and cancels the dialog thousands of times, far more log
// than the pipe holds, so the run cannot have ended before the signal while the test does not
// read.
TEST(KeyScriptSignal, EndsTheRunTheNormalWay) {
  constexpr int kRounds = 5000;
  std::string keys;
  for (int i = 0; i < kRounds; ++i) keys += "~%c";
  keys += "{ESC}";
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    Workspace w;
    CopyTree(DemoSource(), w.Work() / "Demo");
    RunningIde ide(w.Args(keys, {(w.Work() / "Demo" / "Demo.dproj").string()}));
    ASSERT_TRUE(ide.started());
    ASSERT_TRUE(ide.WaitFor("Form shown: Application Manifest\n")) << ide.err();
    ASSERT_EQ(::kill(ide.pid(), sig), 0);
    EXPECT_EQ(ide.Finish(), 128 + sig) << ide.err();
    const std::string& text = ide.err();
    EXPECT_LT(Count(text, "Form shown: Application Manifest"), static_cast<std::size_t>(kRounds));
    EXPECT_NE(text.find("Unloaded package "), std::string::npos) << text;
    const std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "SIGINT";
    EXPECT_TRUE(text.ends_with("\nranvik-ide: ended by " + name + "\n"))
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  }
}

}  // namespace
}  // namespace apptest
