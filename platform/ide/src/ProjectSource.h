// What the IDE opens when it is given a file: a .dproj as it lies on disk, or for a main source
// or a .bdsproj without a .dproj beside it, the 2007 project file made from the older options
// (as the 2007 IDE upgrades such a project). Private to platform/ide.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "projects/ProjectFile.h"
#include "rtl/System.h"
#include "win/Windows.h"

namespace ide {

using rtl::AnsiString;

struct ProjectSource {
  AnsiString fileName;      // the .dproj, normalised; it does not exist yet for an imported project
  std::string text;         // for an imported project, the .dproj made from the older options
  AnsiString importedFrom;  // "" for a .dproj read from disk; else the file the options came
                            // from (the main source itself when there were none)
};

// Throws Error naming the file: one that is not a project the IDE opens says which kinds it
// opens.
ProjectSource LocateProject(const AnsiString& fileName);

// Refuses a file named like an XML project that holds no XML at all (a text, an image) as
// such, rather than with a parser's offset.
void CheckLooksLikeXml(std::string_view text, const AnsiString& fileName);
// .groupproj, .bdsgroup and .bpg.
bool IsGroupFile(std::string_view path);
// Refuses, naming the kinds the IDE opens, a file that is neither a project nor a group.
void CheckOpenable(const AnsiString& fileName);

// The most the IDE reads whole of a file it opens (a project, a group, an import, a main
// source, an option file) or copies on Save As: real ones are a few megabytes at most, and a
// larger one is refused before it is held in memory.
inline constexpr std::size_t kMaxReadWhole = 64u << 20;

// The file's bytes; `what` starts the message of an Error (usually the file's own name). One of
// more than kMaxReadWhole bytes is refused, saying so.
// With `identity`, it is set to the identity of the state read, or std::nullopt when the file
// changed while it was read.
std::string ReadWholeFile(const AnsiString& fileName, const AnsiString& what,
                          std::optional<win::FileIdentity>* identity = nullptr);

// The key (rtl::PathKey) of the project file a path opens as: X.dpr, X.dpk and X.bdsproj open
// X.dproj.
AnsiString ProjectKey(std::string_view path);

}  // namespace ide
