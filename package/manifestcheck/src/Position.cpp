// Lines and columns as an editor counts them: CR LF, CR and LF each end a line; a column is a
// character (a UTF-8 sequence), a tab one column like any other.
#include <algorithm>

#include "Internal.h"

namespace manifestcheck::detail {

// Turns byte offsets into lines and columns by a table of line starts built once, and brings
// collected findings into their final form. Single offsets are found by binary search, sorted ones
// in one forward pass. A sink gathers findings with decoded offsets until Finish, which must be
// called once all are in.
Places::Places(std::string_view utf8) : text_(utf8) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Steps onto the LF, so that CR LF ends one line: in "a\r\nb" the only start added is 3.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    if (utf8[i] == '\r' || utf8[i] == '\n') lineStarts_.push_back(i + 1);
  }
}

void Places::Locate(std::size_t offset, int& line, int& column) const {
  offset = std::min(offset, text_.size());
  // Finds the first line start beyond the offset; the one before holds it. The first entry is 0,
  // so it - 1 exists.
  const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  std::size_t start = *(it - 1);
  // A byte-order mark is no character of the first line.
  if (start == 0 && text_.starts_with("\xEF\xBB\xBF") && offset >= 3) start = 3;
  line = static_cast<int>(it - lineStarts_.begin());
  column = 1;
  for (std::size_t i = start; i < offset; ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
}

void Places::LocateSorted(std::vector<Finding>& findings) const {
  std::size_t line = 0, pos = 0;
  int column = 1;
  for (Finding& f : findings) {
    const std::size_t offset = std::min(f.offset, text_.size());
    // Within the same line pos and column carry on from the previous finding, which is why the
    // findings must be sorted.
    if (line + 1 < lineStarts_.size() && lineStarts_[line + 1] <= offset) {
      line = static_cast<std::size_t>(
          std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin() -
          1);
      pos = lineStarts_[line];
      column = 1;
    }
    if (line == 0 && pos == 0 && text_.starts_with("\xEF\xBB\xBF") && offset >= 3) pos = 3;
    for (; pos < offset; ++pos)
      if ((static_cast<unsigned char>(text_[pos]) & 0xC0) != 0x80) ++column;
    f.line = static_cast<int>(line) + 1;
    f.column = column;
  }
}

void Sink::Add(Verdict verdict, std::size_t offset, std::string what) {
  Finding f;
  f.verdict = verdict;
  f.offset = offset;
  f.what = std::move(what);
  findings_.push_back(std::move(f));
}

void Sink::Finish() {
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  // Must precede the conversion below, as places_ measures the decoded text.
  places_.LocateSorted(findings_);
  for (Finding& f : findings_) f.offset = decoded_.OriginOf(f.offset);
}

std::string Shown(std::string_view s) {
  constexpr std::size_t kLongest = 60;
  std::string out;
  std::size_t chars = 0;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Skips UTF-8 continuation bytes, so a character beyond ASCII gives one "?" and counts once.
    if ((b & 0xC0) == 0x80) continue;
    if (++chars > kLongest) return out + "...";
    out += b < 0x80 ? c : '?';
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace manifestcheck::detail
