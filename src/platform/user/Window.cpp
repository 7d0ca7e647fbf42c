// Lightweight windows: creation and destruction, the tree and its z-order, geometry and
// the non-client margin, styles, text and the default window procedure.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/display/DisplayBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"
#include "platform/user/WindowSystem.h"

namespace kx::ws {
namespace {

// Serializes every access to the Live set, so AsWindow and WindowThreadOf can check a handle from
// any thread.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
// Addresses of the registered windows. AsWindow checks a handle here before it reads any member,
// so a handle to a window that was already freed is rejected without being dereferenced.
std::set<const HWND__*>& Live() {
  static std::set<const HWND__*> live;
  return live;
}
// Parentless windows in z-order. The front is the bottom-most and the back is the top-most, which
// is why GetWindow's GW_HWNDFIRST returns back().
std::vector<Window*>& RootList() {
  static std::vector<Window*> roots;
  return roots;
}
// Destroyed windows wait here until no dispatch is running. The list is never destroyed:
// freeing a window touches the surfaces and the display, which may already be gone while
// the program's statics are torn down; the windows still waiting then stay reachable.
std::vector<Window*>& Zombies() {
  static auto* z = new std::vector<Window*>;
  return *z;
}
// The single top-level display window. DestroyWindow clears it, and the next parentless window
// without WS_POPUP then becomes the top-level.
Window* gTopLevel = nullptr;
// Whether the back end's main window has been opened by OpenWindow. Only OpenDisplayIfNeeded sets
// it, and only DestroyWindow of the top-level clears it.
bool gDisplayOpen = false;

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

std::vector<Window*>& SiblingsOf(Window* w) {
  return w->parent ? w->parent->children : RootList();
}

// Uses integer halving of the free space. For a 1920x1080 screen and an 800x600 window this gives
// (560, 240). A window larger than the screen gets negative coordinates.
POINT CentredPosition(int width, int height) {
  SIZE screen = display::Active().ScreenSize();
  return POINT{(screen.cx - width) / 2, (screen.cy - height) / 2};
}

// Asks the window procedure for the client rectangle.
void RecalcClient(Window* w) {
  // All three rectangles start as the window rectangle in the parent's client coordinates, and the
  // procedure shrinks rgrc[0]. The result is clamped into the window rectangle, with right kept at
  // or after left, and then made relative to the window's own origin. For a rect of (10,20,110,70)
  // and an answer of (12,22,108,68), the client becomes (2,2,98,48).
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = w->rect;
  p.rgrc[1] = w->rect;
  p.rgrc[2] = w->rect;
  CallProc(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
  RECT c = p.rgrc[0];
  c.left = std::clamp(c.left, w->rect.left, w->rect.right);
  c.right = std::clamp(c.right, c.left, w->rect.right);
  c.top = std::clamp(c.top, w->rect.top, w->rect.bottom);
  c.bottom = std::clamp(c.bottom, c.top, w->rect.bottom);
  w->client = RECT{c.left - w->rect.left, c.top - w->rect.top, c.right - w->rect.left,
                   c.bottom - w->rect.top};
}

// The window's whole area in its root's coordinates.
cairo_region_t* AreaInRoot(Window* w) {
  // Covers the frame as well as the client area, because its origin comes from WindowOriginInRoot
  // and its size from the window rectangle.
  POINT o = WindowOriginInRoot(w);
  cairo_rectangle_int_t r{o.x, o.y, Width(w->rect), Height(w->rect)};
  return cairo_region_create_rectangle(&r);
}

// The area a window covered is revealed: its parent (or, for a pop-up, the top-level
// composition) must show what lies beneath.
void RevealArea(Window* w) {
  // Does nothing while the window or any ancestor is hidden. A child invalidates its parent's
  // subtree over its area, with erase. The top-level composition is marked dirty for any window,
  // because a pop-up has no parent to repaint.
  if (!IsShownTree(w)) return;
  if (w->parent) {
    cairo_region_t* area = AreaInRoot(w);
    InvalidateTree(w->parent, area, true);
    cairo_region_destroy(area);
  }
  if (Window* top = TopLevel()) MarkRootDirty(top);
}

// Offsets the client rectangle by the window rectangle. For a root, whose rect holds its screen
// position, this is the client area on screen.
RECT ClientOnScreen(const Window* w) {
  return RECT{w->rect.left + w->client.left, w->rect.top + w->client.top,
              w->rect.left + w->client.right, w->rect.top + w->client.bottom};
}

// A window with its own display opens its back-end dialog window once (displayOpen remembers that)
// and then shows it. The top-level opens the back end's main window once, at its size and title,
// and turns text input on when that succeeds. Any other window is ignored, and so is one still
// lacking WS_VISIBLE.
void OpenDisplayIfNeeded(Window* w, bool activate) {
  if (w->ownDisplay && (w->style & WS_VISIBLE)) {
    display::Backend& b = display::Active();
    if (!w->displayOpen)
      w->displayOpen = b.OpenDialogWindow(w, ClientOnScreen(w), w->text, w->owner != nullptr);
    if (w->displayOpen) b.ShowDialogWindow(w, true, activate);
    return;
  }
  if (!w->isTopLevel || !(w->style & WS_VISIBLE)) return;
  display::Backend& b = display::Active();
  if (!gDisplayOpen) {
    gDisplayOpen = b.OpenWindow(Width(w->rect), Height(w->rect), w->text);
    if (gDisplayOpen) UpdateTextInput(true);
  }
  if (gDisplayOpen) b.ShowWindow(true);
}

// WM_DESTROY goes to the parent before its children. The children are walked on a copy because the
// procedure may change the list, and the walk stops if the procedure destroyed the window itself.
void SendDestroy(Window* w) {
  HWND h = w;
  CallProc(w, WM_DESTROY, 0, 0);
  if (!AsWindow(h)) return;
  std::vector<Window*> kids = w->children;
  for (Window* c : kids)
    if (AsWindow(c)) SendDestroy(c);
}

// Works depth first, so WM_NCDESTROY reaches children before their parent. Timers, caret and input
// state are dropped, and the window leaves Live before it is flagged and parked, so FreeZombies
// frees it later.
void Unregister(Window* w) {
  for (Window* c : std::vector<Window*>(w->children))
    if (!c->destroyed) Unregister(c);
  if (AsWindow(w)) CallProc(w, WM_NCDESTROY, 0, 0);
  KillTimersOf(w);
  ForgetCaretOf(w);
  ForgetWindowInput(w);
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live().erase(w);
  }
  w->destroyed = true;
  Zombies().push_back(w);
}

}  // namespace

// Returns a window only if the handle is non-null, registered and not flagged as destroyed; every
// public call goes through it. It can be called from any thread.
Window* AsWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(LiveMutex());
  if (!Live().count(hwnd)) return nullptr;
  auto* w = static_cast<Window*>(hwnd);
  return w->destroyed ? nullptr : w;
}

