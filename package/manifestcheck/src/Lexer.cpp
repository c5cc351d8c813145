// The well-formedness the parser lets through: it takes a second root, text after the root,
// duplicate attributes, "<" in values and unknown references without a word, and places an
// unclosed element's fault at the end of the text. A scan of the markup, stopping at the first
// fault as Windows' parser does.
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "Internal.h"

namespace manifestcheck::detail {

namespace {

// Scans the decoded text once for characters XML forbids and then walks its markup with a single
// forward position and a stack of open elements. Each construct is recognised by its opening token
// and consumed by its own method, which returns false once a fault is reported, and that false
// runs straight back out. Nesting past the limit also returns false, but through a flag and
// without a finding. The reference decoder serves two callers: the walk uses it to test values,
// the rules to read them.
std::string CodePoint(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Offset of the first character XML does not allow (the text is well-formed UTF-8), or npos.
std::size_t FirstForbiddenChar(std::string_view s, std::uint32_t& which) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') {
      which = b;
      return i;
    }
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF, so masking the low bit of the third byte
    // matches both and the bit itself tells which: BF gives 0xFFFE + 1. Surrogates need no test,
    // as well-formed UTF-8 cannot hold them.
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
      which = 0xFFFE + (static_cast<unsigned char>(s[i + 2]) & 1);
      return i;
    }
  }
  return std::string_view::npos;
}

