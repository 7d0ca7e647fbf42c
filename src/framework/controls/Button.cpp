/*
 * A self-drawing push button that raises Click on a left release inside it, on Space pressed and
 * then released, and on Enter. Its class info registers the published properties and their
 * defaults. FTracking marks a mouse press in progress and FSpaceDown a Space press, and both drive
 * FDown, the pressed look; SetDown repaints only when the value changes. WndProc ends tracking on
 * release or when capture passes to another window, and DoExit clears all three flags so losing
 * focus never leaves the button looking pressed.
 */
#include "framework/controls/Button.h"

#include "framework/controls/ControlPaint.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlpaint::FillWith;
using kx::controlpaint::Inset;

const TClassInfo* TButton::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TButton>("TButton", TCustomControl::StaticClass())
          .Factory()
          .String("Caption", &TControl::Caption, &TControl::SetCaption, u"")
          .Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace)
          .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false)
          .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true)
          .Bool("Default", &TButton::Default, &TButton::SetDefault, false)
          .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false)
          .Build();
  return info;
}

TButton::TButton(TComponent* owner) : TCustomControl(owner) {
  // The button raises Click itself: on a release over it, on Space released, on Enter.
  FControlStyle = csCaptureMouse | csSetCaption | csOpaque | csDoubleClicks;
  FWidth = 75;
  FHeight = 25;
  FParentColor = false;
  FColor = clBtnFace;
  SetTabStop(true);
}

void TButton::SetDefault(bool v) {
  if (v == FDefault) return;
  FDefault = v;
  Invalidate();
}

void TButton::SetDown(bool v) {
  if (v == FDown) return;
  FDown = v;
  Invalidate();
}

void TButton::Click() {
  TCustomControl::Click();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && Enabled()) {
    // Only a left press on an enabled button takes focus and starts tracking. Other presses go
    // straight to the base.
    if (CanFocus() && !Focused()) SetFocus();
    FTracking = true;
    SetDown(true);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) {
    TRect r = ClientRect();
    // While tracking, the pressed look follows the pointer: dragging off shows the button up,
    // coming back shows it down, and the release clicks according to that last look.
    SetDown(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TButton::KeyDown(WORD& key, TShiftState shift) {
  // The base handler runs first. Space and Enter are then consumed (key = 0) so nothing after sees
  // them; Space only presses the button and clicks on release in KeyUp, while Enter clicks at
  // once.
  TCustomControl::KeyDown(key, shift);
  if (key == VK_SPACE) {
    FSpaceDown = true;
    SetDown(true);
    key = 0;
  } else if (key == VK_RETURN) {
    key = 0;
    Click();
  }
}

void TButton::KeyUp(WORD& key, TShiftState shift) {
  TCustomControl::KeyUp(key, shift);
  // A Space release clicks only after a Space press seen here. A release whose press went
  // elsewhere is passed on untouched.
  if (key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    SetDown(false);
    key = 0;
    Click();
  }
}

void TButton::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TButton::DoExit() {
  FSpaceDown = false;
  FTracking = false;
  SetDown(false);
  Invalidate();
  TCustomControl::DoExit();
}

UINT TButton::DialogCode() {
  return 0;
}

void TButton::WndProc(TMessage& message) {
  if (message.Msg == WM_LBUTTONUP && FTracking) {
    // Decided before the release drops the capture (which would cancel the tracking).
    FTracking = false;
    const bool inside = FDown;
    SetDown(false);
    TCustomControl::WndProc(message);
    if (inside) Click();  // last: the handler may run a nested loop or free the button
    return;
  }
  // Capture moving to another window ends tracking without a click, while a capture change to this
  // button keeps it going.
  if (message.Msg == WM_CAPTURECHANGED && FTracking && HWND(message.LParam) != Handle()) {
    FTracking = false;
    SetDown(false);
  }
  TCustomControl::WndProc(message);
}

void TButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  FillWith(canvas, r, Color());
  const bool focused = Focused();
  // Focused or default buttons get an extra outer frame, and the edge or pressed frame is drawn
  // one pixel inside it.
  if (focused || FDefault) {
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(r);
    r = Inset(r, 1);
  }
  if (FDown) {
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(r);
  } else {
    RECT e = r;
    DrawEdge(canvas->Handle(), &e, EDGE_RAISED, BF_RECT);
  }
  canvas->SetFont(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  TRect tr = ClientRect();
  // When pressed, the whole text rectangle moves one pixel right and down, so the caption shifts
  // while staying centred.
  if (FDown) {
    tr.left += 1;
    tr.top += 1;
    tr.right += 1;
    tr.bottom += 1;
  }
  canvas->DrawText(tr, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (focused) {
    // The focus rectangle sits 4 pixels in from the client edges, whatever frame insets were used
    // above.
    TRect fr = Inset(ClientRect(), 4);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Font()->SetColor(clBtnText);
    canvas->DrawFocusRect(fr);
  }
}
