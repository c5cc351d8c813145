/*
 * Finds the program's folder through the /proc/self/exe link and derives the library and data
 * folders from it. The two relative paths can be set by the build.
 */
#include "Paths.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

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
  // Resolves the dots as text, without the disk: /opt/bin/../lib/ranvik becomes /opt/lib/ranvik.
  return (ProgramDirectory() / RANVIK_INSTALLED_LIBRARIES).lexically_normal();
}

fs::path ProgramLibrary(const std::string& name) {
  const fs::path beside = ProgramDirectory() / name;
  std::error_code ec;
  return fs::exists(beside, ec) ? beside : InstalledLibraryDirectory() / name;
}

fs::path InstalledDataDirectory() {
  return (ProgramDirectory() / RANVIK_INSTALLED_DATA).lexically_normal();
}

}  // namespace app
