// What the IDE's tests share: a temporary folder that is drive C: for as long as it lives,
// holding a copy of tests/ide/data as C:\Work with the compiled .res files in place.
#pragma once

#include <ostream>
#include <string>

#include "ide/Changes.h"
#include "ide/Ide.h"
#include "support/Disk.h"

namespace idetest {

namespace fs = std::filesystem;

class Sandbox : public testsupport::DriveC {
 public:
  Sandbox();
  // Inode and size: the file writer replaces files, so a new stamp means the file was written.
  std::string Stamp(const std::string& windowsRelative) const;
};

// True when the IDE's messages log holds exactly this line.
bool HasLine(const ide::Ide& ide, const std::string& line);

}  // namespace idetest

namespace ide {
// How a failed expectation shows a change: in the log's words.
void PrintTo(const DiskChange& change, std::ostream* os);
}  // namespace ide
