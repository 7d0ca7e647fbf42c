/*
 * Gives a control its own window and manages that window's life, its children, tab order, focus,
 * keyboard, mouse routing, painting and the alignment of its children. Windows are created lazily
 * by HandleNeeded, parents before children, and DestroyHandleTree tears them down bottom-up.
 * WindowProcedure maps each window message back to its control through the window's user data and
 * passes it to WndProc. WndProc routes mouse messages to windowless children, paints, and sends
 * navigation keys to the form's dialog handling. The file-wide hover and capture pointers are
 * shared with the other controls, and they are cleared here whenever the control they name loses
 * its parent or window.
 */
#include "framework/controls/WinControl.h"

#include <algorithm>
#include <vector>

#include "framework/controls/Accessible.h"
#include "framework/controls/ControlInternals.h"
#include "framework/controls/Forms.h"
#include "framework/controls/GraphicControl.h"
#include "framework/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

using kx::controlinternals::gCaptureControl;
using kx::controlinternals::gMouseControl;
using kx::controlinternals::IsMouseMessage;
using kx::controlinternals::PointIn;
using kx::controlinternals::TControlCanvas;

namespace {

// Nesting depth of window procedures; device contexts acquired by control canvases
// outside painting are released when the outermost message has been handled.
int gDispatchDepth = 0;

// The control under a screen point: the windowed control whose window is there, or the
// topmost windowless child of it under the point.
TControl* ControlAtScreenPoint(POINT screen) {
  // A window whose procedure is not WindowProcedure has no control; the loop climbs its ancestors
  // until one does, and returns null if none does.
  HWND wnd = WindowFromPoint(screen);
  TWinControl* wc = nullptr;
  while (wnd && !(wc = TWinControl::FindControl(wnd)))
    wnd = GetParent(wnd);
  if (!wc) return nullptr;
  POINT p = screen;
  ScreenToClient(wc->Handle(), &p);
  // Only visible, enabled, windowless children are tested here, because a windowed child under the
  // point has its own window and would already have been found.
  TControl* c = wc->ControlAtPos(p, false, false);
  return c ? c : wc;
}

// gMouseControl already names c when the old control gets CM_MOUSELEAVE. c gets CM_MOUSEENTER only
// if that leave handler did not move the hover elsewhere in the meantime.
void SetMouseControl(TControl* c) {
  if (c == gMouseControl) return;
  TControl* old = gMouseControl;
  gMouseControl = c;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (c && gMouseControl == c) c->Perform(CM_MOUSEENTER);
}

}  // namespace