// Returns 0 for a null or unregistered handle. Unlike AsWindow it does not look at the destroyed
// flag.
DWORD WindowThreadOf(HWND hwnd) {
  if (!hwnd) return 0;
  std::lock_guard<std::mutex> lock(LiveMutex());
  if (!Live().count(hwnd)) return 0;
  return static_cast<Window*>(hwnd)->thread;
}

// A null window gives 0, and a window without a procedure goes to DefWindowProcW. dispatchDepth on
// this thread's queue counts the procedure calls in progress around the call.
LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->proc) return w ? DefWindowProcW(w, msg, wParam, lParam) : 0;
  Queue& q = CurrentQueue();
  ++q.dispatchDepth;
  LRESULT r = w->proc(w, msg, wParam, lParam);
  --q.dispatchDepth;
  return r;
}

Window* TopLevel() {
  return gTopLevel;
}
const std::vector<Window*>& Roots() {
  return RootList();
}

// Follows parents only, not owners, so a pop-up is its own root.
Window* RootOf(Window* w) {
  while (w && w->parent)
    w = w->parent;
  return w;
}

// A root with its own display, or the top-level, shows itself. Any other root, a pop-up, is drawn
// inside the top-level window, which may be null.
Window* DisplayRootOf(Window* root) {
  return root->ownDisplay || root->isTopLevel ? root : TopLevel();
}

