// The check against a real side-by-side loader: a small Windows program, built with a mingw
// cross compiler for 32 bits (as a 2007 program is) and for 64, run under wine with a manifest
// beside it. It prints the manifest its process's default activation context was made from, or
// "none". A manifest the check takes is applied; one it refuses is not, unless wine takes what
// Windows refuses, which its row says. One wine prefix per architecture serves the whole suite;
// its wineserver is stopped at the end. Skipped, saying what is missing, where wine or the
// compiler is not installed (a failure instead when RANVIK_REQUIRE_WINE is set, as in CI).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ManifestSettings.h"
#include "manifestcheck/ManifestCheck.h"
#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Process.h"
#include "support/Program.h"

namespace {

namespace fs = std::filesystem;

// The process default context: flags 0 and no handle. (The thread's active context is empty at
// main under wine, whatever the loader made of the manifest.)
// The process default context: flags 0 and no handle. (The thread's active context is empty at
// main under wine, whatever the loader made of the manifest.) Then what the loader took from it:
// the run level and the Windows versions it names, their elements laid out as Windows 10 lays
// them out (with the highest version tested), as the loader fills them in.
constexpr const char* kProbe = R"(#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
typedef struct { GUID Id; int Type; ULONGLONG MaxVersionTested; } Element;
typedef struct { DWORD ElementCount; Element Elements[1]; } Compatibility;
static void* Query(ULONG what) {
  SIZE_T size = 0;
  QueryActCtxW(0, NULL, NULL, what, NULL, 0, &size);
  void* info = size ? calloc(1, size) : NULL;
  if (info && !QueryActCtxW(0, NULL, NULL, what, info, size, &size)) { free(info); info = NULL; }
  return info;
}
int main(void) {
  ACTIVATION_CONTEXT_DETAILED_INFORMATION* info = Query(ActivationContextDetailedInformation);
  if (!info || !info->lpRootManifestPath || !info->lpRootManifestPath[0]) {
    printf("none\n");
    return 0;
  }
  printf("manifest %ls\n", info->lpRootManifestPath);
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION* level = Query(RunlevelInformationInActivationContext);
  if (level) printf("level %lu\n", (unsigned long)level->RunLevel);
  Compatibility* c = Query(CompatibilityInformationInActivationContext);
  for (DWORD i = 0; c && i < c->ElementCount; ++i) {
    const GUID g = c->Elements[i].Id;
    if (c->Elements[i].Type != 1) continue;
    printf("os {%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}\n", (unsigned long)g.Data1,
           g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
           g.Data4[5], g.Data4[6], g.Data4[7]);
  }
  return 0;
}
)";

std::string Find(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, colon - start)) / program;
    std::error_code ec;
    if (colon > start && fs::is_regular_file(candidate, ec)) return candidate.string();
    start = colon + 1;
  }
  return {};
}

struct Arch {
  const char* name;
  const char* compiler;
  const char* wineArch;
};
void PrintTo(const Arch& a, std::ostream* os) {
  *os << a.name;
}

