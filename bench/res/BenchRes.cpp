// The cost of a project's resource file, against the floor of copying it:
// - the library alone: open a large .res, rename one entry, write it to a temporary file and
//   rename that into place, against cp of the same file (neither syncs);
// - the IDE's road: ranvik-ide opening a project whose .res holds a large entry before its
//   manifest, the add-in renaming the manifest entry and saving, with every fsync the save
//   does, against the least durable work of that save (the manifest and the .res it wrote, each
//   to a temporary file, synced, renamed over the old one, the folder synced, in this process),
//   and the peak memory of that process at each size;
// - many small entries: the memory a .res of 100,000 small entries takes in the IDE against
//   its size on disk, and whether the library's time grows linearly from 100,000 to 200,000.
// Every figure is the median of its runs, each run a fresh process; the launcher stays small,
// since a child counts its parent's resident size up to its exec.
//
//   ranvik-bench-res [SIZE_MB[,SIZE_MB...]] [RUNS]     (defaults: 64,256 MB; 9 runs, 3 above 64 MB)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Run.h"
#include "res/ResFile.h"

namespace {

namespace fs = std::filesystem;
using bench::Timed;
using res::ResFile;
using res::ResId;

constexpr double kRoadGoal = 1.15;  // the whole save against its least durable work
constexpr long kRoadMemoryGoalKb = 16 * 1024;
constexpr long kFlatGoalKb = 1024;  // growth of that peak from the smallest size to the largest
constexpr double kSmallMemoryGoal = 10;  // peak memory against the file's size
constexpr double kLinearGoal = 1.25;     // time per entry at 200,000 against 100,000

// The peak resident size of this process image alone, from /proc.
long OwnPeakKb() {
  return bench::LauncherPeakKb();
}

// A file of about sizeBytes: entries from a few bytes to 1 MB, ordinals and names of both
// parities, many languages, and the manifest (type 24, id 1) in the middle.
void MakeMixedFile(const fs::path& path, std::uint64_t sizeBytes) {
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
    size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, sizeBytes - total));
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

