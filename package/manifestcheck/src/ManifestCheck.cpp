// The check in order: size, encoding, well-formedness, then the loader's rules. Each stage
// runs only on a text the one before it passed, as Windows stops at the first of them too.
#include "Internal.h"

namespace manifestcheck {

bool Report::Refused() const {
  return FirstRefusal() != nullptr;
}

const Finding* Report::FirstRefusal() const {
  for (const Finding& f : findings)
    if (f.verdict == Verdict::Refused) return &f;
  return nullptr;
}

Report CheckManifest(std::string_view text) {
  Report report;
  if (text.size() > kMaxBytes) {
    report.notChecked = "it is larger than " + std::to_string(kMaxBytes) + " bytes";
    return report;
  }
  detail::Decoded decoded;
  if (!detail::Decode(text, decoded, report.findings, report.notChecked)) {
    const detail::Places raw(text);
    for (Finding& f : report.findings) raw.Locate(f.offset, f.line, f.column);
    return report;
  }
  const detail::Places places(decoded.utf8);
  detail::Sink sink(decoded, places, report.findings);
  bool tooDeep = false;
  if (detail::LexWellFormed(decoded.utf8, sink, tooDeep)) detail::CheckRules(decoded.utf8, sink);
  if (tooDeep) {
    report.findings.clear();
    report.notChecked = "its elements are nested more than " + std::to_string(kMaxDepth) + " deep";
  }
  sink.Finish();
  return report;
}

}  // namespace manifestcheck
