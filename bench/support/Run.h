// What the process benchmarks share: starting a program and timing it to its exit with its peak
// memory, the durable write every save is measured against, medians and the spread of ratios,
// the goal line, and a scratch folder.
// Standard library, POSIX and Linux calls only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

struct Timed {
  double ms = 0;
  // ru_maxrss from wait4. A spawned child counts its parent's resident size up to its exec, so
  // this is never below the launcher's own peak (LauncherPeakKb); launchers stay small.
  long maxRssKb = 0;
  std::string out;  // what it wrote on stdout
};

// Runs argv (looked up on PATH when it has no slash) with stdin and stderr on /dev/null, waits
// for it and times it. Throws std::runtime_error when it cannot start or exits non-zero.
Timed Run(const std::vector<std::string>& argv);

// The least durable work of a save that writes these files, the floor it is measured against:
// for each pair, the source's bytes copied into a fresh temporary file beside the target, the
// temporary synced and renamed over the target, then the target's folder synced. Done in this
// process (no program is started) and timed. Throws std::runtime_error on a failed call.
Timed DurableWrite(const std::vector<std::pair<fs::path, fs::path>>& sourceToTarget);

// The peak resident size of this process image (VmHWM), -1 when /proc does not say.
long LauncherPeakKb();

// The median of the times, with the largest peak memory of all the runs.
Timed Median(std::vector<Timed> runs);

// Round by round ratios of a road to its yardstick (road[i] / yardstick[i], the two taken in
// the same round): their median and, as the spread, their quartiles.
struct Ratio {
  double median = 0, low = 0, high = 0;
};
Ratio Ratios(const std::vector<Timed>& road, const std::vector<Timed>& yardstick);

// A ratio as the goal lines print it: "1.23x (1.10-1.40x)".
std::string Figure(const Ratio& ratio);

// Flushes every dirty page to disk, so the page cache that one run leaves behind is not written
// back while the next is timed.
void Settle();

// A fresh folder under the temporary folder, removed with everything in it at the end.
class Scratch {
 public:
  explicit Scratch(const std::string& prefix);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One figure as printf writes it: Figure("%.2fx", 1.234) is "1.23x".
[[gnu::format(printf, 1, 2)]] std::string Figure(const char* format, ...);

// Prints one line of a goal: what, the figure, the goal's text and whether it is met.
void PrintGoal(const std::string& what, const std::string& figure, const std::string& goal,
               bool met);

}  // namespace bench
