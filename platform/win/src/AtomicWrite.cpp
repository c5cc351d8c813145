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
// The longest name the file systems we write to take (NAME_MAX).
constexpr std::size_t kMaxName = 255;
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

// This process's id, asked once: the system call is made anew each time otherwise.
pid_t OwnPid() {
  static const pid_t pid = ::getpid();
  return pid;
}

unsigned long long OwnStartTime() {
  static const unsigned long long start = StartTime(OwnPid());
  return start;
}

// ".<name>.ranvik-tmp~<pid>.<start>-XXXXXX" for a temporary file beside `target`, as a name in
// its folder: the name is cut only as far as the name limit needs, and since it is used relative
// to the folder's descriptor the length of the folder's path adds nothing to it.
std::string TempName(const fs::path& target) {
  const std::string tail = std::string(kTempMark) + std::to_string(OwnPid()) + "." +
                           std::to_string(OwnStartTime()) + "-XXXXXX";
  const std::string name = target.filename().string();
  const std::size_t room = kMaxName - 1 - tail.size();  // the leading dot
  return "." + name.substr(0, std::max<std::size_t>(room, 1)) + tail;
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
  if (owner.pid == OwnPid()) return false;
  if (::kill(owner.pid, 0) != 0 && errno == ESRCH) return true;
  // Alive under that id (perhaps another user's): another process only when its start time
  // says so.
  const unsigned long long start = StartTime(owner.pid);
  return start != 0 && owner.start != 0 && start != owner.start;
}

