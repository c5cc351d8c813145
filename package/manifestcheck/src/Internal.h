// The checker's parts, shared by its units: the text decoded to UTF-8 with a way back to the
// bytes checked, the places of offsets, where findings go, and the parsed document. Private to
// the checker.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifestcheck/ManifestCheck.h"

namespace manifestcheck::detail {

// The text as UTF-8, which the parser and the rules read.
struct Decoded {
  std::string utf8;
  // The offset in the text checked of each byte of utf8 (and of its end); empty when the two
  // are the same bytes.
  std::vector<std::uint32_t> origin;
  std::size_t OriginOf(std::size_t offset) const {
    if (origin.empty()) return offset;
    return origin[offset < origin.size() ? offset : origin.size() - 1];
  }
};

// Lines and columns of offsets in the decoded text.
class Places {
 public:
  explicit Places(std::string_view utf8);
  // Line and column (both from 1) of an offset into the text given.
  void Locate(std::size_t offset, int& line, int& column) const;
  // The same for findings sorted by offset, in one pass over the text however many there are.
  void LocateSorted(std::vector<Finding>& findings) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> lineStarts_;
};

// Collects findings with their offsets in the decoded text; Finish sorts them, places them
// and turns the offsets into offsets of the text checked.
class Sink {
 public:
  Sink(const Decoded& decoded, const Places& places, std::vector<Finding>& findings)
      : decoded_(decoded), places_(places), findings_(findings) {}
  // offset: into the decoded text.
  void Refuse(std::size_t offset, std::string what) {
    Add(Verdict::Refused, offset, std::move(what));
  }
  void Ignore(std::size_t offset, std::string what) {
    Add(Verdict::Ignored, offset, std::move(what));
  }
  void Finish();

 private:
  void Add(Verdict verdict, std::size_t offset, std::string what);
  const Decoded& decoded_;
  const Places& places_;
  std::vector<Finding>& findings_;
};

// Decodes the text as its byte-order mark and declaration say. A text whose bytes do not match
// (or whose declaration XML does not take) gets its fault in `faults` (offsets into the raw
// text) and false; so does one it cannot read, with notChecked set.
bool Decode(std::string_view raw, Decoded& out, std::vector<Finding>& faults,
            std::string& notChecked);

// The parsed document, namespaces resolved: what the rules read.
struct Attribute {
  std::string ns;  // empty for an attribute without a prefix
  std::string local, qname, value;
  std::size_t at = 0, valueAt = 0;  // of its name and of its value, in the decoded text
};
struct Element {
  std::string ns, local, qname;
  std::size_t at = 0;  // of its "<"
  // The default namespace its own tag declares (xmlns="..."), if it declares one.
  std::optional<std::string> declaredDefault;
  std::vector<Attribute> attributes;
  std::string text;  // its character data, references resolved
  std::vector<std::unique_ptr<Element>> children;
  // The attribute of that name without a prefix, or nullptr.
  const Attribute* Find(std::string_view local) const;
};

// Parses the decoded text with a conforming namespace-aware XML parser. On the first fault of
// well-formedness refuses it (with the parser's line and column in `line` and `column`) and
// returns nullptr; sets tooDeep (and reports nothing) past kMaxDepth.
std::unique_ptr<Element> Parse(std::string_view utf8, Sink& sink, bool& tooDeep, int& line,
                               int& column);

// The rules of the side-by-side loader over the parsed document.
void CheckRules(const Element& root, Sink& sink);

// Text of the manifest as a finding shows it: in ASCII (a character beyond it becomes "?", as
// the finding is shown in the system's code page) and cut after 60 characters ("..."), so that
// a long or odd value cannot swamp the box it is shown in.
std::string Shown(std::string_view s);
// Lower-case ASCII copy.
std::string Lower(std::string_view s);
bool IsSpace(char c);
std::string_view Trim(std::string_view s);

}  // namespace manifestcheck::detail
