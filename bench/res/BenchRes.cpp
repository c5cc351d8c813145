// Times what the IDE does to a project's resource file when the add-in renames its manifest
// (open, rename one entry, save to a temporary file, rename it into place) against cp copying
// the same file, and reports the peak memory of each. Both run as fresh processes started from
// this one, and a child keeps the resident size of its parent up to its exec, so the parent stays
// small: even the test file is made in a child of its own.
//
//   ranvik-bench-res [SIZE_MB] [RUNS]     (defaults: 64 MB, 15 runs; medians are printed)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "res/ResFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using res::ResFile;
using res::ResId;

struct Outcome {
  double seconds = 0;
  long maxRssKb = 0;    // ru_maxrss from wait4: never below the launcher's own size at the spawn
  long ownPeakKb = -1;  // the process image's own peak (VmHWM), when it reports it
};

// The peak resident size of this process image alone, from /proc.
long OwnPeakKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// Builds a file of about sizeBytes: entries from a few bytes to 1 MB, ordinals and names of
// both parities, many languages, and the manifest (type 24, id 1) in the middle.
void MakeResFile(const fs::path& path, std::uint64_t sizeBytes) {
  std::mt19937 rng(20070101);
  ResFile file;
  std::uint64_t total = 32;
  bool manifestAdded = false;
  for (unsigned i = 0; total < sizeBytes; ++i) {
    res::Entry e;
    if (!manifestAdded && total > sizeBytes / 2) {
      e.type = ResId::Ordinal(24);
      e.name = ResId::Ordinal(1);
      e.languageId = 0x0409;
      std::string text = "<?xml version=\"1.0\"?><assembly manifestVersion=\"1.0\"/>\r\n";
      file.Add(e, std::vector<std::uint8_t>(text.begin(), text.end()));
      manifestAdded = true;
      continue;
    }
    e.type = (i % 3 == 0) ? ResId::FromAscii("BLOB" + std::to_string(i % 7)) : ResId::Ordinal(10);
    e.name = (i % 2 == 0) ? ResId::Ordinal(static_cast<std::uint16_t>(i))
                          : ResId::FromAscii("ITEM" + std::to_string(i));
    e.languageId = static_cast<std::uint16_t>(0x0400 + i % 32);
    // Mostly small entries, some large: sizes spread over five orders of magnitude.
    std::uint32_t size =
        static_cast<std::uint32_t>(std::pow(10.0, std::uniform_real_distribution<>(0.5, 6.0)(rng)));
    size = std::min<std::uint64_t>(size, sizeBytes - total);
    std::vector<std::uint8_t> data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    total += 64 + size;
    file.Add(e, std::move(data));
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  file.WriteTo(fd);
  ::close(fd);
}

// What the child process does: the IDE's save of a renamed manifest.
int SaveRenamed(const fs::path& from, const fs::path& to) {
  ResFile file = ResFile::Open(from);
  auto index = file.Find(ResId::Ordinal(24), ResId::Ordinal(1));
  if (!index || !file.Rename(*index, ResId::Ordinal(24), ResId::FromAscii("2"))) return 3;
  fs::path temp = to;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return 4;
  file.WriteTo(fd);
  if (::close(fd) != 0) return 5;
  fs::rename(temp, to);
  std::printf("%ld\n", OwnPeakKb());
  return 0;
}

Outcome RunTimed(std::vector<std::string> argv, const fs::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  Outcome out{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
  if (std::FILE* f = std::fopen(output.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &out.ownPeakKb) != 1) out.ownPeakKb = -1;
    std::fclose(f);
  }
  return out;
}

Outcome Median(std::vector<Outcome> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
  Outcome m = runs[runs.size() / 2];
  for (const auto& r : runs) {
    m.maxRssKb = std::max(m.maxRssKb, r.maxRssKb);
    m.ownPeakKb = std::max(m.ownPeakKb, r.ownPeakKb);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--save") {
    try {
      return SaveRenamed(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "save failed: %s\n", e.what());
      return 2;
    }
  }
  const std::uint64_t sizeMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

  std::string dirTemplate = (fs::temp_directory_path() / "res-bench-XXXXXX").string();
  if (!::mkdtemp(dirTemplate.data())) return 1;
  const fs::path dir = dirTemplate;
  const fs::path source = dir / "Big.res", copied = dir / "Copied.res", saved = dir / "Saved.res";
  int rc = 0;
  try {
    pid_t maker = ::fork();
    if (maker == 0) {
      try {
        MakeResFile(source, sizeMb << 20);
        ::_exit(0);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the test file: %s\n", e.what());
        ::_exit(1);
      }
    }
    int status = 0;
    if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      throw std::runtime_error("cannot make the test file");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ResFile check = ResFile::Open(source);
    std::printf("file: %s, %.1f MB, %zu entries\n", source.c_str(),
                fs::file_size(source) / 1048576.0, check.size());

    const fs::path out = dir / "child.out";
    RunTimed({"/bin/cp", source.string(), copied.string()}, out);  // warm the page cache
    std::vector<Outcome> cp, save;
    for (int i = 0; i < runs; ++i) {
      fs::remove(copied);
      cp.push_back(RunTimed({"/bin/cp", source.string(), copied.string()}, out));
      fs::remove(saved);
      save.push_back(RunTimed({self, "--save", source.string(), saved.string()}, out));
    }
    ResFile result = ResFile::Open(saved);
    if (result.Find(ResId::Ordinal(24), ResId::Ordinal(1)) ||
        !result.Find(ResId::Ordinal(24), ResId::FromAscii("2")) ||
        fs::file_size(saved) != fs::file_size(source))
      throw std::runtime_error("the saved file does not hold the renamed manifest");

    Outcome c = Median(cp), s = Median(save);
    std::printf("launcher's own peak: %ld KB (the floor of ru_maxrss below)\n", OwnPeakKb());
    std::printf("%-22s %10s %16s %14s\n", "", "median", "ru_maxrss", "own VmHWM");
    std::printf("%-22s %8.1f ms %13ld KB %14s\n", "cp", c.seconds * 1e3, c.maxRssKb, "-");
    std::printf("%-22s %8.1f ms %13ld KB %11ld KB\n", "open, rename, save", s.seconds * 1e3,
                s.maxRssKb, s.ownPeakKb);
    std::printf("ratio to cp: %.2fx (%d runs each)\n", s.seconds / c.seconds, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
