// What the add-in's tests share: a temporary folder mapped as drive C: with Delphi 2007 projects
// copied into it, a stand-in IDE with the built package loaded, and a front end that drives the
// modal windows from a key script while recording what each window showed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ide/Ide.h"
#include "support/Disk.h"
#include "vcl/Forms.h"
#include "vcl/KeyScript.h"

namespace pkgtest {

namespace fs = std::filesystem;

// A temporary folder that is drive C: for as long as it lives, filled from tests/package/data.
class Sandbox : public testsupport::DriveC {
 public:
  // Copies a folder of tests/package/data to a folder of C:.
  void CopyData(const std::string& dataFolder, const std::string& windowsRelative) const;
  // Copies one of the compiled test resource files ("WithManifest", "NoManifest") to a file of C:.
  void CopyRes(const std::string& resName, const std::string& windowsRelative) const;
  // Adds to a resource file of C: a second manifest entry, already under the text name "2"
  // (as an earlier save's rename leaves it), beside the one with the integer name 1.
  void AddRenamedManifest(const std::string& windowsRelative) const;
};

// What a window showed while it waited for input.
struct Seen {
  std::string className;
  std::string caption;
  // Box windows: the message; the manifest dialog: the warning.
  std::string message;
  // The manifest dialog's editor, when the window has one.
  std::string memoText;
  bool hasMemo = false;
};

// Feeds a key script to the modal windows and records each window as it first comes to the
// front (and again whenever it comes back to the front).
class Driver : public vcl::FrontEnd {
 public:
  explicit Driver(const std::string& script = "");
  ~Driver() override;
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override;

  // Called with the front window each time it is asked for input, before the script's step.
  std::function<void(vcl::TCustomForm&)> onInput;
  const std::vector<Seen>& Windows() const { return seen_; }
  std::size_t Remaining() const { return script_.Remaining(); }

 private:
  std::ostringstream snapshots_;
  vcl::ScriptFrontEnd script_;
  vcl::TCustomForm* last_ = nullptr;
  std::vector<Seen> seen_;
};

// The path of the built package library.
fs::path PackageLibrary();

// An IDE with the package loaded and a driver installed for the length of a test.
class Session {
 public:
  Session();
  ~Session();
  ide::Ide& Ide() { return *ide_; }
  Sandbox& Disk() { return disk_; }
  // Opens a file of C: ("Work\\Demo\\Demo.dproj").
  void Open(const std::string& windowsPath);
  // Copies the test application (target C:\Out\App.exe) to that folder of C:, makes its output
  // folder and opens it.
  void OpenApp(const std::string& windowsFolder);
  // Runs the wizard with a key script; the driver stays for inspection until the next Run.
  // onInput sees the front window each time it is asked for input.
  Driver& Run(const std::string& script, std::function<void(vcl::TCustomForm&)> onInput = nullptr);
  Driver& LastDriver() { return *driver_; }
  // Log lines added since the last Run started.
  std::vector<std::string> RunLog() const;
  bool RunLogHas(const std::string& line) const;

 private:
  Sandbox disk_;
  std::unique_ptr<ide::Ide> ide_;
  std::unique_ptr<Driver> driver_;
  std::size_t logMark_ = 0;
};

// The 40 lines of the default manifest, each followed by CR LF.
const std::string& DefaultManifest();

}  // namespace pkgtest
