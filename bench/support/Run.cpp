#include "Run.h"

#include "DurableWrite.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace bench {

Timed Run(const std::vector<std::string>& argv) {
  std::string outName = (fs::temp_directory_path() / "ranvik-bench-out-XXXXXX").string();
  const int outFd = ::mkostemp(outName.data(), O_CLOEXEC);
  if (outFd < 0) throw std::runtime_error("cannot make a file for the output");
  ::unlink(outName.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(outFd);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Timed t;
  t.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  t.maxRssKb = usage.ru_maxrss;

  ::lseek(outFd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(outFd, buffer, sizeof buffer)) > 0;) t.out.append(buffer, n);
  ::close(outFd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string what = argv[0];
    for (std::size_t i = 1; i < argv.size(); ++i) what += " " + argv[i];
    throw std::runtime_error(what + " failed (status " + std::to_string(status) + ")");
  }
  return t;
}

namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& file, int err = errno) {
  throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(err));
}

}  // namespace

Timed DurableWrite(const std::vector<std::pair<fs::path, fs::path>>& sourceToTarget) {
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [source, target] : sourceToTarget) {
    const char *what = "", *file = "";
    if (ranvik_durable_write(source.c_str(), target.c_str(), &what, &file) != 0)
      Fail(what, file);
  }
  Timed t;
  t.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return t;
}

long LauncherPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

Timed Median(std::vector<Timed> runs) {
  if (runs.empty()) return {};
  std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
  Timed m = runs[runs.size() / 2];
  for (const Timed& r : runs) m.maxRssKb = std::max(m.maxRssKb, r.maxRssKb);
  return m;
}

Ratio Ratios(const std::vector<Timed>& road, const std::vector<Timed>& yardstick) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < road.size() && i < yardstick.size(); ++i)
    if (yardstick[i].ms > 0) ratios.push_back(road[i].ms / yardstick[i].ms);
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  const std::size_t n = ratios.size();
  return {ratios[n / 2], ratios[n / 4], ratios[(3 * n) / 4 < n ? (3 * n) / 4 : n - 1]};
}

std::string Figure(const Ratio& ratio) {
  return Figure("%.2fx (%.2f-%.2fx)", ratio.median, ratio.low, ratio.high);
}

void Settle() {
  ::sync();
}

Scratch::Scratch(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string Figure(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void PrintGoal(const std::string& what, const std::string& figure, const std::string& goal,
               bool met) {
  std::printf("  %-44s %-22s goal %-26s %s\n", what.c_str(), figure.c_str(), goal.c_str(),
              met ? "met" : "MISSED");
}

}  // namespace bench
