// A call of the tools interface that a test makes raise, as the IDE keeps it until the call
// comes (see ide/TestControls.h). Uses only the standard library.
#pragma once

#include <string>

namespace ide {

// Calls of the tools interface that tests can make raise, by name: "BorlandIDEServices",
// "GetActiveProject", "GetModule", "GetModuleFileEditor", "GetProjectOptions", "GetTargetName",
// "GetFileName", "Save", "FindEntry", "Change", "AddFile", "GetActiveProject(group)".
struct CallFault {
  std::string call;
  int count = -1;  // how many calls fail; -1 until cleared
  std::string message = "Access violation";
};

}  // namespace ide
