// What a control asks of the form it sits on: the form keeps the focus, the control the mouse
// holds and the modal result, so a control going away, taking the focus or a button with a
// ModalResult reaches them here (and a popup menu last opened on a control that goes forgets
// it). Defined above both controls and forms, so that neither file
// includes the other.
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace vcl {

namespace {
// A control going: the form forgets it, and so does its parent. A windowed control leaves in
// its own destructor, while it is still one: its parent keeps windowed children in the tab
// list too, and by the time TControl's destructor runs it can no longer tell that it was one.
void Leave(TControl& control) {
  if (TCustomForm* form = control.ParentForm()) {
    if (form->ActiveControl() == &control) form->SetActiveControl(nullptr);
    form->ReleaseCapture(&control);
  }
  TPopupMenu::ComponentGone(&control);
  control.SetParent(nullptr);
}
}  // namespace

TControl::~TControl() {
  Leave(*this);
}

TWinControl::~TWinControl() {
  // Children go with their parent, as on the platform, whoever owns them.
  while (!controls_.empty()) delete controls_.back();
  Leave(*this);
}

TCustomForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

bool TWinControl::Focused() const {
  const TCustomForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* form = ParentForm();
  if (!form || form == this) return;
  form->SetActiveControl(this);
}

void TButton::Click() {
  TControl::Click();
  if (ModalResult != mrNone)
    if (TCustomForm* form = ParentForm()) form->ModalResult = ModalResult;
}

}  // namespace vcl
