// The base exception class: a message, which is what the IDE's error reporting shows.
// Uses only the standard library.
#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  // The message, in the system's code page.
  std::string Message() const { return what(); }
};

// A conversion or format fault: a bad format string, a value of the wrong kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace rtl
