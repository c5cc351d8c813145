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
#include "base/WriteAll.h"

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
// The named fallback's temporary files: ".<name>.ranvik-tmp~<pid>.<start>-XXXXXX", where <start>
// is the process's start time (clock ticks since boot), so a later process of the same id is
// not taken for the one that left the file, and the mark is none a user's own file carries.
constexpr std::string_view kTempMark = ".ranvik-tmp~";
constexpr std::size_t kTempRandomLength = 6;  // mkostemp's XXXXXX

// Whether an unnamed file can be given a name later through /proc.
bool CanLinkUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The start time of a process, from the field after its name in /proc/<pid>/stat; 0 when it
// cannot be read (no /proc, or no such process).
unsigned long long StartTime(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string_view stat(buffer, static_cast<std::size_t>(n));
  // The name is in parentheses and may hold blanks and parentheses itself.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return 0;
  std::string_view rest = stat.substr(close + 1);
  // Fields 3 to 22 follow the name; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    const std::size_t blank = rest.find(' ', 1);
    if (blank == std::string_view::npos) return 0;
    rest.remove_prefix(blank);
  }
  unsigned long long start = 0;
  for (std::size_t i = 1; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
    start = start * 10 + static_cast<unsigned>(rest[i] - '0');
  return start;
}

unsigned long long OwnStartTime() {
  static const unsigned long long start = StartTime(::getpid());
  return start;
}

// ".<name>.ranvik-tmp~<pid>.<start>-XXXXXX" for a temporary file beside `target`.
std::string TempPattern(const fs::path& target) {
  const std::string stem = target.filename().string().substr(0, kMaxStemInTempName);
  return (target.parent_path() / ("." + stem + std::string(kTempMark) + std::to_string(::getpid()) +
                                  "." + std::to_string(OwnStartTime()) + "-XXXXXX"))
      .string();
}

// The process (id and start time) in a name of our temporary pattern; nullopt for any other
// name.
struct TempOwner {
  pid_t pid;
  unsigned long long start;
};
std::optional<TempOwner> TempOwnerOf(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const std::size_t dot = rest.find('.'), dash = rest.find('-');
  if (dot == 0 || dot == std::string_view::npos || dash == std::string_view::npos ||
      dash <= dot + 1 || rest.size() - dash - 1 != kTempRandomLength)
    return std::nullopt;
  auto number = [](std::string_view digits,
                   unsigned long long limit) -> std::optional<unsigned long long> {
    unsigned long long value = 0;
    for (const char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || value > limit / 10) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
  };
  const auto pid = number(rest.substr(0, dot), 100'000'000);
  const auto start = number(rest.substr(dot + 1, dash - dot - 1), ~0ULL / 10);
  if (!pid || !start || *pid == 0) return std::nullopt;
  for (const char c : rest.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  return TempOwner{static_cast<pid_t>(*pid), *start};
}

// Whether the process that named a temporary file is gone: no process has its id, or the one
// that has it started at another time.
bool OwnerGone(const TempOwner& owner) {
  if (owner.pid == ::getpid()) return false;
  if (::kill(owner.pid, 0) != 0 && errno == ESRCH) return true;
  // Alive under that id (perhaps another user's): another process only when its start time
  // says so.
  const unsigned long long start = StartTime(owner.pid);
  return start != 0 && owner.start != 0 && start != owner.start;
}

// Temporary files of our pattern whose process is gone were left by a save that was killed
// between naming the file and renaming it into place. Only a regular file of this user with no
// other name is removed: anything else is not ours to remove, whatever its name.
void RemoveStaleTemps(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const std::optional<TempOwner> owner = TempOwnerOf(e->d_name);
    if (owner && OwnerGone(*owner)) stale.emplace_back(e->d_name);
  }
  const int dfd = ::dirfd(dir);
  for (const std::string& name : stale) {
    struct stat st;
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && st.st_nlink == 1)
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

  // A file that is to replace another gets a name beside it first, since a link cannot replace
  // a name; done before the last check so that only the rename is left after it. Returns 0 or
  // an errno.
  int NameBeside() {
    if (!name_.empty()) return 0;
    return LinkUnderTempName("/proc/self/fd/" + std::to_string(fd_));
  }

  // Gives the written file the target's name, replacing what is there. Returns 0 or an errno.
  // With `createOnly` the name must be free: EEXIST when a file of that name exists, and
  // nothing is replaced.
  int PutInPlace(bool createOnly) {
    if (name_.empty()) {
      // A new file gets its name in one step, which fails when the name is taken.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return Done();
      if (errno != EEXIST || createOnly) return errno;
      // Made by another program meanwhile, for a caller that lets it be replaced.
      if (const int err = LinkUnderTempName(self)) return err;
    }
    if (createOnly) {
      // A rename that fails when the name exists, else a second link: never a rename over it.
      if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errno;
        if (::link(name_.c_str(), target_.c_str()) != 0) return errno;
        ::unlink(name_.c_str());
      }
    } else if (::rename(name_.c_str(), target_.c_str()) != 0) {
      return errno;
    }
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
    if (options.createOnly) {
      Fail(ERROR_FILE_EXISTS, windowsPath, "a file of that name is there already; not overwritten");
      return false;
    }
    if (options.replaceOnly && base::StampOf(st) != *options.replaceOnly) {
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
  // A file that replaces another is named beside it now, so that after the check below only
  // the rename is left.
  if (replacing) {
    if (const int err = temp.NameBeside()) {
      FailErrno(err, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
      return false;
    }
  }
  // Checked again just before the file is replaced, so a change made while this one was
  // written is not lost either. Between this check and the rename is the window no call of this
  // system closes (none replaces a name only while it still holds a given file): a change
  // another program makes in those microseconds is replaced. Nothing runs in it but the rename.
  // A file created where none was has no such window: the link (or the rename that fails when
  // the name exists) is itself the check.
  if (options.replaceOnly && !replacingLink && ::stat(target->c_str(), &st) == 0 &&
      base::StampOf(st) != *options.replaceOnly) {
    Fail(ERROR_FILE_INVALID, windowsPath, "changed on disk by another program since it was read");
    return false;
  }
  if (const int err = temp.PutInPlace(options.createOnly)) {
    if (err == EEXIST && options.createOnly) {
      Fail(ERROR_FILE_EXISTS, windowsPath,
           "a file of that name appeared while it was written (another program made it); not "
           "overwritten");
    } else {
      FailErrno(err, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
    }
    return false;
  }
  SyncFolder(folderPath);
  if (options.written) *options.written = base::StampOf(written);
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
  const int error = base::WriteAll(fd, bytes);
  if (error == base::kNoProgress)
    throw std::system_error(EIO, std::generic_category(), "write made no progress");
  if (error != 0) throw std::system_error(error, std::generic_category(), "write");
}

bool WriteFileAtomic(std::string_view windowsPath, const std::function<void(int fd)>& fill,
                     const WriteOptions& options) {
  const bool written = Write(windowsPath, fill, options);
  // A new name, or a leftover temporary file removed: a folder listed before is out of date.
  detail::ForgetListings();
  if (written) return true;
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
