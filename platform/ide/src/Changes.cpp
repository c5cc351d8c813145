// The log's words for a change on disk.
#include "ide/Changes.h"

namespace ide {

namespace {

// 24, or "NAME" in double quotes.
std::string Describe(const TOTAResourceId& id) {
  // The quotes keep a resource named "24" apart from the number 24.
  return id.IsInt() ? std::to_string(id.AsInt()) : "\"" + id.AsName() + "\"";
}

}  // namespace

// The inner Describe calls take resource ids, so they reach the overload above and don't recurse.
std::string Describe(const DiskChange& change) {
  switch (change.kind) {
    case DiskChange::Kind::Written:
      return "written " + change.file;
    case DiskChange::Kind::Replaced:
      return "replaced " + change.file;
    case DiskChange::Kind::Deleted:
      return "deleted " + change.file;
    case DiskChange::Kind::ResourceRenamed: {
      std::string line = "renamed resource in " + change.file + ": type " +
                         Describe(change.oldType) + ", name " + Describe(change.oldName) + " -> ";
      // The new type appears only if it changed: type 10, name 1 -> 2, but type 10, name 1 -> type
      // 11, name 1.
      line += change.newType == change.oldType
                  ? Describe(change.newName)
                  : "type " + Describe(change.newType) + ", name " + Describe(change.newName);
      return line;
    }
  }
  // Reached only when kind matches no case.
  return {};
}

}  // namespace ide
