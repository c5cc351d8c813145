// A project file as the IDE last saw it on disk, read and written so that a file another
// program changed since is never overwritten from stale data. Private to platform/ide. Uses
// win/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rtl/System.h"
#include "win/Windows.h"

namespace ide {

using rtl::AnsiString;

// A project file as the IDE last saw it on disk: its bytes and its identity then.
struct KnownFile {
  std::string bytes;
  std::optional<win::FileIdentity> identity;  // none for a file not on disk yet
};

// Reads a whole project file with the identity of the state read: a file that changes while it
// is read is read again. Throws Error starting with `what`.
KnownFile ReadKnownFile(const AnsiString& fileName, const AnsiString& what);

// Writes a project file unless the disk already holds exactly these bytes as the IDE last saw
// them. A file another program changed since is refused, never overwritten; with `createOnly`
// (a file the IDE has not written yet) so is any file of that name. Failed leaves the reason in
// the last error.
enum class Written { No, Yes, Failed };
Written WriteKnownFile(const AnsiString& fileName, std::string_view bytes, KnownFile& known,
                       bool createOnly = false);

}  // namespace ide
