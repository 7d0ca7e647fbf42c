/*
 * Gives a windowless control its own control canvas, which is created with the control and deleted
 * with it. PaintOn binds that canvas to a device context the parent supplies, only for the span of
 * Paint, and unbinds it afterwards. All other messages go through the plain control handling.
 */
#include "framework/controls/GraphicControl.h"

#include "framework/controls/ControlInternals.h"

using kx::controlinternals::AsControlCanvas;
using kx::controlinternals::TControlCanvas;

const TClassInfo* TGraphicControl::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TGraphicControl>("TGraphicControl", TControl::StaticClass()).Build();
  return info;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  FCanvas = new TControlCanvas(this);
}

TGraphicControl::~TGraphicControl() {
  delete FCanvas;
  FCanvas = nullptr;
}

TCanvas* TGraphicControl::Canvas() const {
  return FCanvas;
}

void TGraphicControl::PaintOn(HDC dc) {
  TControlCanvas* c = AsControlCanvas(FCanvas);
  c->BeginPaint(dc);
  Paint();
  c->EndPaint();
}

void TGraphicControl::WndProc(TMessage& message) {
  TControl::WndProc(message);
}
