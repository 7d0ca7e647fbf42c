// Input: the display's mouse, keyboard and text events become window messages. Hit-testing
// through the z-order, capture, double clicks, enter/leave tracking, cursors, focus and
// the key state.
#include <algorithm>
#include <cstdlib>

#include "platform/display/DisplayBackend.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
#include "platform/user/WindowSystem.h"

namespace kx::ws {
namespace {

// The stock cursors LoadCursorW hands out; id holds the IDC_ value that CursorId reads back
// through a dynamic_cast.
struct CursorObject : HCURSOR__ {
  explicit CursorObject(int i) : id(i) {}
  int id = 0;
};

// Result of a hit test: the window hit and its WM_NCHITTEST code, or null with HTNOWHERE when
// nothing took the point.
struct Hit {
  HWND hwnd = nullptr;
  int code = HTNOWHERE;
};

// The last button press, used for double-click detection; wasDouble makes a third quick click
// start a new pair instead of forming another double click.
struct LastPress {
  HWND hwnd = nullptr;
  MouseButton button = MouseButton::Left;
  DWORD time = 0;
  POINT pt{};
  bool wasDouble = false;
};

// Screen position of the pointer, {-1, -1} until the first move; gMouseInside goes false when the
// display reports that the pointer has left.
POINT gCursorScreen{-1, -1};
bool gMouseInside = false;
HWND gFocus = nullptr;
HWND gCapture = nullptr;
HWND gActive = nullptr;
HWND gHover = nullptr;
// gTrack is the one window waiting for WM_MOUSELEAVE from TrackMouseEvent; gHover is the window
// last found under the pointer.
HWND gTrack = nullptr;
HCURSOR gCursor = nullptr;
LastPress gLast;
// Per virtual key: bit 0x80 means down and bit 0x01 is the toggle, in the layout GetKeyState
// returns.
BYTE gKeys[256] = {};
kx::Composition gComposition;
bool gTextInput = false;  // as last told to the display

// The key code is masked so that any int stays inside the 256-entry table.
bool Down(int vk) {
  return (gKeys[vk & 0xFF] & 0x80) != 0;
}

void SetKey(int vk, bool down) {
  BYTE& k = gKeys[vk & 0xFF];
  // Only a change from up to down flips the toggle, so repeated down events leave it alone; for
  // example Caps Lock goes 0x00, pressed 0x81, released 0x01, pressed again 0x80.
  if (down && !(k & 0x80)) k ^= 0x01;  // toggles on each press
  k = BYTE(down ? (k | 0x80) : (k & ~0x80));
}

// Builds the key flags carried in the wParam of mouse messages; 0x01, 0x02 and 0x04 are the button
// codes that InputMouseButton sets through kVk.
WPARAM MouseKeys() {
  WPARAM mk = 0;
  if (Down(0x01)) mk |= MK_LBUTTON;
  if (Down(0x02)) mk |= MK_RBUTTON;
  if (Down(0x04)) mk |= MK_MBUTTON;
  if (Down(VK_SHIFT)) mk |= MK_SHIFT;
  if (Down(VK_CONTROL)) mk |= MK_CONTROL;
  return mk;
}

// Input goes onto the calling thread's input list, not the posted list, so PeekImpl returns it
// only after posted messages and a quit.
void PushInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = gCursorScreen;
  CurrentQueue().input.push_back(m);
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
}

// Depth-first: the children are tested only when the point falls in the client area, last child
// first, and any hit inside a child wins; invisible or disabled windows skip their whole subtree.
bool HitWindow(HWND hwnd, POINT screen, Hit* out) {
  Window* w = AsWindow(hwnd);
  if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) return false;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  if (!Contains(wr, screen)) return false;
  POINT c = screen;
  ScreenToClient(hwnd, &c);
  RECT cr;
  GetClientRect(hwnd, &cr);
  if (Contains(cr, c)) {
    std::vector<Window*> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (HitWindow(*it, screen, out)) return true;
  }
  // The children's WM_NCHITTEST handlers have run by now and may have destroyed this window, so it
  // is looked up again.
  if (!AsWindow(hwnd)) return false;
  LRESULT code = SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  // HTTRANSPARENT and HTNOWHERE hand the point to whatever lies beneath, the next sibling or root.
  if (code == HTTRANSPARENT || code == HTNOWHERE) return false;
  out->hwnd = hwnd;
  out->code = int(code);
  return true;
}

