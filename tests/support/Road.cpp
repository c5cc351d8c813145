#include "support/Road.h"

#include <algorithm>

#include "vcl/KeyScript.h"
#include "vcl/StdCtrls.h"
#include "win/TestControls.h"

namespace testsupport {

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
  while (next_ < steps_.size()) {
    Step& step = steps_[next_++];
    if (auto* event = std::get_if<vcl::InputEvent>(&step)) return *event;
    std::get<1>(step)(front);
  }
  // A window that closes and another that opens at the same address must count as new.
  last_ = nullptr;
  return std::nullopt;
}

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
  struct Installed {
    explicit Installed(vcl::FrontEnd* f) { vcl::Application->SetFrontEnd(f); }
    ~Installed() { vcl::Application->SetFrontEnd(nullptr); }
  } installed(front_.get());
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
