/*
 * Registers the label's published properties and draws its caption. Setters store the value and
 * invalidate. Those that change the text's extent (word wrap, auto size, caption, font) also call
 * AdjustBounds, which measures through DoDrawText in DT_CALCRECT mode and resizes the control.
 * Paint fills the background unless the label is transparent, and for a non-top layout it measures
 * first and then moves the drawing rectangle down. FocusControl is tracked through free
 * notifications, so Notification clears it when that control is removed.
 */
#include "framework/controls/Label.h"

#include "framework/controls/ControlPaint.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlpaint::FillWith;

const TClassInfo* TCustomLabel::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TCustomLabel>("TCustomLabel", TGraphicControl::StaticClass())
          .String("Caption", &TControl::Caption, &TControl::SetCaption, u"")
          .Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, AlignmentInfo(),
                taLeftJustify)
          .Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, TextLayoutInfo(), tlTop)
          .Bool("AutoSize", &TControl::AutoSize, &TCustomLabel::SetAutoSize, true)
          .Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false)
          .Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false)
          .Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar,
                true)
          .Component("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl)
          .Build();
  return info;
}

const TClassInfo* TLabel::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TLabel>("TLabel", TCustomLabel::StaticClass()).Factory().Build();
  return info;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  // The 65 by 17 size holds only until AdjustBounds runs with AutoSize on: after loading, or when
  // the caption or font changes.
  FControlStyle |= csReplicatable;
  FWidth = 65;
  FHeight = 17;
  FAutoSize = true;
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (v == FLayout) return;
  FLayout = v;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  // csOpaque is kept in step with Paint: only a label that is not transparent fills its whole
  // client rectangle.
  if (v)
    FControlStyle &= ~csOpaque;
  else
    FControlStyle |= csOpaque;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (v == FShowAccelChar) return;
  FShowAccelChar = v;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
  if (v == FFocusControl) return;
  // The notification link is dropped on the old control before it is made with the new one, so
  // only the current focus control can clear FFocusControl through Notification.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = v;
  if (v) v->FreeNotification(this);
}

void TCustomLabel::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  AdjustBounds();
}

TUnicodeString TCustomLabel::GetLabelText() const {
  return Caption();
}

UINT TCustomLabel::TextFlags() const {
  UINT flags = DT_EXPANDTABS;
  if (FWordWrap) flags |= DT_WORDBREAK;
  // Any alignment other than right or centre falls back to DT_LEFT; DrawTextBiDiModeFlags receives
  // the finished set.
  switch (FAlignment) {
    case taRightJustify:
      flags |= DT_RIGHT;
      break;
    case taCenter:
      flags |= DT_CENTER;
      break;
    default:
      flags |= DT_LEFT;
      break;
  }
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  return DrawTextBiDiModeFlags(flags);
}

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  TUnicodeString text = GetLabelText();
  // Measuring an empty caption (or a lone accelerator mark) still gives one line.
  if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == u"&"))) text += u" ";
  // Repeated here because AdjustBounds builds its own flags without TextFlags, so the no-prefix
  // rule and the bidi flags must hold on both paths.
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  flags = DrawTextBiDiModeFlags(flags);
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  canvas->Brush()->SetStyle(bsClear);
  // A disabled label draws twice: first in clBtnHighlight one pixel down and right, then in
  // clBtnShadow at the rectangle itself. Measuring skips this, so DT_CALCRECT writes the result
  // into rect only once.
  if (!Enabled() && !(flags & DT_CALCRECT)) {
    TRect r = rect;
    r.left += 1;
    r.top += 1;
    r.right += 1;
    r.bottom += 1;
    canvas->Font()->SetColor(clBtnHighlight);
    canvas->DrawText(r, text, flags);
    canvas->Font()->SetColor(clBtnShadow);
    canvas->DrawText(rect, text, flags);
  } else {
    canvas->DrawText(rect, text, flags);
  }
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  // A transparent label skips the fill and leaves the parent's surface as the background.
  if (!FTransparent) FillWith(canvas, r, Color());
  canvas->Brush()->SetStyle(bsClear);
  UINT flags = TextFlags();
  // For a centred or bottom layout the text is first measured on a copy. For example, a 40-pixel
  // label with one 16-pixel line has free = 24, so tlBottom starts the text at 24 and centring
  // starts it at 12.
  if (FLayout != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    const int free = RectHeight(r) - RectHeight(calc);
    r.top += FLayout == tlBottom ? free : free / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  // Loaded calls this again once loading ends.
  if (IsLoading() || !FAutoSize) return;
  TRect r = ClientRect();
  UINT flags = DT_EXPANDTABS | DT_CALCRECT;
  if (FWordWrap) flags |= DT_WORDBREAK;
  DoDrawText(r, flags);
  int x = Left();
  // A right-aligned label keeps its right edge: a 65-wide label at left 10 whose text measures 40
  // moves to left 35.
  if (FAlignment == taRightJustify) x += Width() - RectWidth(r);
  SetBounds(x, Top(), RectWidth(r), RectHeight(r));
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::FontChanged() {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // Clearing the pointer here keeps it from referring to a control that is being removed.
  if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}
