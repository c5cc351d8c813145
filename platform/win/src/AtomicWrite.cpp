#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "Internal.h"

namespace win {
namespace fs = std::filesystem;
using detail::Fail;
using detail::FailErrno;

namespace {

constexpr mode_t kNewFileMode = 0644;
// Room for the temporary file's decoration within the usual 255-byte name limit.
constexpr std::size_t kMaxStemInTempName = 200;

// The temporary file until it is renamed into place: closed and removed on every other path.
class TempFile {
 public:
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  explicit TempFile(const fs::path& target) {
    std::string stem = target.filename().string().substr(0, kMaxStemInTempName);
    name_ = (target.parent_path() / ("." + stem + ".tmp-XXXXXX")).string();
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) name_.clear();
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes the descriptor, reporting the error a delayed write may only show here.
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void Keep() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename itself has already succeeded
  ::close(fd);
}

}  // namespace

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "write made no progress");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

bool WriteFileAtomic(std::string_view windowsPath, const std::function<void(int fd)>& fill) {
  const auto target = detail::MapPath(windowsPath);
  if (!target) return false;

  struct stat st;
  bool replacing = false;
  mode_t mode = kNewFileMode;
  if (::stat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Fail(ERROR_ACCESS_DENIED, windowsPath, "a folder of that name exists");
      return false;
    }
    if ((st.st_mode & 0222) == 0) {
      Fail(ERROR_ACCESS_DENIED, windowsPath, "the file is read-only");
      return false;
    }
    replacing = true;
    mode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    FailErrno(errno, windowsPath, "cannot write", ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat folder;
  if (::stat(target->parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    Fail(ERROR_PATH_NOT_FOUND, windowsPath, "no such folder");
    return false;
  }

  if (const auto fault = detail::TakeFault(FileOp::CreateTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault creating the temporary file");
    return false;
  }
  TempFile temp(*target);
  if (temp.fd() < 0) {
    FailErrno(errno, windowsPath, "cannot create a temporary file", ERROR_ACCESS_DENIED);
    return false;
  }
  if (::fchmod(temp.fd(), mode) != 0) {
    FailErrno(errno, windowsPath, "cannot set the mode of the temporary file", ERROR_ACCESS_DENIED);
    return false;
  }

  try {
    fill(temp.fd());
  } catch (const std::system_error& e) {
    const int err = e.code().category() == std::generic_category() ||
                            e.code().category() == std::system_category()
                        ? e.code().value()
                        : EIO;
    FailErrno(err, windowsPath, "cannot write", ERROR_WRITE_FAULT);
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
  if (temp.Close() != 0) {
    FailErrno(errno, windowsPath, "cannot write", ERROR_WRITE_FAULT);
    return false;
  }

  if (const auto fault = detail::TakeFault(FileOp::RenameTemp, windowsPath)) {
    Fail(*fault, windowsPath, "injected fault renaming the temporary file");
    return false;
  }
  if (::rename(temp.name().c_str(), target->c_str()) != 0) {
    FailErrno(errno, windowsPath, "cannot put the new file in place", ERROR_ACCESS_DENIED);
    return false;
  }
  temp.Keep();
  SyncFolder(target->parent_path());
  SetLastError(ERROR_SUCCESS);
  detail::Notify(replacing ? FileEvent::Replaced : FileEvent::Written, windowsPath);
  return true;
}

bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes) {
  return WriteFileAtomic(windowsPath, [bytes](int fd) { WriteAll(fd, bytes); });
}

bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes) {
  return WriteFileAtomic(
      windowsPath, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace win
