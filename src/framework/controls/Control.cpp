/*
 * Implements the control base: bounds and coordinate mapping, alignment and anchoring, appearance
 * setters and mouse dispatch. A setter stores its value and calls Perform, which runs WndProc at
 * once; WndProc maps each CM_* notification to its virtual hook. Mouse messages go through
 * HandleMouse, which turns a press and release into Click or DblClick. The globals gMouseControl
 * and gCaptureControl name the control under the mouse and the capture holder, and the destructor
 * and SetMouseCapture clear them. UpdateAnchorRules records a baseline that AnchorTo replays when
 * the parent resizes.
 */
#include "framework/controls/Control.h"

#include <algorithm>

#include "framework/controls/Accessible.h"
#include "framework/controls/ControlInternals.h"
#include "framework/controls/Forms.h"
#include "framework/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlinternals::gCaptureControl;
using kx::controlinternals::gMouseControl;
using kx::controlinternals::IsMouseMessage;
using kx::controlinternals::PointIn;

namespace {

// Any cursor without a case here, crDefault included, maps to the arrow.
int CursorToIdc(TCursor c) {
  switch (c) {
    case crIBeam:
      return IDC_IBEAM;
    case crHandPoint:
      return IDC_HAND;
    case crHourGlass:
      return IDC_WAIT;
    case crCross:
      return IDC_CROSS;
    case crNo:
      return IDC_NO;
    case crSizeAll:
      return IDC_SIZEALL;
    default:
      return IDC_ARROW;
  }
}

// A screen-wide cursor other than crDefault wins. Only when it is crDefault does the control's own
// cursor apply.
void ApplyCursor(TControl* c) {
  TCursor cur = Screen ? Screen->Cursor() : crDefault;
  if (cur == crDefault && c) cur = c->Cursor();
  ::SetCursor(TScreen::Cursors(cur));
}

}  // namespace

// =======================================================================================
// TControl