// A root with its own display uses its placed position, corrected by the back end once it is open.
// The top-level is always centred, corrected by the back end once the main window is open. A
// pop-up's rect is already in screen coordinates.
POINT RootScreenPos(const Window* root) {
  if (root->ownDisplay) {
    POINT placed{root->rect.left, root->rect.top};
    return root->displayOpen
               ? display::Active().DialogWindowPosition(const_cast<Window*>(root), placed)
               : placed;
  }
  if (root->isTopLevel) {
    POINT centred = CentredPosition(Width(root->rect), Height(root->rect));
    return gDisplayOpen ? display::Active().WindowPosition(centred) : centred;
  }
  return POINT{root->rect.left, root->rect.top};
}

// Adds, level by level, each parent's client offset and the window's rect, which lies in the
// parent's client coordinates. With a parent at the root origin whose client starts at (2,2), a
// child at (10,5) lies at (12,7).
POINT WindowOriginInRoot(const Window* w) {
  if (!w->parent) return POINT{0, 0};
  POINT p = WindowOriginInRoot(w->parent);
  return POINT{p.x + w->parent->client.left + w->rect.left,
               p.y + w->parent->client.top + w->rect.top};
}

// Checks WS_VISIBLE on the window and every parent; owners do not count.
bool IsShownTree(const Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// Swaps the list out first, so the list is empty again before any window is released. It frees the
// update region and the surface before deleting each window.
void FreeZombies() {
  auto& z = Zombies();
  if (z.empty()) return;
  std::vector<Window*> dead;
  dead.swap(z);
  for (Window* w : dead) {
    if (w->update) cairo_region_destroy(w->update);
    ReleaseSurface(w);
    delete w;
  }
}

}  // namespace kx::ws

using namespace kx::ws;

namespace {

// Adds the root's screen position, the window's origin in its root and its client offset.
POINT ClientOriginOnScreen(Window* w) {
  Window* root = RootOf(w);
  POINT rs = RootScreenPos(root);
  POINT o = WindowOriginInRoot(w);
  return POINT{rs.x + o.x + w->client.left, rs.y + o.y + w->client.top};
}

// A child reports its client origin in the parent's client coordinates, and a root reports it in
// screen coordinates. WM_SIZE is skipped when WM_MOVE destroyed the window. MAKELPARAM packs each
// value into 16 bits.
void SendSizeAndMove(Window* w) {
  HWND h = w;
  POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
  if (w->isRoot) origin = ClientOriginOnScreen(w);
  CallProc(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!AsWindow(h)) return;
  CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->client), Height(w->client)));
}

}  // namespace

