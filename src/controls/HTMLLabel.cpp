/*
 * Draws a label's caption, either its own Caption or the chosen item of an attached container,
 * through an HTML render engine or as plain DrawText output. Setters, change hooks and the
 * container's change link all lead into UpdateDocument, which copies the font and link settings
 * into the engine, lays out the text at the inner width and fits the bounds. Painting,
 * hit-testing, cursor feedback and link clicks all place the document with DocumentRect, so they
 * agree on where it is. FAlreadyInSetBounds breaks the loop between UpdateDocument, AdjustBounds
 * and SetBounds. A zero-size windowed helper, created or dropped by SyncFocusWindow, gives the
 * windowless label a Tab stop and keyboard clicks.
 */
#include "controls/HTMLLabel.h"

#include <algorithm>

#include "controls/Register.h"
#include "framework/controls/Accessible.h"
#include "framework/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

namespace {
// Moves all four edges by the same amount, so the size is kept; it is used for the engraved
// disabled text and to shift a centred rectangle past the border.
void OffsetRect(TRect* r, int dx, int dy) {
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
}
}  // namespace

// The label's place in its parent's tab order: a windowed control of no size at the
// label's top-left corner. Keys reach it while it has the focus; it passes Enter and Space
// on to the label as a click, exactly once per key press (auto-repeat does not click
// again), and has the label repaint its focus rectangle when the focus comes or goes.
class THTMLLabelFocus : public TWinControl {
 public:
  // Made with no owner: the label's unique_ptr alone decides its lifetime, and SyncFocusWindow
  // gives it a parent.
  explicit THTMLLabelFocus(THTMLLabel* label) : TWinControl(nullptr), FLabel(label) {
    FColor = clNone;  // nothing to erase
    FParentColor = false;
    SetTabStop(true);
  }

  // A hidden or disabled label takes the helper out of the Tab cycle, even though the helper
  // window itself stays visible.
  bool CanFocus() const override {
    return FLabel->Visible() && FLabel->Enabled() && TWinControl::CanFocus();
  }

 protected:
  // The key is zeroed so the parent does not act on it too. Enter clicks on the first key-down
  // only, because FEnterDown stays set through auto-repeat. Space only marks itself as down; its
  // click waits for the key-up.
  void KeyDown(WORD& key, TShiftState shift) override {
    TWinControl::KeyDown(key, shift);
    if (key == VK_RETURN) {
      key = 0;
      if (!FEnterDown) {
        FEnterDown = true;
        FLabel->KeyboardClick();
      }
    } else if (key == VK_SPACE) {
      key = 0;
      FSpaceDown = true;
    }
  }
  // Space clicks only if its key-down arrived here, so a Space pressed elsewhere and released
  // after the focus moved in does nothing.
  void KeyUp(WORD& key, TShiftState shift) override {
    TWinControl::KeyUp(key, shift);
    if (key == VK_RETURN) {
      FEnterDown = false;
      key = 0;
    } else if (key == VK_SPACE && FSpaceDown) {
      FSpaceDown = false;
      key = 0;
      FLabel->KeyboardClick();
    }
  }
  // Paint draws the focus rectangle only while Focused() is true, so the label must repaint as the
  // focus arrives.
  void DoEnter() override {
    FLabel->Invalidate();
    TWinControl::DoEnter();
    AccessibleFocusChanged(FLabel, true);
  }
  void DoExit() override {
    // Clears both flags so a key still held when the focus left is not taken as down when the
    // focus comes back.
    FEnterDown = FSpaceDown = false;
    FLabel->Invalidate();
    TWinControl::DoExit();
    AccessibleFocusChanged(FLabel, false);
  }
  // Clients see the label, not this window.
  TAccessible* CreateAccessible() override { return nullptr; }

 private:
  THTMLLabel* FLabel;
  bool FEnterDown = false;
  bool FSpaceDown = false;
};

