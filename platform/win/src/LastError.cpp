/*
 * Keeps each thread's last failure as a code, a path and a detail, and turns it into a sentence
 * for the user. detail::FailErrno builds the detail from an errno value, picks the code through
 * ErrorFromErrno and stores both through detail::Fail, while SetLastError stores a bare code.
 * GetLastError, CurrentError and LastErrorMessage read the record without clearing it, so it stays
 * until the same thread stores another.
 */
#include <cerrno>
#include <cstring>

#include "Internal.h"

namespace win {
namespace {

struct LastError {
  std::uint32_t code = ERROR_SUCCESS;
  std::string path;
  std::string detail;
};

thread_local LastError lastError;

// What a code means, in the words a user reads in a box, for failures whose detail does not
// say it already (the test controls' injected faults).
const char* Plain(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "no error";
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      return "no such folder";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_WRITE_FAULT:
      return "the disk could not write it";
    case ERROR_READ_FAULT:
      return "the disk could not read it";
    case ERROR_DISK_FULL:
      return "the disk is full";
    case ERROR_INVALID_NAME:
      return "not a full path with a drive letter";
    case ERROR_FILE_EXISTS:
      return "a file of that name is already there";
    case ERROR_FILE_TOO_LARGE:
      return "the file is larger than the most the IDE reads";
    default:
      // Null makes LastErrorMessage fall back to the number, so an unlisted 1234 reads "error
      // 1234".
      return nullptr;
  }
}

// An errno value in plain words, with what to do where there is something to do.
std::string PlainErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "permission denied (you may not change this file or its folder)";
    case EROFS:
      return "the disk is read-only";
    case ENOSPC:
      return "the disk is full; free some space, then try again";
    case EDQUOT:
      return "your disk quota is used up; free some space, then try again";
    case EFBIG:
      return "the file would pass the limit on the size of files";
    case EISDIR:
      return "it is a folder";
    case ENOENT:
      return "no such file or folder";
    case ENOTDIR:
      return "a part of the path is a file, not a folder";
    case ENAMETOOLONG:
      return "the name is too long";
    case EBUSY:
    case ETXTBSY:
      return "the file is in use";
    case ELOOP:
      return "too many symbolic links";
    case EIO:
      return "the disk reported an error";
    default:
      return std::strerror(err);
  }
}

}  // namespace

std::uint32_t GetLastError() {
  return lastError.code;
}

void SetLastError(std::uint32_t error) {
  // The whole record is replaced, so a path or detail from an earlier failure cannot appear beside
  // the new code.
  lastError = {error, {}, {}};
}

std::string LastErrorMessage() {
  const LastError& e = lastError;
  std::string text;
  // Tested before the detail, which is left out of the text for this code.
  if (e.code == ERROR_FILE_INVALID) {
    // What happened and what to do: the bytes on disk are another program's, and are kept.
    text =
        "another program changed this file after the project was opened, so it was not "
        "overwritten; reopen the project to take those changes";
  } else if (e.detail.empty() || e.detail.starts_with("injected fault")) {
    const char* plain = Plain(e.code);
    text = plain ? plain : "error " + std::to_string(e.code);
    if (!e.detail.empty()) text += " (" + e.detail + ")";
  } else {
    text = e.detail;
    // Only this exact detail gets the advice; one that FailErrno prefixed with its `what` would
    // not match.
    if (text == "the file is read-only") text += "; make it writable, then try again";
  }
  if (!e.path.empty()) text = e.path + ": " + text;
  return text + ".";
}

namespace detail {

void Fail(std::uint32_t error, std::string_view windowsPath, std::string detail) {
  lastError = {error, std::string(windowsPath), std::move(detail)};
}

RecordedError CurrentError() {
  return {lastError.code, lastError.path, lastError.detail};
}

// Several errno values share one code, so the finer reason survives only in the detail: EROFS and
// EISDIR both give ERROR_ACCESS_DENIED. Values not listed, such as EIO, give the caller's
// fallback.
std::uint32_t ErrorFromErrno(int err, std::uint32_t fallback) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    default:
      return fallback;
  }
}

// With ENOSPC, path C:\a.txt and `what` "cannot write", the code is ERROR_DISK_FULL and the
// message reads "C:\a.txt: cannot write: the disk is full; free some space, then try again." An
// empty `what` leaves out the prefix and its colon.
void FailErrno(int err, std::string_view windowsPath, std::string_view what,
               std::uint32_t fallback) {
  std::string detail(what);
  if (!detail.empty()) detail += ": ";
  detail += PlainErrno(err);
  Fail(ErrorFromErrno(err, fallback), windowsPath, std::move(detail));
}

}  // namespace detail
}  // namespace win
