// In-place edits of the manifest's text by its elements (ManifestXml): an element inserted where
// its parent takes it, indented like its neighbours, with the text's line breaks and in the
// namespaces in scope there; an element removed with its line and the containers it leaves
// empty; an element's text or an attribute's value set. Every other byte stays; the text is
// parsed again after each edit. Uses ManifestXml and the standard library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ManifestXml.h"

namespace manifestxml {

// An element to insert.
struct Node {
  std::string_view ns;  // rendered with the prefix in scope for it, or declared on it
  std::string local;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<Node> children;
};

// The namespaces in scope at an element: what an unprefixed name means, and the prefixes.
struct Scope {
  std::string defaultNs;
  std::vector<std::pair<std::string, std::string>> prefixes;  // innermost binding of each

  std::optional<std::string> PrefixFor(std::string_view ns) const {
    for (const auto& [prefix, bound] : prefixes)
      if (bound == ns) return prefix;
    return std::nullopt;
  }
};

// The namespaces in scope at element e, innermost first.
Scope ScopeAt(const Document& doc, std::size_t e);

// The text being edited and its elements. An edit of a well-formed text leaves it well-formed;
// the element indices of Doc() hold until the next edit.
class Editor {
 public:
  // New elements take the text's first line break (CR LF where it has none).
  explicit Editor(std::string_view text);
  const std::string& Text() const { return text_; }
  const Document& Doc() const { return doc_; }
  const Element& At(std::size_t e) const { return doc_.elements[e]; }

  // Appends node as the last child of parent, or before the child `before`.
  void Insert(std::size_t parent, const Node& node, std::size_t before = kNone);

  // Removes the element, its line too when it stands alone on it, and then the containers it
  // leaves empty, at most `containers` levels up.
  void Remove(std::size_t e, int containers);

  // Sets the element's text, keeping the white space around it.
  void SetText(std::size_t e, std::string_view value);
  // Sets the attribute's value between its quotes, or adds it after the element's name.
  void SetAttribute(std::size_t e, std::string_view name, std::string_view value);

 private:
  void Splice(std::size_t at, std::size_t length, std::string_view with);
  void Reparse() { doc_ = Parse(text_); }
  std::size_t LineStart(std::size_t at) const;

  // The white space before `at` on its line, when nothing else stands before it there.
  std::optional<std::string> IndentOf(std::size_t at) const;

  // One level of indentation as the text has it under this element or the nearest one above.
  std::string UnitUnder(std::size_t e) const;

  std::string text_;
  Document doc_;
  std::string lineBreak_ = "\r\n";
};

}  // namespace manifestxml
