// The fault of a project file that cannot be read as what it claims to be: the file, the place
// in it where that is known, and what is wrong. Uses rtl/.
#pragma once

#include <cstddef>
#include <string>

#include "rtl/Exception.h"
#include "rtl/System.h"

namespace projects {

using rtl::AnsiString;

// A place in a file: line and column counted from 1, the column in characters; both 0 when the
// fault belongs to the whole file.
struct Place {
  AnsiString file;
  std::size_t line = 0;
  std::size_t column = 0;

  // "FILE" or "FILE:LINE:COLUMN", as the messages log and compilers write it.
  std::string ToString() const;
};

class Error : public rtl::Exception {
 public:
  // The message is "PLACE: what".
  Error(Place place, const std::string& what);

  const Place& Where() const { return place_; }
  // The fault without its place.
  const std::string& What() const { return what_; }

 private:
  Place place_;
  std::string what_;
};

}  // namespace projects
