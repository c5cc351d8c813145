// XML 1.0's declaration: '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>', each pseudo-
// attribute after a blank, its value in either quotes. The first departure is kept with its
// place; the encoding is still read from whatever precedes it, as the encoder needs a name.
#include "manifestcheck/XmlDeclaration.h"

#include <array>

namespace manifestcheck {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// EncName: a letter, then letters, digits, ".", "_" and "-".
bool IsEncodingName(std::string_view s) {
  if (s.empty() || !IsLetter(s[0])) return false;
  for (char c : s)
    if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// Text of the declaration as a message shows it: ASCII only, and short.
std::string Safe(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 40)) {
    const auto b = static_cast<unsigned char>(c);
    out += b >= 0x20 && b < 0x7F ? c : '?';
  }
  return s.size() > 40 ? out + "..." : out;
}

ByteOrderMark MarkOf(std::string_view t, std::size_t& size) {
  struct Mark {
    std::string_view bytes;
    ByteOrderMark bom;
  };
  // UTF-32 little-endian before UTF-16's, whose mark starts it.
  static constexpr std::array<Mark, 5> kMarks = {{
      {std::string_view("\xFF\xFE\0\0", 4), ByteOrderMark::Utf32LE},
      {std::string_view("\0\0\xFE\xFF", 4), ByteOrderMark::Utf32BE},
      {"\xEF\xBB\xBF", ByteOrderMark::Utf8},
      {"\xFF\xFE", ByteOrderMark::Utf16LE},
      {"\xFE\xFF", ByteOrderMark::Utf16BE},
  }};
  for (const Mark& m : kMarks)
    if (t.starts_with(m.bytes)) {
      size = m.bytes.size();
      return m.bom;
    }
  size = 0;
  return ByteOrderMark::None;
}

}  // namespace

std::string Describe(ByteOrderMark bom) {
  switch (bom) {
    case ByteOrderMark::None:
      break;
    case ByteOrderMark::Utf8:
      return "a UTF-8 byte-order mark";
    case ByteOrderMark::Utf16LE:
      return "a UTF-16 little-endian byte-order mark";
    case ByteOrderMark::Utf16BE:
      return "a UTF-16 big-endian byte-order mark";
    case ByteOrderMark::Utf32LE:
      return "a UTF-32 little-endian byte-order mark";
    case ByteOrderMark::Utf32BE:
      return "a UTF-32 big-endian byte-order mark";
  }
  return "no byte-order mark";
}

XmlDeclaration ReadXmlDeclaration(std::string_view text) {
  XmlDeclaration d;
  d.bom = MarkOf(text, d.bomSize);
  if (d.bom != ByteOrderMark::None && d.bom != ByteOrderMark::Utf8) return d;
  const std::size_t start = d.bomSize;
  const std::string_view s = text.substr(start);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (s.size() < 6 || s[0] != '<' || s[1] != '?' || lower(s[2]) != 'x' || lower(s[3]) != 'm' ||
      lower(s[4]) != 'l' || !(IsBlank(s[5]) || s.substr(5).starts_with("?>")))
    return d;
  d.present = true;
  auto fail = [&](std::size_t at, std::string what) {
    if (d.fault.empty()) {
      d.fault = std::move(what);
      d.faultOffset = start + at;
    }
  };
  if (!s.starts_with("<?xml"))
    fail(0, "the XML declaration is written \"" + Safe(s.substr(0, 5)) +
                "\"; XML takes it only as \"<?xml\", in lower case");
  const std::size_t close = s.find("?>");
  d.closed = close != std::string_view::npos;
  if (!d.closed) fail(0, "the XML declaration is never closed by \"?>\"");
  d.end = d.closed ? start + close + 2 : text.size();
  const std::string_view body = s.substr(0, d.closed ? close : s.size());

  // Each pseudo-attribute in XML's order, each at most once.
  static constexpr std::array<std::string_view, 3> kOrder = {"version", "encoding", "standalone"};
  std::size_t next = 0;  // the first of kOrder that may still come
  std::size_t i = 5;
  for (;;) {
    const std::size_t blankAt = i;
    while (i < body.size() && IsBlank(body[i])) ++i;
    if (i >= body.size()) break;
    const std::size_t nameAt = i;
    while (i < body.size() && !IsBlank(body[i]) && body[i] != '=') ++i;
    const std::string_view name = body.substr(nameAt, i - nameAt);
    while (i < body.size() && IsBlank(body[i])) ++i;
    if (i >= body.size() || body[i] != '=') {
      fail(nameAt, "the XML declaration holds \"" + Safe(name) +
                       "\", which is no pseudo-attribute (name=\"value\")");
      break;
    }
    ++i;
    while (i < body.size() && IsBlank(body[i])) ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) {
      fail(i, "the value of " + Safe(name) + " in the XML declaration is not in quotes");
      break;
    }
    const char quote = body[i++];
    const std::size_t valueAt = i;
    const std::size_t valueEnd = body.find(quote, i);
    if (valueEnd == std::string_view::npos) {
      fail(valueAt - 1, "the value of " + Safe(name) + " in the XML declaration is never closed");
      break;
    }
    const std::string value(body.substr(valueAt, valueEnd - valueAt));
    i = valueEnd + 1;
    if (blankAt == nameAt)
      fail(nameAt, "no blank before " + Safe(name) + " in the XML declaration");
    std::size_t which = 0;
    while (which < kOrder.size() && kOrder[which] != name) ++which;
    if (which == kOrder.size()) {
      fail(nameAt, "the XML declaration holds \"" + Safe(name) +
                       "\", which is none of version, encoding and standalone");
      continue;
    }
    if (which < next) {
      fail(nameAt, "the XML declaration names " + Safe(name) +
                       " again or out of order (version, then encoding, then standalone)");
      continue;
    }
    if (which > 0 && next == 0)
      fail(nameAt, "the XML declaration names " + Safe(name) +
                       " before its version, which must come first");
    next = which + 1;
    if (which == 0) {
      d.version = value;
      if (value != "1.0")
        fail(valueAt, "the XML declaration's version is \"" + Safe(value) + "\", not 1.0");
    } else if (which == 1) {
      d.encoding = value;
      d.encodingOffset = start + valueAt;
      if (!IsEncodingName(value))
        fail(valueAt, "\"" + Safe(value) + "\" in the XML declaration is no encoding's name");
    } else {
      d.standalone = value;
      if (value != "yes" && value != "no")
        fail(valueAt, "standalone=\"" + Safe(value) + "\" in the XML declaration is not yes or no");
    }
  }
  if (d.version.empty()) fail(5, "the XML declaration names no version (version=\"1.0\" first)");
  return d;
}

}  // namespace manifestcheck