// With WS_POPUP or WS_EX_OWNDISPLAY the parent argument becomes the owner, and the window is a
// root. An unknown parent refuses creation.
HWND CreateWindowExW(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                     WNDPROC proc, void* userData) {
  Window* parentWin = nullptr;
  Window* ownerWin = nullptr;
  if (parent) {
    Window* p = AsWindow(parent);
    if (!p) return nullptr;
    if ((style & WS_POPUP) || (exStyle & WS_EX_OWNDISPLAY))
      ownerWin = p;
    else
      parentWin = p;
  }
  // CW_USEDEFAULT becomes 0 for position and size, and so does a negative size.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;

  auto* w = new Window;
  w->thread = GetCurrentThreadId();
  w->proc = proc;
  w->userData = userData;
  // WS_VISIBLE is held back, so the ShowWindow at the end sees a change and takes the full show
  // path (WM_SHOWWINDOW, surface, display).
  w->style = (style & ~DWORD(WS_VISIBLE)) | (parentWin ? DWORD(WS_CHILD) : 0);
  w->exStyle = exStyle;
  w->parent = parentWin;
  w->owner = ownerWin;
  w->isRoot = parentWin == nullptr;
  // A parentless window with its own display loses WS_CHILD and WS_POPUP. It claims the display
  // thread only when none is set yet.
  if (!parentWin && (exStyle & WS_EX_OWNDISPLAY)) {
    w->ownDisplay = true;
    w->style &= ~DWORD(WS_CHILD | WS_POPUP);
    kx::display::Active();
    if (!kx::display::DisplayThread()) kx::display::SetDisplayThread(w->thread);
  } else if (!parentWin && !(style & WS_POPUP) && !TopLevel()) {
    w->isTopLevel = true;
    kx::display::Active();  // chooses the back end now, before the first top-level window
    kx::display::SetDisplayThread(w->thread);
    w->style &= ~DWORD(WS_CHILD);
  }
  // The rect is in parent client coordinates, or in screen coordinates for a root. The client
  // covers the whole window until WM_NCCALCSIZE.
  w->rect = RECT{x, y, x + width, y + height};
  w->client = RECT{0, 0, width, height};
  {
    // Registered before any message, so AsWindow already accepts the handle inside WM_NCCREATE.
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live().insert(w);
  }
  if (parentWin) {
    parentWin->children.push_back(w);
  } else {
    auto& roots = RootList();
    // The top-level goes to the front of the list, below every pop-up, and is recentred. The x and
    // y it was given survive only in CREATESTRUCTW.
    if (w->isTopLevel) {
      roots.insert(roots.begin(), w);
      gTopLevel = w;
      POINT c = CentredPosition(width, height);
      w->rect = RECT{c.x, c.y, c.x + width, c.y + height};
    } else {
      roots.push_back(w);
    }
  }

  HWND h = w;
  // cs.style keeps the caller's style, WS_VISIBLE included, unlike w->style.
  CREATESTRUCTW cs;
  cs.lpCreateParams = userData;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = LONG(style);
  cs.dwExStyle = exStyle;
  // A zero answer, or the procedure destroying the window, refuses it. DestroyWindow does nothing
  // for a handle that AsWindow already rejects.
  if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !AsWindow(h)) {
    DestroyWindow(h);
    return nullptr;
  }
  RecalcClient(w);
  if (!AsWindow(h)) return nullptr;
  // A -1 answer to WM_CREATE refuses the window, as the header states.
  if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !AsWindow(h)) {
    DestroyWindow(h);
    return nullptr;
  }
  SendSizeAndMove(w);
  if (!AsWindow(h)) return nullptr;
  // The window is shown only if the caller's style asked for it. The final check returns null when
  // the window destroyed itself while being shown.
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return AsWindow(h) ? h : nullptr;
}

// Only the owner thread may destroy a window. Owners are set only on roots, so the owned pop-ups
// are found by scanning a copy of the root list, and each is destroyed first.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  if (!w || w->thread != GetCurrentThreadId()) return FALSE;
  // Owned pop-ups go first, as on Windows.
  for (Window* r : std::vector<Window*>(RootList()))
    if (r->owner == w && AsWindow(r)) DestroyWindow(r);
  // Destroying an owned pop-up may already have destroyed this window.
  if (!AsWindow(hwnd)) return TRUE;
  // The area is revealed while the window is still visible and linked, because RevealArea returns
  // early once the tree is hidden.
  RevealArea(w);
  SendDestroy(w);
  if (!AsWindow(hwnd)) return TRUE;
  Unregister(w);
  // Only this window leaves its sibling list; its children stay linked to it and were unregistered
  // along with it.
  auto& sib = w->parent ? w->parent->children : RootList();
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  if (w->displayOpen) {
    w->displayOpen = false;
    kx::display::Active().CloseDialogWindow(w);
  }
  // Closing the main display and clearing gTopLevel lets a later parentless window become the
  // top-level again.
  if (w == TopLevel()) {
    if (kx::ws::gDisplayOpen) kx::display::Active().CloseWindow();
    kx::ws::gDisplayOpen = false;
    kx::ws::gTopLevel = nullptr;
  }
  // Any root still naming this window as owner forgets it, because the window is freed later by
  // FreeZombies.
  for (Window* r : RootList())
    if (r->owner == w) r->owner = nullptr;
  return TRUE;
}

// Requires a registered handle with a non-zero owner thread that is also not flagged destroyed.
BOOL IsWindow(HWND hwnd) {
  return WindowThreadOf(hwnd) != 0 && AsWindow(hwnd) ? TRUE : FALSE;
}

void* GetWindowUserData(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  return w ? w->userData : nullptr;
}

void SetWindowUserData(HWND hwnd, void* data) {
  if (Window* w = AsWindow(hwnd)) w->userData = data;
}

WNDPROC GetWindowProc(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  return w ? w->proc : nullptr;
}

// Returns the previous procedure. A null procedure makes CallProc use DefWindowProcW.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  Window* w = AsWindow(hwnd);
  if (!w) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

