// The Windows stand-in: drive letters onto directories, Windows paths onto Linux paths, file
// existence, deletion and the one writer of files the user keeps (temporary file in the same
// folder, renamed into place), observers of what changed on disk, and ShellExecute. The
// controls tests use to make these fail or to catch ShellExecute are in win/TestControls.h.
// Uses rtl/ and base/ (the file stamp for the identity of a file, the write loop).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileStamp.h"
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
// converted to the code page, never with "?" for a character it lacks. std::nullopt when no drive
// holds it or the code page cannot hold a name below the drive's folder, with *why set to a
// sentence saying which (UTF-8, for the program's own messages).
std::optional<AnsiString> ToWindowsPath(const std::filesystem::path& linuxPath,
                                        std::string* why = nullptr);
// The Windows path of a file the user named (on the command line, in UTF-8), which must exist
// and be a readable file: one with a drive letter ("C:\..." or "C:/...") is taken as it stands,
// in the code page and normalised, on a drive that is mapped; any other is a Linux path, made
// absolute with its links resolved and mapped as ToWindowsPath maps it. std::nullopt with *why
// set to what is wrong, in UTF-8 ("no such file", "drive Q: is not mapped", ...).
std::optional<AnsiString> UserFileToWindows(std::string_view utf8, std::string* why = nullptr);

// ---- Files --------------------------------------------------------------------------------

// The reason the last failed call of this thread gave (ERROR_* codes as Windows numbers them).
enum : std::uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_FILE_EXISTS = 80,  // a file that was to be created is there already
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,    // not an absolute path on a mapped drive
  ERROR_FILE_TOO_LARGE = 223,  // larger than the reader takes
  ERROR_FILE_INVALID = 1006,   // another program changed the file since it was read
};
std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);
// A message for the last error in plain words (never the platform's error-code sentences), naming
// the path it concerned and what to do where there is something to do, such as
// "C:\\Work\\App.res: the file is read-only; make it writable, then try again.".
std::string LastErrorMessage();

// What tells one state of a file on disk from another without reading it: a file replaced,
// rewritten or touched by another program has another identity. The same value the resource
// file keeps for its source, so the two compare directly.
using FileIdentity = base::FileStamp;
// The identity of a regular file (links followed); std::nullopt (reason kept) when there is
// none: missing, a folder, a device or a pipe.
std::optional<FileIdentity> GetFileIdentity(std::string_view windowsPath);

// True when a file (not a folder) of that name exists. False with the reason kept otherwise:
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is not there (LastErrorIsAbsence), another
// code when it could not be looked at (a failing disk, a denied right), which is not absence.
bool FileExists(std::string_view windowsPath);
bool DirectoryExists(std::string_view windowsPath);
// Whether the last error says only that a file or its folder is not there.
inline bool LastErrorIsAbsence() {
  return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}
// False (reason kept) for a read-only file (all write bits off), a folder, no rights, or a
// fault set by the test controls. A file already gone from a folder that is there (another
// program was quicker) counts as deleted: true, with no Deleted event.
bool DeleteFile(std::string_view windowsPath);
// Whether DeleteFile would remove the file now, without removing it: the same refusals, the
// same reasons kept, and a Delete fault set by the test controls applies (and is used up). A
// file that could be deleted can also be replaced by WriteFileAtomic, so a caller about to
// replace a file asks this first to tell "may not replace it" from "could not write". An
// immutable or append-only file (or an append-only folder) is refused as the deletion would be.
bool CheckDeleteFile(std::string_view windowsPath);
// CheckDeleteFile, with `identity` set to the entry's own identity (a link's, not its target's)
// when it is there and deletable, none when it is not there: for a write that is to replace only
// the state checked (WriteOptions::replaceOnly, or createOnly when there was none).
bool CheckDeleteFile(std::string_view windowsPath, std::optional<FileIdentity>& identity);

// Reads a whole regular file; std::nullopt (reason kept) when it cannot be read. A pipe or a
// device is refused without being read, so it never blocks. A file of more than `maxSize`
// bytes (also one that grows past it while it is read) is refused with ERROR_FILE_TOO_LARGE
// before its bytes are held.
std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath,
                                                  std::size_t maxSize = SIZE_MAX);
// The same, and `identity` set to the identity of the state whose bytes were read, taken from
// the descriptor that read them (so it belongs to those bytes, whatever the name points to by
// then); std::nullopt when the file changed while it was read, for the caller to read it again.
std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath, std::size_t maxSize,
                                                  std::optional<FileIdentity>& identity);