// Each half is taken with integer division, toward zero. Example: w=7, W=20 gives left 10-3=7 and
// right 14. When w>W, the max and min put the inner size at 0 and cut it to W.
TRect CenterRect(int w, int W, int h, int H) {
  TRect r;
  r.left = std::max(0, W / 2 - w / 2);
  r.right = r.left + std::min(w, W);
  r.top = std::max(0, H / 2 - h / 2);
  r.bottom = r.top + std::min(h, H);
  return r;
}

// Built once in a function-local static. The declared defaults match the member initialisers, and
// TabOrder is stored only for a tab stop whose order is not negative.
const TClassInfo* THTMLLabel::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<THTMLLabel>("THTMLLabel", TCustomThemedLabel::StaticClass())
          .Factory()
          .Bool("AutoSize", &THTMLLabel::AutoSize, &THTMLLabel::SetAutoSize, true)
          .Integer("Cursor", &THTMLLabel::Cursor, &THTMLLabel::SetCursor, crDefault, CursorIdents())
          .String("Caption", &THTMLLabel::Caption, &THTMLLabel::SetCaption, u"")
          .Bool("IsHTML", &THTMLLabel::IsHTML, &THTMLLabel::SetIsHTML, true)
          .Color("LinkColor", &THTMLLabel::LinkColor, &THTMLLabel::SetLinkColor, clBlue)
          .Set("LinkStyle", &THTMLLabel::LinkStyle, &THTMLLabel::SetLinkStyle, FontStyleInfo(),
               TFontStyles{fsUnderline})
          .Component("LinkPopupMenu", &THTMLLabel::LinkPopupMenu, &THTMLLabel::SetLinkPopupMenu)
          .Component("Container", &THTMLLabel::Container, &THTMLLabel::SetContainer)
          .Integer("ContainerIndex", &THTMLLabel::ContainerIndex, &THTMLLabel::SetContainerIndex, 0)
          .Bool("CheckContainerLinks", &THTMLLabel::CheckContainerLinks,
                &THTMLLabel::SetCheckContainerLinks, true)
          .Bool("TabStop", &THTMLLabel::TabStop, &THTMLLabel::SetTabStop, false)
          .Integer("TabOrder", &THTMLLabel::TabOrder, &THTMLLabel::SetTabOrder)
          .Stored([](const THTMLLabel& l) { return l.TabStop() && l.TabOrder() >= 0; })
          .Event<THTMLLinkClickEvent>("OnLinkClick", &THTMLLabel::OnLinkClick,
                                      &THTMLLabel::SetOnLinkClick)
          .Event<THTMLBitmapNeededEvent>("OnImageNeeded", &THTMLLabel::OnImageNeeded,
                                         &THTMLLabel::SetOnImageNeeded)
          .Event<THTMLImageNeededEvent>("OnImageNeededEx", &THTMLLabel::OnImageNeededEx,
                                        &THTMLLabel::SetOnImageNeededEx)
          .Event<THTMLVariableNeededEvent>("OnVariableNeeded", &THTMLLabel::OnVariableNeeded,
                                           &THTMLLabel::SetOnVariableNeeded)
          .Build();
  return info;
}

// Each engine callback is forwarded with the label as sender. The bitmap is set to null before the
// user handler runs, so with no handler the engine gets null. The base SetAutoSize is called
// directly, which skips this class's UpdateDocument/AdjustBounds while construction is still going
// on.
THTMLLabel::THTMLLabel(TComponent* owner) : TCustomThemedLabel(owner) {
  FRender = std::make_unique<THTMLRender>();
  FRender->SetOnImageNeeded(THTMLBitmapNeededEvent(
      [this](TObject*, const TUnicodeString& src, TBitmap*& image) {
        image = nullptr;
        if (FOnImageNeeded) FOnImageNeeded(this, src, image);
      },
      this));
  FRender->SetOnImageNeededEx(THTMLImageNeededEvent(
      [this](TObject*, const TUnicodeString& src, TPicture* picture) {
        if (FOnImageNeededEx) FOnImageNeededEx(this, src, picture);
      },
      this));
  FRender->SetOnVariableNeeded(THTMLVariableNeededEvent(
      [this](TObject*, const TUnicodeString& name, TUnicodeString& value) {
        if (FOnVariableNeeded) FOnVariableNeeded(this, name, value);
      },
      this));
  FRender->SetOnChange(TNotifyEvent([this](TObject*) { Invalidate(); }, this));
  FRender->SetControl(this);
  FChangeLink = std::make_unique<THTMLChangeLink>([this] { UpdateDocument(); });
  TCustomThemedLabel::SetAutoSize(true);
}