// Takes the procedure from the caller and does not check the handle; a null procedure falls back
// to DefWindowProcW. It counts dispatch depth as CallProc does.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  Queue& q = CurrentQueue();
  ++q.dispatchDepth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --q.dispatchDepth;
  return r;
}

// Returns the parent of a child and the owner of a pop-up.
HWND GetParent(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// The top-level cannot be reparented. The walk up from the new parent refuses cycles: making a
// window the child of its own grandchild fails. A null new parent turns the window into a pop-up
// root.
HWND SetParent(HWND child, HWND newParent) {
  Window* w = AsWindow(child);
  if (!w || w->isTopLevel) return nullptr;
  Window* np = newParent ? AsWindow(newParent) : nullptr;
  if (newParent && !np) return nullptr;
  for (Window* a = np; a; a = a->parent)
    if (a == w) return nullptr;  // no cycles
  Window* old = w->parent;
  // Reparenting to the same parent changes nothing and returns it.
  if (old == np) return old;
  // The old area is revealed before unlinking. The window then lands top-most among its new
  // siblings, and its rect is kept as is, now read in the new coordinates.
  RevealArea(w);
  auto& sib = SiblingsOf(w);
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  w->parent = np;
  w->isRoot = np == nullptr;
  if (np) {
    w->style |= WS_CHILD;
    w->style &= ~DWORD(WS_POPUP);
    np->children.push_back(w);
  } else {
    w->style &= ~DWORD(WS_CHILD);
    w->style |= WS_POPUP;
    RootList().push_back(w);
  }
  // The window is invalidated where it now shows, but only if it is visible there.
  if (IsShownTree(w)) InvalidateWhole(w, true);
  return old;
}

// GA_PARENT ignores owners, so a root gives null. GA_ROOT follows parents up to the root.
HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = AsWindow(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  if (flags == GA_ROOT) return RootOf(w);
  return nullptr;
}

// Siblings run from bottom (front) to top (back). For siblings [A,B,C], B gives NEXT=A, PREV=C,
// FIRST=C and LAST=A. GW_CHILD gives the top-most child.
HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = AsWindow(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.back();
  if (cmd == GW_OWNER) return w->owner;
  auto& sib = SiblingsOf(w);
  auto it = std::find(sib.begin(), sib.end(), w);
  if (it == sib.end()) return nullptr;
  size_t i = size_t(it - sib.begin());
  switch (cmd) {
    case GW_HWNDFIRST:
      return sib.back();
    case GW_HWNDLAST:
      return sib.front();
    case GW_HWNDNEXT:
      return i == 0 ? nullptr : sib[i - 1];
    case GW_HWNDPREV:
      return i + 1 < sib.size() ? sib[i + 1] : nullptr;
    default:
      return nullptr;
  }
}

// Walks parents only, so the window itself and its owners never count.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* p = AsWindow(parent);
  Window* w = AsWindow(hwnd);
  if (!p || !w) return FALSE;
  for (Window* a = w->parent; a; a = a->parent)
    if (a == p) return TRUE;
  return FALSE;
}

// Every command except SW_HIDE shows the window. When nothing changes, a repeated show only
// reactivates a top-level or own-display window, and not for SW_SHOWNA.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = AsWindow(hwnd);
  if (!w) return FALSE;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  const bool show = cmd != SW_HIDE;
  if (show == wasVisible) {
    if (show && (w->isTopLevel || w->ownDisplay) && cmd != SW_SHOWNA) SetActiveWindow(hwnd);
    return wasVisible;
  }
  // WM_SHOWWINDOW arrives before the style changes.
  CallProc(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!AsWindow(hwnd)) return wasVisible;
  if (show) {
    w->style |= WS_VISIBLE;
    if (w->isRoot) EnsureSurface(w);
    if (IsShownTree(w)) InvalidateWhole(w, true);
    OpenDisplayIfNeeded(w, cmd != SW_SHOWNA);
    if ((w->isTopLevel || w->ownDisplay) && cmd != SW_SHOWNA) SetActiveWindow(hwnd);
    if (Window* top = TopLevel()) MarkRootDirty(top);
  } else {
    RevealArea(w);
    w->style &= ~DWORD(WS_VISIBLE);
    if (w->isTopLevel && gDisplayOpen) kx::display::Active().ShowWindow(false);
    if (w->displayOpen) kx::display::Active().ShowDialogWindow(w, false, false);
    HWND cap = GetCapture();
    if (cap && (cap == hwnd || IsChild(hwnd, cap))) ReleaseCapture();
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  return w && IsShownTree(w) ? TRUE : FALSE;
}

