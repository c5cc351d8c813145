// Reading entry headers from a source and encoding them for writing. Private to the res library.
#pragma once

#include <cstdint>
#include <vector>

#include "Source.h"
#include "res/ResFile.h"

namespace res::detail {

// One entry as found in the source: its header values and where its bytes are.
struct SourceEntry {
  Entry entry;
  std::uint64_t offset = 0;      // start of the header
  std::uint64_t dataOffset = 0;  // start of the data
  std::uint64_t recordSize = 0;  // header, data and padding, up to the next entry or the end
};

struct Parsed {
  std::uint64_t firstEntrySize = 0;  // the empty entry at offset 0
  std::vector<SourceEntry> entries;
};

// Reads every entry header of the source; data is not read. Throws FormatError.
Parsed ParseEntries(const Source& source);

// The header of an entry with that data size, fresh: prefix, type, name, alignment, suffix.
std::vector<std::uint8_t> EncodeHeader(const Entry& entry);

// The empty entry every file starts with.
std::vector<std::uint8_t> EncodeEmptyEntry();

// Throws std::invalid_argument for an id the format cannot hold (a name with a NUL in it, or
// one whose first unit would read back as the ordinal flag).
void CheckWritable(const ResId& id, const char* what);

}  // namespace res::detail
