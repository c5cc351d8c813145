#include "ManifestXml.h"

#include <expat.h>

#include <limits>
#include <memory>

#include "rtl/CodePage.h"

namespace manifestxml {

namespace {

// Separates a namespace from the local name in the names the parser reports; no name holds it.
constexpr char kSeparator = '\x01';

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Builder {
  std::string_view text;
  XML_Parser parser = nullptr;
  Document doc;
  std::vector<std::size_t> open;
  bool doctype = false;
  std::size_t doctypeAt = 0;

  Element* Current() { return open.empty() ? nullptr : &doc.elements[open.back()]; }

  // The attributes as written in the start tag at [begin, end): their names and where their
  // values stand. The parser has already found the tag well-formed.
  void Lex(Element& e, const char** atts) {
    std::size_t i = e.begin + 1;
    const std::size_t end = e.startEnd;
    auto skipSpace = [&] {
      while (i < end && IsSpace(text[i])) ++i;
    };
    while (i < end && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    e.qname = std::string(text.substr(e.begin + 1, i - e.begin - 1));
    for (;;) {
      skipSpace();
      if (i >= end || text[i] == '/' || text[i] == '>') break;
      const std::size_t nameBegin = i;
      while (i < end && text[i] != '=' && !IsSpace(text[i])) ++i;
      Attribute a;
      a.name = std::string(text.substr(nameBegin, i - nameBegin));
      skipSpace();
      ++i;  // '='
      skipSpace();
      const char quote = i < end ? text[i] : '"';
      a.valueBegin = ++i;
      while (i < end && text[i] != quote) ++i;
      a.valueEnd = i++;
      a.value = std::string(text.substr(a.valueBegin, a.valueEnd - a.valueBegin));
      // An unprefixed attribute is in no namespace; the parser reports it by its plain name
      // with its references resolved.
      for (const char** p = atts; p[0]; p += 2)
        if (a.name == p[0]) a.value = p[1];
      e.attributes.push_back(std::move(a));
    }
  }

  static void Start(void* data, const char* name, const char** atts) {
    auto& b = *static_cast<Builder*>(data);
    Element e;
    const std::string_view n = name;
    if (const std::size_t sep = n.find(kSeparator); sep != std::string_view::npos) {
      e.ns = std::string(n.substr(0, sep));
      e.local = std::string(n.substr(sep + 1));
    } else {
      e.local = std::string(n);
    }
    e.begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(b.parser));
    e.startEnd = e.begin + static_cast<std::size_t>(XML_GetCurrentByteCount(b.parser));
    b.Lex(e, atts);
    const std::size_t index = b.doc.elements.size();
    if (!b.open.empty()) {
      e.parent = b.open.back();
      b.doc.elements[e.parent].children.push_back(index);
    }
    b.doc.elements.push_back(std::move(e));
    b.open.push_back(index);
  }

  static void End(void* data, const char*) {
    auto& b = *static_cast<Builder*>(data);
    Element& e = *b.Current();
    const auto count = XML_GetCurrentByteCount(b.parser);
    if (count == 0) {
      e.empty = true;
      e.endBegin = e.end = e.startEnd;
    } else {
      e.endBegin = static_cast<std::size_t>(XML_GetCurrentByteIndex(b.parser));
      e.end = e.endBegin + static_cast<std::size_t>(count);
    }
    b.open.pop_back();
  }

  static void Characters(void* data, const char* s, int length) {
    auto& b = *static_cast<Builder*>(data);
    Element* e = b.Current();
    if (!e) return;
    e->text.append(s, static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
      if (!IsSpace(s[i])) e->otherContent = true;
  }

  static void Other(void* data) {
    if (Element* e = static_cast<Builder*>(data)->Current()) e->otherContent = true;
  }
  static void Comment(void* data, const char*) { Other(data); }
  static void Instruction(void* data, const char*, const char*) { Other(data); }

  static void Doctype(void* data, const char*, const char*, const char*, int) {
    auto& b = *static_cast<Builder*>(data);
    b.doctype = true;
    // The parser reports the declaration once it has read its name: the place is its start.
    const auto at = static_cast<std::size_t>(XML_GetCurrentByteIndex(b.parser));
    const std::size_t start = b.text.rfind("<!DOCTYPE", at);
    b.doctypeAt = start == std::string_view::npos ? at : start;
    XML_StopParser(b.parser, XML_FALSE);
  }
};

// The parser's message without the words the sentence around it already says.
std::string Detail(std::string_view message) {
  constexpr std::string_view kPrefix = "not well-formed (";
  if (message.starts_with(kPrefix) && message.ends_with(")"))
    message = message.substr(kPrefix.size(), message.size() - kPrefix.size() - 1);
  return std::string(message);
}

}  // namespace

const Attribute* Element::Find(std::string_view attribute) const {
  for (const Attribute& a : attributes)
    if (a.name == attribute) return &a;
  return nullptr;
}

Document Parse(std::string_view text) {
  Builder b;
  b.text = text;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
    b.doc.error = "the text is too large";
    return std::move(b.doc);
  }
  // Read as single bytes whatever the declaration names: the editor holds code-page text, in
  // which every byte that XML gives meaning to is the ASCII character.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS("ISO-8859-1", kSeparator), &XML_ParserFree);
  if (!parser) {
    b.doc.error = "out of memory";
    return std::move(b.doc);
  }
  b.parser = parser.get();
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, &Builder::Start, &Builder::End);
  XML_SetCharacterDataHandler(b.parser, &Builder::Characters);
  XML_SetCommentHandler(b.parser, &Builder::Comment);
  XML_SetProcessingInstructionHandler(b.parser, &Builder::Instruction);
  XML_SetStartCdataSectionHandler(b.parser, &Builder::Other);
  XML_SetStartDoctypeDeclHandler(b.parser, &Builder::Doctype);
  if (XML_Parse(b.parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
    b.doc.errorOffset =
        b.doctype ? b.doctypeAt : static_cast<std::size_t>(XML_GetCurrentByteIndex(b.parser));
    b.doc.error = b.doctype ? "the manifest has a document type declaration, which a manifest "
                              "does not take"
                            : "the text is not well-formed XML (" +
                                  Detail(XML_ErrorString(XML_GetErrorCode(b.parser))) + ")";
    b.doc.elements.clear();
  }
  return std::move(b.doc);
}

Place PlaceOf(std::string_view text, std::size_t offset) {
  Place p;
  std::size_t i = 0;
  if (offset > text.size()) offset = text.size();
  while (i < offset) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      ++p.line;
      p.column = 1;
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    i += rtl::CharLength(text, i);
    ++p.column;
  }
  return p;
}

}  // namespace manifestxml
