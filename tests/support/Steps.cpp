/*
 * Plays the user for modal windows from a prepared list of steps. Keys and Do make lists that
 * operator+ joins, and NextEvent deals them out across the windows in turn, recording what each
 * shows when it comes to the front. StepScope installs such a front end and a log collector for a
 * scope.
 */
#include "support/Steps.h"

#include "vcl/KeyScript.h"
#include "vcl/StdCtrls.h"

namespace testsupport {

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
  // Recorded before onInput or a step can change the window. One that returns to the front after
  // another is recorded again.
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
    // next_ moves on before the action runs, so an action that opens a window, and so re-enters
    // here, continues with the following step.
    Step& step = steps_[next_++];
    if (auto* event = std::get_if<vcl::InputEvent>(&step)) return *event;
    std::get<1>(step)(front);
  }
  // A window that closes and another that opens at the same address must count as new.
  last_ = nullptr;
  return std::nullopt;
}

StepScope::StepScope(std::vector<Step> steps) : frontEnd(std::move(steps)) {
  vcl::Application->SetFrontEnd(&frontEnd);
  vcl::Application->OnLog = [this](const std::string& line) { log.push_back(line); };
}

StepScope::~StepScope() {
  vcl::Application->SetFrontEnd(nullptr);
  vcl::Application->OnLog = nullptr;
}

}  // namespace testsupport
