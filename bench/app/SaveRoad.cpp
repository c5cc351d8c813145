// Times the whole road of one save as a process (start ranvik-ide, load the package, open a
// copy of the demo, pick the item, save, exit) against `cp -r` of the demo folder, in the same
// run, and prints the medians.
//   ranvik-bench-app [REPETITIONS]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a program with stdout and stderr on /dev/null; returns its exit status and wall time.
int Spawn(const std::vector<std::string>& args, double& ms) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const fs::path demo = fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo";
  const fs::path program = fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide";
  std::string pattern = (fs::temp_directory_path() / "ranvik-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const fs::path keys = root / "keys.txt";
  std::ofstream(keys) << "{TAB 2}~";

  std::vector<double> ide, copy;
  for (int i = 0; i < reps; ++i) {
    const fs::path rep = root / std::to_string(i);
    double ms = 0;
    fs::create_directories(rep);
    if (Spawn({"cp", "-r", demo.string(), (rep / "copy").string()}, ms) != 0) {
      std::fprintf(stderr, "cp -r failed\n");
      return 1;
    }
    copy.push_back(ms);
    // The IDE's own copy of the demo is made outside the timing.
    fs::create_directories(rep / "Work");
    fs::copy(demo, rep / "Work" / "Demo", fs::copy_options::recursive);
    const int status =
        Spawn({program.string(), "--drive", "C:=" + rep.string(), "--keys", keys.string(), "--run",
               "Application Manifest", (rep / "Work" / "Demo" / "Demo.dproj").string()},
              ms);
    if (status != 0 || !fs::exists(rep / "Work" / "Demo" / "Demo.exe.manifest")) {
      std::fprintf(stderr, "ranvik-ide did not save (exit status %d)\n", status);
      return 1;
    }
    ide.push_back(ms);
  }
  fs::remove_all(root);

  const double ideMs = Median(ide), copyMs = Median(copy);
  std::printf("repetitions:               %d\n", reps);
  std::printf("ranvik-ide one save:       %.2f ms (median)\n", ideMs);
  std::printf("cp -r of the demo folder:  %.2f ms (median)\n", copyMs);
  std::printf("ratio:                     %.1fx\n", ideMs / copyMs);
  const bool met = ideMs < 50.0 && ideMs <= 10.0 * copyMs;
  std::printf("target (< 50 ms, within 10x of the copy): %s\n", met ? "met" : "missed");
  return 0;
}
