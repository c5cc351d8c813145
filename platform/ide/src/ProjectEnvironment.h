// The environment projects are evaluated with, kept between projects. Private to platform/ide.
#pragma once

#include "projects/MsBuildEnvironment.h"

namespace ide {

// ProcessProjectEnvironment() as it is now, rebuilt only when the process environment, the
// user or the IDE's drive has changed since this thread last asked: a group opens thousands of
// projects with the same one, and building it again cost each of them a hundred strings.
const projects::ProjectEnvironment& CurrentProjectEnvironment();

}  // namespace ide