// wine, its prefix for one architecture and the probe built for it.
class Side {
 public:
  // Empty `missing` when the side is ready.
  explicit Side(const Arch& arch) : arch_(arch) {
    wine_ = Find("wine");
    wineboot_ = Find("wineboot");
    wineserver_ = Find("wineserver");
    const std::string compiler = Find(arch.compiler);
    for (const auto& [found, name] : {std::pair{wine_, "wine"},
                                      {wineboot_, "wineboot"},
                                      {wineserver_, "wineserver"},
                                      {compiler, arch.compiler}})
      if (found.empty()) missing_ += std::string(missing_.empty() ? "" : ", ") + name;
    if (!missing_.empty()) {
      missing_ = "needs " + missing_ + " on PATH";
      return;
    }
    testsupport::WriteBytes(dir_ / "probe.c", kProbe);
    const testsupport::RunResult built = testsupport::RunProgram(
        compiler, {"-O1", "-o", (dir_ / "probe.exe").string(), (dir_ / "probe.c").string()});
    if (built.status != 0) {
      failure_ = std::string(arch.compiler) + " could not build the probe: " + built.err;
      return;
    }
    // One wineserver for the whole run, and the prefix made once, before the first run. The
    // server and the processes wineboot leaves behind outlive the call: they get no pipe of
    // ours, which would be held open until they go.
    // The registry is on disk once the server that booted the prefix has gone.
    const testsupport::RunResult booted = Wine(wineboot_, {"-i"}, true);
    Wine(wineserver_, {"-w"}, true);
    if (booted.status != 0 || !fs::exists(dir_ / "prefix" / "system.reg")) {
      failure_ = "wineboot could not make a " + std::string(arch.wineArch) +
                 " prefix (for 32 bits wine needs its i386 side, wine32); status " +
                 std::to_string(booted.status);
      return;
    }
    if (Wine(wineserver_, {"-p"}, true).status != 0) failure_ = "wineserver -p did not start";
    // The first program of a session starts the prefix's services, which stay: they too get
    // no pipe of ours.
    else if (Wine(wine_, {(dir_ / "probe.exe").string()}, true).status != 0)
      failure_ = "the probe did not run under wine";
  }
  ~Side() {
    // Nothing left running: the server and every process of the prefix stopped.
    if (!wineserver_.empty() && fs::exists(dir_ / "prefix")) {
      Wine(wineserver_, {"-k"}, true);
      Wine(wineserver_, {"-w"}, true);
    }
    if (nullFd_ >= 0) close(nullFd_);
  }

  const std::string& missing() const { return missing_; }
  const std::string& failure() const { return failure_; }

  // What the probe says with this manifest beside it.
  std::string RunWith(const std::string& manifest) {
    testsupport::WriteBytes(dir_ / "probe.exe.manifest", manifest);
    // Now and then wine fails to start a program at all ("could not be started ... Internal
    // error"), whatever its manifest: the probe never ran, so it says nothing of the manifest
    // and is started again. A probe that ran answers with status 0.
    testsupport::RunResult r;
    for (int tries = 0; tries < 3; ++tries) {
      r = Wine(wine_, {(dir_ / "probe.exe").string()});
      if (r.status == 0 || r.timedOut) break;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.timedOut);
    return r.out;
  }