// Writes a file the user keeps: a temporary file in the same folder is written in full, synced
// and renamed onto the name, so a failure leaves neither a truncated file nor the temporary
// file. The temporary file has no name while it is written where the file system allows it,
// so a process killed then leaves nothing; it is named ".<name>.ranvik-tmp~<pid>.<start>-XXXXXX"
// where the file system does not allow that, and, when it replaces a file, for the moment
// between taking a name and the rename. A later write into that folder removes those whose
// process is gone (no process of that id started at that time), if they are regular files of
// this user with no other name, so one a killed save left does not stay. A read-only file of that
// name is not replaced, nor anything but a regular file. Through a symbolic link the file it points
// to is replaced and the link kept, unless replaceLink says otherwise. The new file gets the
// permission bits of the file it replaces (0644 when there was none) and, where the process may set
// them, its owner and group. False (reason kept) on any failure. `fill` writes the content to the
// open descriptor (open for reading too, to read back what it wrote) and throws on failure.
struct WriteOptions {
  // Replace only this state of the file: when the file on disk has another identity (another
  // program changed it since it was read) the write is refused with ERROR_FILE_INVALID.
  // A file that is not there is written anew.
  std::optional<FileIdentity> replaceOnly;
  // With replaceOnly: the bytes that state held, as the caller read them. The file replaced is
  // compared with them as well as by identity, once it is out of place: one rewritten in place
  // within the system clock's tick keeps its identity, not its bytes.
  std::optional<std::string_view> replaceOnlyHolding = std::nullopt;
  // Set to the identity of the file written, on success.
  FileIdentity* written = nullptr;
  // A symbolic link of that name gives way to the new file, which gets its own permission bits
  // (0644), and the file it pointed to stays as it was: as deleting the name and creating the
  // file anew would do. Without this the write goes through the link. With replaceOnly, the
  // identity of a link is its own (as CheckDeleteFile gives it), not its target's.
  bool replaceLink = false;
  // Create the file only where no file of that name exists, also when one appears while this
  // one is written: refused with ERROR_FILE_EXISTS, and the file there is kept.
  bool createOnly = false;
};
bool WriteFileAtomic(std::string_view windowsPath, const std::function<void(int fd)>& fill,
                     const WriteOptions& options = {});
bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes,
                     const WriteOptions& options = {});
bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes,
                     const WriteOptions& options = {});

// While one lives on this thread, WriteFileAtomic defers syncing each folder it writes into;
// the folders are synced once each when the outermost batch ends, or before DeleteFile removes
// a name from one, so that no deletion can outlive, on disk, a write made before it.
class FolderSyncBatch {
 public:
  FolderSyncBatch();
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;
};

// While one lives on this thread, a folder listed to match a name case-insensitively is listed
// once: that listing answers every later lookup in the folder, exact names and absent ones
// included, until the outermost scope ends. For the IDE while it opens a project or a group,
// which looks up many names in each folder. Only the folders used last are kept (a few dozen,
// and about a million names together; a larger folder alone), so memory stays near one listing
// however many folders a group spans. A change made through this layer (a write or a deletion)
// forgets what was listed, and outside a scope every lookup asks the disk.
class FolderListingScope {
 public:
  FolderListingScope();
  ~FolderListingScope();
  FolderListingScope(const FolderListingScope&) = delete;
  FolderListingScope& operator=(const FolderListingScope&) = delete;
};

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

// Called after a read, write or deletion failed, with a line that names the operation, the
// Windows path and the reason ("Write failed: D:\Out\App.exe.manifest: ..."). Same rules as
// file observers.
using FailureObserver = std::function<void(const std::string& line)>;
int AddFailureObserver(FailureObserver observer);
void RemoveFailureObserver(int id);

// ---- Shell --------------------------------------------------------------------------------

using HWND = std::uintptr_t;
inline constexpr int SW_SHOWNORMAL = 1;
// "Open" (any case) on an http or https address starts xdg-open with the address (in UTF-8) as
// its one argument, no shell, no terminal (its standard input, output and error are /dev/null)
// and no wait (the child is reaped in the background); without xdg-open the line
// "ShellExecute: would open <address>" goes to the shell log (stderr when none is set). Returns a
// value > 32 on success, as Windows does. Another verb or a file that is not such an address gives
// SE_ERR_NOASSOC; an address with spaces or control characters gives SE_ERR_FNF; a start that
// fails gives SE_ERR_ACCESSDENIED. Parameters and directory are not used for an address.
inline constexpr std::intptr_t SE_ERR_FNF = 2;
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;
std::intptr_t ShellExecute(HWND owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show);
// Where ShellExecute's own lines go (code-page text), such as the IDE's messages log; nullptr
// for stderr.
void SetShellLog(std::function<void(const AnsiString& line)> log);

}  // namespace win
