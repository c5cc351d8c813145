#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CodePageGuard.h"
#include "support/Disk.h"
#include "win/TestControls.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetShellExecuteHook([this](const win::ShellCall& call) {
      calls_.push_back(call);
      return std::intptr_t{33};
    });
  }
  void TearDown() override { win::SetShellExecuteHook(nullptr); }
  std::vector<win::ShellCall> calls_;
};

TEST_F(ShellTest, OpenOnAWebAddressReachesTheHook) {
  const char* accepted[] = {"http://www.example.com/", "https://example.com/a?b=c&d#e",
                            "HTTPS://EXAMPLE.COM", "http://x"};
  for (const char* verb : {"Open", "open", "OPEN"})
    EXPECT_EQ(win::ShellExecute(0, verb, accepted[0], "", "", win::SW_SHOWNORMAL), 33);
  for (const char* file : accepted) EXPECT_EQ(win::ShellExecute(7, "open", file, "p", "d", 3), 33);
  ASSERT_EQ(calls_.size(), 7u);
  EXPECT_EQ(calls_[0].verb, "Open");
  EXPECT_EQ(calls_[0].file, "http://www.example.com/");
  EXPECT_EQ(calls_[0].show, win::SW_SHOWNORMAL);
  EXPECT_EQ(calls_[4].file, "https://example.com/a?b=c&d#e");
  EXPECT_EQ(calls_[4].parameters, "p");
  EXPECT_EQ(calls_[4].directory, "d");
  EXPECT_EQ(calls_[4].show, 3);
}

TEST_F(ShellTest, AnythingElseStartsNothing) {
  struct Row {
    std::string verb, file;
    std::intptr_t result;
  };
  const Row rows[] = {
      {"edit", "http://example.com", win::SE_ERR_NOASSOC},
      {"print", "http://example.com", win::SE_ERR_NOASSOC},
      {"", "http://example.com", win::SE_ERR_NOASSOC},
      {"opened", "http://example.com", win::SE_ERR_NOASSOC},
      {"open", "C:\\Work\\Demo.exe", win::SE_ERR_NOASSOC},
      {"open", "ftp://example.com", win::SE_ERR_NOASSOC},
      {"open", "file:///etc/passwd", win::SE_ERR_NOASSOC},
      {"open", "http:/example.com", win::SE_ERR_NOASSOC},
      {"open", "http://", win::SE_ERR_NOASSOC},
      {"open", "-http://example.com", win::SE_ERR_NOASSOC},
      {"open", "", win::SE_ERR_NOASSOC},
      {"open", "http://example.com/a b", win::SE_ERR_FNF},
      {"open", "http://example.com/\n--help", win::SE_ERR_FNF},
      {"open", "http://example.com/\t", win::SE_ERR_FNF},
      {"open", "http://example.com/\x7F", win::SE_ERR_FNF},
      {"open", std::string("http://example.com/\0x", 21), win::SE_ERR_FNF},
  };
  for (const Row& r : rows) {
    const std::intptr_t result = win::ShellExecute(0, r.verb, r.file, "", "", win::SW_SHOWNORMAL);
    EXPECT_EQ(result, r.result) << r.verb << " " << r.file;
    EXPECT_LE(result, 32);
  }
  EXPECT_TRUE(calls_.empty());
}

// Sets PATH for one test.
class PathGuard {
 public:
  explicit PathGuard(const std::string& path) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~PathGuard() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// Children of this process still listed (running or waiting to be reaped).
int ChildCount() {
  int n = 0;
  const std::string self = std::to_string(::getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces, so read after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self) ++n;
  }
  return n;
}

TEST(ShellStartTest, StartsTheViewerWithTheAddressAsItsOneArgumentAndReapsIt) {
  testsupport::TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  const fs::path script = dir.path() / "xdg-open";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" << out.string()
      << ".part\"\nmv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const int before = ChildCount();
  {
    PathGuard path(dir.path().string() + ":" + std::getenv("PATH"));
    EXPECT_GT(win::ShellExecute(0, "open", "https://example.com/?q=$(id)&x=`id`;id", "", "",
                                win::SW_SHOWNORMAL),
              32);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out)) << "the viewer did not run";
  EXPECT_EQ(testsupport::ReadBytes(out), "[https://example.com/?q=$(id)&x=`id`;id]\n");
  while (ChildCount() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ChildCount(), before) << "the viewer was not reaped";
}

TEST(ShellStartTest, TheViewerGetsNoTerminal) {
  testsupport::TempDir dir;
  const fs::path out = dir.path() / "fds.txt";
  const fs::path script = dir.path() / "xdg-open";
  {
    std::ofstream s(script);
    // The links are read before the output is redirected to the file.
    s << "#!/bin/sh\nprintf '%s\\n' \"$(readlink /proc/$$/fd/0)\" \"$(readlink /proc/$$/fd/1)\" "
         "\"$(readlink /proc/$$/fd/2)\" > \""
      << out.string() << ".part\"\nmv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  std::vector<std::string> lines;
  win::SetShellLog([&](const rtl::AnsiString& line) { lines.push_back(line); });
  {
    PathGuard path(dir.path().string() + ":" + std::getenv("PATH"));
    EXPECT_GT(win::ShellExecute(0, "open", "https://example.com/", "", "", win::SW_SHOWNORMAL), 32);
  }
  win::SetShellLog(nullptr);
  // Said as soon as the viewer started, whatever it goes on to show.
  EXPECT_EQ(lines, std::vector<std::string>{
                       "ShellExecute: asked the viewer (xdg-open) to open https://example.com/"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out)) << "the viewer did not run";
  EXPECT_EQ(testsupport::ReadBytes(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(ShellStartTest, WithoutAViewerTheAddressGoesToTheShellLog) {
  testsupport::TempDir dir;
  PathGuard path(dir.path().string());
  const testsupport::CodePageGuard codePage(1252);
  std::vector<std::string> lines;
  win::SetShellLog([&](const rtl::AnsiString& line) { lines.push_back(line); });
  testing::internal::CaptureStderr();
  EXPECT_GT(win::ShellExecute(0, "Open", "http://example.com/caf\xE9", "", "", win::SW_SHOWNORMAL),
            32);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  win::SetShellLog(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"ShellExecute: would open http://example.com/caf\xE9"});
}

TEST(ShellStartTest, WithoutAViewerOrAShellLogTheAddressGoesToStderr) {
  testsupport::TempDir dir;  // an empty folder as the only place to look for programs
  PathGuard path(dir.path().string());
  const testsupport::CodePageGuard codePage(1252);
  testing::internal::CaptureStderr();
  const std::intptr_t result =
      win::ShellExecute(0, "Open", "http://example.com/caf\xE9", "", "", win::SW_SHOWNORMAL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GT(result, 32);
  EXPECT_EQ(err, "ShellExecute: would open http://example.com/caf\u00E9\n");
}

}  // namespace