const TClassInfo* TControl::StaticClass() {
  // Built once and shared as a function-local static. The Stored predicate skips Color while
  // ParentColor is on.
  static const TClassInfo* info =
      TClassBuilder<TControl>("TControl", TComponent::StaticClass())
          .Integer("Left", &TControl::Left, &TControl::SetLeft)
          .Integer("Top", &TControl::Top, &TControl::SetTop)
          .Integer("Width", &TControl::Width, &TControl::SetWidth)
          .Integer("Height", &TControl::Height, &TControl::SetHeight)
          .Enum("Align", &TControl::Align, &TControl::SetAlign, AlignInfo(), alNone)
          .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, AnchorKindInfo(),
               DefaultAnchors)
          .Bool("Visible", &TControl::Visible, &TControl::SetVisible, true)
          .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
          .Color("Color", &TControl::Color, &TControl::SetColor)
          .Stored([](const TControl& c) { return !c.ParentColor(); })
          .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true)
          .Object("Font", &TControl::Font)
          .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true)
          .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault, CursorIdents())
          .String("Hint", &TControl::Hint, &TControl::SetHint, u"")
          .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false)
          .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true)
          .Component("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
          .Event<TNotifyEvent>("OnClick", &TControl::OnClick, &TControl::SetOnClick)
          .Event<TNotifyEvent>("OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick)
          .Event<TMouseEvent>("OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown)
          .Event<TMouseMoveEvent>("OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove)
          .Event<TMouseEvent>("OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp)
          .Event<TNotifyEvent>("OnMouseEnter", &TControl::OnMouseEnter, &TControl::SetOnMouseEnter)
          .Event<TNotifyEvent>("OnMouseLeave", &TControl::OnMouseLeave, &TControl::SetOnMouseLeave)
          .Event<TNotifyEvent>("OnResize", &TControl::OnResize, &TControl::SetOnResize)
          .Event<TContextPopupEvent>("OnContextPopup", &TControl::OnContextPopup,
                                     &TControl::SetOnContextPopup)
          .Build();
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  FFont = new TFont();
  FFont->SetOnChange(TNotifyEvent::Bind(this, &TControl::FontChangeHandler));
  FParentColor = true;
}

// Each global and parent reference to this object is cleared, so none is left naming a freed
// control. Capture is released only if this control held it.
TControl::~TControl() {
  Destroying();
  delete FAccessible;
  FAccessible = nullptr;
  if (gMouseControl == this) gMouseControl = nullptr;
  if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
  if (FParent) FParent->RemoveControl(this);
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  delete FFont;
  FFont = nullptr;
}

// Negative sizes clamp to zero. Invalidating before and after repaints both the old and the new
// area. Resize runs only on a size change, not on a pure move. The anchor baseline is re-recorded
// even when nothing changed, except during AnchorTo or the parent's alignment pass.
void TControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  bool moved = left != FLeft || top != FTop;
  bool sized = width != FWidth || height != FHeight;
  if (moved || sized) {
    Invalidate();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
    if (sized) Resize();
    RequestAlign();
  }
  if (!FAnchoring && !(FParent && FParent->FAligningNow)) UpdateAnchorRules();
}

TRect TControl::ClientRect() const {
  return Rect(0, 0, FWidth, FHeight);
}

// The non-client margin stays constant. For example, width 100 with client width 96, then
// SetClientWidth(200), gives width 204.
void TControl::SetClientWidth(int v) {
  SetWidth(v + (FWidth - ClientWidth()));
}
void TControl::SetClientHeight(int v) {
  SetHeight(v + (FHeight - ClientHeight()));
}

// Adds up each ancestor's offset. A control without a parent treats its own position as screen
// coordinates.
TPoint TControl::ClientOrigin() const {
  if (!FParent) return Point(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  return Point(p.x + FLeft, p.y + FTop);
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.x + o.x, p.y + o.y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.x - o.x, p.y - o.y);
}

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  FAlign = v;
  if (FParent) FParent->DoAlign(this);
}

void TControl::SetAnchors(TAnchors v) {
  if (v == FAnchors) return;
  FAnchors = v;
  UpdateAnchorRules();
}

// Hiding invalidates before clearing FVisible, because Invalidate does nothing once the control is
// hidden. Only an aligned control triggers a realign.
void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  if (!v) Invalidate();
  FVisible = v;
  Perform(CM_VISIBLECHANGED, v);
  if (FParent && FAlign != alNone) FParent->DoAlign(this);
  AccessibleVisibleChanged(this);
}

// A chain ending at anything other than a form counts as not showing, even when every link is
// visible.
bool TControl::Showing() const {
  const TControl* c = this;
  while (c) {
    if (!c->FVisible) return false;
    if (!c->FParent) return dynamic_cast<const TCustomForm*>(c) != nullptr;
    c = c->FParent;
  }
  return false;
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Perform(CM_ENABLEDCHANGED);
  AccessibleEnabledChanged(this);
}

void TControl::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

// Turning ParentColor on copies the parent's colour at once, when there is a parent. Turning it
// off keeps the current colour.
void TControl::SetParentColor(bool v) {
  if (v == FParentColor) return;
  FParentColor = v;
  if (v && FParent) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetFont(const TFont* v) {
  if (v) FFont->Assign(v);
}

void TControl::SetParentFont(bool v) {
  if (v == FParentFont) return;
  FParentFont = v;
  if (v && FParent) Perform(CM_PARENTFONTCHANGED);
}

// Any font change clears ParentFont, unless it comes from ParentFontChanged, which sets
// FInFontChange around its Assign.
void TControl::FontChangeHandler(TObject*) {
  if (!FInFontChange) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetCursor(TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool v) {
  FShowHint = v;
  FParentShowHint = false;
}

void TControl::SetParentShowHint(bool v) {
  FParentShowHint = v;
  if (v && FParent) FShowHint = FParent->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  if (v == FPopupMenu) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = v;
  if (v) v->FreeNotification(this);
}

// Rejects self-parenting and cycles. FParent is not assigned here; that is left to RemoveControl
// and InsertControl.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (static_cast<TControl*>(parent) == this) return;
  if (parent && dynamic_cast<TWinControl*>(this) &&
      static_cast<TWinControl*>(this)->ContainsControl(parent))
    return;  // a control cannot become the child of its own descendant
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetText(const TUnicodeString& v) {
  if (v == FText) return;
  FText = v;
  Perform(CM_TEXTCHANGED);
  AccessibleNameChanged(this);
}

bool TControl::MouseCapture() const {
  return gCaptureControl == this;
}

// Capture needs a window: the control's own, or for a windowless control its parent's. Without one
// the request is ignored. Releasing does nothing unless this control holds the capture.
void TControl::SetMouseCapture(bool v) {
  if (v) {
    HWND wnd = nullptr;
    if (auto* wc = dynamic_cast<TWinControl*>(this))
      wnd = wc->FHandle;
    else if (FParent)
      wnd = FParent->FHandle;
    if (!wnd) return;
    gCaptureControl = this;
    ::SetCapture(wnd);
    gCaptureControl = this;  // SetCapture's WM_CAPTURECHANGED to the old holder cleared it
  } else if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
}

// Invalidates the bounds in the parent's window, where windowless controls paint too. Nothing
// happens without a parent, while hidden, or before the parent has a handle.
void TControl::Invalidate() {
  if (!FParent || !FVisible) return;
  HWND wnd = FParent->FHandle;
  if (!wnd) return;
  RECT r = BoundsRect();
  InvalidateRect(wnd, &r, TRUE);
}

// Updates the whole parent window, not just this control's area.
void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Moves the control to the end of the parent's FControls list. A windowed control is also raised
// among the windows without moving, sizing or activating it. SendToBack mirrors this toward the
// front of the list.
void TControl::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  list.push_back(this);
  if (auto* wc = dynamic_cast<TWinControl*>(this)) {
    if (wc->HandleAllocated())
      SetWindowPos(wc->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  list.insert(list.begin(), this);
  if (auto* wc = dynamic_cast<TWinControl*>(this)) {
    if (wc->HandleAllocated())
      SetWindowPos(wc->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Invalidate();
}

// Runs synchronously: WndProc gets a message whose Result starts at 0, and its final Result is
// returned.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg) || message.Msg == WM_LBUTTONDBLCLK ||
      message.Msg == WM_RBUTTONDBLCLK) {
    HandleMouse(message);
    return;
  }
  switch (message.Msg) {
    case CM_ENABLEDCHANGED:
      EnabledChanged();
      return;
    case CM_FONTCHANGED:
      FontChanged();
      return;
    case CM_COLORCHANGED:
      ColorChanged();
      return;
    case CM_TEXTCHANGED:
      TextChanged();
      return;
    case CM_VISIBLECHANGED:
      VisibleChanged();
      return;
    case CM_PARENTCOLORCHANGED:
      ParentColorChanged();
      return;
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      return;
    case CM_CURSORCHANGED:
      if (gMouseControl == this) ApplyCursor(this);
      return;
    case CM_MOUSEENTER:
      FMouseInClient = true;
      MouseEnter();
      return;
    case CM_MOUSELEAVE:
      FMouseInClient = false;
      MouseLeave();
      return;
    // A non-zero Result means the request is already handled. (-1, -1) marks a keyboard request,
    // which opens at the client origin. OnContextPopup comes first, then an auto-popup menu. A
    // windowless control with neither passes the request to its parent.
    case WM_CONTEXTMENU: {
      if (message.Result) return;
      TPoint screen = Point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      bool keyboard = screen.x == -1 && screen.y == -1;
      TPoint client = keyboard ? Point(-1, -1) : ScreenToClient(screen);
      bool handled = false;
      DoContextPopup(client, handled);
      if (handled) {
        message.Result = 1;
        return;
      }
      if (FPopupMenu && FPopupMenu->AutoPopup()) {
        if (keyboard) screen = ClientToScreen(Point(0, 0));
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(screen.x, screen.y);
        message.Result = 1;
        return;
      }
      if (!dynamic_cast<TWinControl*>(this) && FParent) {
        message.Result = FParent->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
        return;
      }
      break;
    }
    // Drops a pending click and this control's capture, so a later release raises no Click.
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      FPressed = false;
      if (gCaptureControl == this) SetMouseCapture(false);
      return;
    default:
      break;
  }
  DefaultHandler(message);
}

void TControl::HandleMouse(TMessage& message) {
  const int x = GET_X_LPARAM(message.LParam);
  const int y = GET_Y_LPARAM(message.LParam);
  const TShiftState shift = MouseShiftState(message.WParam);
  switch (message.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // With csDoubleClicks, the second press raises DblClick and then MouseDown with ssDouble.
      // FPressed stays false, so its release raises no Click.
      const bool doubleClick = message.Msg == WM_LBUTTONDBLCLK && (FControlStyle & csDoubleClicks);
      if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
      // The second press of a double-click raises DblClick, not a second Click; without
      // csDoubleClicks it is an ordinary press.
      if ((FControlStyle & csClickEvents) && !doubleClick) FPressed = true;
      if (doubleClick) {
        DblClick();
        MouseDown(mbLeft, shift | ShiftBit(ssDouble), x, y);
      } else {
        MouseDown(mbLeft, shift, x, y);
      }
      return;
    }
    case WM_LBUTTONUP: {
      // Click needs the press to have started here and the release to land inside the client rect.
      // Dragging off cancels it.
      bool pressed = FPressed;
      FPressed = false;
      if (FControlStyle & csCaptureMouse) SetMouseCapture(false);
      // Click may run a nested message loop or free the control: keep it last but one
      // and touch nothing of the object after MouseUp.
      if (pressed && PointIn(ClientRect(), Point(x, y))) Click();
      MouseUp(mbLeft, shift, x, y);
      return;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, shift, x, y);
      return;
    // Every right release ends in a context-menu request at its screen position.
    case WM_RBUTTONUP: {
      MouseUp(mbRight, shift, x, y);
      TPoint s = ClientToScreen(Point(x, y));
      Perform(WM_CONTEXTMENU, 0, MAKELPARAM(s.x, s.y));
      return;
    }
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift, x, y);
      return;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, x, y);
      return;
    default:
      DefaultHandler(message);
      return;
  }
}

void TControl::DefaultHandler(TMessage&) {}

HWND TControl::PaintWindowHandle() const {
  return FParent ? FParent->FHandle : nullptr;
}

// Alt is read from the keyboard state, because mouse key flags lack it.
TShiftState TControl::MouseShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ShiftBit(ssShift);
  if (keys & MK_CONTROL) s |= ShiftBit(ssCtrl);
  if (keys & MK_LBUTTON) s |= ShiftBit(ssLeft);
  if (keys & MK_RBUTTON) s |= ShiftBit(ssRight);
  if (keys & MK_MBUTTON) s |= ShiftBit(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s |= ShiftBit(ssAlt);
  return s;
}

TShiftState TControl::KeyShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ShiftBit(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s |= ShiftBit(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s |= ShiftBit(ssAlt);
  return s;
}

// Only a windowed parent is accepted; any other component is ignored.
void TControl::SetParentComponent(TComponent* parent) {
  if (auto* wc = dynamic_cast<TWinControl*>(parent)) SetParent(wc);
}

TComponent* TControl::GetParentComponent() const {
  return FParent;
}
bool TControl::HasParent() const {
  return true;
}

// After streaming, the inherited colour and font are pulled from the parent, and the anchor
// baseline is taken from the loaded bounds.
void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
  }
  UpdateAnchorRules();
}