THTMLLabel::~THTMLLabel() {
  // Marked as destroying first, so any UpdateDocument or SyncFocusWindow reached while tearing
  // down returns at once. The link is unregistered only if this container still holds it.
  Destroying();
  FFocus.reset();
  if (FContainer && FChangeLink->Sender() == FContainer)
    FContainer->UnRegisterChanges(FChangeLink.get());
  FChangeLink.reset();
  // The engine is detached from the control before it is freed.
  FRender->SetControl(nullptr);
  FRender.reset();
}

// ---------------------------------------------------------------------------------------
// Properties

void THTMLLabel::SetIsHTML(bool v) {
  // Returning early on an equal value avoids a needless re-parse and re-fit.
  if (v == FIsHTML) return;
  FIsHTML = v;
  UpdateDocument();
}

void THTMLLabel::SetLinkColor(TColor v) {
  if (v == FLinkColor) return;
  FLinkColor = v;
  // Link colour and style only reach the HTML engine, so plain mode needs no update.
  if (FIsHTML) UpdateDocument();
}

void THTMLLabel::SetLinkStyle(TFontStyles v) {
  if (v == FLinkStyle) return;
  FLinkStyle = v;
  if (FIsHTML) UpdateDocument();
}

void THTMLLabel::SetLinkPopupMenu(TPopupMenu* v) {
  if (v == FLinkPopupMenu) return;
  if (FLinkPopupMenu) FLinkPopupMenu->RemoveFreeNotification(this);
  FLinkPopupMenu = v;
  // With a free notification, Notification clears this pointer when the menu is destroyed.
  if (v) v->FreeNotification(this);
}

void THTMLLabel::SetCursor(TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  TUnicodeString href;
  // Takes effect at once: if the mouse is over a link right now, the hand cursor stays.
  if (FIsHTML && LinkAt(CursorClientPos(), href))
    TControl::SetCursor(crHandPoint);
  else
    TControl::SetCursor(FCursor);
}

void THTMLLabel::SetContainer(THTMLContainer* v) {
  if (v == FContainer) return;
  if (FContainer) {
    // Unregisters only where the link is actually registered. When called from Notification during
    // the container's destruction, the free-notification removal is skipped.
    if (FChangeLink->Sender() == FContainer) FContainer->UnRegisterChanges(FChangeLink.get());
    if (!FContainer->IsDestroying()) FContainer->RemoveFreeNotification(this);
  }
  FContainer = v;
  if (v) {
    v->RegisterChanges(FChangeLink.get());
    v->FreeNotification(this);
  }
  // Also runs when the container is set to null, so the label shows its own Caption again.
  UpdateDocument();
}

void THTMLLabel::SetContainerIndex(int v) {
  if (v == FIndex) return;
  FIndex = v;
  // Without a container, DisplayText does not depend on the index, so nothing needs redrawing.
  if (FContainer) UpdateDocument();
}

void THTMLLabel::SetWordWrap(bool v) {
  if (v == WordWrap()) return;
  TCustomThemedLabel::SetWordWrap(v);
  UpdateDocument();
}

void THTMLLabel::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TCustomThemedLabel::SetAutoSize(v);
  UpdateDocument();
  // The fit runs once more against the document just prepared.
  if (FIsHTML && v) AdjustBounds();
}

void THTMLLabel::SetBounds(int left, int top, int width, int height) {
  const int oldWidth = Width();
  TCustomThemedLabel::SetBounds(left, top, width, height);
  // Only the width changes where the lines wrap.
  if (FIsHTML && WordWrap() && !FAlreadyInSetBounds && Width() != oldWidth) UpdateDocument();
}