// `display`: only the roots that display window shows (null: all).
Hit HitTest(POINT screen, Window* display = nullptr) {
  Hit hit;
  std::vector<Window*> roots = Roots();
  // The last root counts as topmost, so the walk runs from the back.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (display && DisplayRootOf(*it) != display) continue;
    if (HitWindow(*it, screen, &hit)) return hit;
  }
  return Hit{};
}

POINT ToClient(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return screen;
}

// Leaving the tracked window posts a single WM_MOUSELEAVE and ends the tracking; another leave
// needs a new TrackMouseEvent.
void SetHover(HWND hover) {
  gHover = hover;
  if (gTrack && gTrack != hover) {
    HWND t = gTrack;
    gTrack = nullptr;
    PostMessageW(t, WM_MOUSELEAVE, 0, 0);
  }
}

void SendSetCursor(const Hit& hit, UINT mouseMsg) {
  // While the mouse is captured no one is asked for a shape, so the captured window keeps the
  // cursor it set.
  if (gCapture) return;
  if (!hit.hwnd) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return;
  }
  // As on Windows, wParam is the window and lParam holds the hit code in its low word and the
  // mouse message in its high word.
  SendMessageW(hit.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit.hwnd),
               MAKELPARAM(hit.code, mouseMsg));
}

// The display window an event came from.
Window* Source(HWND from) {
  // A null handle stands for the main top-level display window.
  return from ? AsWindow(from) : TopLevel();
}

POINT DisplayToScreen(Window* source, int x, int y) {
  if (!source) return POINT{x, y};
  // Example: a root at screen (100, 50) with an event at (10, 20) gives (110, 70).
  POINT s = RootScreenPos(source);
  return POINT{s.x + x, s.y + y};
}

// Tries the focus first, then the top level, and takes the first one whose whole chain of
// ancestors is enabled; null when neither qualifies.
HWND KeyTarget() {
  for (HWND h : {gFocus, static_cast<HWND>(TopLevel())}) {
    Window* w = AsWindow(h);
    if (!w) continue;
    bool enabled = true;
    for (Window* a = w; a; a = a->parent)
      if (a->style & WS_DISABLED) enabled = false;
    if (enabled) return h;
  }
  return nullptr;
}

}  // namespace

void InputMouseMove(int x, int y, HWND from) {
  Window* source = Source(from);
  if (!source) return;
  POINT screen = DisplayToScreen(source, x, y);
  // A repeated position is dropped, so buttons and the wheel, which call this first, add no
  // duplicate moves.
  if (gMouseInside && screen == gCursorScreen) return;
  gCursorScreen = screen;
  gMouseInside = true;
  Hit hit = HitTest(screen, source);
  SetHover(hit.hwnd);
  SendSetCursor(hit, WM_MOUSEMOVE);
  // A capture receives every move; without one, only a client-area hit gets WM_MOUSEMOVE and the
  // non-client areas get none.
  HWND target = gCapture ? gCapture : (hit.code == HTCLIENT ? hit.hwnd : nullptr);
  if (!AsWindow(target)) return;
  POINT c = ToClient(target, screen);
  PushInput(target, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(c.x, c.y));
}

void InputMouseButton(int x, int y, MouseButton button, bool down, HWND from) {
  Window* source = Source(from);
  if (!source) return;
  // Moving first brings the hover, the cursor and gCursorScreen up to date before the press is
  // handled.
  InputMouseMove(x, y, from);
  POINT screen = DisplayToScreen(source, x, y);
  static const int kVk[] = {0x01, 0x02, 0x04};
  static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kDbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
  const int b = int(button);
  // The tables hold three entries, so the button value must be 0 to 2; the key state changes even
  // when no window receives the press.
  SetKey(kVk[b], down);
  if (down) CaretUserInput();
  Hit hit = HitTest(screen, source);
  if (down) SendSetCursor(hit, kDown[b]);
  HWND target = gCapture ? gCapture : (hit.code == HTCLIENT ? hit.hwnd : nullptr);
  if (!AsWindow(target)) return;
  UINT msg = kUp[b];
  if (down) {
    const DWORD now = GetTickCount();
    const int dx = std::abs(screen.x - gLast.pt.x);
    const int dy = std::abs(screen.y - gLast.pt.y);
    // A double click is a second press of the same button on the same target within
    // GetDoubleClickTime (500 ms) and within half the double-click size on each axis.
    const bool dbl = !gLast.wasDouble && gLast.hwnd == target && gLast.button == button &&
                     now - gLast.time <= GetDoubleClickTime() &&
                     dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    msg = dbl ? kDbl[b] : kDown[b];
    // Every press is recorded, double clicks included; a release leaves the record unchanged.
    gLast = LastPress{target, button, now, screen, dbl};
  }
  POINT c = ToClient(target, screen);
  PushInput(target, msg, MouseKeys(), MAKELPARAM(c.x, c.y));
}

