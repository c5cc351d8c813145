// The XML declaration at the start of a manifest's text, read once for whoever needs it: the
// encoder that turns the editor's text into the bytes Save writes (which encoding it names) and
// the check of those bytes (a byte-order mark, and whether the declaration is one XML takes).
// Uses only the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace manifestcheck {

enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

struct XmlDeclaration {
  ByteOrderMark bom = ByteOrderMark::None;
  std::size_t bomSize = 0;
  // The text (after its byte-order mark) starts with "<?xml" in any case, then a blank or "?>".
  bool present = false;
  // Its "?>" was found; end is the offset just past it.
  bool closed = false;
  std::size_t end = 0;
  // The pseudo-attributes as written; empty when absent.
  std::string version, encoding, standalone;
  std::size_t encodingOffset = 0;  // of the encoding's value
  // The first way the declaration departs from XML's grammar (lower-case "<?xml", version 1.0
  // first, then encoding, then standalone "yes" or "no", nothing else, closed by "?>"), as a
  // phrase; empty when it does not. faultOffset is where.
  std::string fault;
  std::size_t faultOffset = 0;
};

// Reads the declaration of 8-bit text (a UTF-16 or UTF-32 text is only told by its mark).
XmlDeclaration ReadXmlDeclaration(std::string_view text);

// The byte-order mark as a user would name it ("a UTF-32 little-endian byte-order mark").
std::string Describe(ByteOrderMark bom);

}  // namespace manifestcheck
