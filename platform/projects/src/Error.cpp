/*
 * Formats a fault's place and puts it before the message.
 */
#include "projects/Error.h"

namespace projects {

std::string Place::ToString() const {
  if (line == 0) return file;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// The base is built first, so `place` is read before it is moved.
Error::Error(Place place, const std::string& what)
    : rtl::Exception(place.ToString() + ": " + what), place_(std::move(place)), what_(what) {}

}  // namespace projects
