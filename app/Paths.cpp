#include "Paths.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "Options.h"
#include "rtl/CodePage.h"
#include "rtl/WindowsPath.h"
#include "win/Windows.h"

namespace app {
namespace fs = std::filesystem;

bool LooksLikeWindowsPath(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

namespace {

void CheckReadableFile(const fs::path& linux, const std::string& shown, const std::string& what) {
  std::error_code ec;
  const auto status = fs::status(linux, ec);
  if (ec || !fs::exists(status)) throw UsageError(what + " " + shown + ": no such file");
  if (fs::is_directory(status)) throw UsageError(what + " " + shown + ": is a folder, not a file");
  // Opening a pipe would wait for a writer for ever; a device is no project either.
  if (!fs::is_regular_file(status)) throw UsageError(what + " " + shown + ": not a regular file");
  std::ifstream in(linux, std::ios::binary);
  if (!in) throw UsageError(what + " " + shown + ": cannot be read (" + std::strerror(errno) + ")");
}

}  // namespace

rtl::AnsiString CommandLineFileToWindows(const std::string& path, const std::string& what) {
  if (LooksLikeWindowsPath(path)) {
    // Typed in UTF-8; the IDE speaks the code page. Forward slashes are the user's shorthand.
    rtl::Unholdable unholdable;
    const std::optional<rtl::AnsiString> ansi = rtl::Utf8ToAnsiName(path, &unholdable);
    if (!ansi) throw UsageError(what + " " + path + ": " + rtl::Describe(unholdable, true));
    const rtl::AnsiString windows = rtl::NormalizePath(*ansi);
    auto linux = win::ToLinuxPath(windows);
    if (!linux)
      throw UsageError(what + " " + path + ": drive " + path.substr(0, 2) + " is not mapped");
    CheckReadableFile(*linux, path, what);
    return windows;
  }
  std::error_code ec;
  fs::path linux = fs::weakly_canonical(fs::absolute(fs::path(path)), ec);
  if (ec) linux = fs::absolute(fs::path(path)).lexically_normal();
  CheckReadableFile(linux, path, what);
  std::string why;
  auto windows = win::ToWindowsPath(linux, &why);
  if (!windows) throw UsageError(what + " " + path + ": " + why);
  return *windows;
}

fs::path ProgramDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return self.parent_path();
}

#ifndef RANVIK_INSTALLED_LIBRARIES
#define RANVIK_INSTALLED_LIBRARIES "../lib/ranvik"
#endif
#ifndef RANVIK_INSTALLED_DATA
#define RANVIK_INSTALLED_DATA "../share/ranvik"
#endif

fs::path InstalledLibraryDirectory() {
  return (ProgramDirectory() / RANVIK_INSTALLED_LIBRARIES).lexically_normal();
}

fs::path InstalledDataDirectory() {
  return (ProgramDirectory() / RANVIK_INSTALLED_DATA).lexically_normal();
}

}  // namespace app
