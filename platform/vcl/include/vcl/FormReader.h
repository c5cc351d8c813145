// Form descriptions in the text form format: a parser that turns text into a tree of objects
// and properties, and the binder that builds a form's controls from that tree.
// Uses rtl/ and the rest of vcl/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Forms.h"

namespace vcl {

struct DfmValue {
  enum class Kind { Integer, String, Identifier, Set, List };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  AnsiString text;                 // the string's bytes, or the identifier
  std::vector<AnsiString> names;   // a set's names
  std::vector<DfmValue> elements;  // a list's values (strings, integers or identifiers)
  // The value as a description writes it, for messages ("bsFoo", "'abc'", "[fsBold]").
  std::string Describe() const;
};

struct DfmProperty {
  std::string name;  // dotted for nested ones: "Font.Height"
  DfmValue value;
  int line = 0;
};

struct DfmObject {
  std::string name;  // empty for an unnamed object
  std::string className;
  int line = 0;
  std::vector<DfmProperty> properties;
  std::vector<DfmObject> children;
};

// Parses a whole description. Faults throw EFilerError
// "Form description <resource>, line <n>: <fault>".
DfmObject ParseFormDescription(std::string_view text, std::string_view resourceName);

// Builds the form from a parsed description: the root's properties go to the form, each
// nested object becomes a control owned by the form and parented to its enclosing object
// (a TPopupMenu, a component of the form, holds TMenuItem objects, and a control's PopupMenu
// names one), fields and handlers are bound by name, then fonts are inherited and the form is
// scaled to the screen's density. Faults throw EFilerError naming the resource and the line.
void ApplyFormDescription(TCustomForm& form, const DfmObject& root, std::string_view resourceName,
                          std::string_view className, const FormBindings& bindings);

}  // namespace vcl