 private:
  testsupport::RunResult Wine(const std::string& program, const std::vector<std::string>& args,
                              bool detached = false) {
    testsupport::RunOptions options;
    if (detached) {
      if (nullFd_ < 0) nullFd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
      options.outFd = options.errFd = nullFd_;
    }
    // Nothing of the user's: CI runs as root with no HOME to speak of.
    options.env = {{"WINEPREFIX", (dir_ / "prefix").string()},
                   {"WINEARCH", arch_.wineArch},
                   {"HOME", dir_.path().string()},
                   {"WINEDEBUG", "-all"},
                   {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                   {"DISPLAY", ""}};
    options.timeout = std::chrono::seconds(90);
    return testsupport::RunProgram(program, args, options);
  }

  Arch arch_;
  testsupport::TempDir dir_;
  std::string wine_, wineboot_, wineserver_, missing_, failure_;
  int nullFd_ = -1;
};

// A manifest around `body`.
std::string Manifest(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n" +
         body + "\r\n</assembly>\r\n";
}
const std::string kIdentity =
    "<assemblyIdentity type=\"win32\" name=\"Probe\" version=\"1.0.0.0\"/>";
std::string Controls(const std::string& attributes) {
  return "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
         "name=\"Microsoft.Windows.Common-Controls\" processorArchitecture=\"*\" language=\"*\" " +
         attributes + "/></dependentAssembly></dependency>";
}
std::string Level(const std::string& inside) {
  return "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security>" + inside +
         "</security></trustInfo>";
}

enum class Wine {
  Applies,  // Windows and wine both take it
  Refuses,  // Windows and wine both refuse it
  Lenient,  // Windows refuses it; wine applies it all the same
};
struct Text {
  std::string name;
  std::string text;
  Wine wine;
  std::vector<std::string> says = {};  // lines the probe prints besides the manifest's
};

// The template with every setting of the editor's menu chosen that a 2007 program might take.
std::string MadeByTheSettings() {
  using namespace manifestsettings;
  std::string text = testsupport::ManifestTemplate();
  for (const Choice& c :
       {Choice::Of(ExecutionLevel::AsInvoker), Choice::Of(DpiAwareness::PerMonitorV2),
        Choice::Of(Windows::Vista, true), Choice::Of(Windows::Seven, true),
        Choice::Of(Windows::Eight, true), Choice::Of(Windows::EightOne, true),
        Choice::Of(Windows::TenAndEleven, true), Choice::Toggle(Choice::LongPaths, true),
        Choice::Toggle(Choice::Utf8CodePage, true)}) {
    const Edit edit = Apply(text, c);
    EXPECT_TRUE(edit.changed) << edit.error;
    text = edit.text;
  }
  return text;
}

std::vector<Text> Table() {
  const std::string good = testsupport::ManifestTemplate();
  std::vector<Text> rows = {
      {"Template", good, Wine::Applies},
      {"IdentityOnly", Manifest(kIdentity), Wine::Applies},
      {"CommonControls",
       Manifest(kIdentity + Controls("version=\"6.0.0.0\" "
                                     "publicKeyToken=\"6595b64144ccf1df\"")),
       Wine::Applies},
      // XML that is not well-formed.
      {"RootNeverClosed", good.substr(0, good.rfind("</assembly>")), Wine::Refuses},
      {"CrossedEndTag", Manifest("<dependency>"), Wine::Refuses},
      {"UndeclaredPrefix", Manifest("<v3:trustInfo/>"), Wine::Lenient},
      {"TextAfterTheRoot", Manifest(kIdentity) + "trailing", Wine::Lenient},
      {"DoubleHyphenInAComment", Manifest(kIdentity + "<!-- a -- b -->"), Wine::Lenient},
      {"TwoColons", Manifest(kIdentity + "<a:b:c xmlns:a=\"urn:x\"/>"), Wine::Lenient},
      {"XmlPrefixRebound", Manifest(kIdentity + "<a xmlns=\"urn:x\" xmlns:xml=\"urn:x\"/>"),
       Wine::Lenient},
      {"DeclarationNeverClosed",
       "<?xml version=\"1.0\"\r\n" + Manifest(kIdentity).substr(Manifest(kIdentity).find('<', 1)),
       Wine::Refuses},
      {"StandaloneMaybe",
       "<?xml version=\"1.0\" standalone=\"maybe\"?>" +
           Manifest(kIdentity).substr(Manifest(kIdentity).find('<', 1)),
       Wine::Lenient},
      // The loader's own rules.
      {"RootInAsmV3",
       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v3\" manifestVersion=\"1.0\">" + kIdentity +
           "</assembly>",
       Wine::Lenient},
      {"RootThroughAPrefixUnderAnotherDefault",
       "<asm:assembly xmlns:asm=\"urn:schemas-microsoft-com:asm.v1\" "
       "xmlns=\"urn:schemas-microsoft-com:asm.v2\" manifestVersion=\"1.0\">" +
           kIdentity + "</asm:assembly>",
       Wine::Lenient},
      {"ManifestVersion2",
       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"2.0\">" + kIdentity +
           "</assembly>",
       Wine::Refuses},
      {"ThreePartVersion",
       Manifest("<assemblyIdentity type=\"win32\" name=\"Probe\" version=\"1.0.0\"/>"),
       Wine::Lenient},
      {"TypeWin64",
       Manifest("<assemblyIdentity type=\"win64\" name=\"Probe\" version=\"1.0.0.0\"/>"),
       Wine::Lenient},
      {"ArchitectureX64",
       Manifest("<assemblyIdentity type=\"win32\" name=\"Probe\" version=\"1.0.0.0\" "
                "processorArchitecture=\"x64\"/>"),
       Wine::Lenient},
      {"CommonControls582",
       Manifest(kIdentity + Controls("version=\"5.82.0.0\" publicKeyToken=\"6595b64144ccf1df\"")),
       Wine::Refuses},
      {"CommonControlsOtherToken",
       Manifest(kIdentity + Controls("version=\"6.0.0.0\" publicKeyToken=\"1fc8b3b9a1e18e3b\"")),
       Wine::Refuses},
      {"MisspeltLevel",
       Manifest(kIdentity + Level("<requestedPrivileges><requestedExecutionLevel "
                                  "level=\"requireAdministator\"/></requestedPrivileges>")),
       Wine::Lenient},
      {"TwoRequestedPrivileges",
       Manifest(kIdentity + Level("<requestedPrivileges><requestedExecutionLevel "
                                  "level=\"asInvoker\"/></requestedPrivileges>"
                                  "<requestedPrivileges/>")),
       Wine::Refuses},
      {"TwoFilesOfOneName",
       Manifest(kIdentity + "<file name=\"core.dll\"/><file name=\"Core.dll\"/>"), Wine::Lenient},
      {"TwoComClassesOfOneClsid",
       Manifest(kIdentity +
                "<file name=\"a.dll\"><comClass clsid=\"{6C2A8F9E-3B1D-4C5E-9A7F-2D4B6E8A0C13}\"/>"
                "</file><file name=\"b.dll\"><comClass "
                "clsid=\"{6C2A8F9E-3B1D-4C5E-9A7F-2D4B6E8A0C13}\"/></file>"),
       Wine::Lenient},
      {"IdentityInCapitals",
       Manifest("<AssemblyIdentity type=\"win32\" name=\"Probe\" version=\"1.0.0.0\"/>"),
       Wine::Lenient},
      {"MadeByTheSettingsItems",
       MadeByTheSettings(),
       Wine::Applies,
       {"level 1", "os {e2011457-1546-43c5-a5fe-008deee3d3f0}",
        "os {35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "os {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "os {1f676c76-80e1-4239-95bb-83d0f6d0da78}", "os {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}},
      {"SettingInAnotherSettingsNamespace",
       Manifest(kIdentity +
                "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
                "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                "UTF-8</activeCodePage></windowsSettings></application>"),
       Wine::Lenient},
  };
  for (const auto& e : fs::directory_iterator(testsupport::DataDir("manifestcheck")))
    if (e.path().extension() == ".manifest")
      rows.push_back(
          {e.path().filename().string(), testsupport::ReadBytes(e.path()), Wine::Applies});
  return rows;
}

// A manifest that names the architecture of the program it is for fits only that one: Windows
// too refuses an x86 manifest beside a 64-bit program, and the reverse.
bool Fits(const std::string& text, const Arch& arch) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool is32 = std::string(arch.wineArch) == "win32";
  if (lower.find("processorarchitecture=\"amd64\"") != std::string::npos) return !is32;
  if (lower.find("processorarchitecture=\"x86\"") != std::string::npos) return is32;
  return true;
}

class WineLoader : public ::testing::TestWithParam<Arch> {};

TEST_P(WineLoader, AppliesWhatTheCheckTakesAndNotWhatItRefuses) {
  Side side(GetParam());
  if (!side.missing().empty()) {
    // CI installs wine: there a skip would hide that the cross-check never ran.
    if (std::getenv("RANVIK_REQUIRE_WINE")) FAIL() << side.missing();
    GTEST_SKIP() << side.missing();
  }
  ASSERT_EQ(side.failure(), "");
  for (const Text& row : Table()) {
    if (!Fits(row.text, GetParam())) continue;
    SCOPED_TRACE(row.name + std::string(row.wine == Wine::Lenient ? " (wine is lenient)" : ""));
    const manifestcheck::Report report = manifestcheck::CheckManifest(row.text);
    EXPECT_EQ(report.Refused(), row.wine != Wine::Applies) << row.text;
    const std::string said = side.RunWith(row.text);
    EXPECT_EQ(said.find("probe.exe.manifest") != std::string::npos, row.wine != Wine::Refuses)
        << said << row.text;
    for (const std::string& line : row.says)
      EXPECT_NE(said.find(line + "\r\n"), std::string::npos) << said << row.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Architectures, WineLoader,
                         ::testing::Values(Arch{"Bits32", "i686-w64-mingw32-gcc", "win32"},
                                           Arch{"Bits64", "x86_64-w64-mingw32-gcc", "win64"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
