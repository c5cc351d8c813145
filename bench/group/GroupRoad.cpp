// Opening a group as a user does: ranvik-ide started on a .groupproj of that many projects
// (each a .dproj and its .dpr in a folder of its own), loading the package and listing the
// repository, against the least work of reading the same files: xmllint --noout of the group
// file and every .dproj (one process), and reading every .dpr in this process. Rounds are
// interleaved; medians, and the quartiles of the rounds' ratios as the spread. Then the
// add-in's lookup as a whole process: the manifest item run on the largest group and the dialog
// left by its Cancel button, beside --list of the same group.
//   ranvik-bench-group [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProjectText.h"
#include "Run.h"

namespace fs = std::filesystem;
using bench::Timed;

namespace {

constexpr int kSizes[] = {100, 2000, 10000};
constexpr int kGoalSize = 2000;
constexpr double kGoal = 2.0;  // the group of kGoalSize projects against reading its files
constexpr double kLinearGoal =
    1.25;  // time per project added, 2,000 to 10,000 against 100 to 2,000

std::string Dproj(const std::string& name) {
  std::string xml =
      "<Project DefaultTargets=\"Build\" "
      "xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
      "  <PropertyGroup>\n"
      "    <ProjectGuid>{6A1C2D3E-0000-4000-8000-000000000000}</ProjectGuid>\n"
      "    <MainSource>" +
      name +
      ".dpr</MainSource>\n"
      "    <Configuration Condition=\" '$(Configuration)' == '' \">Debug</Configuration>\n"
      "    <Platform Condition=\" '$(Platform)' == '' \">AnyCPU</Platform>\n"
      "    <DCC_DCCCompiler>DCC32</DCC_DCCCompiler>\n"
      "  </PropertyGroup>\n"
      "  <PropertyGroup Condition=\" '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' \">\n"
      "    <DCC_ExeOutput>..\\Bin</DCC_ExeOutput>\n"
      "    <DCC_Define>DEBUG</DCC_Define>\n"
      "  </PropertyGroup>\n"
      "  <PropertyGroup Condition=\" '$(Configuration)|$(Platform)' == 'Release|AnyCPU' \">\n"
      "    <DCC_DebugInformation>False</DCC_DebugInformation>\n"
      "  </PropertyGroup>\n"
      "  <Import Project=\"$(MSBuildBinPath)\\Borland.Delphi.Targets\" />\n"
      "  <ItemGroup>\n"
      "    <DelphiCompile Include=\"" +
      name +
      ".dpr\">\n"
      "      <MainSource>MainSource</MainSource>\n"
      "    </DelphiCompile>\n";
  return xml + bench::UnitReferences(3) + "  </ItemGroup>\n</Project>\n";
}

std::string Dpr(const std::string& name) {
  std::string text = "program " + name + ";\r\n\r\nuses\r\n  Forms";
  for (int i = 0; i < 3; ++i)
    text += ",\r\n  uUnit" + std::to_string(i) + " in 'uUnit" + std::to_string(i) +
            ".pas' {frmUnit" + std::to_string(i) + "}";
  return text +
         ";\r\n\r\n{$R *.res}\r\n\r\nbegin\r\n  Application.Initialize;\r\n  Application.Run;\r\n"
         "end.\r\n";
}

struct Group {
  fs::path file;
  std::vector<fs::path> xml;  // the group file and every .dproj
  std::vector<fs::path> dpr;
};

Group MakeGroup(const fs::path& root, int projects) {
  Group g;
  g.file = root / "All.groupproj";
  std::string group =
      "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n"
      "  <ItemGroup>\n";
  for (int i = 0; i < projects; ++i) {
    const std::string name = "P" + std::to_string(i);
    fs::create_directories(root / name);
    const fs::path dproj = root / name / (name + ".dproj"), dpr = root / name / (name + ".dpr");
    std::ofstream(dproj, std::ios::binary) << Dproj(name);
    std::ofstream(dpr, std::ios::binary) << Dpr(name);
    g.xml.push_back(dproj);
    g.dpr.push_back(dpr);
    group += "    <Projects Include=\"" + name + "\\" + name + ".dproj\" />\n";
  }
  std::ofstream(g.file, std::ios::binary) << group + "  </ItemGroup>\n</Project>\n";
  g.xml.insert(g.xml.begin(), g.file);
  return g;
}

// The floor: every XML file parsed by xmllint, every .dpr read whole.
Timed ReadFiles(const Group& g) {
  std::vector<std::string> argv{"xmllint", "--noout"};
  for (const fs::path& f : g.xml) argv.push_back(f.string());
  Timed t = bench::Run(argv);
  const auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  std::string text;
  for (const fs::path& f : g.dpr) {
    std::ifstream in(f, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    bytes += text.size();
  }
  if (bytes == 0) throw std::runtime_error("no .dpr was read");
  t.ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return t;
}

bool HaveXmllint() {
  try {
    bench::Run({"xmllint", "--version"});
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string program = (fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide").string();
  try {
    const bool xmllint = HaveXmllint();
    if (!xmllint)
      std::printf(
          "xmllint is not installed (Debian: libxml2-utils): the ratio to reading the files is "
          "left out, the growth is still measured\n");
    bench::Scratch scratch("ranvik-bench-group");
    std::vector<double> medianMs;
    fs::path largest;
    for (const int size : kSizes) {
      const fs::path root = scratch.path() / std::to_string(size);
      const Group g = MakeGroup(root, size);
      largest = root;
      const std::vector<std::string> open{program, "--drive", "C:=" + root.string(), "--list",
                                          "C:\\All.groupproj"};
      bench::Run(open);  // the files into the page cache, as for a group opened before
      std::vector<Timed> road, floor;
      for (int i = 0; i < rounds; ++i) {
        road.push_back(bench::Run(open));
        if (xmllint) floor.push_back(ReadFiles(g));
      }
      const Timed r = bench::Median(road);
      medianMs.push_back(r.ms);
      std::printf("a group of %d projects, %d rounds (medians)\n", size, rounds);
      std::printf("  ranvik-ide --list of the group: %.1f ms (%.0f us a project), peak %ld KB\n",
                  r.ms, 1000 * r.ms / size, r.maxRssKb);
      if (xmllint) {
        std::printf(
            "  yardstick xmllint --noout of the %zu XML files, the .dpr files read: %.1f ms\n",
            g.xml.size(), bench::Median(floor).ms);
        const bench::Ratio ratio = bench::Ratios(road, floor);
        if (size == kGoalSize)
          bench::PrintGoal("against reading its files", bench::Figure(ratio), "<= 2x",
                           ratio.median <= kGoal);
        else
          std::printf("  against reading its files: %s\n", bench::Figure(ratio).c_str());
      }
    }
    // Time per project added: from 2,000 to 10,000 against from 100 to 2,000.
    const double first = (medianMs[1] - medianMs[0]) / (kSizes[1] - kSizes[0]);
    const double second = (medianMs[2] - medianMs[1]) / (kSizes[2] - kSizes[1]);
    std::printf("time per project added: %.0f us from 100 to 2,000, %.0f us from 2,000 to 10,000\n",
                1000 * first, 1000 * second);
    bench::PrintGoal("linear, 2,000-10,000 against 100-2,000",
                     bench::Figure("%.2fx", second / first), "<= 1.25x",
                     second <= kLinearGoal * first);

    // The lookup as a whole process: the manifest item on the largest group, left by Cancel.
    const fs::path keys = scratch.path() / "cancel.txt";
    std::ofstream(keys) << "{TAB}~";  // to the Cancel button, and press it
    const std::vector<std::string> drive{program, "--drive", "C:=" + largest.string()};
    std::vector<Timed> listed, looked;
    for (int i = 0; i < rounds; ++i) {
      std::vector<std::string> list = drive, run = drive;
      list.insert(list.end(), {"--list", "C:\\All.groupproj"});
      run.insert(run.end(),
                 {"--keys", keys.string(), "--run", "Application Manifest", "C:\\All.groupproj"});
      listed.push_back(bench::Run(list));
      looked.push_back(bench::Run(run));
    }
    const double listMs = bench::Median(listed).ms, lookMs = bench::Median(looked).ms;
    std::printf(
        "the add-in's lookup as a whole process, %d projects: the item run and its dialog left "
        "%.1f ms, --list %.1f ms: %.2f ms for the lookup and the dialog\n",
        kSizes[2], lookMs, listMs, lookMs - listMs);
    const bench::Ratio lookupRatio = bench::Ratios(looked, listed);
    bench::PrintGoal("the item run against --list of the group", bench::Figure(lookupRatio),
                     "<= 1.1x", lookupRatio.median <= 1.1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
