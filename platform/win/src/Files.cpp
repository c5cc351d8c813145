#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Internal.h"

namespace win {
namespace fs = std::filesystem;
using detail::Fail;
using detail::FailErrno;

namespace {

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & 0222) == 0;
}

// Missing file or missing folder on the way to it, as the platform tells them apart.
void FailMissing(int err, const fs::path& path, std::string_view windowsPath) {
  struct stat st;
  const bool folderThere = ::stat(path.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (err == ENOENT && folderThere)
    Fail(ERROR_FILE_NOT_FOUND, windowsPath, "no such file");
  else
    Fail(ERROR_PATH_NOT_FOUND, windowsPath, "no such folder");
}

}  // namespace

namespace {

// Whether the path names an entry of the wanted kind; the last error says why not.
bool EntryExists(std::string_view windowsPath, bool wantFolder) {
  const auto path = detail::MapPath(windowsPath);
  if (!path) return false;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    FailMissing(errno, *path, windowsPath);
    return false;
  }
  const bool isFolder = S_ISDIR(st.st_mode);
  if (isFolder != wantFolder) {
    if (wantFolder)
      Fail(ERROR_PATH_NOT_FOUND, windowsPath, "a file, not a folder");
    else
      Fail(ERROR_FILE_NOT_FOUND, windowsPath, "a folder, not a file");
    return false;
  }
  return true;
}

}  // namespace

std::optional<FileIdentity> GetFileIdentity(std::string_view windowsPath) {
  const auto path = detail::MapPath(windowsPath);
  if (!path) return std::nullopt;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      FailMissing(errno, *path, windowsPath);
    else
      FailErrno(errno, windowsPath, "cannot read", ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "not a regular file");
    return std::nullopt;
  }
  SetLastError(ERROR_SUCCESS);
  return base::StampOf(st);
}

bool FileExists(std::string_view windowsPath) {
  return EntryExists(windowsPath, false);
}

bool DirectoryExists(std::string_view windowsPath) {
  return EntryExists(windowsPath, true);
}

namespace {

// True when the file is gone and its folder is there: another program deleted it first.
bool AlreadyGone(int err, const fs::path& path) {
  struct stat st;
  return err == ENOENT && ::stat(path.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether this process could unlink the entry now, as DeleteFile would; the last error says why
// not. An entry already gone counts as deletable. Uses up a Delete fault that applies.
bool Deletable(const fs::path& path, std::string_view windowsPath) {
  if (const auto fault = detail::TakeFault(FileOp::Delete, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault");
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (AlreadyGone(errno, path)) return true;
    if (errno == ENOENT || errno == ENOTDIR)
      FailMissing(errno, path, windowsPath);
    else
      FailErrno(errno, windowsPath, "cannot delete", ERROR_ACCESS_DENIED);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "a folder, not a file");
    return false;
  }
  // A link is removed itself, whatever it points at; its own mode says nothing.
  if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "the file is read-only");
    return false;
  }
  // Removing a name takes the right to write into its folder, and in a sticky folder (/tmp)
  // owning the file or the folder as well.
  const fs::path folder = path.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    FailErrno(errno, windowsPath, "cannot delete", ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat dir;
  const uid_t self = ::geteuid();
  if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && self != 0 &&
      st.st_uid != self && dir.st_uid != self) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "cannot delete: another user's file in a sticky folder");
    return false;
  }
  return true;
}

bool DeleteEntry(std::string_view windowsPath) {
  const auto path = detail::MapPath(windowsPath);
  if (!path || !Deletable(*path, windowsPath)) return false;
  if (::unlink(path->c_str()) != 0) {
    if (AlreadyGone(errno, *path)) {
      SetLastError(ERROR_SUCCESS);
      return true;
    }
    FailErrno(errno, windowsPath, "cannot delete", ERROR_ACCESS_DENIED);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  detail::Notify(FileEvent::Deleted, windowsPath);
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadEntry(std::string_view windowsPath,
                                                   std::size_t maxSize);

}  // namespace

bool CheckDeleteFile(std::string_view windowsPath) {
  const auto path = detail::MapPath(windowsPath);
  if (path && Deletable(*path, windowsPath)) {
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  detail::NotifyFailure("Delete");
  return false;
}

bool DeleteFile(std::string_view windowsPath) {
  if (DeleteEntry(windowsPath)) return true;
  detail::NotifyFailure("Delete");
  return false;
}

std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath,
                                                  std::size_t maxSize) {
  auto bytes = ReadEntry(windowsPath, maxSize);
  if (!bytes) detail::NotifyFailure("Read");
  return bytes;
}

namespace {

std::optional<std::vector<std::uint8_t>> ReadEntry(std::string_view windowsPath,
                                                   std::size_t maxSize) {
  const auto path = detail::MapPath(windowsPath);
  if (!path) return std::nullopt;
  // Without O_NONBLOCK opening a pipe waits for a writer; the kind is checked before any read.
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      FailMissing(err, *path, windowsPath);
    else
      FailErrno(err, windowsPath, "cannot open", ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    FailErrno(errno, windowsPath, "cannot read", ERROR_READ_FAULT);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "a folder, not a file");
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "not a regular file");
    return std::nullopt;
  }
  const auto tooLarge = [&] {
    Fail(ERROR_FILE_TOO_LARGE, windowsPath,
         "larger than " + std::to_string(maxSize) + " bytes, the most it is read whole");
    return std::nullopt;
  };
  if (static_cast<std::uint64_t>(st.st_size) > maxSize) return tooLarge();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailErrno(errno, windowsPath, "cannot read", ERROR_READ_FAULT);
      return std::nullopt;
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > maxSize - bytes.size()) return tooLarge();
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  SetLastError(ERROR_SUCCESS);
  return bytes;
}

}  // namespace
}  // namespace win
