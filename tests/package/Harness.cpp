#include "Harness.h"
#include "support/ManifestTemplate.h"

#include <algorithm>

#include "vcl/StdCtrls.h"
#include "win/TestControls.h"
#include "win/Windows.h"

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

// ---- Driver -------------------------------------------------------------------------------

Driver::Driver(const std::string& script) : script_(vcl::ParseKeyScript(script), snapshots_) {}

Driver::~Driver() = default;

std::optional<vcl::InputEvent> Driver::NextEvent(vcl::TCustomForm& front) {
  if (&front != last_) {
    last_ = &front;
    Seen s;
    s.className = front.ClassName();
    s.caption = front.Caption();
    if (auto* memo = dynamic_cast<vcl::TMemo*>(front.FindComponent("txtManifest"))) {
      s.hasMemo = true;
      s.memoText = memo->Text();
    }
    if (auto* warning = dynamic_cast<vcl::TControl*>(front.FindComponent("lbWarningMessage")))
      s.message = warning->Caption();
    else if (auto* message = dynamic_cast<vcl::TControl*>(front.FindComponent("Message")))
      s.message = message->Caption();
    seen_.push_back(std::move(s));
  }
  if (onInput) onInput(front);
  auto event = script_.NextEvent(front);
  // A window that closes and another that opens at the same address must count as new.
  if (!event) last_ = nullptr;
  return event;
}

fs::path PackageLibrary() {
  return fs::path(RANVIK_BINARY_DIR) / "bin" / "RanvikD2007.so";
}

// ---- Session ------------------------------------------------------------------------------

Session::Session() : ide_(std::make_unique<ide::Ide>()), driver_(std::make_unique<Driver>()) {
  vcl::Screen->PixelsPerInch = 96;
  vcl::Application->SetFrontEnd(driver_.get());
  ide_->LoadPackage(PackageLibrary());
}

Session::~Session() {
  vcl::Application->SetFrontEnd(nullptr);
  ide_.reset();
  win::SetShellExecuteHook(nullptr);
}

void Session::Open(const std::string& windowsPath) {
  ide_->OpenFile(windowsPath);
}

void Session::OpenApp(const std::string& windowsFolder) {
  disk_.CopyData("Targets/App", windowsFolder);
  disk_.Write("Out\\keep", "");
  Open("C:\\" + windowsFolder + "\\App.dproj");
}

Driver& Session::Run(const std::string& script, std::function<void(vcl::TCustomForm&)> onInput) {
  driver_ = std::make_unique<Driver>(script);
  driver_->onInput = std::move(onInput);
  vcl::Application->SetFrontEnd(driver_.get());
  logMark_ = ide_->LogLines().size();
  ide_->RunWizard("Application Manifest");
  return *driver_;
}

std::vector<std::string> Session::RunLog() const {
  const auto& lines = ide_->LogLines();
  return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())),
          lines.end()};
}

bool Session::RunLogHas(const std::string& line) const {
  const auto lines = RunLog();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- The default manifest -----------------------------------------------------------------

const std::string& DefaultManifest() {
  return testsupport::ManifestTemplate();
}

}  // namespace pkgtest
