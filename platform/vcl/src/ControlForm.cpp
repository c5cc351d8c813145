// What a control asks of the form it sits on: the form keeps the focus, the control the mouse
// holds and the modal result, so a control going away, taking the focus or a button with a
// ModalResult reaches them here. Defined above both controls and forms, so that neither file
// includes the other.
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcl {

TControl::~TControl() {
  if (TCustomForm* form = ParentForm()) {
    if (form->ActiveControl() == this) form->SetActiveControl(nullptr);
    form->ReleaseCapture(this);
  }
  SetParent(nullptr);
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
