// The demo's whole save as a process (start ranvik-ide, load the package, open a copy of the
// demo, pick the item, save, exit) against the least durable work of that save: the two files
// it makes durable, the manifest and the .res (the bytes it wrote), each written to a temporary
// file, synced, renamed over the old one and its folder synced, in this process. Interleaved
// round by round, with where the time goes: process start (--version), package load (--list of
// nothing), opening the project (--list of the project) and the save itself (the rest). Medians
// of fresh processes; the spread is the quartiles of the rounds' ratios. Beside it, the same
// durable work done by a process that does nothing else (ranvik-durable-write, static C): what
// starting any process that saves costs here on top, and the goal line: the whole save at most
// 1.5 times that process. Last, the system calls of the Save itself, counted by strace (a run
// that saves less one that cancels the dialog), against its goal of 100.
//   ranvik-bench-app [REPETITIONS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Run.h"

namespace fs = std::filesystem;
using bench::Timed;

namespace {

constexpr double kGoal = 1.5;         // the whole save against the static durable-write process
constexpr long kSaveCallsGoal = 100;  // system calls of the Save itself

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The system calls a run makes, children included, as strace -c -f counts them; -1 when strace
// is missing or the run fails.
long SystemCalls(const std::vector<std::string>& argv, const fs::path& summary) {
  std::string command = "strace -f -c -o " + Quoted(summary.string());
  for (const std::string& arg : argv) command += " " + Quoted(arg);
  command += " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream in(summary);
  long calls = -1;
  for (std::string line; std::getline(in, line);) {
    // "100.00    0.001740           9       188        10 total": the calls are the fourth.
    if (!line.ends_with(" total")) continue;
    std::istringstream fields(line);
    std::string percent, seconds, perCall;
    fields >> percent >> seconds >> perCall >> calls;
  }
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const fs::path demo = fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo";
  const std::string program = (fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide").string();
  const std::string durableWrite =
      (fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-durable-write").string();
  try {
    bench::Scratch scratch("ranvik-bench");
    const fs::path root = scratch.path();
    const fs::path keys = root / "keys.txt";
    std::ofstream(keys) << "{TAB 2}~";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(demo))
      if (e.is_regular_file()) files.push_back(e.path());

    std::vector<Timed> bare, start, load, open, whole, floor, processFloor;
    for (int i = 0; i < reps; ++i) {
      const fs::path rep = root / std::to_string(i);
      const fs::path project = rep / "Work" / "Demo";
      fs::create_directories(project);
      for (const fs::path& f : files) fs::copy_file(f, project / f.filename());
      // The floor replaces an old .res, as the save does, and makes a new manifest.
      const fs::path floorDir = rep / "floor", processFloorDir = rep / "process-floor";
      for (const fs::path& dir : {floorDir, processFloorDir}) {
        fs::create_directories(dir);
        fs::copy_file(demo / "Demo.res", dir / "Demo.res");
      }
      bench::Settle();

      const std::vector<std::string> drive{program, "--drive", "C:=" + rep.string()};
      auto with = [&](std::vector<std::string> args) {
        std::vector<std::string> all = drive;
        all.insert(all.end(), args.begin(), args.end());
        return all;
      };
      bare.push_back(bench::Run({"true"}));
      start.push_back(bench::Run({program, "--version"}));
      load.push_back(bench::Run(with({"--list"})));
      open.push_back(bench::Run(with({"--list", "C:\\Work\\Demo\\Demo.dproj"})));
      whole.push_back(bench::Run(with({"--keys", keys.string(), "--run", "Application Manifest",
                                       "C:\\Work\\Demo\\Demo.dproj"})));
      if (!fs::exists(project / "Demo.exe.manifest"))
        throw std::runtime_error("ranvik-ide did not write the manifest");
      bench::Settle();
      floor.push_back(
          bench::DurableWrite({{project / "Demo.exe.manifest", floorDir / "Demo.exe.manifest"},
                               {project / "Demo.res", floorDir / "Demo.res"}}));
      bench::Settle();
      processFloor.push_back(
          bench::Run({durableWrite, (project / "Demo.exe.manifest").string(),
                      (processFloorDir / "Demo.exe.manifest").string(),
                      (project / "Demo.res").string(), (processFloorDir / "Demo.res").string()}));
      fs::remove_all(rep);
    }

    const double bareMs = bench::Median(bare).ms, startMs = bench::Median(start).ms,
                 loadMs = bench::Median(load).ms, openMs = bench::Median(open).ms,
                 wholeMs = bench::Median(whole).ms, floorMs = bench::Median(floor).ms,
                 processFloorMs = bench::Median(processFloor).ms;
    std::printf("the demo's whole save, %d rounds (medians)\n", reps);
    std::printf(
        "  yardstick the two files made durable (manifest and .res: temporary, fsync, rename, "
        "fsync of the folder): %.2f ms\n",
        floorMs);
    std::printf("  ranvik-ide whole save: %.2f ms\n", wholeMs);
    std::printf("    process start (--version):      %6.2f ms (a bare process: %.2f ms, %.1fx)\n",
                startMs, bareMs, startMs / bareMs);
    std::printf("    package load (--list):          %6.2f ms\n", loadMs - startMs);
    std::printf("    open the project (--list PROJ): %6.2f ms\n", openMs - loadMs);
    std::printf("    save (the rest):                %6.2f ms\n", wholeMs - openMs);
    const bench::Ratio againstProcess = bench::Ratios(whole, processFloor);
    std::printf(
        "  the same two files made durable by a process that does only that (static C): %.2f "
        "ms\n",
        processFloorMs);
    const bench::Ratio ratio = bench::Ratios(whole, floor);
    std::printf("  the whole save against its least durable work in this process: %s\n",
                bench::Figure(ratio).c_str());
    bench::PrintGoal("whole save against the static durable-write process",
                     bench::Figure(againstProcess), "<= 1.5x", againstProcess.median <= kGoal);

    // The Save's own system calls: the same run with the dialog cancelled makes all the others.
    const fs::path cancelKeys = root / "cancel.txt";
    std::ofstream(cancelKeys) << "{TAB}~";
    long counted[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      const fs::path rep = root / ("calls-" + std::to_string(i));
      const fs::path project = rep / "Work" / "Demo";
      fs::create_directories(project);
      for (const fs::path& f : files) fs::copy_file(f, project / f.filename());
      counted[i] = SystemCalls({program, "--drive", "C:=" + rep.string(), "--keys",
                                (i == 0 ? keys : cancelKeys).string(), "--run",
                                "Application Manifest", "C:\\Work\\Demo\\Demo.dproj"},
                               rep / "strace.txt");
    }
    if (counted[0] < 0 || counted[1] < 0) {
      std::printf("  system calls of the Save itself: not counted (strace is missing or failed)\n");
    } else {
      std::printf("  system calls: %ld for the run that saves, %ld for the run that cancels\n",
                  counted[0], counted[1]);
      const long save = counted[0] - counted[1];
      bench::PrintGoal("system calls of the Save itself", bench::Figure("%ld", save),
                       "<= " + std::to_string(kSaveCallsGoal), save <= kSaveCallsGoal);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