// The info is built once, on the first call. TabOrder is written out only when it is not -1, which
// means only while the control sits in a parent's tab list.
const TClassInfo* TWinControl::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TWinControl>("TWinControl", TControl::StaticClass())
          .Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
          .Stored([](const TWinControl& c) { return c.TabOrder() >= 0; })
          .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
          .Bool("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered,
                false)
          .Event<TNotifyEvent>("OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter)
          .Event<TNotifyEvent>("OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit)
          .Event<TKeyEvent>("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::SetOnKeyDown)
          .Event<TKeyEvent>("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::SetOnKeyUp)
          .Event<TKeyPressEvent>("OnKeyPress", &TWinControl::OnKeyPress,
                                 &TWinControl::SetOnKeyPress)
          .Build();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// The children are iterated over a copy, so changes to FControls while their windows are destroyed
// cannot disturb the loop.
TWinControl::~TWinControl() {
  Destroying();
  // Children stay alive (their owner frees them) but lose their parent and windows.
  std::vector<TControl*> children = FControls;
  for (TControl* c : children) {
    if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->DestroyHandleTree();
    c->FParent = nullptr;
    c->FAnchorRulesValid = false;
  }
  FControls.clear();
  FTabList.clear();
  // The hover pointer may name any descendant, and it is cleared directly without sending
  // CM_MOUSELEAVE.
  if (gMouseControl && ContainsControl(gMouseControl)) gMouseControl = nullptr;
  if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
  if (gMouseControl == this) gMouseControl = nullptr;
  // Only a form other than this control forgets this control as its active one.
  if (TCustomForm* form = GetParentForm(this)) {
    if (form != static_cast<TControl*>(this) && form->FActiveControl == this)
      form->FActiveControl = nullptr;
  }
  // The children's windows are already gone and FControls is empty, so only this control's own
  // window is destroyed here; RemoveControl then also invalidates the area the control occupied in
  // its parent.
  DestroyHandleTree();
  if (FParent) FParent->RemoveControl(this);
}

// This can still return null; HandleNeeded lists the cases in which it creates nothing.
HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

// FDestroyingHandle stops a window from being created again by messages sent during DestroyWnd.
// Only a form may create a window without a parent.
void TWinControl::HandleNeeded() {
  if (FHandle || FDestroyingHandle) return;
  if (FParent) {
    FParent->HandleNeeded();
    // Creating the parent's window creates its children's, this one's included.
    if (!FParent->FHandle || FHandle) return;
  } else if (!dynamic_cast<TCustomForm*>(this)) {
    return;  // a child control without a parent has no window
  }
  CreateWnd();
  if (!FHandle) return;
  // The order is z-order among siblings, then the children's windows, then the client size. That
  // size is recorded so that WM_SIZE and SetBounds realign only on a real change. One alignment
  // pass follows in the new client area.
  UpdateZOrder();
  CreateHandleTree();
  TRect cr = ClientRect();
  FLastClientSize = TSize{RectWidth(cr), RectHeight(cr)};
  DoAlign(nullptr);
}

// This recurses, because each windowed child's HandleNeeded creates its own children's windows in
// turn.
void TWinControl::CreateHandleTree() {
  for (TControl* c : FControls)
    if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->HandleNeeded();
}

// This runs depth first, last child first, so every child window is destroyed before its parent's
// window.
void TWinControl::DestroyHandleTree() {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (auto* wc = dynamic_cast<TWinControl*>(*it)) wc->DestroyHandleTree();
  if (FHandle) DestroyWnd();
}

// It does nothing when no window exists yet. The focus is restored only if this control had it
// before.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  bool focused = Focused();
  DestroyHandleTree();
  HandleNeeded();
  if (focused && FHandle) ::SetFocus(FHandle);
}

// Only windows run by WindowProcedure carry a control pointer in their user data; any other window
// gives null rather than a cast of foreign data.
TWinControl* TWinControl::FindControl(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || GetWindowProc(hwnd) != &TWinControl::WindowProcedure)
    return nullptr;
  return static_cast<TWinControl*>(GetWindowUserData(hwnd));
}

// A subclass that wants a top-level window must clear WS_CHILD, because CreateWnd refuses a child
// style that has no parent window.
void TWinControl::CreateParams(TCreateParams& params) {
  params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (FVisible) params.Style |= WS_VISIBLE;
  if (!FEnabled) params.Style |= WS_DISABLED;
  if (FTabStop) params.Style |= WS_TABSTOP;
  params.ExStyle = 0;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WndParent = FParent ? FParent->FHandle : nullptr;
  params.Caption = Text();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // With no parent window nothing is created and FHandle stays null.
  if ((p.Style & WS_CHILD) && !p.WndParent) return;
  // WindowProcedure reads this control back through GetWindowUserData. It also sets FHandle for
  // messages that arrive before this call returns.
  HWND h = CreateWindowExW(p.ExStyle, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                           &TWinControl::WindowProcedure, static_cast<void*>(this));
  FHandle = h;
  if (h && !p.Caption.empty()) SetWindowTextW(h, p.Caption.c_str());
}

// The order matters. A capture held by this control or by a direct child is dropped, and the
// window's cached canvases are freed. The user data is cleared before DestroyWindow, so messages
// sent during destruction reach DefWindowProcW rather than this control.
void TWinControl::DestroyWnd() {
  HWND h = FHandle;
  if (!h) return;
  FDestroyingHandle = true;
  if (gCaptureControl && (gCaptureControl == this || gCaptureControl->FParent == this))
    gCaptureControl = nullptr;
  TControlCanvas::FreeForWindow(h);
  SetWindowUserData(h, nullptr);
  DestroyWindow(h);
  FHandle = nullptr;
  FDestroyingHandle = false;
}

// Siblings in FControls are kept in insertion order. Placing this window just below the next later
// sibling that has a window keeps window z-order in line with that order. If no later sibling has
// a window, the z-order is left as created.
void TWinControl::UpdateZOrder() {
  if (!FParent || !FHandle) return;
  auto& list = FParent->FControls;
  auto it = std::find(list.begin(), list.end(), static_cast<TControl*>(this));
  if (it == list.end()) return;
  for (++it; it != list.end(); ++it) {
    auto* wc = dynamic_cast<TWinControl*>(*it);
    if (wc && wc->FHandle) {
      // Just below the next later sibling that has a window.
      SetWindowPos(FHandle, wc->FHandle, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      return;
    }
  }
}

// Null and a control already parented here are ignored, so inserting twice adds no duplicate. A
// control coming from another parent is not taken out of that parent's lists here. A windowed
// child joins the end of the tab list, so tab order starts as insertion order.
void TWinControl::InsertControl(TControl* control) {
  if (!control || control->FParent == this) return;
  control->FParent = this;
  FControls.push_back(control);
  if (auto* wc = dynamic_cast<TWinControl*>(control)) FTabList.push_back(wc);
  if (control->FParentColor) control->Perform(CM_PARENTCOLORCHANGED);
  if (control->FParentFont) control->Perform(CM_PARENTFONTCHANGED);
  if (control->FParentShowHint) control->FShowHint = FShowHint;
  control->UpdateAnchorRules();
  if (control->FAlign != alNone) DoAlign(control);
  control->Invalidate();
}

// A control not in FControls is ignored. The ancestor walk clears the active control of every
// enclosing form, including nested ones. A realignment follows only when the removed child was
// aligned, so that the remaining aligned children fill its space.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end()) return;
  // Invalidate the area without calling into the control (it may be half destroyed).
  if (FHandle && control->FVisible) {
    RECT r = Bounds(control->FLeft, control->FTop, control->FWidth, control->FHeight);
    InvalidateRect(FHandle, &r, TRUE);
  }
  if (gMouseControl == control) gMouseControl = nullptr;
  if (gCaptureControl == control) {
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
  FControls.erase(it);
  std::erase_if(FTabList,
                [control](TWinControl* w) { return static_cast<TControl*>(w) == control; });
  control->FParent = nullptr;
  control->FAnchorRulesValid = false;
  for (TControl* p = this; p; p = p->FParent) {
    if (auto* form = dynamic_cast<TCustomForm*>(p)) {
      if (form->FActiveControl && (static_cast<TControl*>(form->FActiveControl) == control))
        form->FActiveControl = nullptr;
    }
  }
  if (control->FAlign != alNone) DoAlign(nullptr);
}

// This is true when this control is the parent, grandparent or any further ancestor of control. It
// is false for null and for this control itself.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->FParent)
    if (c->FParent == this) return true;
  return false;
}

// Children are walked last to first, so the most recently inserted child, painted on top, wins.
// For example, with two overlapping labels under pos, the later one is returned. BoundsRect is in
// this control's client coordinates.
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->FVisible || (!allowDisabled && !c->FEnabled)) continue;
    if (PointIn(c->BoundsRect(), pos)) return c;
  }
  if (allowWinControls) return nullptr;
  return nullptr;
}

