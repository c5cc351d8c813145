/*
 * Keeps the tree of components that own one another, and the line lists. A component joins its
 * owner's list when constructed and leaves it when destroyed; FindComponent searches that list,
 * one level deep, so SetName can refuse a name already used there. The whole-text operations of
 * TStrings go through its line methods, which TStringList backs with a vector.
 */
#include "vcl/Classes.h"

#include <algorithm>

#include "rtl/Text.h"

namespace vcl {

namespace {
std::int64_t liveComponents = 0;
}  // namespace

std::int64_t LiveComponents() {
  return liveComponents;
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  ++liveComponents;
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, newest first, each unlinking itself from this list.
  while (!components_.empty()) delete components_.back();
  // Also runs when the owner's loop above deletes this component; without it that loop would
  // delete the same pointer again.
  if (owner_) std::erase(owner_->components_, this);
  --liveComponents;
}

void TComponent::SetName(const AnsiString& name) {
  // A change of letter case alone skips the lookup, which ignores case and would find this
  // component itself.
  if (rtl::SameText(name, name_)) {
    name_ = name;
    return;
  }
  if (owner_ && !name.empty() && owner_->FindComponent(name))
    throw rtl::Exception("A component named " + name + " already exists");
  name_ = name;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (rtl::SameText(c->name_, name)) return c;
  return nullptr;
}

AnsiString TStrings::Text() const {
  AnsiString out;
  for (int i = 0, n = Count(); i < n; ++i) {
    out += Get(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  Clear();
  std::size_t start = 0;
  int index = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Insert(index++, AnsiString(text.substr(start)));
      break;
    }
    Insert(index++, AnsiString(text.substr(start, end - start)));
    // CR LF is one break: in "a\r\nb" start goes from 0 to 3. A final break adds no empty line, so
    // "a\r\n" gives one line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

void TStrings::Assign(const std::vector<AnsiString>& lines) {
  Clear();
  for (const AnsiString& line : lines) Add(line);
}

void TStringList::Insert(int index, const AnsiString& s) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds");
  lines_.insert(lines_.begin() + index, s);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  lines_.erase(lines_.begin() + index);
}

}  // namespace vcl
