// Reading entry headers from a source and encoding them for writing. Private to the res library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Source.h"
#include "res/Entry.h"
#include "res/Errors.h"
#include "res/Limits.h"
#include "res/ResId.h"

namespace res::detail {

// One entry as found in the source: its header values and where its bytes are. Kept small:
// a file of many small entries holds one of these per entry for as long as it is open.
struct SourceEntry {
  Entry entry;
  std::uint64_t offset = 0;      // start of the header
  std::uint32_t headerSize = 0;  // the data starts right after the header
};

// Header, data and padding of an entry read from a source of that size, up to the next entry or
// the end (the last entry may lack its padding; what is there is kept as it is).
std::uint64_t RecordSize(std::uint64_t offset, std::uint64_t headerSize, std::uint64_t dataSize,
                         std::uint64_t sourceSize);

// Reads every entry header of the source in file order; data is not read. Before the first
// entry, `reserve` learns how many there are at most, so the caller can size its storage once.
// Returns the size of the empty first entry. Throws FormatError, also for a file of more than
// kMaxEntries entries (before anything is kept).
std::uint64_t ParseEntries(const Source& source, const std::function<void(std::size_t)>& reserve,
                           const std::function<void(SourceEntry&&)>& add);

// The header of an entry with that data size, fresh: prefix, type, name, alignment, suffix.
std::vector<std::uint8_t> EncodeHeader(const Entry& entry);

// The empty entry every file starts with.
std::vector<std::uint8_t> EncodeEmptyEntry();

// Throws std::invalid_argument for an id the format cannot hold (a name with a NUL in it, or
// one whose first unit would read back as the ordinal flag).
void CheckWritable(const ResId& id, const char* what);

}  // namespace res::detail
