#include "vcl/Controls.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace vcl {

int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const long long num = static_cast<long long>(a) * b;
  const long long den = c;
  long long q = num / den;
  const long long r = num % den;
  if (2 * std::llabs(r) >= std::llabs(den)) q += ((num < 0) != (den < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  for (TWinControl* p = parent; p; p = p->Parent())
    if (p == this) throw rtl::Exception("A control cannot be its own parent");
  if (parent_) {
    std::erase(parent_->controls_, this);
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
      std::erase(parent_->tabList_, self);
      parent_->RenumberTabs();
    }
  }
  parent_ = parent;
  if (parent_) {
    parent_->controls_.push_back(this);
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
      parent_->tabList_.push_back(self);
      parent_->RenumberTabs();
    }
    if (ParentFont) Font = parent_->Font;
  }
}

void TControl::SetCaption(const AnsiString& caption) {
  caption_ = caption;
}

char TControl::Accelerator() const {
  return CaptionAccelerator(Caption());
}

char CaptionAccelerator(std::string_view c) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (rtl::IsDBCSLeadByte(static_cast<unsigned char>(c[i]))) {
      ++i;
      continue;
    }
    if (c[i] != '&' || i + 1 >= c.size()) continue;
    if (c[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char a = static_cast<unsigned char>(c[i + 1]);
    if (a < 0x80 && a > ' ') return rtl::AsciiUpper(static_cast<char>(a));
    return 0;
  }
  return 0;
}

int TControl::ClientOriginX() const {
  int x = 0;
  for (const TControl* c = this; c->parent_; c = c->parent_) x += c->Left;
  return x;
}

int TControl::ClientOriginY() const {
  int y = 0;
  for (const TControl* c = this; c->parent_; c = c->parent_) y += c->Top;
  return y;
}

bool TControl::IsShowing() const {
  // A window that is not shown yet still knows which of its controls will be.
  for (const TControl* c = this; c->parent_; c = c->parent_)
    if (!c->Visible) return false;
  return true;
}

bool TControl::IsEnabledInParents() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->Enabled) return false;
  return true;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(int, int, bool, TShiftState) {
  Click();
}

void TControl::ChangeScale(int m, int d) {
  Left = MulDiv(Left, m, d);
  Top = MulDiv(Top, m, d);
  Width = MulDiv(Width, m, d);
  Height = MulDiv(Height, m, d);
  Font.Height = MulDiv(Font.Height, m, d);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

void TWinControl::RenumberTabs() {
  for (std::size_t i = 0; i < tabList_.size(); ++i) tabList_[i]->tabOrder_ = static_cast<int>(i);
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* parent = Parent();
  if (!parent) {
    tabOrder_ = order;
    return;
  }
  auto& list = parent->tabList_;
  std::erase(list, this);
  const int clamped = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + clamped, this);
  parent->RenumberTabs();
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> out;
  for (TWinControl* c : tabList_) {
    if (!c->Visible || !c->Enabled) continue;
    if (c->TabStop && c->CanFocus()) out.push_back(c);
    std::vector<TWinControl*> inner = c->TabList();
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

void TWinControl::ChangeScale(int m, int d) {
  TControl::ChangeScale(m, d);
  for (TControl* c : controls_) c->ChangeScale(m, d);
}

bool TWinControl::CanFocus() const {
  return IsShowing() && IsEnabledInParents();
}

bool TWinControl::KeyDown(TVirtualKey, TShiftState) {
  return false;
}
bool TWinControl::KeyPress(std::string_view) {
  return false;
}
void TWinControl::PasteText(std::string_view) {}

}  // namespace vcl
