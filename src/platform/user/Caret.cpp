// The caret: one per thread, drawn by the composition over the window content (never into
// the back buffer), blinking on the kernel clock.
//
// As in GTK's text fields, the caret blinks only for a while after the user's last key,
// click or text (and after it is created, which the focus does): then it stays shown and
// no longer wakes the program. In a window that is not the active one it is not shown at
// all, and nothing wakes the program for it.
#include <algorithm>

#include "platform/display/DisplayBackend.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
#include "platform/user/WindowSystem.h"

namespace kx::ws {
namespace {

constexpr UINT kNoBlink = 0xFFFFFFFF;

struct Caret {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{};
  int hideCount = 1;
  uint64_t phaseStart = 0;  // the start of an "on" phase
  uint64_t blinkUntil = 0;  // after this it stays on
};

// How long the caret blinks after the last input (GTK's gtk-cursor-blink-timeout).
constexpr uint64_t kBlinkForMs = 10000;

Caret gCaret;
UINT gBlinkTime = 530;

bool Exists() {
  return AsWindow(gCaret.hwnd) != nullptr;
}

// The caret shows from now. The composition compares what it last presented with the
// caret's state, so a change needs no repaint here.
void Restart() {
  gCaret.phaseStart = GetTickCount64();
}

// Blinks for the next kBlinkForMs; one that had stopped starts again with its "on" phase.
void BlinkAgain() {
  const uint64_t now = GetTickCount64();
  if (now >= gCaret.blinkUntil) gCaret.phaseStart = now;
  gCaret.blinkUntil = now + kBlinkForMs;
}

// The caret's window is in the active window (a pop-up composed into it counts as it).
bool InActiveWindow(Window* w) {
  HWND active = GetActiveWindow();
  return active && static_cast<HWND>(DisplayRootOf(RootOf(w))) == active;
}

bool Blinking() {
  return gBlinkTime != kNoBlink && GetTickCount64() < gCaret.blinkUntil;
}

bool InOffPhase() {
  const uint64_t elapsed = GetTickCount64() - gCaret.phaseStart;
  return (elapsed / gBlinkTime) % 2 != 0;
}

void UpdateTextInputRect() {
  Window* w = AsWindow(gCaret.hwnd);
  Window* top = TopLevel();
  display::Backend* b = display::ActiveOrNull();
  if (!w || !top || !b) return;
  POINT p = gCaret.pos;
  ClientToScreen(w, &p);
  POINT ts = RootScreenPos(top);
  b->SetTextInputRect(
      RECT{p.x - ts.x, p.y - ts.y, p.x - ts.x + gCaret.width, p.y - ts.y + gCaret.height});
}

}  // namespace

bool CaretShownNow(RECT* rect, cairo_region_t** shape) {
  Window* w = AsWindow(gCaret.hwnd);
  Window* top = TopLevel();
  if (!w || !top || gCaret.hideCount > 0 || !IsShownTree(w) || !InActiveWindow(w)) return false;
  // A dialog window of its own does not show in the top-level window's picture.
  if (RootOf(w)->ownDisplay) return false;
  if (Blinking() && InOffPhase()) return false;
  POINT p = gCaret.pos;
  ClientToScreen(w, &p);
  POINT ts = RootScreenPos(top);
  RECT r{p.x - ts.x, p.y - ts.y, p.x - ts.x + gCaret.width, p.y - ts.y + gCaret.height};
  // Limited to the window's client area.
  RECT c;
  GetClientRect(w, &c);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  RECT cs{o.x - ts.x, o.y - ts.y, o.x - ts.x + c.right, o.y - ts.y + c.bottom};
  r.left = std::max(r.left, cs.left);
  r.top = std::max(r.top, cs.top);
  r.right = std::min(r.right, cs.right);
  r.bottom = std::min(r.bottom, cs.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  // Windows above the caret's own (an overlay panel over a focused field) cover it, and so
  // do the pop-ups shown above the display window (an open menu): the composition draws the
  // caret last, so whatever it must not show through is cut out here.
  cairo_rectangle_int_t box{r.left, r.top, r.right - r.left, r.bottom - r.top};
  cairo_region_t* visible = RootOf(w) == top ? VisibleClientInRoot(w) : nullptr;
  if (visible) {
    for (Window* popup : Roots()) {
      if (popup == top || !IsShownTree(popup)) continue;
      const POINT ps = RootScreenPos(popup);
      const cairo_rectangle_int_t pr{ps.x - ts.x, ps.y - ts.y, popup->rect.right - popup->rect.left,
                                     popup->rect.bottom - popup->rect.top};
      cairo_region_subtract_rectangle(visible, &pr);
    }
    cairo_region_intersect_rectangle(visible, &box);
    if (cairo_region_is_empty(visible)) {
      cairo_region_destroy(visible);
      return false;
    }
    cairo_region_get_extents(visible, &box);
    r = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  }
  if (rect) *rect = r;
  if (shape)
    *shape = visible ? visible : cairo_region_create_rectangle(&box);
  else if (visible)
    cairo_region_destroy(visible);
  return true;
}

uint64_t NextCaretToggle() {
  Window* w = AsWindow(gCaret.hwnd);
  if (!w || gCaret.hideCount > 0 || !Blinking() || !InActiveWindow(w)) return 0;
  const uint64_t elapsed = GetTickCount64() - gCaret.phaseStart;
  const uint64_t next = gCaret.phaseStart + (elapsed / gBlinkTime + 1) * gBlinkTime;
  if (next < gCaret.blinkUntil) return next;
  // The last change: an "off" phase ends early, an "on" phase lasts.
  return InOffPhase() ? gCaret.blinkUntil : 0;
}

void CaretUserInput() {
  if (Exists()) BlinkAgain();
}

void CaretWindowActivated(HWND root) {
  Window* w = AsWindow(gCaret.hwnd);
  if (w && root && static_cast<HWND>(DisplayRootOf(RootOf(w))) == root) BlinkAgain();
}

void ForgetCaretOf(Window* w) {
  if (gCaret.hwnd == static_cast<HWND>(w)) gCaret = Caret{};
}

}  // namespace kx::ws

using namespace kx::ws;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!AsWindow(hwnd)) return FALSE;
  gCaret = Caret{};
  gCaret.hwnd = hwnd;
  gCaret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  gCaret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  gCaret.hideCount = 1;
  // Made as the focus arrives: it blinks as after a key.
  BlinkAgain();
  Restart();
  return TRUE;
}

BOOL DestroyCaret() {
  if (!gCaret.hwnd) return FALSE;
  gCaret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!Exists() || (hwnd && hwnd != gCaret.hwnd)) return FALSE;
  if (gCaret.hideCount > 0 && --gCaret.hideCount == 0) {
    Restart();
    UpdateTextInputRect();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!Exists() || (hwnd && hwnd != gCaret.hwnd)) return FALSE;
  ++gCaret.hideCount;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!Exists()) return FALSE;
  gCaret.pos = POINT{x, y};
  Restart();
  UpdateTextInputRect();
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  if (!pt || !Exists()) return FALSE;
  *pt = gCaret.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() {
  return gBlinkTime;
}

BOOL SetCaretBlinkTime(UINT ms) {
  if (ms == 0) return FALSE;
  gBlinkTime = ms;
  Restart();
  return TRUE;
}

namespace kx {
bool CaretVisibleNow() {
  return CaretShownNow(nullptr);
}
}  // namespace kx
