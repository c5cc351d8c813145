// The check in order: size, declaration and encoding, well-formedness, then the loader's rules.
// Each stage runs only on a text the one before it passed, as Windows stops at the first of them
// too.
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
  int line = 0, column = 0;
  const std::unique_ptr<detail::Element> root =
      detail::Parse(decoded.utf8, sink, tooDeep, line, column);
  if (tooDeep) {
    report.notChecked = "its elements are nested more than " + std::to_string(kMaxDepth) + " deep";
    return report;
  }
  if (root) detail::CheckRules(*root, sink);
  sink.Finish();
  // A fault of well-formedness is the only finding, placed where the parser says it is.
  if (!root && report.findings.size() == 1) {
    report.findings[0].line = line;
    report.findings[0].column = column;
  }
  return report;
}

}  // namespace manifestcheck
