// A minimal single-line edit.
#pragma once

#include "framework/controls/Controls.h"

// A minimal single-line edit: white field, sunken edge, the text, typing at the end,
// Backspace. Text and OnChange are what embedding code needs.
class TEdit : public TCustomControl {
 public:
  KX_DECLARE_CLASS(TEdit)

 public:
  explicit TEdit(TComponent* owner);

  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v) { FMaxLength = v < 0 ? 0 : v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 protected:
  void Paint() override;
  void KeyPress(char16_t& key) override;
  UINT DialogCode() override;  // it takes characters (and with them the input method)
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void TextChanged() override;
  void DoEnter() override;
  void DoExit() override;

 private:
  int FMaxLength = 0;
  bool FReadOnly = false;
  TNotifyEvent FOnChange;
};
