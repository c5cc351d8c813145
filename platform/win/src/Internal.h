// Pieces shared by the files of the Windows layer: the thread's last error, the fault
// controls and the file observers. Private to platform/win.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win/TestControls.h"
#include "win/Windows.h"

namespace win::detail {

// Records a failure: its code, the Windows path it concerned and what went wrong in words.
void Fail(std::uint32_t error, std::string_view windowsPath, std::string detail);
// The last error as Fail() recorded it, to put back with Fail() after calls that may change it.
struct RecordedError {
  std::uint32_t code = 0;
  std::string path, detail;
};
RecordedError CurrentError();

// The error code for an errno value; `fallback` for anything without a closer match.
std::uint32_t ErrorFromErrno(int err, std::uint32_t fallback);
// Fail() with the code and the text of an errno value.
void FailErrno(int err, std::string_view windowsPath, std::string_view what,
               std::uint32_t fallback);

// ToLinuxPath, with the reason recorded when the path cannot be mapped.
std::optional<std::filesystem::path> MapPath(std::string_view windowsPath);

// The error of the first fault that applies to this operation (and uses it up), if any.
std::optional<std::uint32_t> TakeFault(FileOp op, std::string_view windowsPath);

void Notify(FileEvent event, std::string_view windowsPath);
// Tells the failure observers that `operation` ("Read", "Write", "Delete") failed, with the
// reason the last error holds.
void NotifyFailure(std::string_view operation);

}  // namespace win::detail