// bool(enable) != wasDisabled means the window is already in the requested state. For example,
// enable=TRUE and wasDisabled=false return at once. Disabling sends WM_CANCELMODE and releases
// capture before WM_ENABLE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = AsWindow(hwnd);
  if (!w) return FALSE;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (bool(enable) != wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~DWORD(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
    CallProc(w, WM_CANCELMODE, 0, 0);
    if (!AsWindow(hwnd)) return wasDisabled;
    HWND cap = GetCapture();
    if (cap && (cap == hwnd || IsChild(hwnd, cap))) ReleaseCapture();
  }
  CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  UpdateTextInput();  // the focus may lie in the window
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = AsWindow(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// A repaint of FALSE becomes SWP_NOREDRAW; the z-order and activation are never touched.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

// SWP_HIDEWINDOW is applied before anything else. The top-level ignores moves and is recentred on
// each resize. Negative sizes are clamped to 0.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = AsWindow(hwnd);
  if (!w) return FALSE;
  if (flags & SWP_HIDEWINDOW) {
    ShowWindow(hwnd, SW_HIDE);
    if (!AsWindow(hwnd)) return FALSE;
  }
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE) && !w->isTopLevel) r = RECT{x, y, x + Width(r), y + Height(r)};
  if (!(flags & SWP_NOSIZE)) {
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    r.right = r.left + cx;
    r.bottom = r.top + cy;
    if (w->isTopLevel) {
      POINT c = CentredPosition(cx, cy);
      r = RECT{c.x, c.y, c.x + cx, c.y + cy};
    }
  }
  const bool moved = r.left != w->rect.left || r.top != w->rect.top;
  const bool sized = Width(r) != Width(w->rect) || Height(r) != Height(w->rect);
  bool restacked = false;
  if (!(flags & SWP_NOZORDER)) {
    auto& sib = SiblingsOf(w);
    auto it = std::find(sib.begin(), sib.end(), w);
    size_t before = size_t(it - sib.begin());
    sib.erase(it);
    // Siblings run from bottom to top, so HWND_TOP appends and HWND_BOTTOM prepends. An
    // insertAfter that is not a sibling puts the window back where it was.
    if (insertAfter == HWND_TOP) {
      sib.push_back(w);
    } else if (insertAfter == HWND_BOTTOM) {
      sib.insert(sib.begin(), w);
    } else {
      auto at = std::find(sib.begin(), sib.end(), static_cast<Window*>(insertAfter));
      if (at == sib.end())
        sib.insert(sib.begin() + long(before), w);
      else
        sib.insert(at, w);  // directly below insertAfter
    }
    // Compares the indices before and after. With [A,B,C] and C placed after A, the list becomes
    // [C,A,B], so this counts as restacked.
    restacked = std::find(sib.begin(), sib.end(), w) - sib.begin() != long(before);
  }
  const bool redraw = !(flags & SWP_NOREDRAW);
  // The old area is revealed before the rect is replaced, so the parent repaints where the window
  // was.
  if ((moved || sized || restacked) && redraw) RevealArea(w);
  w->rect = r;
  // The client area is recomputed only here, on a size change or SWP_FRAMECHANGED. ncDirty makes
  // the next BeginPaint send WM_NCPAINT.
  if (sized || (flags & SWP_FRAMECHANGED)) {
    RecalcClient(w);
    if (!AsWindow(hwnd)) return FALSE;
    w->ncDirty = true;
  }
  // A visible root gets a new surface when its size changed or it has none.
  if (w->isRoot && (sized || !w->surface) && (w->style & WS_VISIBLE)) EnsureSurface(w);
  if (w->isTopLevel && sized && gDisplayOpen) kx::display::Active().ResizeWindow(cx, cy);
  if (w->displayOpen && (moved || sized))
    kx::display::Active().PlaceDialogWindow(w, ClientOnScreen(w));
  // The new area is invalidated with erase, but only when the window is shown.
  if ((moved || sized || restacked || (flags & SWP_FRAMECHANGED)) && redraw && IsShownTree(w))
    InvalidateWhole(w, true);
  // A pure restack sends no WM_WINDOWPOSCHANGED. DefWindowProcW turns the message into WM_MOVE and
  // WM_SIZE.
  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    pos.x = r.left;
    pos.y = r.top;
    pos.cx = Width(r);
    pos.cy = Height(r);
    pos.flags = flags;
    CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!AsWindow(hwnd)) return TRUE;
  }
  // Showing comes last, so it sees the final position.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  return TRUE;
}

