#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "Internal.h"

namespace win {
namespace fs = std::filesystem;
using detail::Fail;
using detail::FailErrno;

namespace {

constexpr mode_t kNewFileMode = 0644;
// Room for the temporary file's decoration within the usual 255-byte name limit.
constexpr std::size_t kMaxStemInTempName = 200;
// Links followed before giving up, as the system does.
constexpr int kMaxLinks = 40;
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandomLength = 6;  // mkostemp's XXXXXX

// Whether an unnamed file can be given a name later through /proc.
bool CanLinkUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// ".<name>.tmp-<pid>-XXXXXX" for a temporary file beside `target`.
std::string TempPattern(const fs::path& target) {
  const std::string stem = target.filename().string().substr(0, kMaxStemInTempName);
  return (target.parent_path() /
          ("." + stem + std::string(kTempMark) + std::to_string(::getpid()) + "-XXXXXX"))
      .string();
}

// The process id in a name of our temporary pattern, 0 for any other name.
pid_t TempOwner(std::string_view name) {
  if (!name.starts_with('.')) return 0;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  std::string_view rest = name.substr(mark + kTempMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != kTempRandomLength)
    return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (!std::isdigit(static_cast<unsigned char>(c)) || pid > 100'000'000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Temporary files of our pattern whose process is gone were left by a save that was killed
// between naming the file and renaming it into place.
void RemoveStaleTemps(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const pid_t owner = TempOwner(e->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    stale.emplace_back(e->d_name);
  }
  const int dfd = ::dirfd(dir);
  for (const std::string& name : stale) {
    struct stat st;
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dfd, name.c_str(), 0);
  }
  ::closedir(dir);
}

// The file a path names once symbolic links in its last component are followed: a write
// through a link replaces what it points at and keeps the link.
std::optional<fs::path> FollowLinks(fs::path path, int& err) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) {
      err = ec.value();
      return std::nullopt;
    }
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  err = ELOOP;
  return std::nullopt;
}

// The temporary file until it is put in place: closed and removed on every other path. Unnamed
// (O_TMPFILE) where the file system allows it, so a killed process leaves nothing behind.
class TempFile {
 public:
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  explicit TempFile(const fs::path& target) : target_(target) {
    if (CanLinkUnnamed()) {
      fd_ = ::open(target.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
    }
    std::string name = TempPattern(target);
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) name_ = std::move(name);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }

  // Gives the written file the target's name, replacing what is there. Returns 0 or an errno.
  int PutInPlace(bool replacing) {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      // A new file gets its name in one step; one that replaces another is named beside it
      // first, since a link cannot replace an existing name.
      if (!replacing) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
          return Done();
        if (errno != EEXIST) return errno;
      }
      if (const int err = LinkUnderTempName(self)) return err;
    }
    if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
    name_.clear();
    return Done();
  }

 private:
  int LinkUnderTempName(const std::string& self) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TempPattern(target_);
      for (std::size_t i = name.size() - kTempRandomLength; i < name.size(); ++i)
        name[i] = kChars[pick(random)];
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }
  int Done() {
    ::close(fd_);
    fd_ = -1;
    return 0;
  }

  fs::path target_;
  std::string name_;  // empty while unnamed, and once in place
  int fd_ = -1;
};

thread_local int batchDepth = 0;
thread_local std::vector<fs::path> batchFolders;  // while batchDepth > 0

void SyncFolderNow(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename itself has already succeeded
  ::close(fd);
}

void SyncFolder(const fs::path& folder) {
  if (batchDepth == 0) return SyncFolderNow(folder);
  if (std::find(batchFolders.begin(), batchFolders.end(), folder) == batchFolders.end())
    batchFolders.push_back(folder);
}

// The error number a fill function's exception carries, EIO when it carries none.
int ErrnoOf(const std::system_error& e) {
  return e.code().category() == std::generic_category() ||
                 e.code().category() == std::system_category()
             ? e.code().value()
             : EIO;
}