// A name runs up to one of these characters. "<" is among them so that in <a<b> the name ends at
// a, and StartTag then reports the second "<" as unexpected.
bool IsNameEnd(char c) {
  return IsSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

// True for an empty text as well.
bool IsBlank(std::string_view s) {
  for (char c : s)
    if (!IsSpace(c)) return false;
  return true;
}

// An element whose end tag is still awaited. The name is a view into the scanned text, and the
// offset is that of its "<", where an unclosed element is reported.
struct Open {
  std::string_view name;
  std::size_t offset;
};

// Good for one Run: the position, stack and root flag start fresh and are not reset.
class Lexer {
 public:
  Lexer(std::string_view s, Sink& sink) : s_(s), sink_(sink) {}

  bool Run(bool& tooDeep) {
    // The start after a byte-order mark is passed on to Instruction, since an XML declaration
    // there still counts as standing at the very start.
    const std::size_t start = s_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    pos_ = start;
    while (pos_ < s_.size()) {
      if (s_[pos_] != '<') {
        if (!Text()) return false;
        continue;
      }
      const std::size_t at = pos_;
      bool ok = true;
      // The longer tokens are tried before the bare "<!", which would otherwise catch comments,
      // CDATA sections and document types.
      if (Next("<!--")) {
        ok = SkipTo("-->", at, "a comment that is never closed");
      } else if (Next("<![CDATA[")) {
        if (stack_.empty()) return Fail(at, "a CDATA section outside the root element");
        ok = SkipTo("]]>", at, "a CDATA section that is never closed");
      } else if (Next("<!DOCTYPE")) {
        if (rootSeen_) return Fail(at, "a document type declaration after the root element");
        ok = Doctype(at);
      } else if (Next("<?")) {
        ok = Instruction(at, start);
      } else if (s_.substr(pos_).starts_with("<!")) {
        return Fail(at, "markup \"<!\" that starts no comment, CDATA section or document type");
      } else if (Next("</")) {
        ok = EndTag(at);
      } else {
        // Steps over "<" so that Name begins at the element's name, while at keeps the place of
        // "<" for findings.
        ++pos_;
        ok = StartTag(at, tooDeep);
      }
      if (!ok) return false;
    }
    // The top of the stack is the innermost open element, so <a><b> reports b.
    if (!stack_.empty())
      return Fail(stack_.back().offset,
                  "element <" + Shown(stack_.back().name) + "> is never closed");
    // An empty or blank text ends up here, with the finding at its end.
    if (!rootSeen_) return Fail(s_.size(), "the text holds no element");
    return true;
  }

 private:
  // Returns false in every case, so that a caller can report and leave in one statement.
  bool Fail(std::size_t at, std::string what) {
    sink_.Refuse(at, "not well-formed XML: " + std::move(what));
    return false;
  }
  // Moves the position only when the token matches; a failed try costs nothing and the next token
  // can be tried.
  bool Next(std::string_view token) {
    if (s_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  // The search starts behind the opening token, so in <!--> the opening dashes do not serve as the
  // closing ones. An unclosed construct is reported where it opens.
  bool SkipTo(std::string_view end, std::size_t at, const char* unclosed) {
    const std::size_t found = s_.find(end, pos_);
    if (found == std::string_view::npos) return Fail(at, unclosed);
    pos_ = found + end.size();
    return true;
  }
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }
  std::string_view Name() {
    const std::size_t b = pos_;
    while (pos_ < s_.size() && !IsNameEnd(s_[pos_])) ++pos_;
    return s_.substr(b, pos_ - b);
  }

  bool Text() {
    const std::size_t b = pos_;
    const std::size_t e = s_.find('<', pos_);
    pos_ = e == std::string_view::npos ? s_.size() : e;
    const std::string_view text = s_.substr(b, pos_ - b);
    if (stack_.empty()) {
      if (IsBlank(text)) return true;
      // Needs no bound: IsBlank has just shown that some character is not a space.
      std::size_t first = 0;
      while (IsSpace(text[first])) ++first;
      return Fail(b + first,
                  rootSeen_ ? "text after the root element" : "text before the root element");
    }
    return References(text, b);
  }

  // Only the verdict counts here; the decoded text is dropped. bad is relative to the value, so at
  // brings it back to the whole text.
  bool References(std::string_view value, std::size_t at) {
    std::string decoded;
    std::size_t bad = 0;
    if (DecodeReferences(value, decoded, bad)) return true;
    return Fail(at + bad, "\"&\" that starts no known reference (write &amp; for \"&\")");
  }

  // The ">" that ends it must lie outside quotes and brackets. In <!DOCTYPE a [<!ELEMENT a ANY>]>
  // the first ">" comes at depth 1 and is passed over, the second at depth 0 and ends it.
  bool Doctype(std::size_t at) {
    int brackets = 0;
    char quote = 0;
    for (; pos_ < s_.size(); ++pos_) {
      const char c = s_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++pos_;
        return true;
      }
    }
    return Fail(at, "a document type declaration that is never closed");
  }

  bool Instruction(std::size_t at, std::size_t start) {
    const std::string_view target = Name();
    // Compared in lower case, so <?XML is caught too when it stands anywhere but at the start.
    if (Lower(target) == "xml" && at != start)
      return Fail(at, "the XML declaration must stand at the very start of the text");
    if (target.empty()) return Fail(at, "a processing instruction without a name");
    return SkipTo("?>", at, "a processing instruction that is never closed");
  }

  bool EndTag(std::size_t at) {
    const std::string_view name = Name();
    SkipSpace();
    if (pos_ >= s_.size() || s_[pos_] != '>')
      return Fail(at, "the end tag </" + Shown(name) + "> is not closed by \">\"");
    ++pos_;
    // Must come before the comparison below, as back() on an empty stack is undefined.
    if (stack_.empty()) return Fail(at, "the end tag </" + Shown(name) + "> closes no element");
    // Names are compared as written, prefix and case included, so </A> does not close <a>.
    if (stack_.back().name != name)
      return Fail(at, "the end tag </" + Shown(name) + "> does not match <" +
                          Shown(stack_.back().name) + ">, which is still open");
    stack_.pop_back();
    return true;
  }

  bool StartTag(std::size_t at, bool& tooDeep) {
    const std::string_view name = Name();
    if (name.empty()) return Fail(at, "\"<\" that starts no element (write &lt; for \"<\")");
    if (stack_.empty()) {
      // An empty stack with a root already seen means the first root has been closed.
      if (rootSeen_) return Fail(at, "a second element after the root element");
      rootSeen_ = true;
    }
    // Holds the attribute names of this tag as written; prefixes are not resolved here, so a:x and
    // b:x count as different.
    std::unordered_set<std::string_view> seen;
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail(at, "the tag <" + Shown(name) + "> is not closed");
      // An empty element is complete at once: it is not pushed and does not count towards the
      // depth.
      if (Next("/>")) return true;
      if (s_[pos_] == '>') {
        ++pos_;
        // Tested before the push: with kMaxDepth at 64, the 64th open element is taken and the
        // 65th stops the scan. CheckManifest turns the flag into notChecked instead of a refusal.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
          tooDeep = true;
          return false;
        }
        stack_.push_back({name, at});
        return true;
      }
      const std::size_t attrAt = pos_;
      const std::string_view attr = Name();
      if (attr.empty())
        return Fail(attrAt, "unexpected \"" + Shown(s_.substr(pos_, 1)) + "\" in the tag <" +
                                Shown(name) + ">");
      if (!seen.insert(attr).second)
        return Fail(attrAt,
                    "the attribute " + Shown(attr) + " appears twice on <" + Shown(name) + ">");
      SkipSpace();
      if (!Next("=")) return Fail(attrAt, "the attribute " + Shown(attr) + " has no value");
      SkipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
        return Fail(attrAt, "the value of " + Shown(attr) + " is not in quotes");
      const char quote = s_[pos_++];
      const std::size_t valueAt = pos_;
      const std::size_t close = s_.find(quote, pos_);
      if (close == std::string_view::npos)
        return Fail(attrAt, "the value of " + Shown(attr) + " is never closed");
      const std::string_view value = s_.substr(valueAt, close - valueAt);
      // The value ends at the matching quote, wherever that is, so a forgotten closing quote often
      // shows up here as a "<" from the next tag.
      if (const std::size_t lt = value.find('<'); lt != std::string_view::npos)
        return Fail(valueAt + lt, "\"<\" in the value of " + Shown(attr));
      if (!References(value, valueAt)) return false;
      pos_ = close + 1;
    }
  }

  std::string_view s_;
  Sink& sink_;
  std::size_t pos_ = 0;
  std::vector<Open> stack_;
  bool rootSeen_ = false;
};