// ---------------------------------------------------------------------------------------
// Document

bool THTMLLabel::ShowsContainerItem() const {
  // An index out of range falls back to Caption. Example: with 3 items, index 3 or -1 shows
  // Caption.
  return FContainer && FIndex >= 0 && FIndex < FContainer->Count();
}

TUnicodeString THTMLLabel::DisplayText() const {
  if (ShowsContainerItem()) return FContainer->Items(FIndex).Caption;
  return FCaption;
}

TUnicodeString THTMLLabel::PlainText() const {
  // In HTML mode the engine's text of the last prepared document, not the raw Caption.
  if (FIsHTML) return FRender->AsText();
  return FCaption;
}

void THTMLLabel::UpdateDocument() {
  // Skipped while loading, since Loaded calls this once at the end.
  if (IsLoading() || IsDestroying() || !FRender) return;
  if (FIsHTML) {
    // The defaults are set before PrepareText because the parse uses them.
    THTMLData* data = FRender->Data();
    if (data) {
      const TFont* font = Font();
      data->SetDefaultStyle(font->Style());
      data->SetDefaultFont(font->Name());
      data->SetCharset(font->Charset());
      data->SetDefaultColor(font->Color());
      data->SetDefaultHeight(font->Height());
      data->SetLinkColor(FLinkColor);
      data->SetLinkStyle(FLinkStyle);
    }
    // The wrap width leaves out both borders. Example: Width 100 and FBorderWidth 2 give 96.
    FRender->PrepareText(DisplayText(), Width() - 2 * FBorderWidth, WordWrap());
    // Guarded so the SetBounds reached from AdjustBounds does not start UpdateDocument again.
    FAlreadyInSetBounds = true;
    AdjustBounds();
    FAlreadyInSetBounds = false;
  } else if (AutoSize()) {
    AdjustBounds();
  }
  Invalidate();
}

TRect THTMLLabel::TextRect() {
  if (FIsHTML) {
    // The size of the last prepared layout, or 0x0 when the engine has no data.
    const TSize s = FRender->Data() ? FRender->Data()->TextSize() : TSize{};
    return Rect(0, 0, s.cx, s.cy);
  }
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  TRect r;
  // DT_CALCRECT only measures into r; nothing is drawn.
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  if (WordWrap()) flags |= DT_WORDBREAK;
  canvas->DrawText(r, DisplayText(), DrawTextBiDiModeFlags(flags));
  return r;
}

void THTMLLabel::AdjustBounds() {
  // The label keeps the bounds it has when AutoSize is off or while loading.
  if (!AutoSize() || IsLoading()) return;
  const int bw = FBorderWidth;
  if (FIsHTML) {
    THTMLData* data = FRender->Data();
    // A document not yet laid out (width 0) is prepared first. Under the guard, as when called
    // from UpdateDocument, this step is skipped, so there is no recursion.
    if (data && data->TextSize().cx == 0 && !FAlreadyInSetBounds) UpdateDocument();
    const TSize s = FRender->Data() ? FRender->Data()->TextSize() : TSize{};
    // The label fits itself to its document; re-wrapping to that width changes nothing.
    const bool guard = FAlreadyInSetBounds;
    FAlreadyInSetBounds = true;
    SetBounds(Left(), Top(), s.cx + 2 * bw, s.cy + 2 * bw);
    FAlreadyInSetBounds = guard;
    return;
  }
  TRect r = ClientRect();
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  if (WordWrap()) flags |= DT_WORDBREAK;
  DoDrawText(r, flags);
  int w = RectWidth(r), h = RectHeight(r);
  if (bw > 0) w += 2 * bw, h += 2 * bw;
  int left = Left();
  // A right-justified label keeps its right edge. Example: Left 10, Width 100, new w 60 gives left
  // 50.
  if (Alignment() == taRightJustify) left += Width() - w;
  SetBounds(left, Top(), w, h);
}

