// How fast the IDE answers the add-in's current-project lookup with many modules open, and how
// fast it opens a project with many files and a group of many projects, in one process. The
// projects are written to a temporary folder mapped as drive C:. The lookup is the add-in's own
// GetCurrentProject, compiled from the package's units, measured against the least it must do
// through the tools interface (each module asked for the group); opening is measured at two
// sizes to show it grows linearly (the smaller size is the yardstick). Road and yardstick
// alternate round by round; each prints its yardstick, the median ratio with its spread, and
// its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProjectText.h"
#include "RanvikD2007.h"
#include "Run.h"
#include "ide/Ide.h"
#include "uProjectResource.h"
#include "win/Windows.h"

// The units read their resources through it; the lookup never does.
rtl::HMODULE HInstance = 0;

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() { win::MapDrive('C', dir_.path()); }
  ~Scratch() { win::ResetDrives(); }
  void MakeFolder(const std::string& relative) const {
    fs::create_directories(dir_.path() / relative);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(dir_.path() / relative, std::ios::binary) << text;
  }

 private:
  bench::Scratch dir_{"ide-bench"};
};

std::string Dproj(const std::string& mainSource, int units) {
  std::string xml =
      "<Project DefaultTargets=\"Build\" "
      "xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
      "  <PropertyGroup>\n"
      "    <MainSource>" +
      mainSource +
      "</MainSource>\n"
      "    <Configuration Condition=\" '$(Configuration)' == '' \">Debug</Configuration>\n"
      "    <Platform Condition=\" '$(Platform)' == '' \">AnyCPU</Platform>\n"
      "  </PropertyGroup>\n"
      "  <PropertyGroup Condition=\" '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' \">\n"
      "    <DCC_ExeOutput>..\\Bin</DCC_ExeOutput>\n"
      "  </PropertyGroup>\n"
      "  <Import Project=\"$(MSBuildBinPath)\\Borland.Delphi.Targets\" />\n"
      "  <ItemGroup>\n";
  return xml + bench::UnitReferences(units, "Units\\") + "  </ItemGroup>\n</Project>\n";
}

// Projects P0..P(modules-1), one folder each, all open: a name missing from a folder (the .res
// the IDE looks for) costs a scan of that folder, as on Windows.
void OpenModules(const Scratch& scratch, ide::Ide& ide, int modules) {
  scratch.Write("Main.dpr", "program Main;\r\nbegin\r\nend.\r\n");
  for (int i = 0; i < modules; ++i) {
    const std::string name = "P" + std::to_string(i);
    scratch.MakeFolder(name);
    scratch.Write(name + "/" + name + ".dproj", Dproj("..\\Main.dpr", 0));
  }
  for (int i = 0; i < modules; ++i) {
    const std::string name = "P" + std::to_string(i);
    ide.OpenFile("C:\\" + name + "\\" + name + ".dproj");
  }
}

// Milliseconds a batch of `work` takes.
template <class Work>
bench::Timed TimeBatch(int batch, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) work();
  bench::Timed t;
  t.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return t;
}

// The add-in's lookup as the package does it (module services, every module asked whether it
// is a group, the first project kept), against the least the lookup must do through the tools
// interface: take each module and ask it whether it is the group, until one is, then ask the
// group for its active project. Rounds alternate the two; each times a batch of lookups.
void LookupFigure(int modules, int rounds, int batch) {
  Scratch scratch;
  ide::Ide ide;
  OpenModules(scratch, ide, modules);
  auto lookup = [] {
    IPtr<IOTAProject> result = GetCurrentProject();
    benchmark::DoNotOptimize(result.get());
  };
  auto floor = [] {
    IPtr<IOTAModuleServices> services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
    const int count = services->GetModuleCount();
    for (int i = 0; i < count; ++i) {
      IPtr<IOTAProjectGroup> group = rtl::Query<IOTAProjectGroup>(services->GetModule(i));
      if (group) {
        IPtr<IOTAProject> active = group->GetActiveProject();
        benchmark::DoNotOptimize(active.get());
        break;
      }
    }
  };
  lookup();
  floor();
  std::vector<bench::Timed> looked, floors;
  for (int r = 0; r < rounds; ++r) {
    looked.push_back(TimeBatch(batch, lookup));
    floors.push_back(TimeBatch(batch, floor));
  }
  const double perModule = 1e6 / (static_cast<double>(batch) * modules);
  std::printf(
      "the add-in's lookup, %d modules, %d rounds of %d (medians): %.1f ns a module; yardstick "
      "each module asked for the group: %.1f ns a module\n",
      modules, rounds, batch, bench::Median(looked).ms * perModule,
      bench::Median(floors).ms * perModule);
  const bench::Ratio ratio = bench::Ratios(looked, floors);
  bench::PrintGoal("lookup against its least work", bench::Figure(ratio), "<= 1.25x",
                   ratio.median <= 1.25);
}

