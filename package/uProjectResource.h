// Finding the project the add-in works on, the editor of its resource file, and taking the
// project's embedded manifest out of play. Sees the IDE only through ToolsAPI.h.
#pragma once

#include <optional>

#include "ToolsAPI.h"

// The active project of the first project group among the open modules (which may be nothing);
// without a group, the first project module; nothing when neither is open.
IPtr<IOTAProject> GetCurrentProject();

// The resource-file editor of the current project, or nothing.
IPtr<IOTAProjectResource> GetProjectResource();

// Renames the current project's manifest entry (type 24, integer name 1) to the text name "2",
// keeping its data, and saves the project when it found one. Nothing happens without a resource
// editor or without such an entry; a failure while renaming or saving is swallowed. When the
// resource file already holds a manifest entry named "2", the rename is refused and the result
// is that file's name: the embedded manifest still applies. Otherwise nothing.
std::optional<AnsiString> DeleteProjectManifest();