void THTMLLabel::DoDrawText(TRect& rect, UINT flags) {
  TUnicodeString text = DisplayText();
  const bool calc = (flags & DT_CALCRECT) != 0;
  if (!calc && !Visible()) return;
  // An empty caption, or a lone "&" that would be read as a prefix, is measured as a space so the
  // label keeps the height of one line.
  if (calc && (text.empty() || (ShowAccelChar() && text == u"&"))) text += u' ';
  if (!ShowAccelChar()) flags |= DT_NOPREFIX;
  if (FEndEllipsis) flags |= DT_END_ELLIPSIS;
  flags = DrawTextBiDiModeFlags(flags);
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  // Measuring, or drawing enabled text, needs a single pass.
  if (calc || Enabled()) {
    canvas->DrawText(rect, text, flags);
    return;
  }
  // The engraved look of disabled text.
  TRect r = rect;
  // The highlight copy goes 1 pixel right and down, then the shadow copy is drawn at the original
  // place over it.
  OffsetRect(&r, 1, 1);
  canvas->Font()->SetColor(clBtnHighlight);
  canvas->DrawText(r, text, flags);
  r = rect;
  canvas->Font()->SetColor(clBtnShadow);
  canvas->DrawText(r, text, flags);
}

// ---------------------------------------------------------------------------------------
// Painting

TRect THTMLLabel::DocumentRect() const {
  const TRect client = ClientRect();
  const int CW = RectWidth(client), CH = RectHeight(client), bw = FBorderWidth;
  const TSize s = FRender->Data() ? FRender->Data()->TextSize() : TSize{};
  TRect r = Rect(bw, bw, CW - bw, CH - bw);
  switch (Layout()) {
    case tlBottom:
      // The document sits one pixel above the inner bottom edge.
      r.top = r.bottom - s.cy - 1;
      break;
    case tlCenter:
      // Only the vertical part of the centring matters, since the inner width equals the outer
      // one. Example: CH 30, bw 2, s.cy 10 gives H 26, top 13-5=8, then offset to 10..20.
      r = CenterRect(CW - 2 * bw, CW - 2 * bw, s.cy, CH - 2 * bw);
      OffsetRect(&r, bw, bw);
      break;
    default:
      break;
  }
  switch (Alignment()) {
    case taRightJustify:
      r.right = CW - bw;
      r.left = r.right - s.cx;
      break;
    case taCenter:
      // Centred in the whole client width, with the borders not subtracted.
      r.left = (CW - s.cx) / 2;
      r.right = r.left + s.cx;
      break;
    default:
      break;
  }
  return r;
}

void THTMLLabel::Paint() {
  if (FIsHTML)
    PaintHTML();
  else
    PaintPlain();
  // Drawn after the content so the rectangle lies on top; an empty rectangle is not drawn.
  if (Focused()) {
    const TRect r = FocusRect();
    if (RectWidth(r) > 0 && RectHeight(r) > 0) Canvas()->DrawFocusRect(r);
  }
}

void THTMLLabel::PaintHTML() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  if (Themed()) {
    // The parent paints its own background into the label's area; the label is then
    // see-through whatever Transparent says.
    if (Parent() && Parent()->HandleAllocated()) {
      HDC dc = canvas->Handle();
      POINT oldOrg;
      // The viewport is shifted by the label's position so the parent's own coordinates land on
      // this canvas. The map mode and origin are restored afterward for the rest of Paint.
      const int oldMode = SetMapMode(dc, MM_ANISOTROPIC);
      OffsetViewportOrgEx(dc, -Left(), -Top(), &oldOrg);
      SendMessageW(Parent()->Handle(), WM_ERASEBKGND, WPARAM(dc), 0);
      SetViewportOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
      SetMapMode(dc, oldMode);
    }
  } else if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
  }
  canvas->Brush()->SetStyle(bsClear);

  const TRect r = DocumentRect();
  const int w = RectWidth(r), h = RectHeight(r);
  // A zero-size document, such as an empty caption, paints only the background.
  if (w <= 0 || h <= 0) return;
  // The document is drawn on a copy of what lies under it, so the background shows
  // behind the text and nothing the engine draws outside r reaches the screen.
  TBitmap bitmap(w, h);
  HDC src = canvas->Handle();
  HDC dst = bitmap.Canvas()->Handle();
  BitBlt(dst, 0, 0, w, h, src, r.left, r.top, SRCCOPY);
  const TRect target = Rect(0, 0, w, h);
  // In the disabled state the document is drawn grey through DrawTextEx.
  if (Enabled())
    FRender->DrawText(bitmap.Canvas(), Point(0, 0), target, clNone);
  else
    FRender->DrawTextEx(bitmap.Canvas(), Point(0, 0), target, true, clGrayText, clNone, clNone,
                        clNone, clBlack);
  // Copies the finished strip back onto the same place on the label's canvas.
  BitBlt(src, r.left, r.top, w, h, dst, 0, 0, SRCCOPY);
}

