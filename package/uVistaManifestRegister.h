// Registration of the package's wizard with the IDE. Uses ToolsAPI.h.
#pragma once

// Called once by the IDE after loading the package; the IDE owns the wizard from then on.
void Register();
