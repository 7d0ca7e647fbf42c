/*
 * Calls StaticClass on each framework control class, after the graphics classes' registration, so
 * that every class's info is built once before any layout is read. The calls go from base classes
 * to derived ones, although each StaticClass also builds its base's info itself when it is needed.
 */
#include "framework/controls/Register.h"

#include "framework/controls/Controls.h"
#include "framework/controls/ExtCtrls.h"
#include "framework/controls/Forms.h"
#include "framework/controls/Menus.h"
#include "framework/controls/StdCtrls.h"

void RegisterFrameworkClasses() {
  RegisterGraphicsClasses();
  TControl::StaticClass();
  TGraphicControl::StaticClass();
  TWinControl::StaticClass();
  TCustomControl::StaticClass();
  TCustomForm::StaticClass();
  TForm::StaticClass();
  TApplication::StaticClass();
  TScreen::StaticClass();
  TCustomLabel::StaticClass();
  TLabel::StaticClass();
  TButton::StaticClass();
  TEdit::StaticClass();
  TCheckBox::StaticClass();
  TRadioButton::StaticClass();
  TCustomPanel::StaticClass();
  TPanel::StaticClass();
  TMenuItem::StaticClass();
  TMenu::StaticClass();
  TPopupMenu::StaticClass();
}
