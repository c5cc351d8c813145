// A manifest made by the settings' items, held to a real side-by-side loader: a small Windows
// program built with the mingw cross compiler and run under wine reads its process's default
// activation context and prints what the loader took from the manifest beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ManifestEncoding.h"
#include "ManifestSettings.h"
#include "manifestcheck/ManifestCheck.h"
#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Process.h"

namespace pkgtest {
namespace {

namespace fs = std::filesystem;
using namespace manifestsettings;

// Flags 0 and no handle: the process's default activation context, the one Windows made from the
// executable's manifest when the process started. The compatibility elements are declared as
// Windows 10 lays them out (with the highest version tested), which is how the loader fills
// them in.
constexpr const char* kProbe = R"(#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
typedef struct { GUID Id; int Type; ULONGLONG MaxVersionTested; } Element;
typedef struct { DWORD ElementCount; Element Elements[1]; } Compatibility;
static void *Query(ULONG what) {
  SIZE_T size = 0;
  QueryActCtxW(0, NULL, NULL, what, NULL, 0, &size);
  void *info = size ? calloc(1, size) : NULL;
  if (info && !QueryActCtxW(0, NULL, NULL, what, info, size, &size)) { free(info); info = NULL; }
  return info;
}
int main(void) {
  ACTIVATION_CONTEXT_DETAILED_INFORMATION *d = Query(ActivationContextDetailedInformation);
  if (!d || !d->lpRootManifestPath || !d->lpRootManifestPath[0]) { printf("none\n"); return 0; }
  printf("manifest %ls\n", d->lpRootManifestPath);
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION *r = Query(RunlevelInformationInActivationContext);
  if (r) printf("level %lu\n", (unsigned long)r->RunLevel);
  Compatibility *c = Query(CompatibilityInformationInActivationContext);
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
  const std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, colon - start)) / program;
    std::error_code ec;
    if (colon > start && fs::is_regular_file(candidate, ec)) return candidate.string();
    start = colon + 1;
  }
  return {};
}

TEST(SettingsLoader, AppliesAManifestMadeByTheItems) {
  const std::string wine = Find("wine"), compiler = Find("x86_64-w64-mingw32-gcc");
  if (wine.empty() || compiler.empty())
    GTEST_SKIP() << "needs wine and x86_64-w64-mingw32-gcc on PATH";
  std::string text = testsupport::ManifestTemplate();
  for (const Choice& c :
       {Choice::Of(ExecutionLevel::AsInvoker), Choice::Of(Windows::Seven, true),
        Choice::Of(Windows::TenAndEleven, true), Choice::Of(DpiAwareness::PerMonitorV2),
        Choice::Toggle(Choice::LongPaths, true), Choice::Toggle(Choice::Utf8CodePage, true)}) {
    const Edit edit = Apply(text, c);
    ASSERT_TRUE(edit.changed) << edit.error;
    text = edit.text;
  }
  const TManifestBytes bytes = EncodeManifest(text);
  ASSERT_EQ(bytes.outcome, TManifestBytes::Encoded);
  ASSERT_FALSE(manifestcheck::CheckManifest(bytes.bytes).Refused()) << text;

  const testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "probe.c", kProbe);
  const testsupport::RunResult built = testsupport::RunProgram(
      compiler, {"-O1", "-o", (dir / "probe.exe").string(), (dir / "probe.c").string()});
  ASSERT_EQ(built.status, 0) << built.err;
  testsupport::WriteBytes(dir / "probe.exe.manifest", bytes.bytes);
  testsupport::RunOptions options;
  options.env = {{"WINEPREFIX", (dir / "prefix").string()},
                 {"WINEDEBUG", "-all"},
                 {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
  options.timeout = std::chrono::seconds(180);
  const testsupport::RunResult r =
      testsupport::RunProgram(wine, {(dir / "probe.exe").string()}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("probe.exe.manifest\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("level 1\r\n"), std::string::npos) << r.out;  // as invoker
  for (Windows w : {Windows::Seven, Windows::TenAndEleven})
    EXPECT_NE(r.out.find("os " + std::string(SupportedOsId(w))), std::string::npos) << r.out;
}

}  // namespace
}  // namespace pkgtest