// Clears the pop-up menu reference when the menu is destroyed first, matching FreeNotification in
// SetPopupMenu.
void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Click() {
  FOnClick(this);
}
void TControl::DblClick() {
  FOnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  FOnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  FOnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  FOnMouseUp(this, button, shift, x, y);
}
void TControl::MouseEnter() {
  FOnMouseEnter(this);
}
void TControl::MouseLeave() {
  FOnMouseLeave(this);
}
void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
  FOnContextPopup(this, mousePos, handled);
}
void TControl::Resize() {
  FOnResize(this);
}

void TControl::EnabledChanged() {
  Invalidate();
}
void TControl::FontChanged() {
  Invalidate();
  if (FAutoSize) AdjustSize();
}
void TControl::ColorChanged() {
  Invalidate();
}
void TControl::TextChanged() {
  Invalidate();
  if (FAutoSize) AdjustSize();
}
void TControl::VisibleChanged() {
  Invalidate();
}

// FColor is assigned directly, because SetColor would clear ParentColor. Only a real change
// notifies.
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  TColor c = FParent->Color();
  if (c != FColor) {
    FColor = c;
    Perform(CM_COLORCHANGED);
  }
}

// Assign fires FontChangeHandler. The flag keeps ParentFont set during that call.
void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FInFontChange = true;
  FFont->Assign(FParent->Font());
  FInFontChange = false;
}

