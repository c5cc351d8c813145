// Evaluation of an MSBuild project file as MSBuild does it before any target runs: properties
// and imports in document order (environment and reserved properties first), then the items
// of the project file itself with the final properties. Also the XML loading that names a
// fault by file, line and column. Private to platform/projects. Uses
// MsBuildCondition, rtl/ and pugixml.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "projects/Error.h"
#include "projects/MsBuildEnvironment.h"

namespace projects::msbuild {

struct Item {
  std::string type;     // element name: DelphiCompile, DCCReference, None...
  std::string include;  // one entry of the Include list, expanded and unescaped (UTF-8)
  std::string form;     // the Form metadata, "" when none
};

struct Evaluation {
  LayeredProperties properties;  // values as set: escapes kept
  std::vector<Item> items;
  std::vector<std::string> warnings;
};

// Imports nested deeper than this are refused (a chain this long is a fault, not a design).
inline constexpr int kMaxImportDepth = 32;
// The same for Choose inside When inside Choose.
inline constexpr int kMaxChooseDepth = 32;

// `files` may be nullptr: then no file exists. `what` names the kind of file in the error for a
// root that is not <Project> ("Delphi project").
Evaluation Evaluate(std::string_view xml, const AnsiString& fileName,
                    const ProjectFileAccess* files, const ProjectEnvironment& environment,
                    const char* what);

// The place of a byte offset in `text` (the column in characters).
Place Locate(const AnsiString& fileName, std::string_view text, std::size_t offset);

// Parses XML; a fault throws projects::Error "FILE:LINE:COLUMN: XML error: ...".
pugi::xml_document LoadXml(std::string_view xml, const AnsiString& fileName);

// The document's <Project> root; anything else throws projects::Error saying the file is not a
// `what`.
pugi::xml_node ProjectRoot(const pugi::xml_document& doc, const AnsiString& fileName,
                           const char* what);

}  // namespace projects::msbuild