// Adds the root's screen position and the window's origin in its root. A top-level at (560,240)
// with a child at (12,7) gives a child rect starting at (572,247).
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = AsWindow(hwnd);
  if (!w || !rect) return FALSE;
  Window* root = RootOf(w);
  POINT rs = RootScreenPos(root);
  POINT o = WindowOriginInRoot(w);
  *rect = RECT{rs.x + o.x, rs.y + o.y, rs.x + o.x + Width(w->rect), rs.y + o.y + Height(w->rect)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = AsWindow(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, Width(w->client), Height(w->client)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = AsWindow(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = AsWindow(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

// A null side stands for the screen, at (0,0). From a client origin of (100,50) to one of (30,20),
// each point moves by (70,30), and the return packs dx in the low word and dy in the high word. An
// unknown window returns 0 and leaves the points as they are.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = AsWindow(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(w);
  }
  if (to) {
    Window* w = AsWindow(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return int(MAKELPARAM(dx, dy));
}

// The menu argument is ignored. A full caption or dialog frame adds SM_CXDLGFRAME, otherwise
// WS_BORDER adds SM_CXBORDER, and WS_EX_CLIENTEDGE adds SM_CXEDGE; the same width is applied on
// all four sides.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL /*menu*/, DWORD exStyle) {
  if (!rect) return FALSE;
  // A window without WS_CHILD or WS_POPUP is the top-level window, framed by the display.
  if (!(style & (WS_CHILD | WS_POPUP))) return TRUE;
  int b = 0;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME))
    b += GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    b += GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  rect->left -= b;
  rect->top -= b;
  rect->right += b;
  rect->bottom += b;
  return TRUE;
}

// Only GWL_STYLE and GWL_EXSTYLE are known; any other index gives 0.
LONG GetWindowLongW(HWND hwnd, int index) {
  Window* w = AsWindow(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) return LONG(w->style);
  if (index == GWL_EXSTYLE) return LONG(w->exStyle);
  return 0;
}

// WS_CHILD and WS_POPUP keep their current values. Nothing is repainted, and the client area
// follows only after SetWindowPos with SWP_FRAMECHANGED.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  Window* w = AsWindow(hwnd);
  if (!w) return 0;
  LONG old = 0;
  if (index == GWL_STYLE) {
    old = LONG(w->style);
    DWORD keep = w->style & (WS_CHILD | WS_POPUP);
    w->style = (DWORD(value) & ~DWORD(WS_CHILD | WS_POPUP)) | keep;
  } else if (index == GWL_EXSTYLE) {
    old = LONG(w->exStyle);
    w->exStyle = DWORD(value);
  }
  return old;
}

// Goes through WM_SETTEXT, so a procedure can intercept it. The default stores the text and
// updates display titles.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  Window* w = AsWindow(hwnd);
  if (!w) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// A negative maxCount is sent as 0, for which the default handler writes nothing and returns 0.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!AsWindow(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(std::max(maxCount, 0)),
                          reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!AsWindow(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// Draws only for children and pop-ups with WS_BORDER, WS_DLGFRAME or WS_EX_CLIENTEDGE. The outer
// ring uses the window-frame colour and any inner rings the button face; each ring shrinks the
// rectangle by one. A sunken edge is drawn inside the rings.
void DefNcPaint(Window* w) {
  const bool border = (w->style & WS_BORDER) || (w->style & WS_DLGFRAME);
  const bool edge = (w->exStyle & WS_EX_CLIENTEDGE) != 0;
  if (w->isTopLevel || w->ownDisplay || (!border && !edge)) return;
  HDC dc = GetWindowDC(w);
  if (!dc) return;
  RECT r{0, 0, Width(w->rect), Height(w->rect)};
  if (border) {
    int b = (w->style & WS_DLGFRAME) ? GetSystemMetrics(SM_CXDLGFRAME) : 1;
    for (int i = 0; i < b; ++i) {
      FrameRect(dc, &r, kx::SysColorBrush(i == 0 ? COLOR_WINDOWFRAME : COLOR_BTNFACE));
      r.left++;
      r.top++;
      r.right--;
      r.bottom--;
    }
  }
  if (edge) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  ReleaseDC(w, dc);
}

}  // namespace

