// Controls for tests of the Windows layer and of what runs on it: make file operations fail as
// a full disk or a denied right would, and catch ShellExecute calls instead of starting a
// program. Not part of the Windows surface the add-in sees. Uses win/Windows.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/Windows.h"

namespace win {

// ---- File operations that fail --------------------------------------------------------------

enum class FileOp { Delete, CreateTemp, WriteTemp, RenameTemp, PutInPlace, Look };
// CreateTemp fails making the temporary file, WriteTemp fails after the content was written to
// it (as a full disk would), RenameTemp fails before the file's last checks, PutInPlace after
// them, at the step that puts it in place; each leaves no temporary file and the old file
// untouched. Look fails looking at an entry (its existence, identity, deletability, or opening
// it to read) with the error given, as a failing disk (ERROR_READ_FAULT) or a denied right
// would, where "no such file" would be ERROR_FILE_NOT_FOUND. Faults apply in the order
// injected; a count of 0 adds none.
struct Fault {
  FileOp op;
  std::string pathContains;  // the Windows path (case-insensitive) must contain this; "" = any
  int count = -1;            // how many times it fails; -1 = until cleared
  std::uint32_t error = ERROR_ACCESS_DENIED;
  // pathContains must then be the path's whole file name ("Demo.dpr" and not "Demo.dproj").
  bool wholeName = false;
  // When set, the operation does not fail: it is held at that point while this runs (a test
  // acting as another program there), then goes on. RenameTemp holds a write before its last
  // checks of the name, PutInPlace after every check, just before the file is put in place.
  std::function<void()> hold = {};
};
void InjectFault(Fault fault);
void ClearFaults();

// ---- ShellExecute calls caught ------------------------------------------------------------

struct ShellCall {
  AnsiString verb, file, parameters, directory;
  int show = 0;
};
// While set, ShellExecute hands each call that passed its own checks (verb, address) to the hook
// instead of starting anything, and returns what the hook returns. Pass nullptr to clear.
void SetShellExecuteHook(std::function<std::intptr_t(const ShellCall&)> hook);

}  // namespace win
