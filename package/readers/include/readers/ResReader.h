// The manifest entries of a 32-bit binary resource file (.res): every entry of type 24 with its
// name, language and where its data stands. Bounded: header sizes, counts and offsets are checked
// against the file and against limits, so a malformed file is an error in words, never a crash,
// a hang or a large allocation. Uses the byte source only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readers/ByteSource.h"

namespace readers {

inline constexpr std::uint16_t kManifestType = 24;
// What the readers take: entries walked in one file, manifest entries kept, a manifest's size.
inline constexpr std::size_t kMaxResEntries = 1u << 16;
inline constexpr std::size_t kMaxManifests = 64;
inline constexpr std::uint64_t kMaxManifestSize = 1u << 20;

// A resource name: an integer identifier or a text name (UTF-16, as the file holds it).
struct ResName {
  std::optional<std::uint16_t> id;
  std::u16string text;
  bool Is(std::uint16_t n) const { return id == n; }
  bool Is(std::u16string_view t) const { return !id && text == t; }
};

struct ResManifest {
  ResName name;
  std::uint16_t language = 0;
  std::uint64_t dataOffset = 0;
  std::uint32_t dataSize = 0;
};

struct ResScan {
  std::vector<ResManifest> manifests;  // in file order
  std::string error;                   // empty when the whole file was read

  // The first manifest entry of that name, or nothing.
  const ResManifest* Find(std::uint16_t id) const;
  const ResManifest* Find(std::u16string_view text) const;
};

// Walks the file's entries. On a fault the entries found before it are kept with the error.
ResScan ScanRes(const ByteSource& source);

// The data of an entry found by ScanRes, at most kMaxManifestSize bytes.
Piece ReadResManifest(const ByteSource& source, const ResManifest& entry);

}  // namespace readers
