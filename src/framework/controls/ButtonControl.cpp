/*
 * Paints and drives the shared base of check boxes and radio buttons. Paint hands the checked
 * state and mark style to PaintCheck, which draws the platform's frame-control mark, the caption
 * beside it and a focus rectangle. SetChecked repaints only on a real change, and Space is turned
 * into Click.
 */
#include "framework/controls/ButtonControl.h"

#include "framework/controls/ControlPaint.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlpaint::FillWith;

namespace {
void PaintCheck(TCustomControl* control, TCanvas* canvas, bool checked, UINT kind) {
  TRect r = control->ClientRect();
  FillWith(canvas, r, control->Color());
  const int box = 13;
  // The box is centred vertically. With the default height of 17, the top is (17 - 13) / 2 = 2 and
  // the bottom is 15.
  RECT b = Rect(0, (RectHeight(r) - box) / 2, box, (RectHeight(r) - box) / 2 + box);
  UINT state =
      kind | (checked ? UINT(DFCS_CHECKED) : 0u) | (control->Enabled() ? 0u : UINT(DFCS_INACTIVE));
  DrawFrameControl(canvas->Handle(), &b, DFC_BUTTON, state);
  canvas->SetFont(control->Font());
  if (!control->Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  TRect tr = Rect(box + 4, 0, r.right, r.bottom);
  canvas->DrawText(tr, control->Caption(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (control->Focused()) {
    TRect calc = tr;
    // DT_CALCRECT only measures the caption, without drawing it. The focus rectangle then hugs the
    // text with a one-pixel margin and stays centred like the caption.
    canvas->DrawText(calc, control->Caption(), DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    const int h = RectHeight(calc);
    TRect fr = Rect(tr.left - 1, (RectHeight(r) - h) / 2 - 1, tr.left + RectWidth(calc) + 1,
                    (RectHeight(r) - h) / 2 + h + 1);
    canvas->DrawFocusRect(fr);
  }
}
}  // namespace

TButtonControl::TButtonControl(TComponent* owner, int width, UINT markStyle)
    : TCustomControl(owner), FMarkStyle(markStyle) {
  FWidth = width;
  FHeight = 17;
  SetTabStop(true);
}

void TButtonControl::SetChecked(bool v) {
  if (v == FChecked) return;
  FChecked = v;
  Invalidate();
}

void TButtonControl::FocusForClick() {
  if (CanFocus() && !Focused()) SetFocus();
}

// The base handler runs first and sees every key. Space is then zeroed so nothing later handles it
// again.
void TButtonControl::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_SPACE) {
    key = 0;
    Click();
  }
}

void TButtonControl::Paint() {
  PaintCheck(this, Canvas(), FChecked, FMarkStyle);
}
