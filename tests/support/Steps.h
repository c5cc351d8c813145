// Driving windows from a test: the steps fed to the modal windows in turn (input, or an action
// carried out when the front end is asked for input), the front end that feeds them and records
// what each window showed, and scopes that install a front end for a while. Uses the component
// library.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vcl/Forms.h"

namespace testsupport {

// One step of a run: input for the front window, or an action carried out when the front end
// is asked for its next input (the front window is passed in; checks go here too).
using Step = std::variant<vcl::InputEvent, std::function<void(vcl::TCustomForm&)>>;
// The input steps of a key script ({SNAPSHOT} has no place here and is dropped).
std::vector<Step> Keys(const std::string& script);
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b);
std::vector<Step> Do(std::function<void(vcl::TCustomForm&)> action);

// What a window showed when it came to the front.
struct Seen {
  std::string className;
  std::string caption;
  // Box windows: the message; the manifest dialog: the warning.
  std::string message;
  // The manifest dialog's editor, when the window has one.
  std::string memoText;
  bool hasMemo = false;
};

// Feeds steps to the modal windows and records each window as it first comes to the front
// (and again whenever it comes back to the front).
class StepFrontEnd : public vcl::FrontEnd {
 public:
  explicit StepFrontEnd(std::vector<Step> steps = {}) : steps_(std::move(steps)) {}
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override;

  // Called with the front window each time it is asked for input, before the next step.
  std::function<void(vcl::TCustomForm&)> onInput;
  const std::vector<Seen>& Windows() const { return seen_; }
  std::size_t Remaining() const { return steps_.size() - next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  vcl::TCustomForm* last_ = nullptr;
  std::vector<Seen> seen_;
};

// Installs a front end for the life of the object and restores the one before, on every way
// out.
class FrontEndScope {
 public:
  explicit FrontEndScope(vcl::FrontEnd* frontEnd) : previous_(vcl::Application->GetFrontEnd()) {
    vcl::Application->SetFrontEnd(frontEnd);
  }
  ~FrontEndScope() { vcl::Application->SetFrontEnd(previous_); }
  FrontEndScope(const FrontEndScope&) = delete;
  FrontEndScope& operator=(const FrontEndScope&) = delete;

 private:
  vcl::FrontEnd* previous_;
};

// The component library's own tests, with no IDE: a StepFrontEnd fed these steps is the front
// end, and the application's log is captured, for the life of the object.
class StepScope {
 public:
  explicit StepScope(std::vector<Step> steps);
  ~StepScope();
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

  StepFrontEnd frontEnd;
  std::vector<std::string> log;
};

}  // namespace testsupport
