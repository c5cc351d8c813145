// The Windows stand-in: drive letters onto directories, Windows paths onto Linux paths, file
// existence, deletion and the one writer of files the user keeps (temporary file in the same
// folder, renamed into place), ShellExecute, and the controls tests use to make file
// operations fail. Uses rtl/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/System.h"

namespace win {

using rtl::AnsiString;

// ---- Drives and paths -------------------------------------------------------------------

// Maps drive letter (A-Z, either case) onto a Linux directory. Z: maps onto / until changed.
void MapDrive(char letter, const std::filesystem::path& directory);
void UnmapDrive(char letter);
void ResetDrives();  // back to Z: onto / only
std::optional<std::filesystem::path> DriveDirectory(char letter);

// The Linux path of a Windows path ("C:\Work\Demo.dproj"): separators turned, names converted
// from the code page to UTF-8, ".." never climbing above the drive's root, and each component
// that does not exist under its exact name matched case-insensitively against its directory.
// std::nullopt when the path is not absolute on a mapped drive.
std::optional<std::filesystem::path> ToLinuxPath(std::string_view windowsPath);
// The Windows path for a Linux path: the drive whose directory holds it most closely.
std::optional<AnsiString> ToWindowsPath(const std::filesystem::path& linuxPath);

// ---- Files --------------------------------------------------------------------------------

// The reason the last failed call of this thread gave (ERROR_* codes as Windows numbers them).
enum : std::uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_WRITE_FAULT = 29,
  ERROR_DISK_FULL = 112,
};
std::uint32_t GetLastError();
// A message for the last error, naming the path it concerned.
std::string LastErrorMessage();

// True when a file (not a folder) of that name exists.
bool FileExists(std::string_view windowsPath);
bool DirectoryExists(std::string_view windowsPath);
// False (reason kept) for a read-only file (all write bits off), a missing file, a folder, no
// rights, or a fault set by the test controls.
bool DeleteFile(std::string_view windowsPath);

// Reads a whole file; std::nullopt (reason kept) when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath);

// Writes a file the user keeps: a temporary file in the same folder is written in full, synced
// and renamed onto the name, so a failure leaves neither a truncated file nor the temporary
// file. A read-only file of that name is not replaced. False (reason kept) on any failure.
// `fill` writes the content to the open descriptor and throws on failure.
bool WriteFileAtomic(std::string_view windowsPath, const std::function<void(int fd)>& fill);
bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes);
bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes);

// ---- What happened on disk, for the IDE's messages log -------------------------------------

enum class FileEvent { Written, Replaced, Deleted };
using FileObserver = std::function<void(FileEvent, const AnsiString& windowsPath)>;
// Returns an id for RemoveFileObserver.
int AddFileObserver(FileObserver observer);
void RemoveFileObserver(int id);

// ---- Controls for tests: make file operations fail ----------------------------------------

enum class FileOp { Delete, CreateTemp, WriteTemp, RenameTemp };
struct Fault {
  FileOp op;
  std::string pathContains;  // the Windows path (case-insensitive) must contain this; "" = any
  int count = -1;            // how many times it fails; -1 = until cleared
  std::uint32_t error = ERROR_ACCESS_DENIED;
};
void InjectFault(Fault fault);
void ClearFaults();

// ---- Shell --------------------------------------------------------------------------------

using HWND = std::uintptr_t;
inline constexpr int SW_SHOWNORMAL = 1;
// "Open" on an http or https address starts xdg-open with the address as its one argument, no
// shell and no wait; without xdg-open the address is logged. Returns a value > 32 on success,
// as Windows does.
std::intptr_t ShellExecute(HWND owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show);
struct ShellCall {
  AnsiString verb, file, parameters, directory;
  int show = 0;
};
// A seam for tests and the IDE: while set, ShellExecute hands the call to it instead of
// starting anything. Pass nullptr to clear.
void SetShellExecuteHook(std::function<std::intptr_t(const ShellCall&)> hook);

}  // namespace win
