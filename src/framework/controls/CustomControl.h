// The windowed control that draws itself on a canvas (Paint).
#pragma once

#include "framework/controls/WinControl.h"

// A windowed control that draws itself: WM_PAINT hands the paint's device context to
// Canvas() and calls Paint.
class TCustomControl : public TWinControl {
 public:
  KX_DECLARE_CLASS(TCustomControl)

 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  // Inside a paint it draws into the paint's device context (through the off-screen
  // bitmap when double-buffered); outside a paint on the window's client DC.
  TCanvas* Canvas() const;

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;
  void WndProc(TMessage& message) override;

 private:
  TCanvas* FCanvas = nullptr;
};
