// The manifest parsed by expat with namespaces, into the tree the rules read. Expat is the judge
// of well-formedness (XML 1.0 and its namespaces: comments, names, prefixes, references, what
// stands outside the root) and names the place of the first fault; this unit only words it.
#include <expat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Internal.h"

namespace manifestcheck::detail {

namespace {

// Expat joins a namespace, a local name and a prefix with this; XML allows it in none of them.
constexpr char kSeparator = '\x01';

struct Split {
  std::string ns, local, prefix;
};
Split SplitName(std::string_view name) {
  Split s;
  const std::size_t a = name.find(kSeparator);
  if (a == std::string_view::npos) {
    s.local = name;
    return s;
  }
  s.ns = name.substr(0, a);
  const std::size_t b = name.find(kSeparator, a + 1);
  s.local = name.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  if (b != std::string_view::npos) s.prefix = name.substr(b + 1);
  return s;
}

bool IsNameEnd(char c) {
  return IsSpace(c) || c == '/' || c == '>' || c == '=';
}

// The attributes of a start tag expat has taken, as written: name and value offsets.
struct Written {
  std::string_view qname;
  std::size_t at, valueAt;
};
std::vector<Written> ScanTag(std::string_view text, std::size_t tagAt) {
  std::vector<Written> out;
  std::size_t i = tagAt + 1;
  while (i < text.size() && !IsNameEnd(text[i])) ++i;
  for (;;) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || text[i] == '/' || text[i] == '>') return out;
    const std::size_t at = i;
    while (i < text.size() && !IsNameEnd(text[i])) ++i;
    const std::string_view qname = text.substr(at, i - at);
    while (i < text.size() && text[i] != '"' && text[i] != '\'') ++i;
    if (i >= text.size()) return out;
    const char quote = text[i++];
    const std::size_t valueAt = i;
    while (i < text.size() && text[i] != quote) ++i;
    ++i;
    out.push_back({qname, at, valueAt});
  }
}

std::string NameAt(std::string_view text, std::size_t at) {
  std::size_t e = at;
  while (e < text.size() && !IsNameEnd(text[e]) && text[e] != '<' && text[e] != '"' &&
         text[e] != '\'' && text[e] != ';')
    ++e;
  return Shown(text.substr(at, e - at));
}

std::string CodePoint(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  unsigned c = b;
  if (b >= 0xC0 && at + 2 < text.size()) {
    // U+FFFE and U+FFFF: UTF-8, yet no character of XML.
    c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(text[at + 1]) & 0x3F) << 6) |
        (static_cast<unsigned char>(text[at + 2]) & 0x3F);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", c);
  return buf;
}

class Builder {
 public:
  Builder(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

  std::unique_ptr<Element> Run(bool& tooDeep, int& line, int& column) {
    // The text is UTF-8 whatever its declaration names: it was decoded to it.
    XML_Parser p = XML_ParserCreateNS("UTF-8", kSeparator);
    if (!p) throw std::bad_alloc();
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> owner(p, XML_ParserFree);
    parser_ = p;
    XML_SetReturnNSTriplet(p, XML_TRUE);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Builder::OnStart, &Builder::OnEnd);
    XML_SetCharacterDataHandler(p, &Builder::OnText);
    XML_SetNamespaceDeclHandler(p, &Builder::OnBind, &Builder::OnUnbind);
    const XML_Status status = XML_Parse(p, text_.data(), static_cast<int>(text_.size()), XML_TRUE);
    if (tooDeep_) {
      tooDeep = true;
      return nullptr;
    }
    if (status == XML_STATUS_OK) return std::move(root_);
    const XML_Error code = XML_GetErrorCode(p);
    const XML_Index index = XML_GetCurrentByteIndex(p);
    const std::size_t at = index < 0 ? 0 : std::min(static_cast<std::size_t>(index), text_.size());
    line = static_cast<int>(XML_GetCurrentLineNumber(p));
    column = static_cast<int>(XML_GetCurrentColumnNumber(p)) + 1;
    sink_.Refuse(at, "not well-formed XML: " + Explain(code, at));
    return nullptr;
  }

