/*
 * Picks the folder that holds the demo project and clones it into a new scratch directory. The
 * folder found goes to CopyDemo, whose result carries the scratch root, mapped as drive C: by the
 * caller, and the project file beneath it. A failed copy ends as UsageError, never as a partial
 * DemoCopy.
 */
#include "Demo.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "Options.h"
#include "Paths.h"

#ifndef RANVIK_SOURCE_DIR
#error "RANVIK_SOURCE_DIR must name the source tree"
#endif

namespace app {
namespace fs = std::filesystem;

fs::path DemoSourceDirectory() {
  // An empty variable counts as unset. A set one is returned unchecked; CopyDemo reports a folder
  // without Demo.dproj.
  if (const char* dir = std::getenv("RANVIK_DEMO_DIR"); dir && *dir) return fs::path(dir);
  // An installed program has its own copy; one run from the build tree takes the sources'.
  std::error_code ec;
  if (fs::path installed = InstalledDataDirectory() / "Demo"; fs::is_directory(installed, ec))
    return installed;
  return fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo";
}

DemoCopy CopyDemo(const fs::path& source) {
  std::error_code ec;
  if (!fs::is_regular_file(source / "Demo.dproj", ec))
    throw UsageError("demo project " + (source / "Demo.dproj").string() +
                     " not found (set RANVIK_DEMO_DIR to its folder)");
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "ranvik-demo-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer; pattern
  // stays intact for the error text.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw UsageError("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
  DemoCopy copy;
  copy.scratch = fs::weakly_canonical(fs::path(buffer.data()), ec);
  if (ec) copy.scratch = fs::absolute(fs::path(buffer.data())).lexically_normal();
  ec.clear();
  const fs::path folder = copy.scratch / "Work" / "Demo";
  fs::create_directories(folder, ec);
  // The target already exists, so the source's contents land directly in Work/Demo. Each step runs
  // only while ec is clear, which preserves the first error for the check below.
  if (!ec) fs::copy(source, folder, fs::copy_options::recursive, ec);
  // A checkout may be read-only; the copy is the user's to change.
  if (!ec)
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) {
    // A half-made copy is no demo: nothing of it is left behind.
    std::error_code ignored;
    // A separate code keeps the copy's own error in ec for the message.
    fs::remove_all(copy.scratch, ignored);
    throw UsageError("cannot copy the demo project into " + folder.string() + ": " + ec.message() +
                     " (the scratch folder is removed again)");
  }
  copy.project = folder / "Demo.dproj";
  return copy;
}

}  // namespace app
