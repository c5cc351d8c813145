#include "Harness.h"

#include "res/ResFile.h"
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

void Sandbox::AddRenamedManifest(const std::string& windowsRelative) const {
  std::vector<std::uint8_t> bytes;
  {
    res::ResFile file = res::ResFile::Open(At(windowsRelative));
    const auto manifest = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
    if (!manifest) throw std::runtime_error(windowsRelative + ": no manifest entry");
    res::Entry earlier = file.entry(*manifest);
    earlier.name = res::ResId::Name(u"2");
    const std::string text = "<earlier/>";
    if (!file.Add(earlier, std::vector<std::uint8_t>(text.begin(), text.end())))
      throw std::runtime_error(windowsRelative + ": already holds a manifest named \"2\"");
    bytes = file.ToBytes();
  }
  Write(windowsRelative, std::string(bytes.begin(), bytes.end()));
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
