// The check box.
#pragma once

#include "framework/controls/ButtonControl.h"

class TCheckBox : public TButtonControl {
 public:
  KX_DECLARE_CLASS(TCheckBox)

 public:
  explicit TCheckBox(TComponent* owner);
  // Takes the focus, toggles Checked, then raises OnClick through the base.
  void Click() override;
};
