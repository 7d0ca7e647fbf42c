/*
 * Gives a windowed control a canvas it owns and, during a paint, points that canvas at the paint's
 * device context while Paint draws.
 */
#include "framework/controls/CustomControl.h"

#include "framework/controls/ControlInternals.h"

using kx::controlinternals::AsControlCanvas;
using kx::controlinternals::TControlCanvas;

const TClassInfo* TCustomControl::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TCustomControl>("TCustomControl", TWinControl::StaticClass()).Build();
  return info;
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  FCanvas = new TControlCanvas(this);
}

TCustomControl::~TCustomControl() {
  delete FCanvas;
  FCanvas = nullptr;
}

TCanvas* TCustomControl::Canvas() const {
  return FCanvas;
}

void TCustomControl::PaintWindow(HDC dc) {
  // BeginPaint first releases any context acquired outside the paint; EndPaint only detaches dc,
  // which stays the caller's.
  TControlCanvas* c = AsControlCanvas(FCanvas);
  c->BeginPaint(dc);
  Paint();
  c->EndPaint();
}

void TCustomControl::WndProc(TMessage& message) {
  TWinControl::WndProc(message);
}
