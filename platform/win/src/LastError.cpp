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

const char* Describe(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "The operation completed successfully";
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified";
    case ERROR_ACCESS_DENIED:
      return "Access is denied";
    case ERROR_WRITE_FAULT:
      return "The system cannot write to the specified device";
    case ERROR_READ_FAULT:
      return "The system cannot read from the specified device";
    case ERROR_DISK_FULL:
      return "There is not enough space on the disk";
    case ERROR_INVALID_NAME:
      return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_FILE_EXISTS:
      return "The file exists";
    case ERROR_FILE_TOO_LARGE:
      return "The file size exceeds the limit allowed";
    case ERROR_FILE_INVALID:
      return "The volume for a file has been externally altered so that the opened file is no "
             "longer valid";
    default:
      return nullptr;
  }
}

}  // namespace

std::uint32_t GetLastError() {
  return lastError.code;
}

void SetLastError(std::uint32_t error) {
  lastError = {error, {}, {}};
}

std::string LastErrorMessage() {
  const LastError& e = lastError;
  std::string text;
  if (const char* d = Describe(e.code))
    text = d;
  else
    text = "Error " + std::to_string(e.code);
  if (!e.detail.empty()) text += " (" + e.detail + ")";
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

void FailErrno(int err, std::string_view windowsPath, std::string_view what,
               std::uint32_t fallback) {
  std::string detail(what);
  if (!detail.empty()) detail += ": ";
  detail += std::strerror(err);
  Fail(ErrorFromErrno(err, fallback), windowsPath, std::move(detail));
}

}  // namespace detail
}  // namespace win