void TControl::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  if (v) AdjustSize();
}

void TControl::RequestAlign() {
  if (FParent && FAlign != alNone) FParent->DoAlign(this);
}

// Records the bounds and the parent's client size as the baseline for AnchorTo. Without a parent
// the rules become invalid.
void TControl::UpdateAnchorRules() {
  if (!FParent) {
    FAnchorRulesValid = false;
    return;
  }
  TRect pc = FParent->ClientRect();
  FAnchorBounds = BoundsRect();
  FAnchorParentSize = TSize{RectWidth(pc), RectHeight(pc)};
  FAnchorRulesValid = true;
}

// Replays the baseline against the new parent size; aligned controls are skipped. Example: the
// parent grows 200→260 (dx 60), and the control is at left 10 with width 50. Left+right anchors
// give width 110, right alone gives left 70, and neither gives left 40. FAnchoring keeps SetBounds
// from replacing the baseline, so halving errors never accumulate.
void TControl::AnchorTo(int parentWidth, int parentHeight) {
  if (!FAnchorRulesValid || FAlign != alNone) return;
  const int dx = parentWidth - FAnchorParentSize.cx;
  const int dy = parentHeight - FAnchorParentSize.cy;
  int l = FAnchorBounds.left, t = FAnchorBounds.top;
  int w = RectWidth(FAnchorBounds), h = RectHeight(FAnchorBounds);
  const bool left = FAnchors & AnchorBit(akLeft), right = FAnchors & AnchorBit(akRight);
  const bool top = FAnchors & AnchorBit(akTop), bottom = FAnchors & AnchorBit(akBottom);
  if (right) {
    if (left)
      w += dx;
    else
      l += dx;
  } else if (!left) {
    l += dx / 2;
  }
  if (bottom) {
    if (top)
      h += dy;
    else
      t += dy;
  } else if (!top) {
    t += dy / 2;
  }
  FAnchoring = true;
  SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  FAnchoring = false;
}

// =======================================================================================

TCustomForm* GetParentForm(const TControl* control) {
  // Returns the topmost ancestor only if it is a form. A null control gives null.
  const TControl* c = control;
  while (c && c->Parent())
    c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// crNone yields a null cursor, which hides it. Other values load a system cursor.
HCURSOR TScreen::Cursors(TCursor cursor) {
  if (cursor == crNone) return nullptr;
  return LoadCursorW(nullptr, CursorToIdc(cursor));
}