bool Write(std::string_view windowsPath, const std::function<void(int fd)>& fill,
           const WriteOptions& options) {
  const auto mapped = detail::MapPath(windowsPath);
  if (!mapped) return false;
  int linkError = 0;
  const auto target = options.replaceLink ? mapped : FollowLinks(*mapped, linkError);
  if (!target) {
    FailErrno(linkError, windowsPath, "cannot follow the link", ERROR_PATH_NOT_FOUND);
    return false;
  }

  struct stat st;
  bool replacing = false;
  mode_t mode = kNewFileMode;
  // A link that gives way is replaced as a name: the new file is made as a new one.
  const bool replacingLink =
      options.replaceLink && ::lstat(target->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (replacingLink) {
    replacing = true;
  } else if (::stat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Fail(ERROR_ACCESS_DENIED, windowsPath, "a folder of that name exists");
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      Fail(ERROR_ACCESS_DENIED, windowsPath, "not a regular file");
      return false;
    }
    if ((st.st_mode & 0222) == 0) {
      Fail(ERROR_ACCESS_DENIED, windowsPath, "the file is read-only");
      return false;
    }
    if (options.replaceOnly && res::StampOf(st) != *options.replaceOnly) {
      Fail(ERROR_FILE_INVALID, windowsPath, "changed on disk by another program since it was read");
      return false;
    }
    replacing = true;
    mode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    FailErrno(errno, windowsPath, "cannot write", ERROR_ACCESS_DENIED);
    return false;
  }
  const fs::path folderPath = target->parent_path();
  struct stat folder;
  if (::stat(folderPath.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    Fail(ERROR_PATH_NOT_FOUND, windowsPath, "no such folder");
    return false;
  }
  RemoveStaleTemps(folderPath);

  if (const auto fault = detail::TakeFault(FileOp::CreateTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault creating the temporary file");
    return false;
  }
  TempFile temp(*target);
  if (temp.fd() < 0) {
    FailErrno(errno, windowsPath, "cannot create a temporary file", ERROR_ACCESS_DENIED);
    return false;
  }
  // The owner and group of the file replaced, where this process may give them; the mode after
  // them, since changing the owner can clear mode bits.
  if (replacing && !replacingLink) {
    struct stat mine;
    if (::fstat(temp.fd(), &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)) {
      if (::fchown(temp.fd(), st.st_uid, st.st_gid) != 0)
        (void)::fchown(temp.fd(), static_cast<uid_t>(-1), st.st_gid);
    }
  }
  if (::fchmod(temp.fd(), mode) != 0) {
    FailErrno(errno, windowsPath, "cannot set the mode of the temporary file", ERROR_ACCESS_DENIED);
    return false;
  }

  try {
    fill(temp.fd());
  } catch (const std::system_error& e) {
    FailErrno(ErrnoOf(e), windowsPath, "cannot write", ERROR_WRITE_FAULT);
    return false;
  } catch (const std::exception& e) {
    Fail(ERROR_WRITE_FAULT, windowsPath, std::string("cannot write: ") + e.what());
    return false;
  } catch (...) {
    Fail(ERROR_WRITE_FAULT, windowsPath, "cannot write");
    return false;
  }
  if (const auto fault = detail::TakeFault(FileOp::WriteTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault writing the temporary file");
    return false;
  }
  if (::fsync(temp.fd()) != 0) {
    FailErrno(errno, windowsPath, "cannot write", ERROR_WRITE_FAULT);
    return false;
  }
  struct stat written;
  if (::fstat(temp.fd(), &written) != 0) {
    FailErrno(errno, windowsPath, "cannot write", ERROR_WRITE_FAULT);
    return false;
  }

  if (const auto fault = detail::TakeFault(FileOp::RenameTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault renaming the temporary file");
    return false;
  }
  // Checked again just before the file is replaced, so a change made while this one was
  // written is not lost either.
  if (options.replaceOnly && !replacingLink && ::stat(target->c_str(), &st) == 0 &&
      res::StampOf(st) != *options.replaceOnly) {
    Fail(ERROR_FILE_INVALID, windowsPath, "changed on disk by another program since it was read");
    return false;
  }
  if (const int err = temp.PutInPlace(replacing)) {
    FailErrno(err, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
    return false;
  }
  SyncFolder(folderPath);
  if (options.written) *options.written = res::StampOf(written);
  SetLastError(ERROR_SUCCESS);
  detail::Notify(replacing ? FileEvent::Replaced : FileEvent::Written, windowsPath);
  return true;
}

}  // namespace

FolderSyncBatch::FolderSyncBatch() {
  ++batchDepth;
}

FolderSyncBatch::~FolderSyncBatch() {
  if (--batchDepth > 0) return;
  for (const fs::path& folder : std::exchange(batchFolders, {})) SyncFolderNow(folder);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "write made no progress");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

bool WriteFileAtomic(std::string_view windowsPath, const std::function<void(int fd)>& fill,
                     const WriteOptions& options) {
  if (Write(windowsPath, fill, options)) return true;
  detail::NotifyFailure("Write");
  return false;
}

bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes,
                     const WriteOptions& options) {
  return WriteFileAtomic(
      windowsPath, [bytes](int fd) { WriteAll(fd, bytes); }, options);
}

bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes,
                     const WriteOptions& options) {
  return WriteFileAtomic(
      windowsPath, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
      options);
}

}  // namespace win
