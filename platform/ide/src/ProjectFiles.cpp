// How projects see the disk and the environment: through the Windows layer's drives, with the
// IDE's variables and the process environment.
#include <unistd.h>

#include <cstdlib>

#include "ProjectEnvironment.h"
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

namespace {

// The IDE's folders go on drive C: when it is mapped, else on the first drive that is.
char IdeDrive() {
  if (win::DriveDirectory('C')) return 'C';
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (win::DriveDirectory(letter)) return letter;
  return 'C';
}

std::string_view UserName() {
  const char* user = std::getenv("USERNAME");
  if (!user || !*user) user = std::getenv("USER");
  return user && *user ? user : "User";
}

// Calls `each(name, value)` for every variable of the process environment that has a name.
template <typename Each>
void ForEachVariable(Each each) {
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    each(text.substr(0, eq), text.substr(eq + 1));
  }
}

}  // namespace

ProjectEnvironment ProcessProjectEnvironment() {
  ProjectEnvironment environment = projects::IdeVariables(IdeDrive(), UserName());
  ForEachVariable([&](std::string_view name, std::string_view value) {
    environment.emplace_back(std::string(name), std::string(value));
  });
  return environment;
}

const ProjectEnvironment& CurrentProjectEnvironment() {
  thread_local ProjectEnvironment environment;
  thread_local std::size_t ideVariables = 0;  // how many of its first pairs are the IDE's
  thread_local char drive = 0;
  thread_local std::string user;
  // Compared where it lies, without a string built: the same drive and user give the same
  // IDE variables, and the rest must be the process environment pair for pair.
  const char nowDrive = IdeDrive();
  const std::string_view nowUser = UserName();
  bool same = drive == nowDrive && user == nowUser;
  std::size_t at = ideVariables;
  if (same) {
    ForEachVariable([&](std::string_view name, std::string_view value) {
      same = same && at < environment.size() && environment[at].first == name &&
             environment[at].second == value;
      ++at;
    });
  }
  if (!same || at != environment.size()) {
    environment.clear();
    drive = 0;  // until it is whole again
    environment = ProcessProjectEnvironment();
    ideVariables = projects::IdeVariables(nowDrive, nowUser).size();
    user = std::string(nowUser);
    drive = nowDrive;
  }
  return environment;
}

}  // namespace ide
