// How the IDE answers the entry points of ToolsAPI.h: the host library holds them, and the IDE
// hands it its own functions for as long as it is loaded. A package never includes this: it
// calls the entry points and links the host library alone. Uses host/ToolsAPI.h.
#pragma once

#include "ToolsAPI.h"

namespace host {

struct IdeEntryPoints {
  void (*registerPackageWizard)(const IPtr<IOTAWizard>& wizard);
  IPtr<IBorlandIDEServices> (*borlandIDEServices)();
  IPtr<IOTAProject> (*getActiveProject)();
};

// The IDE's functions behind the entry points; nullptr withdraws them, after which each entry
// point raises rtl::Exception("no IDE is running"). The table must outlive its installation.
void SetIdeEntryPoints(const IdeEntryPoints* entryPoints);

}  // namespace host
