// File and memory sources, descriptor and vector sinks.
#include "Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "base/WriteAll.h"
#include "res/Errors.h"
#include "res/Limits.h"

namespace res::detail {
namespace {

// Large enough that the read/write fallback costs few system calls, small enough that saving a
// big file does not grow the process.
constexpr std::size_t kCopyBufferSize = std::size_t{1} << 20;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Opens a file for reading without blocking on a pipe; -1 with errno set on failure.
int OpenForReading(const std::filesystem::path& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// A digest of the whole file, to tell a file whose time alone moved from one rewritten with
// other bytes of the same size. std::nullopt when it cannot be read in full or changes meanwhile.
std::optional<std::uint64_t> DigestOf(int fd, const base::FileStamp& stamp) {
  std::vector<char> buffer(std::min<std::uint64_t>(stamp.size, std::uint64_t{1} << 16) + 1);
  std::uint64_t digest = stamp.size, at = 0;
  while (at < stamp.size) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    const std::size_t hash =
        std::hash<std::string_view>{}(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    digest ^= hash + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2);
    at += static_cast<std::uint64_t>(n);
  }
  struct stat st {};
  if (at != stamp.size || ::fstat(fd, &st) != 0 || base::StampOf(st) != stamp) return std::nullopt;
  return digest;
}

class FileSource final : public Source {
 public:
  FileSource(std::filesystem::path path, const base::FileStamp& stamp)
      : path_(std::move(path)), stamp_(stamp) {}

  // Reads the digest from a descriptor open on the file of the stamp.
  void KeepDigest(int fd) {
    if (stamp_.size <= kDigestLimit) digest_ = DigestOf(fd, stamp_);
  }
  void SetDigest(std::uint64_t digest) { digest_ = digest; }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Takes over a descriptor already open on the file of the stamp, held once.
  void Adopt(int fd) {
    fd_ = fd;
    holds_ = 1;
  }

  std::uint64_t size() const override { return stamp_.size; }
  std::optional<base::FileStamp> Stamp() const override { return stamp_; }

  void Hold() const override {
    if (holds_++ > 0) return;
    struct stat st {};
    const int fd = OpenForReading(path_, st);
    if (fd < 0) {
      const int err = errno;
      holds_ = 0;
      if (err == ENOENT) Changed("it is gone");
      throw IoError(path_.string() + ": cannot open: " + ErrnoText(err), err);
    }
    if (!S_ISREG(st.st_mode) || base::StampOf(st) != stamp_) {
      ::close(fd);
      holds_ = 0;
      Changed("changed on disk by another program since it was read");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // saving reads it front to back
    fd_ = fd;
  }
  bool AdoptUnchanged() override {
    if (holds_ > 0 || !digest_) return false;
    struct stat st {};
    const int fd = OpenForReading(path_, st);
    if (fd < 0) return false;
    const base::FileStamp now = base::StampOf(st);
    bool same = now == stamp_;
    if (!same && S_ISREG(st.st_mode) && now.size == stamp_.size)
      same = DigestOf(fd, now) == digest_;
    ::close(fd);
    if (same) stamp_ = now;
    return same;
  }

  void Release() const override {
    if (holds_ == 0 || --holds_ > 0) return;
    ::close(fd_);
    fd_ = -1;
  }

  void Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    SourceHold hold(this);
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw IoError(path_.string() + ": cannot read: " + ErrnoText(errno), errno);
      if (n == 0) Shrunk();
      done += static_cast<std::size_t>(n);
    }
  }

  void CopyTo(int fd, std::uint64_t offset, std::uint64_t count) const override {
    SourceHold hold(this);
    auto in = static_cast<loff_t>(offset);
    std::uint64_t left = count;
    while (left > 0) {
      ssize_t n = ::copy_file_range(fd_, &in, fd, nullptr, left, 0);
      if (n > 0) {
        left -= static_cast<std::uint64_t>(n);
        continue;
      }
      if (n == 0) Shrunk();
      if (errno == EINTR) continue;
      // Across file systems, into a pipe or an appending descriptor, or on kernels without the
      // call: copy through a buffer instead.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
          errno == EBADF || errno == EPERM || errno == ETXTBSY) {
        CopyThroughBuffer(fd, static_cast<std::uint64_t>(in), left);
        return;
      }
      throw IoError("copying from " + path_.string() + ": " + ErrnoText(errno), errno);
    }
  }

