// What the add-in's tests share: a temporary folder mapped as drive C: with Delphi 2007 projects
// copied into it, and the road in process over it (support/Road.h): the built package loaded,
// its windows driven from a key script while what each showed is recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "ide/Ide.h"
#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Road.h"

namespace pkgtest {

namespace fs = std::filesystem;

// The add-in suite's sandbox: a temporary folder that is drive C: for as long as it lives,
// filled from tests/package/data.
class Sandbox : public testsupport::DriveC {
 public:
  // Copies a folder of tests/package/data to a folder of C:.
  void CopyData(const std::string& dataFolder, const std::string& windowsRelative) const;
  // Copies one of the compiled test resource files ("WithManifest", "NoManifest") to a file of C:.
  void CopyRes(const std::string& resName, const std::string& windowsRelative) const;
  // Adds to a resource file of C: a second manifest entry, already under the text name "2"
  // (as an earlier save's rename leaves it), beside the one with the integer name 1.
  void AddRenamedManifest(const std::string& windowsRelative) const;
  // Adds to a resource file of C: a second manifest entry named 1, for another language.
  void AddManifestInLanguage(const std::string& windowsRelative, std::uint16_t language) const;
};

using testsupport::Do;
using testsupport::Keys;
using testsupport::PackageLibrary;
using testsupport::Seen;
using testsupport::StepFrontEnd;
using testsupport::operator+;

// The road (support/Road.h) over a Sandbox, for the length of a test.
class Road : public testsupport::RoadOn<Sandbox> {
 public:
  // Copies the test application (target C:\Out\App.exe) to that folder of C:, makes its output
  // folder and opens it.
  void OpenApp(const std::string& windowsFolder);
  // Copies the demo to C:\Work\Demo with these resources as its Demo.res, runs `beforeOpen`,
  // opens it and returns it.
  ide::Project* OpenDemo(const std::string& resources = "WithManifest",
                         const std::function<void()>& beforeOpen = nullptr);
  // The last run's windows as they came to the front: the manifest dialog as "dialog", a box
  // by its caption.
  std::vector<std::string> Fronts();
};

using testsupport::ManifestTemplate;

}  // namespace pkgtest
