// The bounds the res library keeps to whatever file it is given. Uses the standard library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace res {

// The most entries a file may hold to be read: Open and FromBytes refuse a larger one with a
// FormatError before keeping anything, so the memory an open file takes stays bounded (to about
// 130 MB for the headers) whatever the input. Real projects hold dozens to a few thousand.
inline constexpr std::size_t kMaxEntries = 1'000'000;

// The largest file whose bytes an open ResFile keeps a digest of (read once when it is opened or
// written), so that a file only touched since can be told from one rewritten (AdoptUnchangedFile).
// Real projects' files are far smaller; reading a larger one whole would slow every open.
inline constexpr std::uint64_t kDigestLimit = std::uint64_t{16} << 20;

}  // namespace res
