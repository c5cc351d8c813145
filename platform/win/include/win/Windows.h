// The Windows stand-in: drive letters onto directories, Windows paths onto Linux paths, file
// existence, deletion and the one writer of files the user keeps (temporary file in the same
// folder, renamed into place), observers of what changed on disk, and ShellExecute. The
// controls tests use to make these fail or to catch ShellExecute are in win/TestControls.h.
// Uses rtl/.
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

// Maps drive letter (A-Z, either case) onto a Linux directory (made absolute; it need not exist
// yet). Z: maps onto / until changed. Another letter throws std::invalid_argument.
void MapDrive(char letter, const std::filesystem::path& directory);
void UnmapDrive(char letter);
void ResetDrives();  // back to Z: onto / only
std::optional<std::filesystem::path> DriveDirectory(char letter);

// The Linux path of a Windows path ("C:\Work\Demo.dproj"): separators turned, names converted
// from the code page to UTF-8, ".." never climbing above the drive's root, and each component
// that does not exist under its exact name matched case-insensitively against its directory.
// Forward slashes count as separators too, and in a double-byte code page a trail byte is never
// taken for one. Once a component is missing, the rest is kept as given (so the last component
// may be a file about to be created, and a missing folder shows as such when the path is used).
// std::nullopt when the path is not absolute on a mapped drive ("C:\...") or holds a NUL.
std::optional<std::filesystem::path> ToLinuxPath(std::string_view windowsPath);
// The Windows path for a Linux path (made absolute and normalized, without touching the disk):
// the drive whose directory holds it most closely, the earlier letter on a tie. Names are
// converted to the code page. std::nullopt when no drive holds it.
std::optional<AnsiString> ToWindowsPath(const std::filesystem::path& linuxPath);

// ---- Files --------------------------------------------------------------------------------

// The reason the last failed call of this thread gave (ERROR_* codes as Windows numbers them).
enum : std::uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,  // not an absolute path on a mapped drive
};
std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);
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
// The new file gets the permission bits of the file it replaces, 0644 when there was none.

// Writes all bytes to fd, retrying short writes; throws std::system_error (with errno) on a
// failure, which WriteFileAtomic turns into the matching reason. For use inside `fill`.
void WriteAll(int fd, std::span<const std::uint8_t> bytes);

// ---- What happened on disk, for the IDE's messages log -------------------------------------

enum class FileEvent { Written, Replaced, Deleted };
// Called after the change is on disk, with the Windows path as the caller gave it. Written is
// a new file, Replaced a file that was there before. Observers must not throw (an exception is
// dropped, the operation stays a success).
using FileObserver = std::function<void(FileEvent, const AnsiString& windowsPath)>;
// Returns an id for RemoveFileObserver.
int AddFileObserver(FileObserver observer);
void RemoveFileObserver(int id);

// ---- Shell --------------------------------------------------------------------------------

using HWND = std::uintptr_t;
inline constexpr int SW_SHOWNORMAL = 1;
// "Open" (any case) on an http or https address starts xdg-open with the address (in UTF-8) as
// its one argument, no shell and no wait (the child is reaped in the background); without
// xdg-open the line "ShellExecute: would open <address>" goes to stderr. Returns a value > 32
// on success, as Windows does. Another verb or a file that is not such an address gives
// SE_ERR_NOASSOC; an address with spaces or control characters gives SE_ERR_FNF; a start that
// fails gives SE_ERR_ACCESSDENIED. Parameters and directory are not used for an address.
inline constexpr std::intptr_t SE_ERR_FNF = 2;
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;
std::intptr_t ShellExecute(HWND owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show);

}  // namespace win
