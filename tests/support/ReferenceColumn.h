// The editor's display column of a byte in a line, counted the slow, plain way from the line's
// start (tabs to 8-column stops, a character as wide as its bytes): the oracle the memo's own
// cached columns are checked against, by its tests and its fuzz target. Uses rtl/CodePage.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/CodePage.h"

namespace testsupport {

inline int ReferenceColumn(std::string_view line, std::size_t byteColumn) {
  int col = 0;
  for (std::size_t i = 0; i < line.size() && i < byteColumn;) {
    const std::size_t n = line[i] == '\t' ? 1 : rtl::CharLength(line, i);
    col = line[i] == '\t' ? (col / 8 + 1) * 8 : col + static_cast<int>(n);
    i += n;
  }
  return col;
}

}  // namespace testsupport
