#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Internal.h"

namespace win {
namespace fs = std::filesystem;
using detail::Fail;
using detail::FailErrno;

namespace {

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
  detail::Mapped how;
  const auto path = detail::MapPath(windowsPath, how);
  if (!path) return false;
  if (how == detail::Mapped::Missing) {
    // Its folder's listing, taken in this scope, has no such entry.
    Fail(ERROR_FILE_NOT_FOUND, windowsPath, "no such file");
    return false;
  }
  if (const auto fault = detail::TakeFault(FileOp::Look, windowsPath)) {
    Fail(*fault, windowsPath, "cannot look at it (injected fault)");
    return false;
  }
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    // Only a name that is not there is absent: a disk or a right that fails is told as such.
    if (errno == ENOENT || errno == ENOTDIR)
      FailMissing(errno, *path, windowsPath);
    else
      FailErrno(errno, windowsPath, "cannot look at it", ERROR_ACCESS_DENIED);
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
  if (const auto fault = detail::TakeFault(FileOp::Look, windowsPath)) {
    Fail(*fault, windowsPath, "cannot read (injected fault)");
    return std::nullopt;
  }
  struct stat st;
  // A regular file under the name spelled as on disk is the one the mapping would find: one
  // look. Anything else is left to the mapping, which tells the reason.
  if (const std::optional<std::string> exact = detail::ExactLinuxPath(windowsPath);
      exact && ::stat(exact->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    SetLastError(ERROR_SUCCESS);
    return base::StampOf(st);
  }
  const auto path = detail::MapPath(windowsPath);
  if (!path) return std::nullopt;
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

// The identity statx gives, as StampOf gives it for stat.
FileIdentity IdentityOf(const struct statx& stx) {
  return {static_cast<std::uint64_t>(makedev(stx.stx_dev_major, stx.stx_dev_minor)), stx.stx_ino,
          stx.stx_size,
          static_cast<std::int64_t>(stx.stx_mtime.tv_sec) * 1'000'000'000 + stx.stx_mtime.tv_nsec};
}

bool FlagSet(const struct statx& stx, std::uint64_t attribute) {
  return (stx.stx_attributes_mask & attribute) != 0 && (stx.stx_attributes & attribute) != 0;
}

// Whether this process could unlink the entry now, as DeleteFile would; the last error says why
// not. An entry already gone counts as deletable. Uses up a Delete fault that applies. Sets
// *identity to the entry's own (a link's, not its target's) when there is one.
bool Deletable(const fs::path& path, std::string_view windowsPath,
               std::optional<FileIdentity>* identity = nullptr) {
  if (identity) identity->reset();
  if (const auto fault = detail::TakeFault(FileOp::Delete, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault");
    return false;
  }
  if (const auto fault = detail::TakeFault(FileOp::Look, windowsPath)) {
    Fail(*fault, windowsPath, "cannot look at it (injected fault)");
    return false;
  }
  // statx rather than lstat: it also tells the flags that forbid removing a file whatever its
  // mode, without opening it.
  struct statx stx;
  constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT;
  if (::statx(AT_FDCWD, path.c_str(), kNoFollow, STATX_BASIC_STATS, &stx) != 0) {
    if (AlreadyGone(errno, path)) return true;
    if (errno == ENOENT || errno == ENOTDIR)
      FailMissing(errno, path, windowsPath);
    else
      FailErrno(errno, windowsPath, "cannot delete", ERROR_ACCESS_DENIED);
    return false;
  }
  if (S_ISDIR(stx.stx_mode)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "a folder, not a file");
    return false;
  }
  if (FlagSet(stx, STATX_ATTR_IMMUTABLE)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath,
         "the file is immutable (chattr +i); only its owner with the right can clear that");
    return false;
  }
  if (FlagSet(stx, STATX_ATTR_APPEND)) {
    Fail(ERROR_ACCESS_DENIED, windowsPath,
         "the file may only be appended to (chattr +a); it can be neither replaced nor deleted");
    return false;
  }
  // A link is removed itself, whatever it points at; its own mode says nothing.
  if (!S_ISLNK(stx.stx_mode) && (stx.stx_mode & 0222) == 0) {
    Fail(ERROR_ACCESS_DENIED, windowsPath, "the file is read-only");
    return false;
  }
  // Removing a name takes the right to write into its folder (which an immutable folder
  // refuses too), and in a sticky folder (/tmp) owning the file or the folder as well.
  const fs::path folder = path.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    FailErrno(errno, windowsPath, "cannot delete", ERROR_ACCESS_DENIED);
    return false;
  }
  struct statx dir;
  const uid_t self = ::geteuid();
  if (::statx(AT_FDCWD, folder.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MODE | STATX_UID, &dir) == 0) {
    if (FlagSet(dir, STATX_ATTR_APPEND)) {
      Fail(ERROR_ACCESS_DENIED, windowsPath,
           "cannot delete: its folder may only be added to (chattr +a)");
      return false;
    }
    if ((dir.stx_mode & S_ISVTX) != 0 && self != 0 && stx.stx_uid != self && dir.stx_uid != self) {
      Fail(ERROR_ACCESS_DENIED, windowsPath,
           "cannot delete: another user's file in a sticky folder");
      return false;
    }
  }
  if (identity) *identity = IdentityOf(stx);
  return true;
}

bool DeleteEntry(std::string_view windowsPath) {
  const auto path = detail::MapPath(windowsPath);
  if (!path || !Deletable(*path, windowsPath)) return false;
  // A file written into this folder in the same batch is made durable first: a crash never
  // keeps the deletion without the write it followed.
  detail::SyncDeferredFolder(path->parent_path());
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
                                                   std::size_t maxSize,
                                                   std::optional<FileIdentity>* identity);

}  // namespace

namespace {

bool CheckDelete(std::string_view windowsPath, std::optional<FileIdentity>* identity) {
  const auto path = detail::MapPath(windowsPath);
  if (path && Deletable(*path, windowsPath, identity)) {
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  // A check that finds no folder there deletes nothing and fails nothing: the caller's next
  // step says what is missing.
  if (!LastErrorIsAbsence()) detail::NotifyFailure("Delete");
  return false;
}

}  // namespace

bool CheckDeleteFile(std::string_view windowsPath) {
  return CheckDelete(windowsPath, nullptr);
}

bool CheckDeleteFile(std::string_view windowsPath, std::optional<FileIdentity>& identity) {
  identity.reset();
  return CheckDelete(windowsPath, &identity);
}

bool DeleteFile(std::string_view windowsPath) {
  const bool deleted = DeleteEntry(windowsPath);
  // Whatever it removed, a folder listed before says otherwise now.
  detail::ForgetListings();
  if (deleted) return true;
  detail::NotifyFailure("Delete");
  return false;
}

std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath,
                                                  std::size_t maxSize) {
  auto bytes = ReadEntry(windowsPath, maxSize, nullptr);
  if (!bytes) detail::NotifyFailure("Read");
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view windowsPath, std::size_t maxSize,
                                                  std::optional<FileIdentity>& identity) {
  identity.reset();
  auto bytes = ReadEntry(windowsPath, maxSize, &identity);
  if (!bytes) detail::NotifyFailure("Read");
  return bytes;
}

namespace {

// Without O_NONBLOCK opening a pipe waits for a writer; the kind is checked before any read.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The descriptor of the file a Windows path names, or -1 with the reason recorded.
int OpenForReading(std::string_view windowsPath) {
  if (const auto fault = detail::TakeFault(FileOp::Look, windowsPath)) {
    Fail(*fault, windowsPath, "cannot open (injected fault)");
    return -1;
  }
  // A name spelled as on disk (nearly every one the IDE reads) opens without a lookup first;
  // any other failure is left to the mapping, which matches names case-insensitively and tells
  // a missing file from a missing folder.
  if (const std::optional<std::string> exact = detail::ExactLinuxPath(windowsPath)) {
    const int fd = ::open(exact->c_str(), kReadFlags);
    if (fd >= 0) return fd;
  }
  const auto path = detail::MapPath(windowsPath);
  if (!path) return -1;
  const int fd = ::open(path->c_str(), kReadFlags);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      FailMissing(err, *path, windowsPath);
    else
      FailErrno(err, windowsPath, "cannot open", ERROR_ACCESS_DENIED);
  }
  return fd;
}

std::optional<std::vector<std::uint8_t>> ReadEntry(std::string_view windowsPath,
                                                   std::size_t maxSize,
                                                   std::optional<FileIdentity>* identity) {
  const int fd = OpenForReading(windowsPath);
  if (fd < 0) return std::nullopt;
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
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size > maxSize) return tooLarge();
  // A regular file: O_NONBLOCK has no effect on its reads, so it is left as it is.
  // One byte more than its size is asked for, so that a short read shows the end; the loop
  // goes on only for a file that grew, or one whose size says nothing (some kernel files).
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t length = 0;
  bool blocking = false;
  for (;;) {
    if (length == bytes.size()) {
      if (length > maxSize) return tooLarge();
      const std::size_t room = maxSize - length;  // the most it may hold, and one byte to tell
      bytes.resize(length + std::min(std::max<std::size_t>(length, 65536), room) + 1);
    }
    const std::size_t asked = bytes.size() - length;
    const ssize_t n = ::read(fd, bytes.data() + length, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !blocking) {
      blocking = true;
      // A file system that does take O_NONBLOCK for a regular file: read it blocking, then.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      continue;
    }
    if (n < 0) {
      FailErrno(errno, windowsPath, "cannot read", ERROR_READ_FAULT);
      return std::nullopt;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
    if (length > maxSize) return tooLarge();
    if (static_cast<std::size_t>(n) < asked && size > 0 && length >= size) break;
  }
  bytes.resize(length);
  if (identity) {
    // The stamp of the bytes read: one taken again once they are read tells a file written
    // meanwhile, which the caller reads again.
    struct stat after;
    if (::fstat(fd, &after) == 0 && base::StampOf(after) == base::StampOf(st))
      *identity = base::StampOf(st);
  }
  SetLastError(ERROR_SUCCESS);
  return bytes;
}

}  // namespace
}  // namespace win