void InputMouseWheel(int x, int y, int delta, HWND from) {
  Window* source = Source(from);
  if (!source) return;
  InputMouseMove(x, y, from);
  POINT screen = DisplayToScreen(source, x, y);
  HWND target = KeyTarget();
  // With no live focus, the wheel goes to the window under the pointer whatever its hit code, and
  // otherwise to KeyTarget's choice.
  if (!gFocus || !AsWindow(gFocus)) {
    Hit hit = HitTest(screen, source);
    target = hit.hwnd ? hit.hwnd : target;
  }
  if (!target) return;
  // The delta travels as a signed 16-bit value in the high word, so -120 becomes 0xFF88; lParam
  // carries screen coordinates, not client ones.
  WPARAM wp = (WPARAM(WORD(SHORT(delta))) << 16) | (MouseKeys() & 0xFFFF);
  PushInput(target, WM_MOUSEWHEEL, wp, MAKELPARAM(screen.x, screen.y));
}

void InputMouseOutside() {
  gMouseInside = false;
  SetHover(nullptr);
}

void InputKey(UINT vk, bool down, unsigned modifiers) {
  vk &= 0xFF;
  // Read before any state changes so that bit 30 can mark a repeat.
  const bool wasDown = Down(int(vk));
  // Bit 1 is Shift, bit 2 Control and bit 4 Alt; the key being reported is skipped so that its own
  // down or up state wins.
  if (vk != VK_SHIFT) SetKey(VK_SHIFT, (modifiers & 1) != 0);
  if (vk != VK_CONTROL) SetKey(VK_CONTROL, (modifiers & 2) != 0);
  if (vk != VK_MENU) SetKey(VK_MENU, (modifiers & 4) != 0);
  SetKey(int(vk), down);
  if (down) CaretUserInput();
  HWND target = KeyTarget();
  if (!target) return;
  const bool alt = Down(VK_MENU) || (vk == VK_MENU);
  // Alt without Control, or F10 on its own, gives the SYS messages; Control+Alt gives the plain
  // ones.
  const bool sys = (alt && !Down(VK_CONTROL)) || vk == VK_F10;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, bit 29 for Alt, bit 30 for the previous state, and bits 30 and 31 on release;
  // for example a first Alt+A press gives 0x20000001.
  LPARAM lp = 1;
  if (alt) lp |= LPARAM(1) << 29;
  if (wasDown) lp |= LPARAM(1) << 30;
  if (!down) lp |= LPARAM(int32_t(0xC0000000u));
  PushInput(target, msg, vk, lp);
}

// Brings the modifier keys in line without sending any message.
void SetModifierState(unsigned modifiers) {
  SetKey(VK_SHIFT, (modifiers & 1) != 0);
  SetKey(VK_CONTROL, (modifiers & 2) != 0);
  SetKey(VK_MENU, (modifiers & 4) != 0);
}

void InputComposition(std::u16string_view text, int cursor) {
  CaretUserInput();
  HWND target = KeyTarget();
  if (!target) return;
  // The start message goes only with the first non-empty text, a composition message with every
  // update, and the end message once the text goes empty again.
  const bool was = !gComposition.text.empty();
  gComposition.text = std::u16string(text);
  // For example a cursor of 7 in three units becomes 3, and -1 becomes 0.
  gComposition.cursor = std::clamp(cursor, 0, int(text.size()));
  if (text.empty()) {
    if (was) PushInput(target, WM_IME_ENDCOMPOSITION, 0, 0);
    return;
  }
  if (!was) PushInput(target, WM_IME_STARTCOMPOSITION, 0, 0);
  PushInput(target, WM_IME_COMPOSITION, 0, 0);
}

