// What the res library throws when a file cannot be read or written. Uses the standard library.
#pragma once

#include <stdexcept>
#include <string>

namespace res {

// A refusal to read: what is wrong and at which offset, such as
// "entry 3 at offset 0x1a4: data (4096 bytes) runs past the end of the file (size 420)".
// Entries are counted from 0 after the empty first entry, as index() counts them; Open puts
// the file's path in front.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An I/O fault while reading or writing (errno text and the path), with the errno value when
// the system gave one (0 otherwise), so a caller can tell a full disk from a changed file.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& what, int error = 0)
      : std::runtime_error(what), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

}  // namespace res