// This is the position in the parent's tab list, or -1 without a parent or when the control is not
// listed.
int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  const auto& list = FParent->FTabList;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return int(i);
  return -1;
}

// While loading, the value is also kept for Loaded, when all siblings are present. Out-of-range
// values are clamped after this control is taken out of the list. With three other siblings, v =
// 10 becomes 3 (the last place) and v = -2 becomes 0.
void TWinControl::SetTabOrder(int v) {
  if (IsLoading()) FTabOrderWanted = v;
  if (!FParent) return;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (v < 0) v = 0;
  if (v > int(list.size())) v = int(list.size());
  list.insert(list.begin() + v, this);
}

// The live window style is updated as well, so the change takes effect without recreating the
// window.
void TWinControl::SetTabStop(bool v) {
  if (v == FTabStop) return;
  FTabStop = v;
  if (FHandle) {
    LONG style = GetWindowLongW(FHandle, GWL_STYLE);
    style = v ? (style | LONG(WS_TABSTOP)) : (style & ~LONG(WS_TABSTOP));
    SetWindowLongW(FHandle, GWL_STYLE, style);
  }
}

// Every control up the parent chain must be visible and enabled, and a parent form must exist.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return GetParentForm(this) != nullptr;
}

bool TWinControl::Focused() const {
  return FHandle && GetFocus() == FHandle;
}

