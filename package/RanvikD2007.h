// The package definition's header. The package hands the IDE only GetPackageInfo (PackageInfo.h);
// what its units share, the module handle the definition holds among it, is in PackageModule.h.
#pragma once

#include "PackageModule.h"
