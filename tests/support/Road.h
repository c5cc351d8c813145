// The road in process, for the add-in and fault suites: a stand-in IDE with the built add-in
// loaded, its wizard run with steps fed to the modal windows in turn (key input, or actions
// carried out when the front end is asked for input), what each window showed, and the log
// since the run began. The caller owns the drive C: the road works on. Uses the IDE, component
// library and Windows stand-ins.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ide/Ide.h"
#include "support/Program.h"
#include "vcl/Forms.h"

namespace testsupport {

// One step of a run: input for the front window, or an action carried out when the front end
// is asked for its next input (the front window is passed in).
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

class Road {
 public:
  // An IDE with the add-in loaded, at 96 pixels per inch. There is a front end only while a
  // Run lasts.
  Road();
  // Takes the front end back, ends the IDE and clears the ShellExecute hook.
  ~Road();
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;

  ide::Ide& Ide() { return *ide_; }
  // Opens a file of C: ("C:\\Work\\Demo\\Demo.dproj").
  void Open(const std::string& windowsPath);

  // Picks the add-in's item and feeds its windows these steps. The front end is kept for
  // inspection until the next Run; onInput sees the front window at each request for input.
  StepFrontEnd& Run(std::vector<Step> steps,
                    std::function<void(vcl::TCustomForm&)> onInput = nullptr);
  StepFrontEnd& Run(const std::string& keyScript,
                    std::function<void(vcl::TCustomForm&)> onInput = nullptr);
  StepFrontEnd& LastRun() { return *front_; }

  // Log lines added since the last Run started.
  std::vector<std::string> RunLog() const;
  bool RunLogHas(const std::string& line) const;
  // The run's log lines that show a window ("Form shown: ...", "Box shown: ...").
  std::vector<std::string> WindowsShown() const;

 private:
  std::unique_ptr<ide::Ide> ide_;
  std::unique_ptr<StepFrontEnd> front_;
  std::size_t logMark_ = 0;
};

}  // namespace testsupport
