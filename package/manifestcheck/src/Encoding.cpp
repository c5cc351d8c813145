// The text's bytes against the encoding its declaration names (UTF-8 when it names none), and
// their decoding to the UTF-8 the parser reads. The editor holds 8-bit text, so a declaration
// naming a 16-bit encoding can never match it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "Internal.h"
#include "manifestcheck/XmlDeclaration.h"

namespace manifestcheck::detail {

namespace {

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

namespace {

// Decodes raw[from..] out of `encoding` one character at a time, so that every byte of the UTF-8
// knows where it came from. False (with the fault) at a byte that is no character of it.
bool Transcode(std::string_view raw, std::size_t from, const std::string& encoding,
               const std::string& named, Decoded& out, std::vector<Finding>& faults,
               std::string& notChecked) {
  iconv_t opened = iconv_open("UTF-8", encoding.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    notChecked = "its declaration names the encoding \"" + Shown(named) +
                 "\", which this check does not read";
    return false;
  }
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(opened);
  out.utf8.reserve(raw.size());
  out.origin.reserve(raw.size() + 1);
  for (std::size_t pos = from; pos < raw.size();) {
    std::size_t len = 1;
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
          out.origin.push_back(static_cast<std::uint32_t>(pos));
        }
        pos += len;
        break;
      }
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      if (errno != EINVAL || len >= 4 || pos + len >= raw.size()) {
        Finding f;
        f.offset = pos;
        f.what = "byte " + Hex(static_cast<unsigned char>(raw[pos])) + " is not a character of " +
                 Shown(named) + ", " +
                 (named == encoding ? "the encoding the declaration names"
                                    : "the encoding its byte-order mark names");
        faults.push_back(std::move(f));
        return false;
      }
    }
  }
  out.origin.push_back(static_cast<std::uint32_t>(raw.size()));
  return true;
}

}  // namespace

bool Decode(std::string_view raw, Decoded& out, std::vector<Finding>& faults,
            std::string& notChecked) {
  auto fault = [&](std::size_t offset, std::string what) {
    Finding f;
    f.offset = offset;
    f.what = std::move(what);
    faults.push_back(std::move(f));
    return false;
  };
  const XmlDeclaration mark = ReadXmlDeclaration(raw);
  switch (mark.bom) {
    case ByteOrderMark::Utf32LE:
    case ByteOrderMark::Utf32BE:
      notChecked = "it starts with " + Describe(mark.bom) + ", which this check does not read";
      return false;
    case ByteOrderMark::Utf16LE:
    case ByteOrderMark::Utf16BE: {
      const std::string encoding = mark.bom == ByteOrderMark::Utf16LE ? "UTF-16LE" : "UTF-16BE";
      if (!Transcode(raw, mark.bomSize, encoding, "UTF-16", out, faults, notChecked)) return false;
      const XmlDeclaration decl = ReadXmlDeclaration(out.utf8);
      if (!decl.fault.empty())
        return fault(out.OriginOf(decl.faultOffset), "not well-formed XML: " + decl.fault);
      const std::string lower = Lower(decl.encoding);
      if (!decl.encoding.empty() && !lower.starts_with("utf-16") && !lower.starts_with("utf16") &&
          lower != "unicode")
        return fault(out.OriginOf(decl.encodingOffset),
                     "the text starts with " + Describe(mark.bom) +
                         ", but its declaration names the encoding \"" + Shown(decl.encoding) +
                         "\"");
      return true;
    }
    case ByteOrderMark::None:
    case ByteOrderMark::Utf8:
      break;
  }
  // The declaration comes before the encoding: a declaration that is not XML's is told as such,
  // not as the bytes after it that could not be read.
  const XmlDeclaration& decl = mark;
  if (!decl.fault.empty()) return fault(decl.faultOffset, "not well-formed XML: " + decl.fault);
  const std::string lower = Lower(decl.encoding);
  const bool bom = decl.bom == ByteOrderMark::Utf8;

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
  return Transcode(raw, 0, decl.encoding, decl.encoding, out, faults, notChecked);
}

}  // namespace manifestcheck::detail
