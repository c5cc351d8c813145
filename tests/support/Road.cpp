#include "support/Road.h"

#include <algorithm>

#include "win/TestControls.h"

namespace testsupport {

// ---- The road -----------------------------------------------------------------------------

Road::Road() : ide_(std::make_unique<ide::Ide>()), front_(std::make_unique<StepFrontEnd>()) {
  vcl::Screen->PixelsPerInch = 96;
  ide_->LoadPackage(PackageLibrary());
}

Road::~Road() {
  vcl::Application->SetFrontEnd(nullptr);
  ide_.reset();
  win::SetShellExecuteHook(nullptr);
}

void Road::Open(const std::string& windowsPath) {
  ide_->OpenFile(windowsPath);
}

StepFrontEnd& Road::Run(std::vector<Step> steps, std::function<void(vcl::TCustomForm&)> onInput) {
  front_ = std::make_unique<StepFrontEnd>(std::move(steps));
  front_->onInput = std::move(onInput);
  // Taken back on every way out, a run whose steps ran dry included: outside a run the IDE
  // reports into its log alone, with nobody to show a box to.
  const FrontEndScope installed(front_.get());
  logMark_ = ide_->LogLines().size();
  ide_->RunWizard("Application Manifest");
  return *front_;
}

StepFrontEnd& Road::Run(const std::string& keyScript,
                        std::function<void(vcl::TCustomForm&)> onInput) {
  return Run(Keys(keyScript), std::move(onInput));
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

std::vector<std::string> Road::WindowsShown() const {
  std::vector<std::string> shown;
  for (const std::string& line : RunLog())
    if (line.starts_with("Form shown: ") || line.starts_with("Box shown: ")) shown.push_back(line);
  return shown;
}

}  // namespace testsupport