void THTMLLabel::PaintPlain() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
  }
  canvas->Brush()->SetStyle(bsClear);
  const int bw = FBorderWidth;
  TRect r = Rect(client.left + bw, client.top + bw, client.right - bw, client.bottom - bw);
  UINT flags = DT_EXPANDTABS;
  if (WordWrap()) flags |= DT_WORDBREAK;
  if (Alignment() == taRightJustify) flags |= DT_RIGHT;
  if (Alignment() == taCenter) flags |= DT_CENTER;
  if (!ShowAccelChar()) flags |= DT_NOPREFIX;
  if (Layout() != tlTop) {
    TRect m = client;
    // Measured from the client rect, so m.bottom is the text height.
    DoDrawText(m, flags | DT_CALCRECT);
    if (Layout() == tlBottom) {
      // Example: client height 50 and bw 2 give r 2..48. With text height 16, bottom layout gives
      // a top of 32, and centre layout gives 2+(46-16)/2=17..33.
      r.top = r.bottom - m.bottom;
    } else {
      r.top = r.top + (r.bottom - r.top - m.bottom) / 2;
      r.bottom = r.top + m.bottom;
    }
  }
  // Through the text primitive, so EndEllipsis and the disabled look apply here too.
  DoDrawText(r, flags);
}

// ---------------------------------------------------------------------------------------
// Mouse

TPoint THTMLLabel::CursorClientPos() const {
  // For callers whose event carries no mouse position (Click, SetCursor).
  POINT p{};
  GetCursorPos(&p);
  return ScreenToClient(p);
}

bool THTMLLabel::LinkAt(TPoint client, TUnicodeString& href) const {
  // Cleared first, so a false result always leaves href empty.
  href.clear();
  if (!FIsHTML || !FRender->Data()) return false;
  // Hit-tested where painting put the document.
  const TRect r = DocumentRect();
  if (RectWidth(r) <= 0) return false;
  // Moved into document coordinates, the same rectangle painting used.
  return FRender->IsCursorOverLink(Point(client.x - r.left, client.y - r.top), Point(0, 0), r,
                                   href);
}

void THTMLLabel::MouseMove(TShiftState shift, int x, int y) {
  if (FIsHTML) {
    TUnicodeString href;
    if (LinkAt(Point(x, y), href)) {
      TControl::SetCursor(crHandPoint);
    } else {
      TControl::SetCursor(FCursor);
      const TRect r = DocumentRect();
      // Moves off a link are passed to the engine in document coordinates.
      if (RectWidth(r) > 0) FRender->MouseMoveTransfer(shift, x - r.left, y - r.top, r);
    }
  }
  TCustomThemedLabel::MouseMove(shift, x, y);
}

void THTMLLabel::MouseLeave() {
  // Leaving the label restores the declared cursor, so the hand never stays behind.
  TControl::SetCursor(FCursor);
  TCustomThemedLabel::MouseLeave();
}