  std::span<const std::uint8_t> View(std::uint64_t, std::uint64_t) const override { return {}; }

  bool IsSameFile(int fd) const override {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == stamp_.device &&
           static_cast<std::uint64_t>(st.st_ino) == stamp_.inode;
  }

 private:
  [[noreturn]] void Shrunk() const {
    throw IoError(path_.string() + ": the file became shorter while it was open");
  }
  [[noreturn]] void Changed(const char* why) const { throw IoError(path_.string() + ": " + why); }

  void CopyThroughBuffer(int fd, std::uint64_t offset, std::uint64_t count) const {
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(count, kCopyBufferSize));
    while (count > 0) {
      auto chunk = std::span(buffer).first(std::min<std::uint64_t>(count, buffer.size()));
      Read(offset, chunk);
      WriteAll(fd, chunk);
      offset += chunk.size();
      count -= chunk.size();
    }
  }

  std::filesystem::path path_;
  base::FileStamp stamp_;
  std::optional<std::uint64_t> digest_;
  mutable int fd_ = -1;
  mutable int holds_ = 0;
};

class BytesSource final : public Source {
 public:
  explicit BytesSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    auto v = View(offset, out.size());
    if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
  }
  void CopyTo(int fd, std::uint64_t offset, std::uint64_t count) const override {
    WriteAll(fd, View(offset, count));
  }
  std::span<const std::uint8_t> View(std::uint64_t offset, std::uint64_t count) const override {
    // Callers only ask for ranges the reader has checked against the size.
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }
  bool IsSameFile(int) const override { return false; }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<Source> OpenFileSource(const std::filesystem::path& path) {
  struct stat st {};
  const int fd = OpenForReading(path, st);
  if (fd < 0) throw IoError(path.string() + ": cannot open: " + ErrnoText(errno), errno);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IoError(path.string() + ": not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto source = std::make_unique<FileSource>(path, base::StampOf(st));
  source->KeepDigest(fd);
  source->Adopt(fd);
  return source;
}

std::optional<std::uint64_t> DigestOfDescriptor(int fd, const base::FileStamp& stamp) {
  if (stamp.size > kDigestLimit) return std::nullopt;
  return DigestOf(fd, stamp);
}

std::unique_ptr<Source> FileSourceAt(const std::filesystem::path& path,
                                     const base::FileStamp& stamp,
                                     std::optional<std::uint64_t> digest) {
  auto source = std::make_unique<FileSource>(path, stamp);
  if (digest) {
    source->SetDigest(*digest);
  } else if (stamp.size <= kDigestLimit) {
    struct stat st {};
    const int fd = OpenForReading(path, st);
    if (fd >= 0) {
      if (base::StampOf(st) == stamp) source->KeepDigest(fd);
      ::close(fd);
    }
  }
  return source;
}

std::unique_ptr<Source> MemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<BytesSource>(bytes);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  const int error = base::WriteAll(fd, bytes);
  if (error == base::kNoProgress) throw IoError("writing the resource file: nothing was written");
  if (error != 0) throw IoError("writing the resource file: " + ErrnoText(error), error);
}

void FdSink::Append(std::span<const std::uint8_t> bytes) {
  WriteAll(fd_, bytes);
  written_ += bytes.size();
}

void FdSink::Copy(const Source& source, std::uint64_t offset, std::uint64_t count) {
  source.CopyTo(fd_, offset, count);
  written_ += count;
}

void VectorSink::Append(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  written_ += bytes.size();
}

void VectorSink::Copy(const Source& source, std::uint64_t offset, std::uint64_t count) {
  std::size_t at = bytes_.size();
  bytes_.resize(at + static_cast<std::size_t>(count));
  source.Read(offset, std::span(bytes_).subspan(at));
  written_ += count;
}

}  // namespace res::detail
