// The windowless control: it paints on its parent's surface through its own canvas and
// lies below every windowed sibling.
#pragma once

#include "framework/controls/Control.h"

// A windowless control. Its canvas draws on the parent's window, with the origin at the
// control's top-left corner and clipped to the control's bounds. The parent's paint
// paints its windowless children in creation order, after its own background and
// content; windowed siblings always lie above.
class TGraphicControl : public TControl {
 public:
  KX_DECLARE_CLASS(TGraphicControl)

 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  // Valid at any time: inside a paint it draws into the paint's device context; outside a
  // paint it draws directly on the parent window (or measures, without a parent).
  TCanvas* Canvas() const;

 protected:
  virtual void Paint() {}
  void WndProc(TMessage& message) override;

 private:
  friend class TWinControl;
  void PaintOn(HDC dc);  // the parent's paint: Paint on dc, origin and clip set by the caller

  TCanvas* FCanvas = nullptr;
};
