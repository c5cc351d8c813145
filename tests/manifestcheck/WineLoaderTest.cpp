// The check against a real side-by-side loader: a small Windows program built with a mingw
// cross compiler and run under wine, with a manifest beside it. A manifest the check refuses for
// its XML is ignored by wine's loader (Windows would not start the program at all); one the
// check takes is applied. Skipped, saying what is missing, where wine or the compiler is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "manifestcheck/ManifestCheck.h"
#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

// The program prints the manifest its process's activation context was made from, or "none".
constexpr const char* kProbe = R"(#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
int main(void) {
  SIZE_T size = 0;
  QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, NULL, NULL,
               ActivationContextDetailedInformation, NULL, 0, &size);
  ACTIVATION_CONTEXT_DETAILED_INFORMATION* info = size ? malloc(size) : NULL;
  if (!info || !QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, NULL, NULL,
                             ActivationContextDetailedInformation, info, size, &size) ||
      !info->lpRootManifestPath || !info->lpRootManifestPath[0]) {
    printf("none\n");
    return 0;
  }
  printf("manifest %ls\n", info->lpRootManifestPath);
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

class WineLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = Find("wine");
    for (const char* cc : {"x86_64-w64-mingw32-gcc", "i686-w64-mingw32-gcc"})
      if (compiler_.empty()) compiler_ = Find(cc);
    if (wine_.empty() || compiler_.empty())
      GTEST_SKIP() << "needs wine and a mingw cross compiler (x86_64-w64-mingw32-gcc or "
                      "i686-w64-mingw32-gcc) on PATH; missing: "
                   << (wine_.empty() ? "wine " : "") << (compiler_.empty() ? "mingw gcc" : "");
    testsupport::WriteBytes(dir_ / "probe.c", kProbe);
    const testsupport::RunResult built = testsupport::RunProgram(
        compiler_, {"-O1", "-o", (dir_ / "probe.exe").string(), (dir_ / "probe.c").string()});
    ASSERT_EQ(built.status, 0) << built.err;
  }

  // What the probe says with this manifest beside it.
  std::string RunWith(const std::string& manifest) {
    testsupport::WriteBytes(dir_ / "probe.exe.manifest", manifest);
    testsupport::RunOptions options;
    options.env = {{"WINEPREFIX", (dir_ / "prefix").string()},
                   {"WINEDEBUG", "-all"},
                   {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    options.timeout = std::chrono::seconds(180);
    const testsupport::RunResult r =
        testsupport::RunProgram(wine_, {(dir_ / "probe.exe").string()}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  testsupport::TempDir dir_;
  std::string wine_, compiler_;
};

TEST_F(WineLoader, IgnoresWhatTheCheckRefusesForItsXmlAndAppliesWhatItTakes) {
  const std::string good = testsupport::ManifestTemplate();
  ASSERT_FALSE(manifestcheck::CheckManifest(good).Refused());
  std::string bad = good;
  bad.erase(bad.rfind("</assembly>"));  // the root never closed
  ASSERT_TRUE(manifestcheck::CheckManifest(bad).Refused());

  EXPECT_NE(RunWith(good).find("probe.exe.manifest"), std::string::npos);
  EXPECT_EQ(RunWith(bad).find("probe.exe.manifest"), std::string::npos);
}

}  // namespace