void InputText(std::u16string_view text) {
  CaretUserInput();
  HWND target = KeyTarget();
  if (!target) return;
  // A commit: the pre-edit goes before its text arrives.
  if (!gComposition.text.empty()) {
    gComposition = kx::Composition{};
    PushInput(target, WM_IME_ENDCOMPOSITION, 0, 0);
  }
  // Each UTF-16 unit is its own WM_CHAR, so a surrogate pair takes two messages; lParam is a
  // repeat count of 1.
  for (char16_t ch : text)
    PushInput(target, WM_CHAR, WPARAM(ch), 1);
}

void InputClose() {
  // Goes to the top level even when it is disabled, whereas InputCloseWindow ignores a disabled
  // window.
  if (Window* top = TopLevel()) PushInput(top, WM_CLOSE, 0, 0);
}

void InputCloseWindow(HWND from) {
  Window* source = Source(from);
  if (!source || (source->style & WS_DISABLED)) return;
  PushInput(source, WM_CLOSE, 0, 0);
}

void InputExposed() {
  MarkRootDirty(nullptr);
}

void InputActivate(bool active, HWND from) {
  Window* source = Source(from);
  if (!source) return;
  HWND h = source;
  if (active && (source->style & WS_DISABLED)) {
    // A window disabled by a dialog it owns hands the activation on to the dialog, as a
    // click on the owner of a message box brings the box to the front.
    for (Window* r : Roots()) {
      if (r->ownDisplay && r->owner == source && r->displayOpen && (r->style & WS_VISIBLE) &&
          !(r->style & WS_DISABLED)) {
        display::Active().ShowDialogWindow(r, true, true);
        return;
      }
    }
  }
  if (!active) {
    // The display reports the old window's loss after the new one's gain at times; only
    // the window that is active now is deactivated.
    if (gActive != h) return;
    gActive = nullptr;
  } else {
    HWND old = AsWindow(gActive) ? gActive : nullptr;
    // The old window hears of the loss first, with the new one in lParam, before gActive changes.
    if (old && old != h) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
    gActive = h;
    // Checked again because the old window's handler may have destroyed h.
    if (!AsWindow(h)) return;
    CaretWindowActivated(h);
  }
  SendMessageW(h, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

// Text input (and with it the input method) is on only while the focus is in a window that
// takes characters: one that answers WM_GETDLGCODE with DLGC_WANTCHARS, as edit controls
// do. Keys on a button or a link then stay keys: an input method would otherwise turn
// letters into a composition nobody sees and commit it on the Space meant for the button.
static bool FocusTakesText() {
  Window* w = AsWindow(gFocus);
  if (!w) return false;
  for (Window* a = w; a; a = a->parent)
    if (a->style & WS_DISABLED) return false;
  const HWND h = w;
  return (UINT(SendMessageW(h, WM_GETDLGCODE, 0, 0)) & DLGC_WANTCHARS) != 0;
}

void UpdateTextInput(bool resend) {
  const bool on = FocusTakesText();
  // The back end is told only about a change unless resend is set; without a back end only the
  // state is kept.
  if (on == gTextInput && !resend) return;
  if (!on && gTextInput) {
    // The display cancels an open composition when text input goes off; the window that
    // showed it lost the focus already and took its pre-edit away.
    gComposition = kx::Composition{};
  }
  gTextInput = on;
  if (display::Backend* b = display::ActiveOrNull()) b->SetTextInput(on);
}

// Drops every reference to w so that later input never names a destroyed handle; losing the focus
// also rechecks text input.
void ForgetWindowInput(Window* w) {
  HWND h = w;
  if (gFocus == h) {
    gFocus = nullptr;
    UpdateTextInput();
  }
  if (gCapture == h) gCapture = nullptr;
  if (gActive == h) gActive = nullptr;
  if (gHover == h) gHover = nullptr;
  if (gTrack == h) gTrack = nullptr;
  if (gLast.hwnd == h) gLast = LastPress{};
}

void UpdateCursorShape() {
  if (display::Backend* b = display::ActiveOrNull()) b->SetCursorShape(kx::CursorId(gCursor));
}

}  // namespace kx::ws

using namespace kx::ws;

HWND SetFocus(HWND hwnd) {
  // An unknown handle fails with null; a null handle clears the focus.
  if (hwnd && !AsWindow(hwnd)) return nullptr;
  HWND old = AsWindow(gFocus) ? gFocus : nullptr;
  if (hwnd == old) return old;
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // Checked again because the old window's WM_KILLFOCUS handler runs before the change.
  if (hwnd && !AsWindow(hwnd)) return old;
  gFocus = hwnd;
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  UpdateTextInput();
  return old;
}

HWND WindowFromPoint(POINT screenPt) {
  // Searches every root with the same rules as input: visible, enabled, and not transparent to
  // WM_NCHITTEST.
  return HitTest(screenPt).hwnd;
}

// Looks only at direct children by their rectangles and ignores their enabled state; null when the
// point is outside the client area, the parent when no child holds it.
HWND ChildWindowFromPoint(HWND parent, POINT clientPt) {
  Window* p = AsWindow(parent);
  if (!p) return nullptr;
  RECT cr;
  GetClientRect(parent, &cr);
  if (!Contains(cr, clientPt)) return nullptr;
  for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
    if (((*it)->style & WS_VISIBLE) && Contains((*it)->rect, clientPt)) return *it;
  return parent;
}

HWND GetFocus() {
  return AsWindow(gFocus) ? gFocus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = AsWindow(gActive) ? gActive : nullptr;
  Window* w = AsWindow(hwnd);
  if (!w) return old;
  // Activation goes to the root that contains hwnd, never to a child.
  HWND root = RootOf(w);
  if (root == old) return old;
  if (old) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(root));
  gActive = root;
  CaretWindowActivated(root);
  if (AsWindow(root)) SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  return AsWindow(gActive) ? gActive : nullptr;
}
HWND GetForegroundWindow() {
  return GetActiveWindow();
}
BOOL SetForegroundWindow(HWND hwnd) {
  if (!AsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  HWND old = AsWindow(gCapture) ? gCapture : nullptr;
  if (!AsWindow(hwnd)) return old;
  gCapture = hwnd;
  // The old window is told after the capture has already moved.
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = AsWindow(gCapture) ? gCapture : nullptr;
  gCapture = nullptr;
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  return AsWindow(gCapture) ? gCapture : nullptr;
}

// Only TME_LEAVE is handled, for one window at a time; a new request replaces gTrack without
// posting a leave to the old one.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if ((tme->dwFlags & TME_LEAVE) && gTrack == tme->hwndTrack) gTrack = nullptr;
    return TRUE;
  }
  if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
  if (!AsWindow(tme->hwndTrack)) return FALSE;
  if (!gMouseInside || gHover != tme->hwndTrack) {
    // Not under the mouse: the leave is due at once, as on Windows.
    PostMessageW(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  gTrack = tme->hwndTrack;
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, int cursorId) {
  // Seven stock shapes, each the same object on every call so the handles compare equal; the
  // instance is ignored and any other id gives null.
  static CursorObject cursors[] = {CursorObject(IDC_ARROW),   CursorObject(IDC_IBEAM),
                                   CursorObject(IDC_WAIT),    CursorObject(IDC_CROSS),
                                   CursorObject(IDC_SIZEALL), CursorObject(IDC_NO),
                                   CursorObject(IDC_HAND)};
  for (auto& c : cursors)
    if (c.id == cursorId) return &c;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = gCursor;
  gCursor = cursor;
  // The back end is told only when the cursor actually changes.
  if (old != cursor) UpdateCursorShape();
  return old;
}

HCURSOR GetCursor() {
  return gCursor;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = gCursorScreen;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  gCursorScreen = POINT{x, y};
  if (Window* top = TopLevel()) {
    POINT s = RootScreenPos(top);
    // Warps relative to the top level's screen position: with the top at (100, 50), a call for
    // (130, 80) warps to (30, 30).
    if (auto* b = kx::display::ActiveOrNull()) b->WarpMouse(x - s.x, y - s.y);
  }
  return TRUE;
}

UINT GetDoubleClickTime() {
  return 500;
}

SHORT GetKeyState(int vk) {
  BYTE k = gKeys[vk & 0xFF];
  // Negative while the key is down, with the toggle in the low bit; GetAsyncKeyState reports only
  // the down bit.
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  return SHORT((gKeys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

namespace kx {
Composition GetComposition() {
  return gComposition;
}

int CursorId(HCURSOR cursor) {
  // A null handle, or one that is not a CursorObject, gives 0.
  auto* c = dynamic_cast<CursorObject*>(cursor);
  return c ? c->id : 0;
}
}  // namespace kx
