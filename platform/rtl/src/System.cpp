/*
 * Formats a GUID as braced upper-case hex and holds one process-wide object count, shared by
 * reference.
 */
#include "rtl/System.h"

#include <cstdio>

namespace rtl {

std::string TGUID::ToString() const {
  // 38 characters, braces and hyphens included, plus the terminating zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(D1), static_cast<unsigned>(D2), static_cast<unsigned>(D3),
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return text;
}

namespace detail {
std::int64_t& LiveInterfacedObjects() {
  static std::int64_t live = 0;
  return live;
}
}  // namespace detail

}  // namespace rtl
