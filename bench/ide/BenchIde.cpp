// How fast the IDE answers the add-in's current-project lookup with many modules open, and how
// fast it opens a project with many files. The projects are written to a temporary folder
// mapped as drive C:.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ide/Ide.h"
#include "win/Windows.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "ide-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    win::MapDrive('C', root_);
  }
  ~Scratch() {
    win::ResetDrives();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void MakeFolder(const std::string& relative) const { fs::create_directories(root_ / relative); }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }

 private:
  fs::path root_;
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

// The add-in's lookup: module services, every module queried for a group and a project.
void BM_ScanModules(benchmark::State& state) {
  const int modules = static_cast<int>(state.range(0));
  Scratch scratch;
  // One folder per project: a name missing from a folder (the .res the IDE looks for) costs a
  // scan of that folder, as on Windows.
  scratch.Write("Main.dpr", "program Main;\r\nbegin\r\nend.\r\n");
  for (int i = 0; i < modules; ++i) {
    const std::string name = "P" + std::to_string(i);
    scratch.MakeFolder(name);
    scratch.Write(name + "/" + name + ".dproj", Dproj("..\\Main.dpr", 0));
  }
  ide::Ide ide;
  for (int i = 0; i < modules; ++i) {
    const std::string name = "P" + std::to_string(i);
    ide.OpenFile("C:\\" + name + "\\" + name + ".dproj");
  }
  for (auto _ : state) {
    IPtr<IOTAModuleServices> services = rtl::Query<IOTAModuleServices>(BorlandIDEServices());
    IPtr<IOTAProject> result;
    const int count = services->GetModuleCount();
    for (int i = 0; i < count; ++i) {
      IPtr<IOTAModule> module = services->GetModule(i);
      if (IPtr<IOTAProjectGroup> group = rtl::Query<IOTAProjectGroup>(module)) {
        result = group->GetActiveProject();
        break;
      }
      if (!result) result = rtl::Query<IOTAProject>(module);
    }
    benchmark::DoNotOptimize(result.get());
  }
  state.SetItemsProcessed(state.iterations() * modules);
}
BENCHMARK(BM_ScanModules)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_OpenProject)->Arg(1000)->Unit(benchmark::kMicrosecond);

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

BENCHMARK_MAIN();
