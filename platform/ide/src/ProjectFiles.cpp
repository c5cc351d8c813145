// How projects see the disk and the environment: through the Windows layer's drives, with the
// IDE's variables and the process environment.
#include <unistd.h>

#include <cstdlib>

#include "ProjectSource.h"
#include "ide/Project.h"
#include "win/Windows.h"

namespace ide {

namespace {

// Imports and Exists() reach the disk through the Windows layer.
class WindowsFiles : public ProjectFileAccess {
 public:
  bool Exists(const AnsiString& path) const override {
    return win::FileExists(path) || win::DirectoryExists(path);
  }
  std::optional<std::string> Read(const AnsiString& path, std::string* why) const override {
    std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile(path, kMaxReadWhole);
    if (!bytes) {
      if (why) *why = win::LastErrorMessage();
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
};

}  // namespace

const ProjectFileAccess& WindowsProjectFiles() {
  static const WindowsFiles files;
  return files;
}

ProjectEnvironment ProcessProjectEnvironment() {
  // The IDE's folders go on drive C: when it is mapped, else on the first drive that is.
  char drive = 'C';
  if (!win::DriveDirectory('C')) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (win::DriveDirectory(letter)) {
        drive = letter;
        break;
      }
    }
  }
  const char* user = std::getenv("USERNAME");
  if (!user || !*user) user = std::getenv("USER");
  ProjectEnvironment environment = projects::IdeVariables(drive, user && *user ? user : "User");
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    environment.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return environment;
}

}  // namespace ide
