// The road in process, for the add-in and fault suites: a stand-in IDE with the built add-in
// loaded, its wizard run with steps (support/Steps.h) fed to the modal windows in turn, what each
// window showed, and the log since the run began. A Road works on a drive C: its caller owns;
// RoadOn owns it, as the suite's Sandbox. Uses the IDE, component library and Windows stand-ins.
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
#include "support/Steps.h"
#include "vcl/Forms.h"

namespace testsupport {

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

namespace detail {
// Built before the road and gone after it, so the IDE never outlives its drive.
template <class SandboxType>
struct SandboxFirst {
  SandboxType sandbox;
};
}  // namespace detail

// The road over a suite's sandbox (its drive C: with its files), for the length of a test.
template <class SandboxType>
class RoadOn : private detail::SandboxFirst<SandboxType>, public Road {
 public:
  SandboxType& Disk() { return this->sandbox; }
};

}  // namespace testsupport
