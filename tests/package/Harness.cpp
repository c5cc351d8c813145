/*
 * Fills the temporary drive C: with project folders and compiled resource files, then opens a
 * project from it. The manifest variants are made by reading a resource file already on that
 * drive, cloning its manifest entry and writing the whole file back, so the file has to be copied
 * there first.
 */
#include "Harness.h"

#include <functional>
#include <stdexcept>

#include "res/ResFile.h"
#include "support/Program.h"

namespace pkgtest {

namespace {

fs::path DataDir() {
  return testsupport::DataDir("package");
}
fs::path ResDir() {
  return testsupport::BinaryDir() / "tests" / "package" / "res";
}

}  // namespace

// ---- Sandbox ------------------------------------------------------------------------------

void Sandbox::CopyData(const std::string& dataFolder, const std::string& windowsRelative) const {
  testsupport::CopyTree(DataDir() / dataFolder, At(windowsRelative));
}

void Sandbox::CopyRes(const std::string& resName, const std::string& windowsRelative) const {
  const fs::path to = At(windowsRelative);
  fs::create_directories(to.parent_path());
  // Overwriting lets a test swap one resource file for another at the same path; without it the
  // copy throws when the target exists.
  fs::copy_file(ResDir() / (resName + ".res"), to, fs::copy_options::overwrite_existing);
}

namespace {

// Adds a copy of the file's manifest entry (type 24, name 1), changed by `change`, holding
// `text`.
void AddManifestLike(const Sandbox& disk, const std::string& windowsRelative,
                     const std::function<void(res::Entry&)>& change, const std::string& text) {
  // Kept outside the block so that the ResFile opened on this path is destroyed before the path is
  // rewritten.
  std::vector<std::uint8_t> bytes;
  {
    res::ResFile file = res::ResFile::Open(disk.At(windowsRelative));
    const auto manifest = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
    if (!manifest) throw std::runtime_error(windowsRelative + ": no manifest entry");
    res::Entry added = file.entry(*manifest);
    // The change has to give the copy another name or language, or Add refuses it as a duplicate.
    change(added);
    if (!file.Add(added, std::vector<std::uint8_t>(text.begin(), text.end())))
      throw std::runtime_error(windowsRelative + ": already holds that manifest entry");
    bytes = file.ToBytes();
  }
  disk.Write(windowsRelative, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

void Sandbox::AddRenamedManifest(const std::string& windowsRelative) const {
  // The text name "2" is not the integer 2, so a lookup by ordinal 2 misses this entry.
  AddManifestLike(
      *this, windowsRelative, [](res::Entry& e) { e.name = res::ResId::FromName(u"2"); },
      "<earlier/>");
}

void Sandbox::AddManifestInLanguage(const std::string& windowsRelative,
                                    std::uint16_t language) const {
  AddManifestLike(
      *this, windowsRelative, [language](res::Entry& e) { e.languageId = language; },
      "<another language/>");
}

// ---- Road ---------------------------------------------------------------------------------

void Road::OpenApp(const std::string& windowsFolder) {
  Disk().CopyData("Targets/App", windowsFolder);
  // Save does not create a missing output folder, so this placeholder file makes C:\Out exist.
  Disk().Write("Out\\keep", "");
  Open("C:\\" + windowsFolder + "\\App.dproj");
}

ide::Project* Road::OpenDemo(const std::string& resources,
                             const std::function<void()>& beforeOpen) {
  Disk().CopyData("Demo", "Work\\Demo");
  Disk().CopyRes(resources, "Work\\Demo\\Demo.res");
  // The files are in place but not yet loaded, so changes made here are what the project opens
  // with.
  if (beforeOpen) beforeOpen();
  Open("C:\\Work\\Demo\\Demo.dproj");
  return Ide().ProjectAt(0);
}

std::vector<std::string> Road::Fronts() {
  std::vector<std::string> names;
  // A dialog that returns after a box is listed again, as in "dialog", "Error", "dialog".
  for (const Seen& w : LastRun().Windows())
    names.push_back(w.className == "TfrmManifestForm" ? "dialog" : w.caption);
  return names;
}

}  // namespace pkgtest
