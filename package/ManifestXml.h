// The manifest's elements where they stand in the editor's text: a conforming XML parser
// (expat) reads the code-page bytes, and each element keeps the byte offsets of its tags and
// attributes so that a setting can be edited in place. Uses expat and the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace manifestxml {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Attribute {
  std::string name;                          // as written, with its prefix
  std::string value;                         // as the parser reads it (references resolved)
  std::size_t valueBegin = 0, valueEnd = 0;  // the value's bytes between the quotes
};

struct Element {
  std::string ns;            // the namespace it is in ("" for none)
  std::string local;         // its name without a prefix
  std::string qname;         // its name as written
  std::size_t begin = 0;     // its '<'
  std::size_t startEnd = 0;  // just past its start tag (the whole element when empty)
  std::size_t endBegin = 0;  // its end tag's '<' (startEnd when empty)
  std::size_t end = 0;       // just past the element
  bool empty = false;        // written <name/>
  std::vector<Attribute> attributes;
  std::size_t parent = kNone;
  std::vector<std::size_t> children;  // its child elements, in order
  bool otherContent = false;  // holds a comment, instruction, CDATA or text beyond white space
  std::string text;           // its own character data

  const Attribute* Find(std::string_view attribute) const;
};

struct Document {
  std::vector<Element> elements;  // in document order; the root first
  std::string error;              // why the text cannot be edited ("" when it can)
  std::size_t errorOffset = 0;
};

// Parses text (code-page bytes; the bytes XML gives meaning to are ASCII in every code page the
// editor holds, so they are read as single bytes). A document type declaration is refused: a
// manifest has none, and an entity could stand where an edit must go.
Document Parse(std::string_view text);

// Line and column (both from 1) of a byte offset: CR LF, CR and LF each end a line; a column
// counts the characters of the system code page.
struct Place {
  int line = 1;
  int column = 1;
};
Place PlaceOf(std::string_view text, std::size_t offset);

}  // namespace manifestxml
