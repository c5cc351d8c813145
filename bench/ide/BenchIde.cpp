// How fast the IDE answers the add-in's current-project lookup with many modules open, and how
// fast it opens a project with many files. The projects are written to a temporary folder
// mapped as drive C:. The lookup is the add-in's own GetCurrentProject, compiled from the
// package's units, measured against the least it must do through the tools interface (each
// module asked for the group), in alternating rounds; opening is measured at two sizes to show
// it grows linearly. Each prints its yardstick, the ratio and its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
  for (int i = 0; i < units; ++i) {
    xml += "    <DCCReference Include=\"Units\\uUnit" + std::to_string(i) +
           ".pas\">\n"
           "      <Form>frmUnit" +
           std::to_string(i) +
           "</Form>\n"
           "    </DCCReference>\n";
  }
  return xml + "  </ItemGroup>\n</Project>\n";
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

// The add-in's lookup as the package does it (module services, every module asked whether it
// is a group, the first project kept), against the least the lookup must do through the tools
// interface: take each module and ask it whether it is the group, until one is, then ask the
// group for its active project. Rounds alternate the two; each times a batch of lookups.
void LookupFigure(int modules, int rounds, int batch) {
  Scratch scratch;
  ide::Ide ide;
  OpenModules(scratch, ide, modules);
  auto time = [&](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) work();
    bench::Timed t;
    t.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return t;
  };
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
    looked.push_back(time(lookup));
    floors.push_back(time(floor));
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

// Opening a project whose .dproj lists that many units (each with a form), and listing its
// module files.
void BM_OpenProject(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Scratch scratch;
  scratch.Write("Big.dpr", "program Big;\r\n{$R *.res}\r\nbegin\r\nend.\r\n");
  scratch.Write("Big.dproj", Dproj("Big.dpr", units));
  for (auto _ : state) {
    std::shared_ptr<ide::Project> project = ide::Project::Open("C:\\Big.dproj");
    benchmark::DoNotOptimize(project->ModuleFiles().size());
  }
  state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_OpenProject)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per item (real time over items) by name, for the goals.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto items = run.counters.find("items_per_second");
      if (items != run.counters.end() && items->second.value > 0)
        perItemNs[run.benchmark_name()] = 1e9 / items->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perItemNs;
};

void Goal(const char* what, double ratio, const char* goal, bool met) {
  bench::PrintGoal(what, bench::Figure("%.2fx", ratio), goal, met);
}

// Opening a group of that many projects as the program does (each project compared with the
// open ones by a keyed lookup, not with every one of them): the time per project should stay
// flat from 1,000 to 8,000.
void BM_OpenGroup(benchmark::State& state) {
  const int projects = static_cast<int>(state.range(0));
  Scratch scratch;
  scratch.Write("Main.dpr", "program Main;\r\nbegin\r\nend.\r\n");
  std::string group = "<Project><ItemGroup>\n";
  for (int i = 0; i < projects; ++i) {
    const std::string name = "P" + std::to_string(i);
    scratch.MakeFolder(name);
    scratch.Write(name + "/" + name + ".dproj", Dproj("..\\Main.dpr", 0));
    group += "<Projects Include=\"" + name + "\\" + name + ".dproj\" />\n";
  }
  scratch.Write("All.groupproj", group + "</ItemGroup></Project>\n");
  for (auto _ : state) {
    ide::Ide ide;
    ide.OpenProjectGroup({"C:\\All.groupproj"});
    benchmark::DoNotOptimize(ide.ModuleCount());
  }
  state.SetItemsProcessed(state.iterations() * projects);
}
BENCHMARK(BM_OpenGroup)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  const auto& t = collector.perItemNs;
  auto at = [&](const char* name) {
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;
  };
  try {
    LookupFigure(10000, 21, 20);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  const double small = at("BM_OpenProject/1000"), large = at("BM_OpenProject/4000");
  if (small > 0 && large > 0) {
    std::printf("opening a project: %.0f ns a unit at 1,000 units, %.0f ns at 4,000\n", small,
                large);
    Goal("time per unit, 4,000 against 1,000 (linear)", large / small, "<= 1.25x",
         large <= 1.25 * small);
  }
  const double few = at("BM_OpenGroup/1000"), many = at("BM_OpenGroup/8000");
  if (few > 0 && many > 0) {
    std::printf("opening a group: %.0f ns a project at 1,000 projects, %.0f ns at 8,000\n", few,
                many);
    Goal("time per project, 8,000 against 1,000 (n log n, not n squared)", many / few, "<= 1.25x",
         many <= 1.25 * few);
  }
  return 0;
}