void THTMLLabel::Click() {
  if (!FIsHTML) {
    TCustomThemedLabel::Click();
    return;
  }
  const TPoint p = CursorClientPos();
  TUnicodeString href;
  // In HTML mode the base Click is not called: a link goes to LinkClicked and any other click goes
  // to the engine.
  if (LinkAt(p, href)) {
    LinkClicked(href);
    return;
  }
  const TRect r = DocumentRect();
  if (RectWidth(r) > 0) FRender->ClickTransfer(p.x - r.left, p.y - r.top, r);
}

void THTMLLabel::LinkClicked(const TUnicodeString& href) {
  // Switches items only while one is shown. The href is turned into UTF-8 and matched exactly.
  // Example: with items "a" and "b", href "b" selects index 1 and OnLinkClick is not raised.
  if (FCheck && ShowsContainerItem()) {
    const int index = FContainer->IndexOfName(kx::Utf16ToUtf8(href));
    if (index >= 0) {
      SetContainerIndex(index);
      return;
    }
  }
  if (FOnLinkClick) FOnLinkClick(this, href);
}

void THTMLLabel::PopupLinkMenu(TPoint screen) {
  if (!FLinkPopupMenu || !FLinkPopupMenu->AutoPopup()) return;
  // Mouse capture and modal states end before the menu takes over input.
  if (MouseCapture()) SetMouseCapture(false);
  Perform(CM_CANCELMODE);
  FLinkPopupMenu->SetPopupComponent(this);
  // A negative x means no position was given, so the menu opens at the label's top-left.
  if (screen.x < 0) screen = ClientToScreen(Point(0, 0));
  FLinkPopupMenu->Popup(screen.x, screen.y);
}

void THTMLLabel::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_RBUTTONUP:
      // A right-click released over a link raises MouseUp itself and opens the link menu. The base
      // WndProc is not reached for this message.
      if (FIsHTML && FLinkPopupMenu) {
        const TPoint p = Point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        TUnicodeString href;
        if (LinkAt(p, href)) {
          MouseUp(mbRight, MouseShiftState(message.WParam), p.x, p.y);
          PopupLinkMenu(ClientToScreen(p));
          message.Result = 0;
          return;
        }
      }
      break;
    case WM_CONTEXTMENU:
      if (message.Result == 0 && FIsHTML && FLinkPopupMenu) {
        TPoint screen = Point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        // (-1,-1) is the position sent when the menu is asked for from the keyboard.
        if (screen.x == -1 && screen.y == -1) screen = ClientToScreen(Point(0, 0));
        const TPoint p = ScreenToClient(screen);
        TUnicodeString href;
        if (LinkAt(p, href)) {
          bool handled = false;
          // An OnContextPopup handler that handles the request stops the link menu from opening.
          DoContextPopup(p, handled);
          message.Result = handled ? 1 : 0;
          if (!handled) {
            PopupLinkMenu(screen);
            message.Result = 1;
          }
          return;
        }
      }
      break;
    default:
      break;
  }
  TCustomThemedLabel::WndProc(message);
}

// ---------------------------------------------------------------------------------------
// Change hooks

void THTMLLabel::TextChanged() {
  TCustomThemedLabel::TextChanged();
  // A plain-mode caption change is fitted by the base class's own handling.
  if (FIsHTML) UpdateDocument();
}

void THTMLLabel::FontChanged() {
  TCustomThemedLabel::FontChanged();
  UpdateDocument();
}

void THTMLLabel::EnabledChanged() {
  TCustomThemedLabel::EnabledChanged();
  UpdateDocument();
}

void THTMLLabel::Loaded() {
  TCustomThemedLabel::Loaded();
  // The focus window is synced after loading, and the tab order kept by SetTabOrder is applied to
  // it. FTabOrderWanted is cleared first, so it holds only one pending order at a time.
  SyncFocusWindow();
  if (FTabOrderWanted >= 0) {
    const int v = FTabOrderWanted;
    FTabOrderWanted = -1;
    SetTabOrder(v);
  }
  // UpdateDocument returns early while loading, so this is the first layout.
  UpdateDocument();
}

// ---------------------------------------------------------------------------------------
// Keyboard reach

