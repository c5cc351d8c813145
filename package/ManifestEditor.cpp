#include "ManifestEditor.h"

#include <algorithm>

namespace manifestxml {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Layout {
  bool block = true;   // one element a line, indented; else all on the line it goes into
  std::string indent;  // of the element rendered
  std::string unit;    // one level more
  std::string lineBreak;
};

std::string Render(const Node& n, const Scope& scope, const Layout& layout) {
  Scope inner = scope;
  std::string name, declaration;
  if (scope.defaultNs == n.ns) {
    name = n.local;
  } else if (const auto prefix = scope.PrefixFor(n.ns)) {
    name = *prefix + ":" + n.local;
  } else {
    name = n.local;
    declaration = " xmlns=\"" + std::string(n.ns) + "\"";
    inner.defaultNs = std::string(n.ns);
  }
  std::string out = "<" + name + declaration;
  for (const auto& [a, v] : n.attributes) out += " " + a + "=\"" + v + "\"";
  if (n.children.empty()) return out + (n.text.empty() ? "/>" : ">" + n.text + "</" + name + ">");
  out += ">";
  Layout child = layout;
  child.indent += layout.unit;
  for (const Node& c : n.children) {
    if (layout.block) out += layout.lineBreak + child.indent;
    out += Render(c, inner, child);
  }
  if (layout.block) out += layout.lineBreak + layout.indent;
  return out + "</" + name + ">";
}

}  // namespace

Scope ScopeAt(const Document& doc, std::size_t e) {
  Scope s;
  bool defaultSeen = false;
  for (; e != kNone; e = doc.elements[e].parent)
    for (const Attribute& a : doc.elements[e].attributes) {
      if (a.name == "xmlns" && !defaultSeen) {
        s.defaultNs = a.value;
        defaultSeen = true;
      } else if (a.name.starts_with("xmlns:")) {
        const std::string prefix = a.name.substr(6);
        const bool seen = std::any_of(s.prefixes.begin(), s.prefixes.end(),
                                      [&](const auto& p) { return p.first == prefix; });
        if (!seen) s.prefixes.emplace_back(prefix, a.value);
      }
    }
  return s;
}

Editor::Editor(std::string_view text) : text_(text) {
  Reparse();
  const std::size_t br = text_.find_first_of("\r\n");
  if (br != std::string::npos)
    lineBreak_ = text_[br] == '\r' && br + 1 < text_.size() && text_[br + 1] == '\n'
                     ? "\r\n"
                     : std::string(1, text_[br]);
}

void Editor::Insert(std::size_t parent, const Node& node, std::size_t before) {
  const Element& p = At(parent);
  const std::optional<std::string> pi = IndentOf(p.begin);
  Layout layout;
  layout.lineBreak = lineBreak_;
  layout.unit = UnitUnder(parent);
  const Scope scope = ScopeAt(doc_, parent);
  if (!p.children.empty()) {
    const std::size_t ref = before != kNone ? before : p.children.back();
    const std::optional<std::string> ci = IndentOf(At(ref).begin);
    layout.block = ci.has_value();
    layout.indent = ci.value_or("");
    const std::string element = Render(node, scope, layout);
    if (!layout.block)
      Splice(before != kNone ? At(ref).begin : At(ref).end, 0, element);
    else if (before != kNone)
      Splice(LineStart(At(ref).begin), 0, *ci + element + lineBreak_);
    else
      Splice(At(ref).end, 0, lineBreak_ + *ci + element);
    return;
  }
  layout.block = pi.has_value();
  layout.indent = pi.value_or("") + layout.unit;
  const std::string element = Render(node, scope, layout);
  if (p.empty) {
    // <name/> becomes <name>...</name>, the space before "/>" kept.
    const std::string content =
        layout.block ? lineBreak_ + layout.indent + element + lineBreak_ + *pi : element;
    Splice(p.startEnd - 2, 2, ">" + content + "</" + p.qname + ">");
  } else if (IndentOf(p.endBegin)) {
    Splice(LineStart(p.endBegin), 0, layout.indent + element + lineBreak_);
  } else if (layout.block) {
    Splice(p.endBegin, 0, lineBreak_ + layout.indent + element + lineBreak_ + *pi);
  } else {
    Splice(p.endBegin, 0, element);
  }
}

void Editor::Remove(std::size_t e, int containers) {
  for (; containers > 0; --containers) {
    const std::size_t parent = At(e).parent;
    if (parent == kNone || parent == 0) break;
    const Element& p = At(parent);
    // A container that holds anything else, or declares more than its own namespace (a
    // prefix the user may still mean to use), is the user's and stays.
    const bool plain = std::all_of(p.attributes.begin(), p.attributes.end(),
                                   [](const auto& a) { return a.name == "xmlns"; });
    if (p.children.size() != 1 || p.otherContent || !plain) break;
    e = parent;
  }
  const Element& el = At(e);
  std::size_t from = el.begin, to = el.end;
  if (IndentOf(el.begin)) {
    std::size_t after = to;
    while (after < text_.size() && (text_[after] == ' ' || text_[after] == '\t')) ++after;
    const bool lineEnds = after == text_.size() || text_[after] == '\r' || text_[after] == '\n';
    if (lineEnds) {
      from = LineStart(el.begin);
      to = after;
      if (to < text_.size() && text_[to] == '\r') ++to;
      if (to < text_.size() && text_[to] == '\n') ++to;
      // The last line of the text has no break of its own: take the one before it.
      if (to == after && from > 0) {
        from = from - 1;
        if (from > 0 && text_[from] == '\n' && text_[from - 1] == '\r') --from;
      }
    }
  }
  Splice(from, to - from, "");
}

void Editor::SetText(std::size_t e, std::string_view value) {
  const Element& el = At(e);
  if (el.empty) {
    Splice(el.startEnd - 2, 2, ">" + std::string(value) + "</" + el.qname + ">");
    return;
  }
  std::size_t from = el.startEnd, to = el.endBegin;
  while (from < to && IsSpace(text_[from])) ++from;
  while (to > from && IsSpace(text_[to - 1])) --to;
  if (from == to) from = to = el.startEnd;
  Splice(from, to - from, value);
}

void Editor::SetAttribute(std::size_t e, std::string_view name, std::string_view value) {
  const Element& el = At(e);
  if (const Attribute* a = el.Find(name)) {
    Splice(a->valueBegin, a->valueEnd - a->valueBegin, value);
    return;
  }
  Splice(el.begin + 1 + el.qname.size(), 0,
         " " + std::string(name) + "=\"" + std::string(value) + "\"");
}

void Editor::Splice(std::size_t at, std::size_t length, std::string_view with) {
  text_.replace(at, length, with);
  Reparse();
}

std::size_t Editor::LineStart(std::size_t at) const {
  while (at > 0 && text_[at - 1] != '\r' && text_[at - 1] != '\n') --at;
  return at;
}

std::optional<std::string> Editor::IndentOf(std::size_t at) const {
  const std::size_t start = LineStart(at);
  for (std::size_t i = start; i < at; ++i)
    if (text_[i] != ' ' && text_[i] != '\t') return std::nullopt;
  return text_.substr(start, at - start);
}

std::string Editor::UnitUnder(std::size_t e) const {
  for (; e != kNone; e = At(e).parent) {
    const std::optional<std::string> pi = IndentOf(At(e).begin);
    if (!pi) continue;
    for (std::size_t c : At(e).children) {
      const std::optional<std::string> ci = IndentOf(At(c).begin);
      if (ci && ci->starts_with(*pi)) return ci->substr(pi->size());
    }
  }
  return "  ";
}

}  // namespace manifestxml
