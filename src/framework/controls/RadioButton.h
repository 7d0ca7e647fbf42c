// The radio button.
#pragma once

#include "framework/controls/ButtonControl.h"

// A button control that overrides its base's SetChecked and Click, and is created with an owning
// component.
class TRadioButton : public TButtonControl {
 public:
  KX_DECLARE_CLASS(TRadioButton)

 public:
  explicit TRadioButton(TComponent* owner);
  void SetChecked(bool v) override;
  void Click() override;
};
