// The text's bytes against the encoding its declaration names (UTF-8 when it names none), and
// their decoding to the UTF-8 the parser reads. The editor holds 8-bit text, so a declaration
// naming a 16-bit encoding can never match it.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "Internal.h"

namespace manifestcheck::detail {

namespace {

// Decides which encoding the raw bytes must be in and yields the UTF-8 the later stages read. The
// declaration is scanned first, because its encoding name picks the path: UTF-8 text is validated
// and copied as it is, and an encoding iconv can open is converted one character at a time. The
// conversion records the raw offset of each byte it produces, so that a later finding can be led
// back to the original text. A failure leaves either one fault at a raw offset or a reason in
// notChecked.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (overlong
// forms, surrogates and values past U+10FFFF included), or npos.
std::size_t FirstInvalidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the length and, for four lead bytes, a narrower range for the second
    // byte. E0 80 would be an overlong form, so E0 needs A0 or more; ED A0 would start a
    // surrogate, so ED stops at 9F; F0 needs 90 or more, and F4 stops at 8F, which ends at
    // U+10FFFF. C0, C1 and F5 upwards fall to the last branch.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is reported at its lead byte, and the test keeps
    // the reads below in bounds.
    if (i + len > n) return i;
    if (p[i + 1] < lo || p[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    i += len;
  }
  return std::string_view::npos;
}

bool NamesUtf8(const std::string& lower) {
  return lower == "utf-8" || lower == "utf8";
}

// A prefix match, so that names with a byte order such as utf-16le count too. Expects the name in
// lower case.
bool NamesWideEncoding(const std::string& lower) {
  for (std::string_view wide : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs2", "ucs-4",
                                "ucs4", "iso-10646-ucs-2", "iso-10646-ucs-4", "unicode"})
    if (lower.starts_with(wide)) return true;
  return false;
}

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

}  // namespace

// Anything malformed ends the scan quietly with what was found so far; judging the declaration's
// syntax is left to later stages.
Declaration ReadDeclaration(std::string_view raw) {
  Declaration d;
  std::size_t start = raw.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  std::string_view s = raw.substr(start);
  if (!s.starts_with("<?xml") || s.size() < 6 || !IsSpace(s[5])) return d;
  const std::size_t end = s.find("?>");
  if (end == std::string_view::npos) return d;
  d.present = true;
  const std::string_view body = s.substr(0, end);
  std::size_t i = 5;
  while (i < body.size()) {
    while (i < body.size() && IsSpace(body[i])) ++i;
    const std::size_t nameStart = i;
    while (i < body.size() && !IsSpace(body[i]) && body[i] != '=') ++i;
    const std::string_view name = body.substr(nameStart, i - nameStart);
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || body[i] != '=') break;
    ++i;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) break;
    const char quote = body[i++];
    const std::size_t close = body.find(quote, i);
    if (close == std::string_view::npos) break;
    if (name == "encoding") {
      d.encoding = std::string(body.substr(i, close - i));
      // Counted from the raw start, byte-order mark included. In <?xml version="1.0"
      // encoding="X"?> the value starts at 30, or at 33 after a mark.
      d.encodingOffset = start + i;
    }
    i = close + 1;
  }
  return d;
}

bool Decode(std::string_view raw, Decoded& out, std::vector<Finding>& faults,
            std::string& notChecked) {
  auto fault = [&](std::size_t offset, std::string what) {
    Finding f;
    f.offset = offset;
    f.what = std::move(what);
    faults.push_back(std::move(f));
    return false;
  };
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    notChecked = "it starts with a UTF-16 byte-order mark, which this check does not read";
    return false;
  }
  const Declaration decl = ReadDeclaration(raw);
  const std::string lower = Lower(decl.encoding);
  const bool bom = raw.starts_with(kUtf8Bom);

  if (decl.encoding.empty() || NamesUtf8(lower)) {
    const std::size_t bad = FirstInvalidUtf8(raw);
    if (bad != std::string_view::npos) {
      const std::string why =
          decl.encoding.empty()
              ? "the text is not UTF-8, which a manifest without an encoding "
                "in its declaration must be"
              : "the text is not " + Shown(decl.encoding) + ", the encoding its declaration names";
      return fault(bad, "byte " + Hex(static_cast<unsigned char>(raw[bad])) + ": " + why);
    }
    // origin stays empty here, which OriginOf takes as "offsets are the same".
    out.utf8 = std::string(raw);
    return true;
  }
  if (bom)
    return fault(decl.encodingOffset,
                 "the text starts with a UTF-8 byte-order mark, but its "
                 "declaration names the encoding \"" +
                     Shown(decl.encoding) + "\"");
  if (NamesWideEncoding(lower))
    return fault(decl.encodingOffset, "the declaration names the encoding \"" +
                                          Shown(decl.encoding) + "\", but the text is 8-bit");

  iconv_t opened = iconv_open("UTF-8", decl.encoding.c_str());
  // iconv_open signals failure with -1, not null, so the test must come before the unique_ptr
  // takes the handle; the pointer would otherwise close an invalid one.
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    notChecked = "its declaration names the encoding \"" + Shown(decl.encoding) +
                 "\", which this check does not read";
    return false;
  }
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(opened);
  out.utf8.reserve(raw.size());
  out.origin.reserve(raw.size() + 1);
  // One character at a time, so that every byte of the UTF-8 knows where it came from.
  for (std::size_t pos = 0; pos < raw.size();) {
    std::size_t len = 1;
    // Tries one byte, then up to four, until iconv accepts the whole piece. The first byte of a
    // two-byte character is incomplete alone and passes at len 2.
    for (;; ++len) {
      char buf[32];
      char* in = const_cast<char*>(raw.data() + pos);
      std::size_t inLeft = std::min(len, raw.size() - pos);
      char* o = buf;
      std::size_t outLeft = sizeof buf;
      const std::size_t r = iconv(cd.get(), &in, &inLeft, &o, &outLeft);
      if (r != static_cast<std::size_t>(-1) && inLeft == 0) {
        for (char* c = buf; c < o; ++c) {
          out.utf8.push_back(*c);
          // Each byte produced gets the offset where its character began: E9 in ISO-8859-1 at
          // offset 10 becomes C3 A9, and both map to 10. 32 bits are enough because CheckManifest
          // turns away texts over kMaxBytes first.
          out.origin.push_back(static_cast<std::uint32_t>(pos));
        }
        pos += len;
        break;
      }
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      if (errno != EINVAL || len >= 4 || pos + len >= raw.size())
        return fault(pos, "byte " + Hex(static_cast<unsigned char>(raw[pos])) +
                              " is not a character of " + Shown(decl.encoding) +
                              ", the encoding the declaration names");
    }
  }
  // One entry for the end, so that a finding at the end of the UTF-8 maps to the end of the raw
  // text.
  out.origin.push_back(static_cast<std::uint32_t>(raw.size()));
  return true;
}

}  // namespace manifestcheck::detail
