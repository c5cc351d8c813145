#include "Road.h"
#include "support/ManifestTemplate.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "res/ResFile.h"
#include "rtl/Text.h"
#include "vcl/KeyScript.h"
#include "win/Windows.h"

namespace faults {

fs::path SourceDir() {
  return RANVIK_SOURCE_DIR;
}
fs::path BinaryDir() {
  return RANVIK_BINARY_DIR;
}
fs::path DemoSource() {
  return SourceDir() / "examples" / "Demo";
}
fs::path PackageLibrary() {
  return BinaryDir() / "bin" / "RanvikD2007.so";
}
fs::path ProgramPath() {
  return BinaryDir() / "bin" / "ranvik-ide";
}

std::vector<std::string> TemporaryFiles(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find('~') != std::string::npos)
      found.push_back(fs::relative(it->path(), root).string());
  }
  return found;
}

std::string RawControl(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const char32_t c = rtl::DecodeUtf8(utf8, i);
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      return "character U+" + std::to_string(static_cast<unsigned>(c)) + " at byte " +
             std::to_string(at);
  }
  return "";
}

// ---- Folders ------------------------------------------------------------------------------

DemoDisk::DemoDisk(const fs::path& base) : DriveC(base) {
  testsupport::CopyTree(DemoSource(), Demo());
}

// ---- Steps --------------------------------------------------------------------------------

std::vector<Step> Keys(const std::string& script) {
  std::vector<Step> steps;
  for (auto& step : vcl::ParseKeyScript(script).steps)
    if (auto* event = std::get_if<vcl::InputEvent>(&step)) steps.emplace_back(std::move(*event));
  return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Step> Do(std::function<void(vcl::TCustomForm&)> action) {
  return {Step(std::move(action))};
}

std::optional<vcl::InputEvent> StepFrontEnd::NextEvent(vcl::TCustomForm& front) {
  while (next_ < steps_.size()) {
    Step& step = steps_[next_++];
    if (auto* event = std::get_if<vcl::InputEvent>(&step)) return *event;
    std::get<1>(step)(front);
  }
  return std::nullopt;
}

// ---- The road -----------------------------------------------------------------------------

Road::Road(bool openDemo) : ide_(std::make_unique<ide::Ide>()) {
  vcl::Screen->PixelsPerInch = 96;
  ide_->LoadPackage(PackageLibrary());
  if (openDemo) ide_->OpenFile("C:\\Work\\Demo\\Demo.dproj");
}

Road::~Road() {
  vcl::Application->SetFrontEnd(nullptr);
  ide_.reset();
}

std::size_t Road::Run(std::vector<Step> steps) {
  StepFrontEnd front(std::move(steps));
  // Taken back on every way out, a script that runs dry included.
  struct Installed {
    explicit Installed(vcl::FrontEnd* f) { vcl::Application->SetFrontEnd(f); }
    ~Installed() { vcl::Application->SetFrontEnd(nullptr); }
  } installed(&front);
  logMark_ = ide_->LogLines().size();
  ide_->RunWizard("Application Manifest");
  return front.Remaining();
}

std::vector<std::string> Road::RunLog() const {
  const auto& lines = ide_->LogLines();
  return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())),
          lines.end()};
}

bool Road::RunLogHas(const std::string& line) const {
  const auto lines = RunLog();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Road::Windows() const {
  std::vector<std::string> shown;
  for (const std::string& line : RunLog())
    if (line.starts_with("Form shown: ") || line.starts_with("Box shown: ")) shown.push_back(line);
  return shown;
}

// ---- Expected content ---------------------------------------------------------------------

const std::string& Template() {
  return testsupport::ManifestTemplate();
}

std::string RenamedDemoRes() {
  const std::string original = ReadBytes(DemoSource() / "Demo.res");
  const std::vector<std::uint8_t> bytes(original.begin(), original.end());
  res::ResFile file = res::ResFile::FromBytes(bytes);
  const auto index = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  if (!index) throw std::logic_error("the demo's resources hold no manifest");
  file.Rename(*index, res::ResId::Ordinal(24), res::ResId::FromAscii("2"));
  const auto out = file.ToBytes();
  return {out.begin(), out.end()};
}

}  // namespace faults
