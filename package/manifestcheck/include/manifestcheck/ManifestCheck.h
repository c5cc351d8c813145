// What Windows' side-by-side loader makes of an application manifest, asked before the add-in
// writes one: the faults for which it refuses the manifest (the program then fails to start)
// and the settings it ignores, each with its place in the text. Part of the add-in, never of
// the platform's stand-ins. Uses only the standard library (pugixml inside).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace manifestcheck {

enum class Verdict {
  Refused,  // the loader refuses the whole manifest
  Ignored,  // the loader skips this setting and takes the rest
};

struct Finding {
  Verdict verdict = Verdict::Refused;
  std::size_t offset = 0;  // byte offset in the text checked
  int line = 1;            // from 1; CR LF, CR and LF each end a line
  int column = 1;          // from 1, in characters of the text's encoding
  std::string what;        // one sentence in ASCII (the text's own characters beyond it as "?")
};

struct Report {
  // In the order of the text; at most one fault of well-formedness (the first), as Windows'
  // parser stops there.
  std::vector<Finding> findings;
  // Why the text was not checked (too large, nested too deep, an encoding this check does not
  // read); empty when it was. An unchecked text has no findings: in doubt, nothing is refused.
  std::string notChecked;

  bool Refused() const;
  // The first refusal, or nullptr.
  const Finding* FirstRefusal() const;
};

// Texts beyond these are not checked (real manifests are a few kilobytes, a few levels deep).
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
inline constexpr int kMaxDepth = 64;

// Checks the bytes as they would be written to the manifest file.
Report CheckManifest(std::string_view text);

}  // namespace manifestcheck
