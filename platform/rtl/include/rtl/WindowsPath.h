// Windows path algebra on code-page text: splitting, normalising, resolving and relating paths
// and comparing them as the platform compares file names. Text only, no disk access; in a
// double-byte code page whole characters are walked, so a trail byte is never a separator.
// The file-name parts of SysUtils.h take the same walk. Uses the standard library and rtl's code
// page and text helpers.
#pragma once

#include <string_view>
#include <vector>

#include "rtl/System.h"

namespace rtl {

// "\" or "/": the platform takes both as a separator.
bool IsPathSeparator(char c);

// `path` ending in a separator: "\" appended unless its last character already is one (a
// trail byte that looks like "\" is not).
AnsiString IncludeTrailingPathDelimiter(std::string_view path);

// A path's root ("C:\" with the drive letter upper-cased, "\\server\share\", "\" or "" for a
// relative path) and its names after "." and empty parts are dropped and ".." has taken the
// name before it away. ".." never climbs above a root; a relative path keeps its leading "..".
struct PathParts {
  AnsiString root;
  std::vector<AnsiString> names;
};
PathParts SplitPath(std::string_view path);

// "C:\a\.\b\..\c" -> "C:\a\c": SplitPath joined with "\". A trailing separator goes (but a
// bare root stays "C:\"). Letter case is kept.
AnsiString NormalizePath(std::string_view path);

// A path as written in a project file, taken from `folder` when it is relative; a path starting
// with "\" is taken on folder's drive. The result is normalised.
AnsiString ResolvePath(std::string_view folder, std::string_view path);

// A plain relative name such as "Units\uMain.pas": no ".", "..", empty parts, "/", drive or
// non-ASCII byte, so appending it to a normalised folder gives a normalised path.
bool IsPlainRelative(std::string_view path);

// True when the paths name the same file: normalised, then compared as file names.
bool SamePath(std::string_view a, std::string_view b);

// `path` written relative to `folder` when it lies inside it, otherwise `path` normalised.
AnsiString RelativeTo(std::string_view folder, std::string_view path);

// `path` written from `folder` as a group file writes its members: relative, climbing with ".."
// when it lies beside rather than below; a path on another root stays full.
AnsiString RelativePath(std::string_view folder, std::string_view path);

// True when `path` lies below `folder` (both full paths; the folder itself is not below).
bool IsPathInside(std::string_view path, std::string_view folder);

// True for a relative path that stays inside the folder it is relative to: no leading "..",
// root or drive once normalised.
bool StaysInside(std::string_view relative);

// A normalised path in one letter case, for sets and maps of files: two paths have the same key
// when SamePath says they name the same file.
AnsiString PathKey(std::string_view path);

// The file's extension is `ext` (dot included), compared as file names are.
bool HasFileExt(std::string_view path, std::string_view ext);

// The file part without its extension: "C:\Work\Demo.dproj" -> "Demo".
AnsiString ExtractFileBaseName(std::string_view path);

}  // namespace rtl
