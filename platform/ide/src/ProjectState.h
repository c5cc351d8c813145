// An open project's state: its files as the IDE last saw them, what it read from them and
// what is pending for the next save. Shared by the project's own code and the IDE's test
// controls. Private to platform/ide.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KnownFile.h"
#include "ide/Changes.h"
#include "projects/ProjectFile.h"
#include "res/ResFile.h"
#include "rtl/SysUtils.h"
#include "rtl/WindowsPath.h"

namespace ide {

using projects::MainSourceInfo;

// An open .res: its entry data stays in the file until a save copies it across.
struct Resources {
  AnsiString fileName;
  res::ResFile file;
};

struct ProjectState {
  AnsiString fileName;
  KnownFile dproj;  // bytes as read or last written
  bool dprojBom = false;
  std::unique_ptr<pugi::xml_document> doc;  // parsed on the first change
  bool dprojModified = false;
  // As evaluated, but for its properties: the IDE reads one of them, kept below, so the rest
  // are not held for as long as the project is open.
  projects::ProjectFileInfo info;
  std::string commonDir;  // BDSCOMMONDIR as the project saw it (UTF-8)
  MainSourceInfo main;
  KnownFile mainSource;
  std::unique_ptr<Resources> resources;
  std::string resourceRefusal;
  // Changes of the resource file not yet on disk, for the summary once they are.
  std::vector<DiskChange> resourceChanges;
  // Set by the test controls: saves declined, the next save moved (as Save As does).
  bool declineSaves = false;
  std::optional<AnsiString> moveTo;
  // Module files are asked for one index at a time, so the list is kept until it changes.
  mutable std::vector<AnsiString> moduleFiles;
  mutable bool moduleFilesValid = false;
  // The last save through the IDE failed: leaving asks whether to save it again.
  bool saveFailed = false;
  int saveCount = 0;        // every call of Save, declined and failed ones included
  AnsiString importedFrom;  // until a save has written the .dproj

  AnsiString Folder() const { return rtl::ExtractFilePath(fileName); }
  AnsiString MainSourcePath() const { return rtl::ResolvePath(Folder(), info.mainSource); }

  // The .dproj as a document, parsed from the bytes read when it is first needed.
  pugi::xml_document& Doc();
  // The document as the .dproj is written: as read, byte-order mark included.
  std::string SerializeDoc();

  // Adds an item after the last one of the same kind (or at the end of the first item group),
  // keeping the file's indentation.
  pugi::xml_node AddItem(const char* kind, const AnsiString& include);

  // Item paths in the .dproj rewritten for a project file in another folder.
  void RebaseItems(const AnsiString& newFolder, const AnsiString& newMainSource);
};

}  // namespace ide
