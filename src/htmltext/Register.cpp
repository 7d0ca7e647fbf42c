/*
 * Calls StaticClass on four standard control classes so each builds its class information.
 */
#include "htmltext/Register.h"

#include "framework/controls/StdCtrls.h"

void RegisterHTMLTextClasses() {
  TEdit::StaticClass();
  TButton::StaticClass();
  TCheckBox::StaticClass();
  TRadioButton::StaticClass();
}
