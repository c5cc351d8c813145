// The checker's parts, shared by its units: the text decoded to UTF-8 with a way back to the
// bytes checked, the places of offsets, and where findings go. Private to the checker.
#pragma once

#include <cstdint>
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

// What the XML declaration at the start of the text says (raw, as written).
struct Declaration {
  bool present = false;
  std::string encoding;
  std::size_t encodingOffset = 0;  // of the encoding's value, in the raw text
};
Declaration ReadDeclaration(std::string_view raw);

// Decodes the text as its declaration says. A text whose bytes do not match gets its fault in
// `faults` (offsets into the raw text) and false; so does one it cannot read, with
// notChecked set.
bool Decode(std::string_view raw, Decoded& out, std::vector<Finding>& faults,
            std::string& notChecked);

// The well-formedness the parser does not see to (tag nesting and what lies outside the root,
// duplicate attributes, references, characters XML does not allow). Stops at the first fault
// and returns false; sets tooDeep (and returns false, reporting nothing) past kMaxDepth.
bool LexWellFormed(std::string_view utf8, Sink& sink, bool& tooDeep);

// Decodes the references of an attribute value or text (as written); false on a bad one, with
// the offset (into value) of its "&".
bool DecodeReferences(std::string_view value, std::string& out, std::size_t& badAt);

// The rules of the side-by-side loader over the parsed text (utf8 is the text the document was
// parsed from).
void CheckRules(std::string_view utf8, Sink& sink);

// Text of the manifest as a finding shows it: in ASCII (a character beyond it becomes "?", as
// the finding is shown in the system's code page) and cut after 60 characters ("..."), so that
// a long or odd value cannot swamp the box it is shown in.
std::string Shown(std::string_view s);
// Lower-case ASCII copy.
std::string Lower(std::string_view s);
bool IsSpace(char c);
std::string_view Trim(std::string_view s);

}  // namespace manifestcheck::detail