void THTMLLabel::SetTabStop(bool v) {
  if (v == FTabStop) return;
  FTabStop = v;
  SyncFocusWindow();
  // The focus rectangle may have to disappear.
  Invalidate();
}

int THTMLLabel::TabOrder() const {
  // -1 when the label has no focus window.
  return FFocus ? FFocus->TabOrder() : -1;
}

void THTMLLabel::SetTabOrder(int v) {
  // While loading, the value is also remembered for Loaded. Outside loading, with no focus window,
  // it is dropped.
  if (IsLoading()) FTabOrderWanted = v;
  if (FFocus) FFocus->SetTabOrder(v);
}

bool THTMLLabel::CanFocus() const {
  return FFocus && FFocus->CanFocus();
}

bool THTMLLabel::Focused() const {
  return FFocus && FFocus->Focused();
}

void THTMLLabel::SetFocus() {
  if (FFocus) FFocus->SetFocus();
}

void THTMLLabel::SetParent(TWinControl* parent) {
  TCustomThemedLabel::SetParent(parent);
  SyncFocusWindow();
}

void THTMLLabel::SyncFocusWindow() {
  // Drops the helper when the label stops being a tab stop, has no parent or is being destroyed.
  // Otherwise it creates the helper if needed and moves it to the label's parent at the label's
  // top-left with zero size.
  if (!FTabStop || !Parent() || IsDestroying()) {
    FFocus.reset();
    return;
  }
  if (!FFocus) FFocus = std::make_unique<THTMLLabelFocus>(this);
  if (FFocus->Parent() != Parent()) {
    FFocus->SetBounds(Left(), Top(), 0, 0);
    FFocus->SetParent(Parent());
  }
}

void THTMLLabel::KeyboardClick() {
  if (!FIsHTML) {
    Click();
    return;
  }
  const THTMLData* data = FRender->Data();
  // Only the first link in item order is clicked; with no link, nothing happens.
  for (int i = 0; data && i < data->ItemCount(); ++i) {
    const THTMLItem* item = data->Items(i);
    if (item && item->IsLink()) {
      LinkClicked(item->LinkRef());
      return;
    }
  }
}

TRect THTMLLabel::FocusRect() {
  const TRect client = ClientRect();
  TRect text;
  if (FIsHTML) {
    text = DocumentRect();
  } else {
    // Where PaintPlain puts the caption: measured in the inset width, then aligned.
    const int bw = FBorderWidth;
    const TRect inset = Rect(bw, bw, client.right - bw, client.bottom - bw);
    TRect m = Rect(0, 0, RectWidth(inset), 0);
    UINT flags = DT_EXPANDTABS | DT_CALCRECT;
    if (WordWrap()) flags |= DT_WORDBREAK;
    DoDrawText(m, flags);
    // The width is capped to the inset, so a wide line cannot push the rectangle past the border.
    const int w = std::min(RectWidth(m), RectWidth(inset)), h = RectHeight(m);
    int left = inset.left;
    if (Alignment() == taRightJustify) left = inset.right - w;
    if (Alignment() == taCenter) left = inset.left + (RectWidth(inset) - w) / 2;
    int top = inset.top;
    if (Layout() == tlBottom) top = inset.bottom - h;
    if (Layout() == tlCenter) top = inset.top + (RectHeight(inset) - h) / 2;
    text = Rect(left, top, left + w, top + h);
  }
  // A little air around the text, inside the label.
  TRect r = Rect(text.left - 4, text.top - 1, text.right + 4, text.bottom + 3);
  r.left = std::max(r.left, client.left);
  r.top = std::max(r.top, client.top);
  r.right = std::min(r.right, client.right);
  r.bottom = std::min(r.bottom, client.bottom);
  return r;
}

void THTMLLabel::Notification(TComponent* component, TOperation operation) {
  TCustomThemedLabel::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FLinkPopupMenu) FLinkPopupMenu = nullptr;
  // Goes through SetContainer, so the change link is unregistered and the label falls back to
  // Caption.
  if (component == FContainer) SetContainer(nullptr);
}