// An unknown handle gives 0 for every message.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = AsWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    // The top-level and own-display windows keep the whole window as client. Otherwise an empty
    // rect adjusted for the style yields negative left and top and positive right and bottom
    // margins, which are subtracted. With margin 3, (10,20,110,70) becomes (13,23,107,67).
    // WS_CHILD or WS_POPUP is forced on so the adjustment is not skipped.
    case WM_NCCALCSIZE: {
      if (w->isTopLevel || w->ownDisplay || !lParam) return 0;
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
      RECT zero{0, 0, 0, 0};
      AdjustWindowRectEx(&zero, w->style | (w->parent ? WS_CHILD : WS_POPUP), FALSE, w->exStyle);
      p->rgrc[0].left -= zero.left;
      p->rgrc[0].top -= zero.top;
      p->rgrc[0].right -= zero.right;
      p->rgrc[0].bottom -= zero.bottom;
      return 0;
    }
    // lParam is in screen coordinates. The answer is HTNOWHERE outside the window, HTCLIENT in the
    // client area and HTBORDER in the frame, never HTCAPTION or HTTRANSPARENT.
    case WM_NCHITTEST: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr;
      GetWindowRect(hwnd, &wr);
      if (pt.x < wr.left || pt.y < wr.top || pt.x >= wr.right || pt.y >= wr.bottom)
        return HTNOWHERE;
      POINT c = pt;
      ScreenToClient(hwnd, &c);
      if (c.x >= 0 && c.y >= 0 && c.x < Width(w->client) && c.y < Height(w->client))
        return HTCLIENT;
      return HTBORDER;
    }
    case WM_NCPAINT:
      DefNcPaint(w);
      return 0;
    // The BeginPaint and EndPaint pair validates the update region, so WM_PAINT stops coming.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;  // no class background: nothing erased
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // A child asks its parent and returns FALSE without setting a cursor if the parent declines.
    // Only a root sets the arrow and returns TRUE.
    case WM_SETCURSOR:
      if (w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (!w->parent) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return w->parent ? FALSE : TRUE;
    // These messages travel up the parents; a root answers 0.
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      if (w->parent) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    // Turns the client point into screen coordinates and names the window in wParam.
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    // The -1 in lParam marks a context menu with no mouse position.
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The Menu key and Shift+F10 open the context menu, as a right click does.
      if (wParam == VK_APPS || (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)))
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), LPARAM(-1));
      return 0;
    // A null text clears it. The stored text also becomes the title of the main display or the
    // dialog window.
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      w->text = text ? std::u16string(text) : std::u16string();
      if (w->isTopLevel && gDisplayOpen) kx::display::Active().SetTitle(w->text);
      if (w->displayOpen) kx::display::Active().SetDialogTitle(w, w->text);
      return TRUE;
    }
    // wParam is the buffer size including the terminator. With "Hello" and a size of 4, three
    // units are copied, the buffer is zero-terminated and 3 is returned. A null buffer or a size
    // of 0 or less writes nothing.
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      int max = int(wParam);
      if (!buf || max <= 0) return 0;
      int n = std::min<int>(int(w->text.size()), max - 1);
      std::copy_n(w->text.data(), n, buf);
      buf[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    // The messages are derived from the stored rect, not from the WINDOWPOS contents.
    case WM_WINDOWPOSCHANGED:
      SendSizeAndMove(w);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    // Capture is released only when this window holds it.
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      return 0;
  }
}

namespace kx {
HWND GetTopLevelWindow() {
  return TopLevel();
}
}  // namespace kx
