#include "Harness.h"
#include "support/ManifestTemplate.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace pkgtest {

namespace {

fs::path DataDir() {
  return fs::path(RANVIK_SOURCE_DIR) / "tests" / "package" / "data";
}
fs::path ResDir() {
  return fs::path(RANVIK_BINARY_DIR) / "tests" / "package" / "res";
}

std::string Relative(const std::string& windowsRelative) {
  std::string s = windowsRelative;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

void MakeTreeWritable(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(root, ec)) return;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

}  // namespace

// ---- Sandbox ------------------------------------------------------------------------------

Sandbox::Sandbox() {
  static std::atomic<int> serial{0};
  root_ = fs::temp_directory_path() /
          ("ranvik-package-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  fs::remove_all(root_);
  fs::create_directories(root_);
  win::MapDrive('C', root_);
}

Sandbox::~Sandbox() {
  win::ClearFaults();
  win::UnmapDrive('C');
  MakeTreeWritable(root_);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path Sandbox::At(const std::string& windowsRelative) const {
  return root_ / Relative(windowsRelative);
}

void Sandbox::CopyData(const std::string& dataFolder, const std::string& windowsRelative) const {
  const fs::path to = At(windowsRelative);
  fs::create_directories(to);
  fs::copy(DataDir() / dataFolder, to, fs::copy_options::recursive);
}

void Sandbox::CopyRes(const std::string& resName, const std::string& windowsRelative) const {
  const fs::path to = At(windowsRelative);
  fs::create_directories(to.parent_path());
  fs::copy_file(ResDir() / (resName + ".res"), to, fs::copy_options::overwrite_existing);
}

void Sandbox::Write(const std::string& windowsRelative, const std::string& bytes) const {
  const fs::path to = At(windowsRelative);
  fs::create_directories(to.parent_path());
  std::ofstream(to, std::ios::binary) << bytes;
}

bool Sandbox::Exists(const std::string& windowsRelative) const {
  return fs::exists(At(windowsRelative));
}

std::string Sandbox::Read(const std::string& windowsRelative) const {
  std::ifstream in(At(windowsRelative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + At(windowsRelative).string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Sandbox::List(const std::string& windowsRelative) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(At(windowsRelative)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Sandbox::MakeReadOnly(const std::string& windowsRelative) const {
  fs::permissions(At(windowsRelative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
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