// The form's active control is set before the platform focus call. Handle() may create the window
// first.
void TWinControl::SetFocus() {
  if (!CanFocus()) return;
  if (TCustomForm* form = GetParentForm(this)) {
    if (form != static_cast<TControl*>(this)) form->FActiveControl = this;
  }
  HWND h = Handle();
  if (h) ::SetFocus(h);
}

// This is a pre-order walk, in which each child is followed by its own descendants. For example,
// children A (holding A1 and A2) and B give A, A1, A2, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// When current is not listed, start is placed so that the first step lands on entry 0 going
// forward or on the last entry going back. Each entry is tried at most once. Entries are skipped
// when they are current, when checkTabStop is set and they are not tab stops, when checkParent is
// set and they are not direct children, or when they cannot focus. For example, with 4 entries and
// current at index 3 going forward, the order tried is 0, 1, 2, then 3, which is skipped.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[size_t(i)] == current) start = i;
  if (start < 0) start = goForward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = goForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[size_t(i)];
    if (c == current) continue;
    if (checkTabStop && !c->FTabStop) continue;
    if (checkParent && c->FParent != this) continue;
    if (c->CanFocus()) return c;
  }
  return nullptr;
}

// Candidates come from the whole descendant tree, because checkParent is false, and nothing
// happens when none qualifies.
void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, false);
  if (next) next->SetFocus();
}

// The calls nest, so each DisableAlign needs a matching EnableAlign.
void TWinControl::DisableAlign() {
  ++FAlignLevel;
}

// Only the call that brings the level back to zero runs an alignment, and only if one was
// requested meanwhile. Extra calls at level zero are ignored.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) DoAlign(nullptr);
}

void TWinControl::Realign() {
  DoAlign(nullptr);
}

// The control argument is passed on unchanged, and the base AlignControls does not use it.
void TWinControl::DoAlign(TControl* control) {
  // Nothing to place: no children (as during construction, where AdjustClientRect of a
  // subclass must not run before its fields exist) or the control is going away.
  if (FControls.empty() || IsDestroying()) return;
  // Requests made while alignment is disabled, while loading, or from within AlignControls itself
  // (for example through a child's SetBounds) are only recorded. EnableAlign or Loaded runs them
  // later.
  if (FAlignLevel > 0 || FAligningNow || IsLoading()) {
    FAlignPending = true;
    return;
  }
  FAlignPending = false;
  TRect r = ClientRect();
  AdjustClientRect(r);
  FAligningNow = true;
  AlignControls(control, r);
  FAligningNow = false;
}