// Temporary files of our pattern whose process is gone were left by a save that was killed
// between naming the file and renaming it into place. Only a regular file of this user with no
// other name is removed: anything else is not ours to remove, whatever its name. Listed through
// the descriptor the write holds on the folder (a folder it may not list is not looked at).
void RemoveStaleTemps(int folder) {
  std::vector<std::string> stale;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      const std::optional<TempOwner> owner = TempOwnerOf(e->d_name);
      if (owner && OwnerGone(*owner)) stale.emplace_back(e->d_name);
      at += e->d_reclen;
    }
  }
  for (const std::string& name : stale) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && st.st_nlink == 1)
      ::unlinkat(folder, name.c_str(), 0);
  }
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
// (O_TMPFILE) where the file system allows it, so a killed process leaves nothing behind. Every
// name is taken relative to the folder's descriptor, so a target whose path is legal never has a
// temporary whose path is not.
class TempFile {
 public:
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // `folder` stays open while this lives; `target` is the name in it.
  TempFile(int folder, std::string target) : folder_(folder), target_(std::move(target)) {
    if (CanLinkUnnamed()) {
      fd_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = RandomName();
      fd_ = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        name_ = std::move(name);
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // A file that is to replace another gets a name beside it first, since a link cannot replace
  // a name; done before the last check so that only the rename is left after it. Returns 0 or
  // an errno.
  int NameBeside() {
    if (!name_.empty()) return 0;
    return LinkUnderTempName(SelfPath());
  }

  // Gives the written file the target's name, replacing what is there. Returns 0 or an errno.
  // With `createOnly` the name must be free: EEXIST when a file of that name exists, and
  // nothing is replaced.
  int PutInPlace(bool createOnly) {
    if (name_.empty()) {
      // A new file gets its name in one step, which fails when the name is taken.
      const std::string self = SelfPath();
      if (::linkat(AT_FDCWD, self.c_str(), folder_, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return Done();
      if (errno != EEXIST || createOnly) return errno;
      // Made by another program meanwhile, for a caller that lets it be replaced.
      if (const int err = LinkUnderTempName(self)) return err;
    }
    if (createOnly) {
      // A rename that fails when the name exists, else a second link: never a rename over it.
      if (::renameat2(folder_, name_.c_str(), folder_, target_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errno;
        if (::linkat(folder_, name_.c_str(), folder_, target_.c_str(), 0) != 0) return errno;
        ::unlinkat(folder_, name_.c_str(), 0);
      }
    } else if (::renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0) {
      return errno;
    }
    name_.clear();
    return Done();
  }

  // Trades names with the target in one step, once named beside it: the new file is in place
  // and the one it replaced holds the temporary name, to be looked at before it goes. Returns 0
  // or an errno (EINVAL or ENOSYS where the file system cannot trade names).
  int Exchange() {
    if (::renameat2(folder_, name_.c_str(), folder_, target_.c_str(), RENAME_EXCHANGE) != 0)
      return errno;
    return 0;
  }
  // After Exchange: what came out, as the temporary name now holds it.
  bool StatOutgoing(struct stat& st) const {
    return ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // After Exchange: whether what came out holds exactly `bytes` (it is `size` bytes long).
  bool OutgoingHolds(std::string_view bytes, std::uint64_t size) const {
    if (size != bytes.size()) return false;
    const int fd = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::string read(bytes.size() + 1, '\0');
    std::size_t length = 0;
    while (length < read.size()) {
      const ssize_t n = ::read(fd, read.data() + length, read.size() - length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string_view(read.data(), length) == bytes;
  }
  // After Exchange: the file that came out gets its name back and the new one its temporary
  // name, to be removed. Returns 0 or an errno; on failure the outgoing file keeps the
  // temporary name and is not removed.
  int ExchangeBack() {
    if (Exchange() == 0) return 0;
    const int err = errno;
    name_.clear();
    return err;
  }
  // After Exchange: the file that came out is removed; the new one stays in place.
  void DropOutgoing() {
    ::unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
    Done();
  }

 private:
  std::string SelfPath() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string RandomName() const {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = TempName(target_);
    for (std::size_t i = name.size() - kTempRandomLength; i < name.size(); ++i)
      name[i] = kChars[pick(random)];
    return name;
  }
  int LinkUnderTempName(const std::string& self) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = RandomName();
      if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

  int folder_;
  std::string target_;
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

// `open` is the folder's descriptor while the write holds it: synced through it outside a
// batch, so the folder is not opened again.
void SyncFolder(const fs::path& folder, int open) {
  if (batchDepth == 0) {
    if (::fsync(open) != 0) SyncFolderNow(folder);  // opened O_PATH: that takes no fsync
    return;
  }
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
  if (const auto fault = detail::TakeFault(FileOp::Look, windowsPath)) {
    Fail(*fault, windowsPath, "cannot write (injected fault looking at the file)");
    return false;
  }
  // The name is looked at once where it is spelled as on disk (nearly always): that look maps
  // it, and says what it holds unless it is a link.
  std::optional<fs::path> mapped;
  struct stat named;
  bool namedSeen = false;
  if (const std::optional<std::string> exact = detail::ExactLinuxPath(windowsPath);
      exact && ::lstat(exact->c_str(), &named) == 0) {
    mapped = fs::path(*exact);
    namedSeen = true;
  } else {
    mapped = detail::MapPath(windowsPath);
    if (!mapped) return false;
  }
  const bool plainFile = namedSeen && !S_ISLNK(named.st_mode);
  int linkError = 0;
  const auto target = options.replaceLink || plainFile ? mapped : FollowLinks(*mapped, linkError);
  if (!target) {
    FailErrno(linkError, windowsPath, "cannot follow the link", ERROR_PATH_NOT_FOUND);
    return false;
  }
  const auto changedMeanwhile = [&] {
    Fail(ERROR_FILE_INVALID, windowsPath, "changed on disk by another program since it was read");
    return false;
  };

  struct stat st;
  bool replacing = false;
  mode_t mode = kNewFileMode;
  // A link that gives way is replaced as a name: the new file is made as a new one.
  bool replacingLink = false;
  int looked = 0;  // or the errno of looking at the file
  if (plainFile) {
    st = named;
  } else if (options.replaceLink && namedSeen) {
    st = named;
    replacingLink = true;
  } else if (options.replaceLink && ::lstat(target->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    replacingLink = true;
  } else if (::stat(target->c_str(), &st) != 0) {
    looked = errno;
  }
  if (replacingLink) {
    // The link is the state the caller saw: compared as a name, not through it.
    if (options.replaceOnly && base::StampOf(st) != *options.replaceOnly) return changedMeanwhile();
    replacing = true;
  } else if (looked == 0) {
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
    if (options.replaceOnly && base::StampOf(st) != *options.replaceOnly) return changedMeanwhile();
    replacing = true;
    mode = st.st_mode & 0777;
  } else if (looked != ENOENT) {
    FailErrno(looked, windowsPath, "cannot write", ERROR_ACCESS_DENIED);
    return false;
  }
  const fs::path folderPath = target->parent_path();
  // The folder is held open for every step after this one: the names are taken in it.
  int folderFd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 && errno == EACCES)  // a folder this process may write into but not list
    folderFd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      Fail(ERROR_PATH_NOT_FOUND, windowsPath, "no such folder");
    else
      FailErrno(errno, windowsPath, "cannot write into its folder", ERROR_ACCESS_DENIED);
    return false;
  }
  struct FolderCloser {
    int fd;
    ~FolderCloser() { ::close(fd); }
  } folderCloser{folderFd};
  RemoveStaleTemps(folderFd);

  if (const auto fault = detail::TakeFault(FileOp::CreateTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault creating the temporary file");
    return false;
  }
  TempFile temp(folderFd, target->filename().string());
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
  // A file that replaces another is named beside it now, so that only the last step is left.
  if (replacing) {
    if (const int err = temp.NameBeside()) {
      FailErrno(err, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
      return false;
    }
  }
  const bool guarded = options.replaceOnly && replacing;
  // Where names can be traded, the guard is checked on what the last step took out.
  bool exchanged = false;
  const auto exchange = [&]() -> int {
    if (const auto fault = detail::TakeFault(FileOp::PutInPlace, windowsPath)) {
      Fail(*fault, windowsPath, "injected fault putting the file in place");
      return -1;
    }
    const int err = temp.Exchange();
    if (err == 0) exchanged = true;
    return err;
  };
  int err = 0;
  if (guarded) {
    err = exchange();
    if (err < 0) return false;
    if (err == EINVAL || err == ENOSYS) {
      // This file system cannot trade two names in one step. The file is checked again just
      // before it is replaced, so a change made while this one was written is not lost; a
      // change another program makes between this check and the rename (microseconds, and
      // nothing runs in them but the rename) is replaced without a word.
      struct stat now;
      const int looked =
          replacingLink ? ::lstat(target->c_str(), &now) : ::stat(target->c_str(), &now);
      if (looked == 0 && base::StampOf(now) != *options.replaceOnly) return changedMeanwhile();
      err = temp.PutInPlace(false);
    } else if (err == ENOENT) {
      // Deleted by another program since the first look: written anew, where the name is still
      // free, as a file that was not there is.
      err = temp.PutInPlace(true);
      if (err == EEXIST) return changedMeanwhile();
    }
  } else {
    if (const auto fault = detail::TakeFault(FileOp::PutInPlace, windowsPath)) {
      Fail(*fault, windowsPath, "injected fault putting the file in place");
      return false;
    }
    // A guarded file that was not there is put only where the name is still free: one another
    // program made meanwhile is not the state the caller saw.
    err = temp.PutInPlace(options.createOnly || options.replaceOnly);
    if (err == EEXIST && !options.createOnly && options.replaceOnly) return changedMeanwhile();
  }
  if (exchanged) {
    // What came out must be the state the caller read: another program's file written there
    // since the last look is given its name back, and this write refused.
    struct stat out;
    const bool same =
        temp.StatOutgoing(out) && base::StampOf(out) == *options.replaceOnly &&
        (!options.replaceOnlyHolding ||
         temp.OutgoingHolds(*options.replaceOnlyHolding, static_cast<std::uint64_t>(out.st_size)));
    if (!same) {
      const std::string kept = temp.name();
      if (const int back = temp.ExchangeBack()) {
        FailErrno(back, windowsPath,
                  "changed on disk by another program since it was read, and its file could not "
                  "be given its name back: it is kept as " +
                      kept,
                  ERROR_FILE_INVALID);
        return false;
      }
      return changedMeanwhile();
    }
    temp.DropOutgoing();
  }
  if (err != 0) {
    if (err == EEXIST && options.createOnly) {
      Fail(ERROR_FILE_EXISTS, windowsPath,
           "a file of that name appeared while it was written (another program made it); not "
           "overwritten");
    } else {
      FailErrno(err, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
    }
    return false;
  }
  SyncFolder(folderPath, folderFd);
  if (options.written) *options.written = base::StampOf(written);
  SetLastError(ERROR_SUCCESS);
  detail::Notify(replacing ? FileEvent::Replaced : FileEvent::Written, windowsPath);
  return true;
}

}  // namespace

namespace detail {

void SyncDeferredFolder(const fs::path& folder) {
  const auto it = std::find(batchFolders.begin(), batchFolders.end(), folder);
  if (it == batchFolders.end()) return;
  batchFolders.erase(it);
  SyncFolderNow(folder);
}

}  // namespace detail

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
