// What a command changed on disk, as the IDE's file observers and its resource editor saw it:
// a list of typed changes the IDE hands out, and the words its messages log uses for each.
// Uses host/ and rtl/.
#pragma once

#include <string>

#include "ToolsAPI.h"

namespace ide {

struct DiskChange {
  enum class Kind {
    Written,          // a new file
    Replaced,         // a file that was there before, rewritten
    Deleted,          //
    ResourceRenamed,  // an entry of a project's .res got another type or name
  };
  Kind kind = Kind::Written;
  AnsiString file;  // the Windows path: the file, or the .res holding the entry
  // Only for ResourceRenamed: the entry's type and name before and after.
  TOTAResourceId oldType, oldName, newType, newName;

  friend bool operator==(const DiskChange&, const DiskChange&) = default;
};

// The change in the log's words (code-page text): "replaced C:\Work\App.res", or
// "renamed resource in C:\Work\App.res: type 24, name 1 -> "2"" (the new type is named
// only when it changed).
std::string Describe(const DiskChange& change);

}  // namespace ide
