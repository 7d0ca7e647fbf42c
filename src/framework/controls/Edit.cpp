/*
 * Implements a single-line edit that draws itself: Paint fills the field, draws a sunken edge and
 * the text. KeyPress either appends a printable character or removes the last one (Backspace),
 * within MaxLength and unless ReadOnly, and stores the result with SetText. TextChanged moves the
 * caret when focused and fires OnChange. The caret exists only while the edit has the focus:
 * DoEnter creates it, DoExit destroys it, and TextChanged only repositions it.
 */
#include "framework/controls/Edit.h"

#include "framework/controls/ControlPaint.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlpaint::FillWith;

const TClassInfo* TEdit::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TEdit>("TEdit", TCustomControl::StaticClass())
          .Factory()
          .String("Text", &TControl::Text, &TControl::SetText, u"")
          .Color("Color", &TControl::Color, &TControl::SetColor, clWindow)
          .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false)
          .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true)
          .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crIBeam, CursorIdents())
          .Integer("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0)
          .Bool("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false)
          .Event<TNotifyEvent>("OnChange", &TEdit::OnChange, &TEdit::SetOnChange)
          .Build();
  return info;
}

// The defaults written here agree with those registered for Color, Cursor and TabStop in
// StaticClass.
TEdit::TEdit(TComponent* owner) : TCustomControl(owner) {
  FWidth = 121;
  FHeight = 21;
  FParentColor = false;
  FColor = clWindow;
  SetCursor(crIBeam);
  SetTabStop(true);
}

namespace {
// The caret sits after the last character, vertically centred like the text.
void PlaceEditCaret(TEdit* edit, TCanvas* canvas, const TUnicodeString& text, bool create) {
  canvas->SetFont(edit->Font());
  const int h = canvas->TextHeight(u"Wy");
  // x starts at 4, the same left inset Paint gives the text, plus the text's width: a text 30
  // pixels wide puts the caret at x 34.
  const int x = 4 + (text.empty() ? 0 : canvas->TextWidth(text));
  // Vertical centring: ClientHeight 17 and a text height of 13 put the caret at y 2.
  const int y = (edit->ClientHeight() - h) / 2;
  // create is true only from DoEnter; later calls move the caret that already exists.
  if (create) CreateCaret(edit->Handle(), nullptr, 1, h);
  SetCaretPos(x, y);
  if (create) ShowCaret(edit->Handle());
}
}  // namespace

void TEdit::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  FillWith(canvas, r, Enabled() ? Color() : clBtnFace);
  RECT e = r;
  DrawEdge(canvas->Handle(), &e, EDGE_SUNKEN, BF_RECT);
  canvas->SetFont(Font());
  // A disabled edit greys its text on a clBtnFace field.
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  // The text box starts 4 pixels in, matching PlaceEditCaret, so the caret lands just after the
  // last glyph.
  TRect tr = Rect(4, 2, r.right - 2, r.bottom - 2);
  canvas->DrawText(tr, Text(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

UINT TEdit::DialogCode() {
  return DLGC_WANTCHARS;
}

void TEdit::KeyPress(char16_t& key) {
  TCustomControl::KeyPress(key);
  // The inherited handler runs first; a key of 0 means nothing to insert, and a read-only edit
  // never changes its text.
  if (FReadOnly || key == 0) return;
  TUnicodeString t = Text();
  if (key == u'\b') {
    if (t.empty()) return;
    t.pop_back();
  } else if (key >= 32) {
    // MaxLength 0 means no limit; with MaxLength 5 and five characters already present the key is
    // dropped.
    if (FMaxLength > 0 && int(t.size()) >= FMaxLength) return;
    t += key;
  } else {
    return;
  }
  SetText(t);
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A left click takes the focus when the edit can have it and does not have it yet.
  if (button == mbLeft && CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
}

void TEdit::TextChanged() {
  TCustomControl::TextChanged();
  if (Focused()) PlaceEditCaret(this, Canvas(), Text(), false);
  FOnChange(this);
}

void TEdit::DoEnter() {
  PlaceEditCaret(this, Canvas(), Text(), true);
  TCustomControl::DoEnter();
}

void TEdit::DoExit() {
  // The caret created in DoEnter goes away with the focus.
  DestroyCaret();
  TCustomControl::DoExit();
}
