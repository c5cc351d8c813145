// Where a resource file's bytes live (an open file or bytes in memory) and where a written file
// goes (a descriptor or a byte vector). Private to the res library; POSIX calls only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/FileStamp.h"
#include "res/Errors.h"
#include "res/Limits.h"

namespace res::detail {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Fills out from offset; throws IoError when the bytes are no longer there.
  virtual void Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  // Appends count bytes from offset to fd at its current position.
  virtual void CopyTo(int fd, std::uint64_t offset, std::uint64_t count) const = 0;
  // The bytes in place, for memory sources; empty otherwise.
  virtual std::span<const std::uint8_t> View(std::uint64_t offset, std::uint64_t count) const = 0;
  // True when fd refers to the very file this source reads.
  virtual bool IsSameFile(int fd) const = 0;
  // The state of the file read, for file sources.
  virtual std::optional<base::FileStamp> Stamp() const { return std::nullopt; }
  // When the file on disk now has another stamp but the same bytes as the file read (only its
  // time moved, or a copy of it was put in its place), reads from it from now on and returns
  // true; false when the bytes differ or cannot be compared. Not while held.
  virtual bool AdoptUnchanged() { return false; }
  // While held, a file source keeps its file open across reads (one open for a whole save).
  virtual void Hold() const {}
  virtual void Release() const {}
};

// Holds a source for as long as it lives.
class SourceHold {
 public:
  explicit SourceHold(const Source* source) : source_(source) {
    if (source_) source_->Hold();
  }
  ~SourceHold() {
    if (source_) source_->Release();
  }
  SourceHold(const SourceHold&) = delete;
  SourceHold& operator=(const SourceHold&) = delete;

 private:
  const Source* source_;
};

// A file read by path: it is not kept open, but opened again for each read (or each hold) and
// refused with IoError when it is no longer the file of that stamp. Open takes the stamp from
// the file as it finds it and holds it open until the returned hold ends. Both keep a digest of
// the bytes of a file of at most kDigestLimit bytes, which AdoptUnchanged compares.
std::unique_ptr<Source> OpenFileSource(const std::filesystem::path& path);
// `digest`, when given, is that of the file of the stamp, taken while it was written.
std::unique_ptr<Source> FileSourceAt(const std::filesystem::path& path,
                                     const base::FileStamp& stamp,
                                     std::optional<std::uint64_t> digest = std::nullopt);
// The digest a source keeps of a file of at most kDigestLimit bytes, read through a descriptor
// open on the file of the stamp; std::nullopt when it cannot be read in full or changes.
std::optional<std::uint64_t> DigestOfDescriptor(int fd, const base::FileStamp& stamp);
std::unique_ptr<Source> MemorySource(std::span<const std::uint8_t> bytes);

// Writes all of bytes to fd, retrying short writes; throws IoError.
void WriteAll(int fd, std::span<const std::uint8_t> bytes);

// The writer's output: raw bytes, or ranges of a source copied across.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Append(std::span<const std::uint8_t> bytes) = 0;
  virtual void Copy(const Source& source, std::uint64_t offset, std::uint64_t count) = 0;
  std::uint64_t written() const { return written_; }

 protected:
  std::uint64_t written_ = 0;
};

class FdSink : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Append(std::span<const std::uint8_t> bytes) override;
  void Copy(const Source& source, std::uint64_t offset, std::uint64_t count) override;

 private:
  int fd_;
};

class VectorSink : public Sink {
 public:
  void Append(std::span<const std::uint8_t> bytes) override;
  void Copy(const Source& source, std::uint64_t offset, std::uint64_t count) override;
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace res::detail