// Needed for numeric references, which can name what the text itself cannot hold: &#0; or the
// surrogate &#xD800;.
bool IsValidChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a character that IsValidChar has passed. U+00E9 takes the second branch: 0xC0 | 3 is C3
// and 0x80 | 0x29 is A9.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool DecodeReferences(std::string_view value, std::string& out, std::size_t& badAt) {
  out.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out.push_back(value[i]);
      continue;
    }
    const std::size_t semi = value.find(';', i);
    // Set at each "&", good or bad, so it means something only when the result is false. out then
    // holds just the part before it.
    badAt = i;
    if (semi == std::string_view::npos || semi - i > 12) return false;
    const std::string_view ref = value.substr(i + 1, semi - i - 1);
    if (ref == "lt") {
      out.push_back('<');
    } else if (ref == "gt") {
      out.push_back('>');
    } else if (ref == "amp") {
      out.push_back('&');
    } else if (ref == "apos") {
      out.push_back('\'');
    } else if (ref == "quot") {
      out.push_back('"');
    } else if (ref.size() >= 2 && ref[0] == '#') {
      // Only a lower-case x marks hexadecimal, as XML has it; in &#X41; the X fails as a digit.
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      std::uint32_t c = 0;
      for (char d : digits) {
        int v = d >= '0' && d <= '9'          ? d - '0'
                : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                              : -1;
        if (v < 0) return false;
        // For &#x41; c goes 4, then 4 * 16 + 1 = 65, which is "A". The limit is tested after each
        // digit, so c stays small enough that the next step cannot overflow 32 bits.
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        if (c > 0x10FFFF) return false;
      }
      if (!IsValidChar(c)) return false;
      AppendUtf8(out, c);
    } else {
      return false;
    }
    // Continues behind the ";" without reading the result again: &amp;lt; gives the text &lt; and
    // not "<".
    i = semi;
  }
  return true;
}

bool LexWellFormed(std::string_view utf8, Sink& sink, bool& tooDeep) {
  std::uint32_t which = 0;
  // Runs over the whole text first, so the markup scan need not look at single characters.
  if (const std::size_t bad = FirstForbiddenChar(utf8, which); bad != std::string_view::npos) {
    sink.Refuse(
        bad, "not well-formed XML: the character " + CodePoint(which) + " is not allowed in XML");
    return false;
  }
  return Lexer(utf8, sink).Run(tooDeep);
}

}  // namespace manifestcheck::detail
