// What the fault suites share: a temporary folder mapped as drive C: holding a copy of the demo
// project, a stand-in IDE with the built add-in loaded, a front end that feeds key steps and
// test actions to the modal windows in turn, and pictures of folder trees to compare the disk
// before and after. Uses the IDE, component library and Windows stand-ins.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ide/Ide.h"
#include "support/Disk.h"
#include "vcl/Forms.h"

namespace faults {

namespace fs = std::filesystem;

fs::path SourceDir();
fs::path BinaryDir();
fs::path DemoSource();
fs::path PackageLibrary();
fs::path ProgramPath();

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::TreeOf;
using testsupport::WriteBytes;

// Names anywhere under root that look like a writer's temporary file.
std::vector<std::string> TemporaryFiles(const fs::path& root);

// Where UTF-8 text meant for a terminal holds a raw control character (C0 other than line
// feed, DEL, C1), "" when it holds none.
std::string RawControl(const std::string& utf8);

// A temporary folder that is drive C: for as long as it lives, with the demo copied to
// C:\Work\Demo.
class DemoDisk : public testsupport::DriveC {
 public:
  explicit DemoDisk(const fs::path& base = fs::temp_directory_path());
  fs::path Demo() const { return Root() / "Work" / "Demo"; }
};

// One step of a run: input for the front window, or an action carried out when the front
// end is asked for its next input (the front window is passed in).
using Step = std::variant<vcl::InputEvent, std::function<void(vcl::TCustomForm&)>>;
// Parses a key script into steps.
std::vector<Step> Keys(const std::string& script);
// Joins lists of steps.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b);
std::vector<Step> Do(std::function<void(vcl::TCustomForm&)> action);

class StepFrontEnd : public vcl::FrontEnd {
 public:
  explicit StepFrontEnd(std::vector<Step> steps) : steps_(std::move(steps)) {}
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override;
  std::size_t Remaining() const { return steps_.size() - next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// An IDE with the add-in loaded, over a DemoDisk, with C:\Work\Demo\Demo.dproj open unless
// told otherwise.
class Road {
 public:
  explicit Road(bool openDemo = true);
  ~Road();
  ide::Ide& Ide() { return *ide_; }
  DemoDisk& Disk() { return disk_; }
  ide::Project* Project() { return ide_->ProjectAt(0); }

  // Picks the wizard and feeds it these steps; returns the steps left unused.
  std::size_t Run(std::vector<Step> steps);
  // Log lines added since the last Run started.
  std::vector<std::string> RunLog() const;
  bool RunLogHas(const std::string& line) const;
  // The run's log lines that show a window ("Form shown: ...", "Box shown: ...").
  std::vector<std::string> Windows() const;

 private:
  DemoDisk disk_;
  std::unique_ptr<ide::Ide> ide_;
  std::size_t logMark_ = 0;
};

// The manifest the dialog starts with: 40 lines, each followed by CR LF.
const std::string& Template();

// The demo's Demo.res with its manifest entry (type 24, name 1) renamed "2", as a save of the
// road writes it.
std::string RenamedDemoRes();

}  // namespace faults
