/*
 * Registers the check box's streamed properties and makes Click toggle the checked state.
 */
#include "framework/controls/CheckBox.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

const TClassInfo* TCheckBox::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TCheckBox>("TCheckBox", TCustomControl::StaticClass())
          .Factory()
          .String("Caption", &TControl::Caption, &TControl::SetCaption, u"")
          .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false)
          .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true)
          .Build();
  return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, 97, DFCS_BUTTONCHECK) {}

void TCheckBox::Click() {
  // Focus is taken before the state flips. OnClick, raised by the base Click, then sees the new
  // value.
  FocusForClick();
  SetChecked(!Checked());
  TCustomControl::Click();
}
