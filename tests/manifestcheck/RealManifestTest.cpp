// Manifests of the kinds users write (data/, and the demo's own): Windows takes each of them as
// it stands, so the check has nothing to say about any; one typo in each is still caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "manifestcheck/ManifestCheck.h"
#include "support/Disk.h"
#include "support/Program.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> RealManifests() {
  std::vector<fs::path> files{testsupport::DemoSource() / "Demo.manifest"};
  for (const auto& e : fs::directory_iterator(testsupport::DataDir("manifestcheck")))
    if (e.path().extension() == ".manifest") files.push_back(e.path());
  return files;
}

TEST(RealManifests, AreTakenWithoutAWord) {
  const std::vector<fs::path> files = RealManifests();
  ASSERT_GE(files.size(), 20u);
  for (const fs::path& file : files) {
    const manifestcheck::Report report = manifestcheck::CheckManifest(testsupport::ReadBytes(file));
    EXPECT_EQ(report.notChecked, "") << file;
    for (const auto& f : report.findings)
      ADD_FAILURE() << file.filename() << ":" << f.line << ":" << f.column << ": " << f.what;
  }
}

TEST(RealManifests, OneTypoInEachIsRefused) {
  for (const fs::path& file : RealManifests()) {
    std::string text = testsupport::ReadBytes(file);
    // A UTF-16 text (little-endian, after its mark) has two bytes to each character.
    const bool wide = text.starts_with("\xFF\xFE");
    const std::size_t unit = wide ? 2 : 1;
    const std::size_t close = text.rfind(wide ? std::string("<\0/\0", 4) : std::string("</"));
    ASSERT_NE(close, std::string::npos) << file;
    text.erase(close + 2 * unit, unit);  // </ssembly> (or </smv1:assembly>)
    const manifestcheck::Report report = manifestcheck::CheckManifest(text);
    const manifestcheck::Finding* first = report.FirstRefusal();
    ASSERT_NE(first, nullptr) << file;
    // The parser places it at the end tag's name.
    EXPECT_EQ(first->offset, close + 2 * unit) << file << ": " << first->what;
  }
}

}  // namespace