 private:
  static void OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<Builder*>(self)->Start(name, atts);
  }
  static void OnEnd(void* self, const XML_Char*) { static_cast<Builder*>(self)->open_.pop_back(); }
  static void OnText(void* self, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(self);
    if (!b->open_.empty()) b->open_.back()->text.append(s, static_cast<std::size_t>(len));
  }
  static void OnBind(void* self, const XML_Char* prefix, const XML_Char* uri) {
    auto* b = static_cast<Builder*>(self);
    ++b->bound_[prefix ? prefix : ""];
    // Told before the start of the element whose tag declares it.
    if (!prefix) b->pendingDefault_ = uri ? uri : "";
  }
  static void OnUnbind(void* self, const XML_Char* prefix) {
    --static_cast<Builder*>(self)->bound_[prefix ? prefix : ""];
  }

  void Start(const XML_Char* name, const XML_Char** atts) {
    if (static_cast<int>(open_.size()) >= kMaxDepth) {
      tooDeep_ = true;
      XML_StopParser(parser_, XML_FALSE);
      return;
    }
    auto e = std::make_unique<Element>();
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    e->at = index < 0 ? 0 : static_cast<std::size_t>(index);
    Split n = SplitName(name);
    e->ns = std::move(n.ns);
    e->local = std::move(n.local);
    e->qname = n.prefix.empty() ? e->local : n.prefix + ":" + e->local;
    e->declaredDefault = std::move(pendingDefault_);
    pendingDefault_.reset();
    const std::vector<Written> written = ScanTag(text_, e->at);
    for (const XML_Char** a = atts; *a; a += 2) {
      Split s = SplitName(a[0]);
      Attribute attr;
      attr.ns = std::move(s.ns);
      attr.local = std::move(s.local);
      attr.qname = s.prefix.empty() ? attr.local : s.prefix + ":" + attr.local;
      attr.value = a[1];
      attr.at = attr.valueAt = e->at;
      for (const Written& w : written)
        if (w.qname == attr.qname) {
          attr.at = w.at;
          attr.valueAt = w.valueAt;
        }
      e->attributes.push_back(std::move(attr));
    }
    Element* raw = e.get();
    if (open_.empty())
      root_ = std::move(e);
    else
      open_.back()->children.push_back(std::move(e));
    open_.push_back(raw);
  }

  bool Bound(std::string_view prefix) const {
    if (prefix == "xml") return true;
    const auto it = bound_.find(std::string(prefix));
    return it != bound_.end() && it->second > 0;
  }

  // The undeclared prefix of the start tag at `at`, in the words of a fault.
  std::string Unbound(std::size_t at) const {
    const std::string element = NameAt(text_, at + 1);
    auto prefixOf = [](std::string_view qname) {
      const std::size_t colon = qname.find(':');
      return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
    };
    if (const std::string_view p = prefixOf(element); !p.empty() && !Bound(p))
      return "the prefix " + std::string(p) + " of <" + element + "> is not declared";
    for (const Written& w : ScanTag(text_, at)) {
      const std::string_view p = prefixOf(w.qname);
      if (!p.empty() && p != "xmlns" && !Bound(p))
        return "the prefix " + Shown(p) + " of the attribute " + Shown(w.qname) + " on <" +
               element + "> is not declared";
    }
    return "a prefix in the tag <" + element + "> is not declared";
  }

  bool InComment(std::size_t at) const {
    const std::size_t open = text_.rfind("<!--", at);
    if (open == std::string_view::npos) return false;
    const std::size_t close = text_.find("-->", open + 4);
    return close == std::string_view::npos || close + 3 > at;
  }

  std::string Explain(XML_Error code, std::size_t at) const {
    const std::string_view rest = text_.substr(at);
    switch (code) {
      case XML_ERROR_NO_ELEMENTS:
        if (!open_.empty())
          return "the text ends while <" + Shown(open_.back()->qname) + "> is still open";
        return "the text holds no element";
      case XML_ERROR_TAG_MISMATCH:
        return "the end tag </" + NameAt(text_, at) + "> does not match <" +
               (open_.empty() ? std::string() : Shown(open_.back()->qname)) +
               ">, which is still open";
      case XML_ERROR_DUPLICATE_ATTRIBUTE:
        if (rest.starts_with("<"))
          return "two attributes of <" + NameAt(text_, at + 1) +
                 "> have the same name in the same namespace";
        return "the attribute " + NameAt(text_, at) + " appears twice";
      case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return rest.starts_with("<") ? "a second element after the root element"
                                     : "text after the root element";
      case XML_ERROR_SYNTAX:
        if (!root_ && !rest.starts_with("<")) return "text before the root element";
        return "markup XML does not allow here";
      case XML_ERROR_UNBOUND_PREFIX:
        return Unbound(at);
      case XML_ERROR_RESERVED_PREFIX_XML:
        return "the prefix xml stands for http://www.w3.org/XML/1998/namespace and no other";
      case XML_ERROR_RESERVED_PREFIX_XMLNS:
        return "the prefix xmlns may not be declared";
      case XML_ERROR_RESERVED_NAMESPACE_URI:
        return "the namespace of the prefix xml or xmlns is bound to another prefix";
      case XML_ERROR_UNDECLARING_PREFIX:
        return "a prefix is declared with no namespace";
      case XML_ERROR_MISPLACED_XML_PI:
        return "the XML declaration must stand at the very start of the text";
      case XML_ERROR_XML_DECL:
        return "the XML declaration is not as XML writes it";
      case XML_ERROR_UNDEFINED_ENTITY:
        return "\"&" + NameAt(text_, at + 1) +
               ";\" is no reference XML knows (write &amp; for \"&\")";
      case XML_ERROR_BAD_CHAR_REF:
        return "a character reference to a character XML does not allow";
      case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return "a CDATA section that is never closed";
      case XML_ERROR_UNCLOSED_TOKEN:
      case XML_ERROR_PARTIAL_CHAR:
        if (rest.starts_with("<!--")) return "a comment that is never closed";
        if (rest.starts_with("<?")) return "a processing instruction that is never closed";
        if (rest.starts_with("</"))
          return "the end tag </" + NameAt(text_, at + 2) + "> is not closed";
        if (rest.starts_with("<")) return "the tag <" + NameAt(text_, at + 1) + "> is not closed";
        return "markup that is never closed";
      case XML_ERROR_INVALID_TOKEN:
        break;
      default:
        return XML_ErrorString(code);
    }
    // Invalid tokens: said by what stands there.
    if (rest.empty()) return "the text ends inside markup";
    if (InComment(at) && (rest.starts_with("--") || (at >= 2 && text_.substr(at - 2, 2) == "--")))
      return "\"--\" inside a comment (XML allows it only in the closing \"-->\")";
    const auto b = static_cast<unsigned char>(rest[0]);
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || rest.starts_with("\xEF\xBF\xBE") ||
        rest.starts_with("\xEF\xBF\xBF"))
      return "the character " + CodePoint(text_, at) + " is not allowed in XML";
    if (rest[0] == '&' || (at > 0 && text_[at - 1] == '&'))
      return "\"&\" that starts no known reference (write &amp; for \"&\")";
    if (rest[0] == '<') return "\"<\" where XML does not allow it (write &lt; for \"<\")";
    if (rest[0] == ':') return "a name with more than one colon";
    if (at >= 5 && text_.substr(at - 5, 2) == "<?" && Lower(text_.substr(at - 3, 3)) == "xml")
      return "a processing instruction named " + Shown(text_.substr(at - 3, 3)) +
             ": names starting with xml are reserved, and the declaration is written <?xml, in "
             "lower case, at the very start";
    return "markup XML does not allow at \"" + Shown(rest.substr(0, 12)) + "\"";
  }

  std::string_view text_;
  Sink& sink_;
  XML_Parser parser_ = nullptr;
  std::unique_ptr<Element> root_;
  std::vector<Element*> open_;
  std::optional<std::string> pendingDefault_;
  std::unordered_map<std::string, int> bound_;
  bool tooDeep_ = false;
};

}  // namespace

const Attribute* Element::Find(std::string_view name) const {
  for (const Attribute& a : attributes)
    if (a.ns.empty() && a.local == name) return &a;
  return nullptr;
}

std::unique_ptr<Element> Parse(std::string_view utf8, Sink& sink, bool& tooDeep, int& line,
                               int& column) {
  return Builder(utf8, sink).Run(tooDeep, line, column);
}

}  // namespace manifestcheck::detail