// The demo's resources with an entry of sizeBytes (RCDATA) just before its manifest.
void MakeProjectFile(const fs::path& demoRes, const fs::path& path, std::uint64_t sizeBytes) {
  const ResFile demo = ResFile::Open(demoRes);
  ResFile file;
  for (std::size_t i = 0; i < demo.size(); ++i) {
    res::Entry e = demo.entry(i);
    if (e.type == ResId::Ordinal(24) && e.name == ResId::Ordinal(1)) {
      res::Entry big;
      big.type = ResId::Ordinal(10);
      big.name = ResId::FromAscii("PAYLOAD");
      big.languageId = e.languageId;
      std::vector<std::uint8_t> data(sizeBytes);
      std::mt19937 rng(1);
      for (std::size_t k = 0; k < data.size(); k += 64) data[k] = static_cast<std::uint8_t>(rng());
      file.Add(big, std::move(data));
    }
    file.Add(e, demo.Data(i));
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  file.WriteTo(fd);
  ::close(fd);
}

// A file of `count` small entries (RCDATA of 4 to 32 bytes; ordinal names and short text
// names by turns, the languages keeping them distinct) and the manifest last. Encoded here
// rather than added one by one, since adding checks every entry before it for a clash.
void MakeSmallEntries(const fs::path& path, std::size_t count) {
  std::ofstream out(path, std::ios::binary);
  auto word = [&](std::uint16_t w) {
    out.put(static_cast<char>(w & 0xFF));
    out.put(static_cast<char>(w >> 8));
  };
  auto dword = [&](std::uint32_t d) {
    word(static_cast<std::uint16_t>(d));
    word(static_cast<std::uint16_t>(d >> 16));
  };
  auto entry = [&](std::uint16_t type, const std::u16string* name, std::uint16_t ordinal,
                   std::uint16_t language, const std::string& data) {
    const std::uint32_t nameSize = name ? static_cast<std::uint32_t>((name->size() + 1) * 2) : 4;
    const std::uint32_t headerSize = (8 + 4 + nameSize + 3) / 4 * 4 + 16;
    dword(static_cast<std::uint32_t>(data.size()));
    dword(headerSize);
    word(0xFFFF);
    word(type);
    if (name) {
      for (char16_t c : *name) word(static_cast<std::uint16_t>(c));
      word(0);
    } else {
      word(0xFFFF);
      word(ordinal);
    }
    for (std::uint32_t at = 8 + 4 + nameSize; at % 4 != 0; ++at) out.put(0);
    dword(0);
    word(0x1030);
    word(language);
    dword(0);
    dword(0);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    for (std::size_t at = data.size(); at % 4 != 0; ++at) out.put(0);
  };
  // The empty first entry.
  dword(0);
  dword(32);
  word(0xFFFF);
  word(0);
  word(0xFFFF);
  word(0);
  for (int i = 0; i < 16; ++i) out.put(0);
  for (std::size_t i = 0; i < count; ++i) {
    const auto language = static_cast<std::uint16_t>(0x0400 + i / 65536);
    const std::string data(4 + i % 29, static_cast<char>('a' + i % 26));
    if (i % 2 == 0) {
      entry(10, nullptr, static_cast<std::uint16_t>(i), language, data);
    } else {
      const std::u16string name =
          u"S" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + [&] {
            std::u16string digits;
            for (char c : std::to_string(i)) digits += char16_t(c);
            return digits;
          }();
      entry(10, &name, 0, language, data);
    }
  }
  entry(24, nullptr, 1, 0x0409, "<?xml version=\"1.0\"?><assembly manifestVersion=\"1.0\"/>\r\n");
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// What the library's child does: the IDE's change to a renamed manifest, without a sync.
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

// Makes a file in a child of its own, so the launcher never holds its bytes.
template <typename Make>
void MakeInChild(Make make) {
  std::fflush(nullptr);
  const pid_t maker = ::fork();
  if (maker == 0) {
    try {
      make();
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
}

const std::string& Self() {
  static const std::string self = fs::read_symlink("/proc/self/exe").string();
  return self;
}

// The library's figure: cp against open, rename, save, alternating.
void LibraryFigure(const fs::path& dir, std::uint64_t sizeMb, int runs) {
  const fs::path source = dir / "Mixed.res", copied = dir / "Copied.res", saved = dir / "Saved.res";
  MakeInChild([&] { MakeMixedFile(source, sizeMb << 20); });
  bench::Run({"cp", source.string(), copied.string()});  // warms the page cache
  std::vector<Timed> cp, save;
  for (int i = 0; i < runs; ++i) {
    fs::remove(copied);
    cp.push_back(bench::Run({"cp", source.string(), copied.string()}));
    fs::remove(saved);
    save.push_back(bench::Run({Self(), "--save", source.string(), saved.string()}));
  }
  const Timed c = bench::Median(cp), s = bench::Median(save);
  const bench::Ratio ratio = bench::Ratios(save, cp);
  std::printf("library, %llu MB of mixed entries (no sync on either side)\n",
              static_cast<unsigned long long>(sizeMb));
  std::printf("  yardstick cp: %.1f ms; open, rename, save: %.1f ms, own peak %s KB\n", c.ms, s.ms,
              s.out.empty() ? "?" : std::to_string(std::atol(s.out.c_str())).c_str());
  bench::PrintGoal("ratio to cp", bench::Figure(ratio), "<= 1.25x", ratio.median <= 1.25);
  fs::remove(source);
  fs::remove(copied);
  fs::remove(saved);
}

// A copy of the demo project under root/Work/Demo whose Demo.res is `res`.
fs::path MakeProject(const fs::path& root, const fs::path& res) {
  const fs::path demo = root / "Work" / "Demo";
  fs::create_directories(demo.parent_path());
  fs::copy(fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo", demo, fs::copy_options::recursive);
  fs::copy_file(res, demo / "Demo.res", fs::copy_options::overwrite_existing);
  std::ofstream(root / "keys.txt") << "%s";
  return demo;
}

// One whole save of that project as a process: start, load the package, open, save, exit.
Timed SaveAsProcess(const fs::path& root) {
  const fs::path program = fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide";
  return bench::Run({program.string(), "--drive", "C:=" + root.string(), "--keys",
                     (root / "keys.txt").string(), "--run", "Application Manifest",
                     "C:\\Work\\Demo\\Demo.dproj"});
}

// The project as it was before a save: its own .res back, no manifest beside the target.
void Restore(const fs::path& demo, const fs::path& res) {
  fs::copy_file(res, demo / "Demo.res", fs::copy_options::overwrite_existing);
  fs::remove(demo / "Demo.exe.manifest");
  bench::Settle();
}

// What the checking child does: whether the save wrote the manifest and renamed the entry.
int CheckSaved(const fs::path& demo) {
  const ResFile saved = ResFile::Open(demo / "Demo.res");
  const bool renamed = !saved.Find(ResId::Ordinal(24), ResId::Ordinal(1)) &&
                       saved.Find(ResId::Ordinal(24), ResId::FromAscii("2"));
  return renamed && fs::exists(demo / "Demo.exe.manifest") ? 0 : 3;
}

// Checked in a child, so that reading the saved file does not grow the launcher.
void CheckRenamed(const fs::path& demo) {
  try {
    bench::Run({Self(), "--check", demo.string()});
  } catch (const std::runtime_error&) {
    throw std::runtime_error("the save did not write the manifest and rename the entry");
  }
}

// The IDE's road on a project whose .res is sizeMb: returns its peak memory.
long RoadFigure(const fs::path& dir, std::uint64_t sizeMb, int runs) {
  const fs::path root = dir / "road", copies = dir / "copies", res = dir / "Project.res";
  MakeInChild([&] {
    MakeProjectFile(fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo" / "Demo.res", res,
                    sizeMb << 20);
  });
  const fs::path demo = MakeProject(root, res);
  // The save replaces a .res that is there, and freeing the old file's blocks is part of its
  // cost (about 16 ms for 64 MB on an ext4 disk here); the floor replaces a .res that is there
  // too, with the bytes the save wrote.
  fs::create_directories(copies);
  fs::copy_file(res, copies / "Demo.res");
  std::vector<Timed> road, copy;
  for (int i = 0; i < runs; ++i) {
    Restore(demo, res);
    road.push_back(SaveAsProcess(root));
    CheckRenamed(demo);
    fs::remove(copies / "Demo.exe.manifest");
    bench::Settle();
    copy.push_back(bench::DurableWrite({{demo / "Demo.exe.manifest", copies / "Demo.exe.manifest"},
                                        {demo / "Demo.res", copies / "Demo.res"}}));
  }
  const Timed r = bench::Median(road), c = bench::Median(copy);
  const bench::Ratio ratio = bench::Ratios(road, copy);
  std::printf("IDE's road, project .res of %.1f MB (the manifest after a %llu MiB entry)\n",
              static_cast<double>(fs::file_size(res)) / 1e6,
              static_cast<unsigned long long>(sizeMb));
  std::printf(
      "  yardstick the two files made durable (temporary, fsync, rename over the old, fsync of "
      "the folder): %.1f ms; ranvik-ide whole save: "
      "%.1f ms\n",
      c.ms, r.ms);
  bench::PrintGoal("whole save against its least durable work", bench::Figure(ratio), "<= 1.15x",
                   ratio.median <= kRoadGoal);
  bench::PrintGoal("peak memory of ranvik-ide", bench::Figure("%ld KB", r.maxRssKb), "<= 16 MB",
                   r.maxRssKb <= kRoadMemoryGoalKb);
  fs::remove_all(root);
  fs::remove_all(copies);
  fs::remove(res);
  return r.maxRssKb;
}

// Many small entries: the library's save at 100,000 and 200,000 entries in alternating rounds
// (time per entry, the smaller the yardstick), and the IDE's memory at 100,000.
void SmallEntriesFigure(const fs::path& dir, int runs) {
  std::printf("many small entries\n");
  const std::size_t counts[2] = {100'000, 200'000};
  fs::path files[2];
  std::vector<Timed> perEntry[2];
  for (int k = 0; k < 2; ++k) {
    files[k] = dir / ("Small" + std::to_string(k) + ".res");
    MakeSmallEntries(files[k], counts[k]);
  }
  const fs::path saved = dir / "SmallSaved.res";
  std::vector<Timed> save[2];
  for (int i = 0; i < runs; ++i)
    for (int k = 0; k < 2; ++k) {
      fs::remove(saved);
      save[k].push_back(bench::Run({Self(), "--save", files[k].string(), saved.string()}));
      Timed t = save[k].back();
      t.ms /= static_cast<double>(counts[k]);
      perEntry[k].push_back(t);
    }
  for (int k = 0; k < 2; ++k) {
    const Timed s = bench::Median(save[k]);
    const double mb = static_cast<double>(fs::file_size(files[k])) / 1e6;
    std::printf("  %zu entries, %.1f MB: library open, rename, save %.1f ms, own peak %ld KB\n",
                counts[k], mb, s.ms, std::atol(s.out.c_str()));
  }
  // The memory goal is the IDE's: the whole save as a process on a project with this .res.
  const fs::path root = dir / "small-road";
  const fs::path demo = MakeProject(root, files[0]);
  std::vector<Timed> road;
  for (int i = 0; i < runs; ++i) {
    Restore(demo, files[0]);
    road.push_back(SaveAsProcess(root));
    CheckRenamed(demo);
  }
  const Timed r = bench::Median(road);
  const double ratio =
      static_cast<double>(r.maxRssKb) * 1024 / static_cast<double>(fs::file_size(files[0]));
  std::printf("  ranvik-ide whole save at 100000 entries: %.1f ms, peak %ld KB\n", r.ms,
              r.maxRssKb);
  bench::PrintGoal("peak memory against the file's size", bench::Figure("%.1fx", ratio), "<= 10x",
                   ratio <= kSmallMemoryGoal);
  fs::remove_all(root);
  const bench::Ratio growth = bench::Ratios(perEntry[1], perEntry[0]);
  bench::PrintGoal("time per entry, 200,000 against 100,000", bench::Figure(growth),
                   "<= 1.25x (linear)", growth.median <= kLinearGoal);
  for (const fs::path& f : files) fs::remove(f);
  fs::remove(saved);
}

std::vector<std::uint64_t> ParseSizes(const std::string& text) {
  std::vector<std::uint64_t> sizes;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (const auto mb = std::strtoull(item.c_str(), nullptr, 10); mb > 0) sizes.push_back(mb);
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--check") {
    try {
      return CheckSaved(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "check failed: %s\n", e.what());
      return 2;
    }
  }
  if (argc == 4 && std::string(argv[1]) == "--save") {
    try {
      return SaveRenamed(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "save failed: %s\n", e.what());
      return 2;
    }
  }
  const std::vector<std::uint64_t> sizes = ParseSizes(argc > 1 ? argv[1] : "64,256");
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
  if (sizes.empty()) {
    std::fprintf(stderr, "usage: ranvik-bench-res [SIZE_MB[,SIZE_MB...]] [RUNS]\n");
    return 2;
  }
  try {
    bench::Scratch scratch("res-bench");
    std::vector<long> peaks;
    for (const std::uint64_t mb : sizes) {
      const int n = runs > 0 ? runs : (mb > 64 ? 3 : 9);
      LibraryFigure(scratch.path(), mb, n);
      peaks.push_back(RoadFigure(scratch.path(), mb, n));
    }
    if (peaks.size() > 1) {
      const long growth = *std::max_element(peaks.begin(), peaks.end()) - peaks.front();
      bench::PrintGoal("peak memory, smallest to largest size", bench::Figure("%+ld KB", growth),
                       "flat (<= +1 MB)", growth <= kFlatGoalKb);
    }
    SmallEntriesFigure(scratch.path(), runs > 0 ? runs : 5);
    std::printf("launcher's own peak: %ld KB (the floor of every ru_maxrss above)\n",
                bench::LauncherPeakKb());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