// The anchoring pass uses the whole client rectangle, not the adjusted rect. After it, each
// aligned kind takes a strip off rect, so later kinds get what is left. For example, in a 200×100
// client area, a top child of height 20 gets (0,0,200,20). A left child of width 50 gets
// (0,20,50,80), and an alClient child gets (50,20,150,80), written as left, top, width, height.
void TWinControl::AlignControls(TControl*, TRect& rect) {
  // Anchored children first: they keep their distances to the edges they are anchored to.
  TRect cr = ClientRect();
  for (TControl* c : FControls)
    if (c->FAlign == alNone) c->AnchorTo(RectWidth(cr), RectHeight(cr));
  static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : kOrder) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->FAlign == a && c->FVisible) list.push_back(c);
    // Within one kind, the order on screen decides (stable for equal positions).
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop:
          return x->FTop < y->FTop;
        case alBottom:
          return x->FTop + x->FHeight > y->FTop + y->FHeight;
        case alLeft:
          return x->FLeft < y->FLeft;
        case alRight:
          return x->FLeft + x->FWidth > y->FLeft + y->FWidth;
        default:
          return false;
      }
    });
    for (TControl* c : list) {
      // These are clamped to zero when earlier strips have used up more than the available space.
      const int w = std::max(0, RectWidth(rect));
      const int h = std::max(0, RectHeight(rect));
      switch (a) {
        case alTop:
          c->SetBounds(rect.left, rect.top, w, c->FHeight);
          rect.top += c->FHeight;
          break;
        case alBottom:
          c->SetBounds(rect.left, rect.bottom - c->FHeight, w, c->FHeight);
          rect.bottom -= c->FHeight;
          break;
        case alLeft:
          c->SetBounds(rect.left, rect.top, c->FWidth, h);
          rect.left += c->FWidth;
          break;
        case alRight:
          c->SetBounds(rect.right - c->FWidth, rect.top, c->FWidth, h);
          rect.right -= c->FWidth;
          break;
        case alClient:
          c->SetBounds(rect.left, rect.top, w, h);
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::AdjustClientRect(TRect&) {}

// The size comes from the live window when there is one, and otherwise from the base computation
// on the stored bounds.
TRect TWinControl::ClientRect() const {
  if (FHandle) {
    RECT r;
    if (GetClientRect(FHandle, &r)) return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (FHandle) {
    POINT p{0, 0};
    ::ClientToScreen(FHandle, &p);
    return p;
  }
  return TControl::ClientOrigin();
}

// Negative sizes become zero. The stored bounds change before MoveWindow, because the WM_SIZE it
// sends compares against FLastClientSize. Whichever path sees the new client size first realigns,
// and the other then finds the size unchanged.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  bool sized = width != FWidth || height != FHeight;
  bool moved = left != FLeft || top != FTop;
  if (sized || moved) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle) MoveWindow(FHandle, left, top, width, height, TRUE);
    TRect cr = ClientRect();
    TSize cs{RectWidth(cr), RectHeight(cr)};
    if (!(cs == FLastClientSize)) {
      FLastClientSize = cs;
      DoAlign(nullptr);
    }
    if (sized) Resize();
    RequestAlign();
  }
  // Anchor distances are recorded again only for moves made from outside. A move made while
  // anchoring or while the parent aligns would overwrite the distances the child is meant to keep.
  if (!FAnchoring && !(FParent && FParent->FAligningNow)) UpdateAnchorRules();
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

// Only visible windowless graphic children with a positive size that cross the dc's clip box are
// painted. They are painted in FControls order, so later ones cover earlier ones. Each child gets
// its own clip and an origin at its top-left, so PaintOn draws in the child's coordinates, and
// RestoreDC undoes both. first lets painting start at one child.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  bool started = first == nullptr;
  RECT clip;
  GetClipBox(dc, &clip);
  for (TControl* c : FControls) {
    if (!started) {
      if (c != first) continue;
      started = true;
    }
    auto* gc = dynamic_cast<TGraphicControl*>(c);
    if (!gc || !gc->FVisible || gc->FWidth <= 0 || gc->FHeight <= 0) continue;
    TRect b = gc->BoundsRect();
    if (b.right <= clip.left || b.left >= clip.right || b.bottom <= clip.top ||
        b.top >= clip.bottom)
      continue;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
    OffsetViewportOrgEx(dc, b.left, b.top, nullptr);
    gc->PaintOn(dc);
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintWindow(HDC) {}

// SaveDC/RestoreDC keep any clip, origin or objects left behind by PaintWindow from reaching the
// children painted after it.
void TWinControl::PaintHandler(HDC dc) {
  int saved = SaveDC(dc);
  PaintWindow(dc);
  RestoreDC(dc, saved);
  PaintControls(dc, nullptr);
}

// clNone means no fill, so WM_ERASEBKGND answers 0 (not erased).
bool TWinControl::EraseBackground(HDC dc) {
  if (FColor == clNone) return false;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
  RECT r = ClientRect();
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  return true;
}

// key is passed by reference, so a handler can replace it or set it to 0. HandleKeyDown treats 0
// as consumed.
void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  FOnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  FOnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char16_t& key) {
  FOnKeyPress(this, key);
}
void TWinControl::DoEnter() {
  FOnEnter(this);
}
void TWinControl::DoExit() {
  FOnExit(this);
}

void TWinControl::Resize() {
  TControl::Resize();
}

void TWinControl::EnabledChanged() {
  if (FHandle) EnableWindow(FHandle, FEnabled);
  Invalidate();
}

// Showing a control whose parent already has a window creates its own missing window first. The
// window's show state then follows FVisible, and every descendant is told.
void TWinControl::VisibleChanged() {
  if (FVisible && !FHandle && FParent && FParent->FHandle) HandleNeeded();
  UpdateShowing();
  BroadcastShowingChanged();
}

// Windowed children recurse and windowless ones just get the message. Iterating a copy keeps the
// loop valid if handlers add or remove children.
void TWinControl::BroadcastShowingChanged() {
  Perform(CM_SHOWINGCHANGED);
  std::vector<TControl*> list = FControls;
  for (TControl* c : list) {
    if (auto* w = dynamic_cast<TWinControl*>(c))
      w->BroadcastShowingChanged();
    else
      c->Perform(CM_SHOWINGCHANGED);
  }
}

// SW_SHOWNA shows the window without activating it.
void TWinControl::UpdateShowing() {
  if (!FHandle) return;
  ShowWindow(FHandle, FVisible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::ColorChanged() {
  Invalidate();
  NotifyControls(CM_PARENTCOLORCHANGED);
}

// Children are notified before AutoSize adjusts this control.
void TWinControl::FontChanged() {
  Invalidate();
  NotifyControls(CM_PARENTFONTCHANGED);
  if (FAutoSize) AdjustSize();
}

void TWinControl::TextChanged() {
  if (FHandle) SetWindowTextW(FHandle, Text().c_str());
  Invalidate();
}

void TWinControl::NotifyControls(UINT msg) {
  std::vector<TControl*> list = FControls;
  for (TControl* c : list)
    c->Perform(msg);
}

// With no window, message.Result keeps whatever value it already had.
void TWinControl::DefaultHandler(TMessage& message) {
  if (FHandle)
    message.Result = DefWindowProcW(FHandle, message.Msg, message.WParam, message.LParam);
}

// If the base refuses the new parent, FParent differs and nothing below runs. With no parent, or a
// parent without a window, this control's window tree is destroyed. Otherwise an existing window
// is moved under the parent's window and placed in z-order, and a missing one is created unless
// the control is loading, in which case Loaded creates it.
void TWinControl::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (FParent != parent) return;  // refused
  if (!parent) {
    DestroyHandleTree();
    return;
  }
  if (FHandle) {
    if (parent->FHandle) {
      ::SetParent(FHandle, parent->FHandle);
      UpdateZOrder();
    } else {
      DestroyHandleTree();
    }
  } else if (parent->FHandle && !IsLoading()) {
    HandleNeeded();
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // FTabOrderWanted is reset before it is applied, so the remembered value is used only once.
  if (FTabOrderWanted >= 0) {
    int v = FTabOrderWanted;
    FTabOrderWanted = -1;
    SetTabOrder(v);
  }
  // This catches up on the window creation and alignment deferred while loading.
  if (FParent && FParent->FHandle) HandleNeeded();
  DoAlign(nullptr);
}

// The return value is true when the key is consumed. The form sees the key first when KeyPreview
// is on, unless the form is this control. This control's KeyDown comes next, and setting the key
// to 0 in either handler ends the key's handling. Tab, Return, Escape and the arrows then go to
// the form's DialogKey unless WM_GETDLGCODE claims them. For example, a control answering
// DLGC_WANTARROWS keeps VK_LEFT, but VK_TAB still goes to the form.
bool TWinControl::HandleKeyDown(TMessage& message) {
  WORD key = WORD(message.WParam);
  TShiftState shift = KeyShiftState();
  TCustomForm* form = GetParentForm(this);
  if (form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
    form->KeyDown(key, shift);
    if (key == 0) return true;
  }
  KeyDown(key, shift);
  if (key == 0) return true;
  if (!form) return false;
  UINT mask = 0;
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB | DLGC_WANTALLKEYS;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      mask = DLGC_WANTALLKEYS;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      break;
    default:
      return false;
  }
  UINT code = UINT(Perform(WM_GETDLGCODE, key, 0));
  if (code & mask) return false;
  return form->DialogKey(key, shift);
}

// A windowless child holding the capture receives every mouse message. Otherwise, unless this
// control holds the capture itself, the windowless child under the point receives it. The target
// gets a copy with coordinates relative to its top-left, so a click at (30,40) on a child at
// (10,15) arrives as (20,25). With no target, the base handler runs for this control.
void TWinControl::RouteMouse(TMessage& message) {
  TPoint pt = Point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
  TControl* target = nullptr;
  if (gCaptureControl && gCaptureControl->FParent == this &&
      !dynamic_cast<TWinControl*>(gCaptureControl)) {
    target = gCaptureControl;
  } else if (gCaptureControl != this) {
    target = ControlAtPos(pt, false, false);
  }

  if (message.Msg == WM_MOUSEMOVE) {
    // Enter and leave follow the control under the mouse, wherever the capture is.
    POINT screen = pt;
    ::ClientToScreen(FHandle, &screen);
    TControl* under = ControlAtScreenPoint(screen);
    // Leave tracking is requested on each move, so a WM_MOUSELEAVE can clear the hover once the
    // cursor leaves this window.
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = FHandle;
    TrackMouseEvent(&tme);
    SetMouseControl(under);
  }

  if (target) {
    TMessage m = message;
    m.LParam = MAKELPARAM(pt.x - target->FLeft, pt.y - target->FTop);
    target->WndProc(m);
    message.Result = m.Result;
    return;
  }
  TControl::WndProc(message);
}

// Null user data, either before attachment or after DestroyWnd, gets default processing.
// gDispatchDepth counts nested dispatch, so canvases created outside painting stay valid until the
// outermost message returns.
LRESULT TWinControl::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TWinControl*>(GetWindowUserData(hwnd));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (!self->FHandle) self->FHandle = hwnd;  // messages sent while the window is created
  TMessage m{msg, wParam, lParam, 0};
  ++gDispatchDepth;
  self->WndProc(m);
  if (--gDispatchDepth == 0) TControlCanvas::FreeAll();
  return m.Result;
}

void TWinControl::WndProc(TMessage& message) {
  // An open pop-up menu takes the keyboard without taking the focus.
  if (message.Msg == WM_KEYDOWN || message.Msg == WM_KEYUP || message.Msg == WM_CHAR ||
      message.Msg == WM_SYSKEYDOWN) {
    if (TPopupMenu* menu = TPopupMenu::ActiveMenu()) {
      menu->MenuKey(message.Msg, WORD(message.WParam));
      return;
    }
  }
  // Mouse messages and double-clicks go through RouteMouse, except the wheel, which gets default
  // processing.
  if (IsMouseMessage(message.Msg) || message.Msg == WM_LBUTTONDBLCLK ||
      message.Msg == WM_RBUTTONDBLCLK) {
    if (message.Msg == WM_MOUSEWHEEL) {
      DefaultHandler(message);
      return;
    }
    RouteMouse(message);
    return;
  }
  switch (message.Msg) {
    case WM_PAINT: {
      // A paint message that carries a device context paints into it (a child showing
      // its parent beneath itself), with no update region of its own involved.
      if (HDC given = reinterpret_cast<HDC>(message.WParam)) {
        PaintHandler(given);
        message.Result = 0;
        return;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(FHandle, &ps);
      if (!dc) return;
      // The bitmap covers the whole client area and is clipped to the update rectangle, and only
      // that rectangle is copied to the screen. EndPaint runs on every path after a successful
      // BeginPaint.
      if (FDoubleBuffered) {
        TRect cr = ClientRect();
        const int w = RectWidth(cr), h = RectHeight(cr);
        HDC mem = w > 0 && h > 0 ? CreateCompatibleDC(dc) : nullptr;
        HBITMAP bmp = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
        if (bmp) {
          HGDIOBJ old = SelectObject(mem, bmp);
          IntersectClipRect(mem, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
                            ps.rcPaint.bottom);
          // The memory dc is sent as both wParam and lParam; WM_ERASEBKGND uses this to tell this
          // erase apart from the system's.
          Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
          PaintHandler(mem);
          BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, RectWidth(ps.rcPaint), RectHeight(ps.rcPaint),
                 mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
          SelectObject(mem, old);
          DeleteObject(bmp);
        }
        if (mem) DeleteDC(mem);
      } else {
        PaintHandler(dc);
      }
      EndPaint(FHandle, &ps);
      return;
    }
    case WM_ERASEBKGND: {
      // Double-buffered painting erases in the off-screen bitmap (wParam == lParam there).
      if (FDoubleBuffered && message.WParam != WPARAM(message.LParam)) {
        // The system's erase of the window is reported done without drawing, so the screen is not
        // cleared before the bitmap is copied over it.
        message.Result = 1;
        return;
      }
      message.Result = EraseBackground(reinterpret_cast<HDC>(message.WParam)) ? 1 : 0;
      return;
    }
    case WM_SETFOCUS:
      // The form records this control as active before OnEnter runs.
      if (TCustomForm* form = GetParentForm(this)) form->SetActiveFromFocus(this);
      DoEnter();
      AccessibleFocusChanged(this, true);
      return;
    case WM_KILLFOCUS:
      DoExit();
      AccessibleFocusChanged(this, false);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // DefaultHandler is skipped when the key was consumed.
      if (!HandleKeyDown(message)) DefaultHandler(message);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = WORD(message.WParam);
      KeyUp(key, KeyShiftState());
      // A KeyUp handler that zeroes the key suppresses default processing.
      if (key) DefaultHandler(message);
      return;
    }
    // Characters end here, and DefaultHandler is never called for WM_CHAR.
    case WM_CHAR: {
      char16_t ch = char16_t(message.WParam);
      KeyPress(ch);
      return;
    }
    case WM_GETDLGCODE:
      message.Result = LRESULT(DialogCode());
      return;
    case WM_SETCURSOR: {
      // This applies only to this window's own client area. The Screen cursor wins when it is not
      // crDefault. Otherwise the cursor of the capturing windowless child or the child under the
      // cursor is used, then this control's own. A final crDefault leaves the choice to
      // DefaultHandler.
      if (HWND(message.WParam) == FHandle && LOWORD(uintptr_t(message.LParam)) == HTCLIENT) {
        TCursor cur = Screen ? Screen->Cursor() : crDefault;
        if (cur == crDefault) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(FHandle, &p);
          TControl* c = gCaptureControl && gCaptureControl->FParent == this
                            ? gCaptureControl
                            : ControlAtPos(p, false, false);
          if (c) cur = c->FCursor;
          if (cur == crDefault) cur = FCursor;
        }
        if (cur != crDefault) {
          ::SetCursor(TScreen::Cursors(cur));
          message.Result = 1;
          return;
        }
      }
      DefaultHandler(message);
      return;
    }
    case WM_MOUSELEAVE: {
      POINT p;
      GetCursorPos(&p);
      // The hover moves only while it belongs to this control or one of its children, because
      // another window may already have taken it.
      TControl* under = ControlAtScreenPoint(p);
      if (gMouseControl && (gMouseControl == this || gMouseControl->FParent == this) &&
          under != gMouseControl)
        SetMouseControl(under);
      return;
    }
    case WM_CAPTURECHANGED:
      // lParam names the window gaining capture. When that is another window, a capture held by
      // this control or by a windowless child is dropped and the child's pressed state is reset.
      // Windowed children get their own WM_CAPTURECHANGED.
      if (gCaptureControl &&
          (gCaptureControl == this ||
           (gCaptureControl->FParent == this && !dynamic_cast<TWinControl*>(gCaptureControl))) &&
          HWND(message.LParam) != FHandle) {
        TControl* c = gCaptureControl;
        gCaptureControl = nullptr;
        c->FPressed = false;
      }
      return;
    case WM_SIZE: {
      TRect cr = ClientRect();
      TSize cs{RectWidth(cr), RectHeight(cr)};
      // The comparison with FLastClientSize keeps this from aligning a second time after SetBounds
      // has already handled the same size.
      if (!(cs == FLastClientSize)) {
        FLastClientSize = cs;
        DoAlign(nullptr);
      }
      DefaultHandler(message);
      return;
    }
    case WM_NCDESTROY:
      DefaultHandler(message);
      // WM_NCDESTROY is the window's last message, so FHandle is cleared even when the window was
      // destroyed along with its parent and DestroyWnd never ran.
      FHandle = nullptr;
      return;
    default:
      break;
  }
  TControl::WndProc(message);
}
