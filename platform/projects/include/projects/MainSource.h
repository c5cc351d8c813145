// What a project's main source (.dpr, .dpk) says about the file it builds: its first keyword and
// the directives that change the target's name. Uses rtl/.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projects/Error.h"
#include "rtl/System.h"

namespace projects {

enum class ProjectKind { Program, Library, Package };

// What the main source says about the file it builds.
struct MainSourceInfo {
  ProjectKind kind = ProjectKind::Program;
  std::optional<AnsiString> extension;  // from {$E ext} or {$EXTENSION ext}, dot included
  AnsiString libPrefix;                 // {$LIBPREFIX 'x'}
  AnsiString libSuffix;                 // {$LIBSUFFIX 'x'}
  // Where the name after the keyword stands in the text ("Demo" in "program Demo;").
  std::size_t nameOffset = 0;
  std::size_t nameLength = 0;
  // Directives ignored, each "FILE:LINE:COLUMN: what" (an extension that names a folder).
  std::vector<std::string> warnings;

  // ".exe", ".dll", ".bpl" or the {$E} override where it applies.
  AnsiString TargetExtension() const;
};

// Reads the first keyword (program, library, package) and the directives that change the
// target's name. std::nullopt when the first keyword is none of those (a unit, an empty file).
// A {$IF} nested past a bound throws projects::Error "FILE:LINE:COLUMN: ..." naming `fileName`; an
// {$E}, {$LIBSUFFIX} or {$LIBPREFIX} whose value holds a folder separator, a drive or ".." is
// ignored with a warning naming it.
std::optional<MainSourceInfo> ParseMainSource(std::string_view text,
                                              const AnsiString& fileName = "<main source>");

}  // namespace projects
