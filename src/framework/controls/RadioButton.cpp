/*
 * A radio button, streamed with its Caption, Checked and TabStop properties. Checking one unchecks
 * every other radio button with the same parent, and a click moves the focus, checks it, then
 * raises the inherited click.
 */
#include "framework/controls/RadioButton.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

const TClassInfo* TRadioButton::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TRadioButton>("TRadioButton", TCustomControl::StaticClass())
          .Factory()
          .String("Caption", &TControl::Caption, &TControl::SetCaption, u"")
          .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false)
          .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true)
          .Build();
  return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, 113, DFCS_BUTTONRADIO) {}

void TRadioButton::SetChecked(bool v) {
  // Returning on no change skips redundant sibling updates. Unchecking a sibling never recurses,
  // since only checking walks the parent's controls.
  if (v == Checked()) return;
  TButtonControl::SetChecked(v);
  if (v && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (r && r != this) r->SetChecked(false);
    }
  }
}

void TRadioButton::Click() {
  FocusForClick();
  SetChecked(true);
  TCustomControl::Click();
}
