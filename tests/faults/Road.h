// What the fault suites share: a temporary folder mapped as drive C: holding a copy of the demo
// project, the road in process over it (support/Road.h), and pictures of folder trees to
// compare the disk before and after. Uses the IDE, component library and Windows stand-ins.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ide/Ide.h"
#include "support/Disk.h"
#include "support/ManifestTemplate.h"
#include "support/Program.h"
#include "support/Road.h"
#include "vcl/Forms.h"

namespace faults {

namespace fs = std::filesystem;

using testsupport::BinaryDir;
using testsupport::DemoSource;
using testsupport::ManifestTemplate;
using testsupport::PackageLibrary;
using testsupport::ProgramPath;
using testsupport::RunIde;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::SourceDir;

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

// The fault suites' sandbox: a temporary folder that is drive C: for as long as it lives, with
// the demo copied to C:\Work\Demo.
class Sandbox : public testsupport::DriveC {
 public:
  explicit Sandbox(const fs::path& base = fs::temp_directory_path());
  fs::path Demo() const { return Root() / "Work" / "Demo"; }
};

using testsupport::Do;
using testsupport::Keys;
using testsupport::Step;
using testsupport::operator+;

// The road over a Sandbox, with C:\Work\Demo\Demo.dproj open unless told otherwise.
class Road : public testsupport::RoadOn<Sandbox> {
 public:
  explicit Road(bool openDemo = true);
  ide::Project* Project() { return Ide().ProjectAt(0); }
};

// The demo's Demo.res with its manifest entry (type 24, name 1) renamed "2", as a save of the
// road writes it.
std::string RenamedDemoRes();

}  // namespace faults
