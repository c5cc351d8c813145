// A file of a Windows path as a byte source for the add-in's readers: opened once, read in the
// small pieces they ask for, so a large executable is never held whole. Uses win/ and readers/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "readers/ByteSource.h"
#include "rtl/System.h"

class TFileSource : public readers::ByteSource {
 public:
  // The regular file of that name, or nullptr with `why` set (no such file, a folder, a pipe or
  // a device, which is never read so it cannot block, no rights).
  static std::unique_ptr<TFileSource> Open(const rtl::AnsiString& windowsPath, std::string& why);
  ~TFileSource() override;
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;

  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  TFileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};
