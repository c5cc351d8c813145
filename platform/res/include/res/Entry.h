// The header values of one entry of a resource file. Uses ResId.h.
#pragma once

#include <cstdint>

#include "res/ResId.h"

namespace res {

// Type, name, language and the other values the format keeps for each entry; the data itself is
// held apart (ResFile::Data).
struct Entry {
  ResId type;
  ResId name;
  std::uint32_t dataVersion = 0;
  std::uint16_t memoryFlags = 0x1030;  // MOVEABLE | PURE | DISCARDABLE, what compilers write
  std::uint16_t languageId = 0;
  std::uint32_t version = 0;
  std::uint32_t characteristics = 0;
  std::uint32_t dataSize = 0;
};

}  // namespace res
