// Finding the project the add-in works on, the editor of its resource file, and taking the
// project's embedded manifest out of play. Sees the IDE only through ToolsAPI.h.
#pragma once

#include <cstdint>
#include <optional>

#include "ToolsAPI.h"

// The active project of the first project group among the open modules (which may be nothing);
// without a group, the first project module; nothing when neither is open.
IPtr<IOTAProject> GetCurrentProject();

// The resource-file editor of the current project, or nothing.
IPtr<IOTAProjectResource> GetProjectResource();

// What became of the current project's embedded manifest (type 24, integer name 1) once
// DeleteProjectManifest is done: each field says one way in which it still applies.
struct TManifestRename {
  AnsiString resourceFile;  // the project's resource file, when it holds such an entry
  // The file already holds a manifest entry named "2" in that language: nothing was renamed.
  bool nameTaken = false;
  // The rename raised this message: nothing was renamed.
  AnsiString renameFailure;
  // Renamed in the open resource file, but the save after it did not write it (yet).
  bool unsaved = false;
  // A second entry of type 24 named 1, for another language, left as it is.
  std::optional<std::uint16_t> otherLanguage;

  bool StillApplies() const {
    return nameTaken || !renameFailure.empty() || unsaved || otherLanguage.has_value();
  }
};

// Whether the resource file on disk (a Windows path) still holds a manifest entry of type 24
// and integer name 1 in any language: true also when that cannot be told (the file cannot be
// read, or is malformed before such an entry), so a warning is never dropped for want of
// knowing. The open copy says what the IDE holds; this, what a build would link.
bool ResourceFileHoldsManifest(const AnsiString& resourceFile);

// Renames the current project's manifest entry (type 24, integer name 1) to the text name "2",
// keeping its data, and saves the project when it found one. Nothing happens without a resource
// editor or without such an entry. A failure while renaming or saving does not reach the
// caller: the result says what still applies (a failure while finding the entry leaves it
// unknown whether there is one, and says nothing).
TManifestRename DeleteProjectManifest();
