#include "Harness.h"
#include "support/ManifestTemplate.h"

namespace pkgtest {

namespace {

fs::path DataDir() {
  return fs::path(RANVIK_SOURCE_DIR) / "tests" / "package" / "data";
}
fs::path ResDir() {
  return fs::path(RANVIK_BINARY_DIR) / "tests" / "package" / "res";
}

}  // namespace

// ---- Sandbox ------------------------------------------------------------------------------

void Sandbox::CopyData(const std::string& dataFolder, const std::string& windowsRelative) const {
  testsupport::CopyTree(DataDir() / dataFolder, At(windowsRelative));
}

void Sandbox::CopyRes(const std::string& resName, const std::string& windowsRelative) const {
  const fs::path to = At(windowsRelative);
  fs::create_directories(to.parent_path());
  fs::copy_file(ResDir() / (resName + ".res"), to, fs::copy_options::overwrite_existing);
}

// ---- Session ------------------------------------------------------------------------------

void Session::OpenApp(const std::string& windowsFolder) {
  Disk().CopyData("Targets/App", windowsFolder);
  Disk().Write("Out\\keep", "");
  Open("C:\\" + windowsFolder + "\\App.dproj");
}

// ---- The default manifest -----------------------------------------------------------------

const std::string& DefaultManifest() {
  return testsupport::ManifestTemplate();
}

}  // namespace pkgtest