// Time per item at two sizes, in alternating rounds, against the smaller size as the yardstick:
// the median of the rounds' ratios, with their spread.
template <class Small, class Large>
void GrowthFigure(const char* what, const char* item, int small, int large, int rounds,
                  int smallBatch, Small&& runSmall, Large&& runLarge) {
  runSmall();
  runLarge();
  std::vector<bench::Timed> few, many;
  for (int r = 0; r < rounds; ++r) {
    bench::Timed a = TimeBatch(smallBatch, runSmall), b = TimeBatch(1, runLarge);
    a.ms /= static_cast<double>(smallBatch) * small;
    b.ms /= large;
    few.push_back(a);
    many.push_back(b);
  }
  std::printf("%s, %d rounds (medians): %.0f ns a %s at %d, %.0f ns at %d\n", what, rounds,
              1e6 * bench::Median(few).ms, item, small, 1e6 * bench::Median(many).ms, large);
  const bench::Ratio ratio = bench::Ratios(many, few);
  bench::PrintGoal(bench::Figure("time per %s, %d against %d (linear)", item, large, small),
                   bench::Figure(ratio), "<= 1.25x", ratio.median <= 1.25);
}

// Opening a project whose .dproj lists that many units (each with a form), and listing its
// module files: 1,000 against 4,000 units.
void OpenProjectFigure() {
  Scratch scratch;
  for (const int units : {1000, 4000}) {
    const std::string name = "Big" + std::to_string(units);
    scratch.Write(name + ".dpr", "program " + name + ";\r\n{$R *.res}\r\nbegin\r\nend.\r\n");
    scratch.Write(name + ".dproj", Dproj(name + ".dpr", units));
  }
  auto open = [](const char* file) {
    return [file] {
      std::shared_ptr<ide::Project> project = ide::Project::Open(file);
      benchmark::DoNotOptimize(project->ModuleFiles().size());
    };
  };
  GrowthFigure("opening a project", "unit", 1000, 4000, 15, 4, open("C:\\Big1000.dproj"),
               open("C:\\Big4000.dproj"));
}

// Opening a group of that many projects as the program does (each project compared with the
// open ones by a keyed lookup, not with every one of them): the time per project should stay
// flat from 1,000 to 8,000.
void OpenGroupFigure() {
  Scratch scratch;
  scratch.Write("Main.dpr", "program Main;\r\nbegin\r\nend.\r\n");
  for (const int projects : {1000, 8000}) {
    const std::string folder = "G" + std::to_string(projects);
    std::string group = "<Project><ItemGroup>\n";
    for (int i = 0; i < projects; ++i) {
      const std::string name = "P" + std::to_string(i);
      scratch.MakeFolder(folder + "/" + name);
      scratch.Write(folder + "/" + name + "/" + name + ".dproj", Dproj("..\\..\\Main.dpr", 0));
      group += "<Projects Include=\"" + name + "\\" + name + ".dproj\" />\n";
    }
    scratch.Write(folder + "/All.groupproj", group + "</ItemGroup></Project>\n");
  }
  auto open = [](const char* file) {
    return [file] {
      ide::Ide ide;
      ide.OpenProjectGroup({file});
      benchmark::DoNotOptimize(ide.ModuleCount());
    };
  };
  GrowthFigure("opening a group in one process", "project", 1000, 8000, 7, 1,
               open("C:\\G1000\\All.groupproj"), open("C:\\G8000\\All.groupproj"));
}

}  // namespace

int main() {
  try {
    LookupFigure(10000, 21, 20);
    OpenProjectFigure();
    OpenGroupFigure();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
