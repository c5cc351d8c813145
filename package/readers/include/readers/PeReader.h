// The manifest entries of a Windows executable (PE, 32- and 64-bit): the type 24 entries of its
// resource directory, each with its name, language and where its data stands in the file.
// Bounded: every header, count and offset is checked against the file, the directory is walked
// to its fixed depth of three with a limit on the entries read, so a malformed file is an error
// in words, never a crash, a hang or a large allocation. Uses the byte source only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/ByteSource.h"
#include "readers/ResReader.h"

namespace readers {

// Entries read in one directory of the resource tree, at the most.
inline constexpr std::size_t kMaxDirectoryEntries = 4096;

struct PeScan {
  bool is64 = false;
  std::vector<ResManifest> manifests;  // dataOffset is the file offset of the data
  std::string error;                   // empty when the executable was read

  const ResManifest* Find(std::uint16_t id) const;
};

PeScan ScanPe(const ByteSource& source);

// The data of an entry found by ScanPe, at most kMaxManifestSize bytes.
Piece ReadPeManifest(const ByteSource& source, const ResManifest& entry);

}  // namespace readers
