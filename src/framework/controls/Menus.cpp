/*
 * Implements menu items as a tree, menus that own a root item, and a self-drawn popup menu window.
 * Each item links to its parent through FParent, and only the root carries the owning menu in
 * FMenu, so GetParentMenu climbs to the root. Popup lays out the top-level items, clamps the size
 * into the display window, creates a topmost window that captures the mouse, and records itself in
 * gActiveMenu; opening a popup closes the one recorded there. The window's messages reach the
 * object through window user data, and CloseMenu undoes all of this and then fires OnClose.
 */
#include "framework/controls/Menus.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

namespace {

// The popup being shown; it is set only after its window exists and is cleared by CloseMenu.
TPopupMenu* gActiveMenu = nullptr;

// Layout metrics in pixels. The menu width is the widest caption plus both borders, the check
// margin and the trailing space, and never less than kMinWidth.
constexpr int kBorder = 2;      // frame line plus one pixel of space
constexpr int kTextLeft = 28;   // room for the check mark
constexpr int kTextRight = 24;  // space after the longest caption
constexpr int kSeparatorHeight = 9;
constexpr int kMinWidth = 100;

// Both fonts are built on first use and kept in function statics shared by every menu; the bold
// one marks the Default item.
TFont* MenuFont(bool bold) {
  static TFont* regular = [] {
    auto* f = new TFont();
    f->SetName(u"Segoe UI");
    f->SetHeight(-12);
    return f;
  }();
  static TFont* heavy = [] {
    auto* f = new TFont();
    f->SetName(u"Segoe UI");
    f->SetHeight(-12);
    f->SetStyle(TFontStyles{fsBold});
    return f;
  }();
  return bold ? heavy : regular;
}

// A brush is created and deleted on each call, so no GDI object is held between paints.
void Fill(HDC dc, const RECT& r, TColor color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The accelerator character of a caption ("&x"), lower-cased; 0 when none.
char16_t AccelOf(const TUnicodeString& caption) {
  // For example, "Save &As" gives 'a', while "&&Copy &Paste" skips the doubled mark and gives 'p'.
  // A trailing '&' has no following character and gives 0, and only A to Z are lower-cased.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = caption[i + 1];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return c;
  }
  return 0;
}

// Hover, keys and clicks all use this rule: hidden items, separators and disabled items can be
// neither highlighted nor chosen.
bool Selectable(const TMenuItem* item) {
  return item->Visible() && !item->IsLine() && item->Enabled();
}

}  // namespace

// =======================================================================================
// TMenuItem

const TClassInfo* TMenuItem::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TMenuItem>("TMenuItem", TComponent::StaticClass())
          .Factory()
          .String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, u"")
          .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true)
          .Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true)
          .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false)
          .Bool("Default", &TMenuItem::Default, &TMenuItem::SetDefault, false)
          .String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint, u"")
          .Event<TNotifyEvent>("OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick)
          .Build();
  return info;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// If this item is in the open popup, that popup closes first. Children are detached, not deleted,
// and are left with no parent.
TMenuItem::~TMenuItem() {
  Destroying();
  if (gActiveMenu && GetParentMenu() == gActiveMenu) gActiveMenu->CloseMenu();
  if (FParent) FParent->Remove(this);
  for (TMenuItem* item : FItems)
    item->FParent = nullptr;
  FItems.clear();
}

void TMenuItem::Add(TMenuItem* item) {
  Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  // Null, the item itself and any ancestor are rejected, which keeps the tree free of cycles. An
  // item that already has a parent is moved.
  if (!item || item == this) return;
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == item) return;  // an item cannot contain its own ancestor
  if (item->FParent) item->FParent->Remove(item);
  // An out-of-range index is clamped, so Insert(100, x) on three items appends and Insert(-1, x)
  // prepends.
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
}

// Deleting the last child runs its destructor, which removes it from FItems through Remove, so the
// loop shrinks to an end.
void TMenuItem::Clear() {
  while (!FItems.empty())
    delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == item) return int(i);
  return -1;
}

// Only the root made by TMenu has FMenu set, so an item tree not attached to a menu yields null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* p = this;
  while (p->FParent)
    p = p->FParent;
  return p->FMenu;
}

void TMenuItem::Click() {
  FOnClick(this);
}

// Used when a layout is loaded: a menu parent puts the item under the menu's root, and an item
// parent nests it. Any other parent is ignored.
void TMenuItem::SetParentComponent(TComponent* parent) {
  if (auto* menu = dynamic_cast<TMenu*>(parent))
    menu->Items()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(parent))
    item->Add(this);
}

// Children of a menu's root report the menu itself, so the hidden root never appears as a parent
// component.
TComponent* TMenuItem::GetParentComponent() const {
  if (!FParent) return nullptr;
  if (FParent->FMenu) return FParent->FMenu;
  return FParent;
}

// =======================================================================================
// TMenu

const TClassInfo* TMenu::StaticClass() {
  static const TClassInfo* info = TClassBuilder<TMenu>("TMenu", TComponent::StaticClass()).Build();
  return info;
}

TMenu::TMenu(TComponent* owner) : TComponent(owner) {
  // The root has no owner; the menu's destructor deletes it, and FMenu marks it as the root.
  FItems = new TMenuItem(nullptr);
  FItems->FMenu = this;
}

TMenu::~TMenu() {
  Destroying();
  delete FItems;
  FItems = nullptr;
}

// =======================================================================================
// TPopupMenu

const TClassInfo* TPopupMenu::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TPopupMenu>("TPopupMenu", TMenu::StaticClass())
          .Factory()
          .Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true)
          .Event<TNotifyEvent>("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::SetOnPopup)
          .Event<TNotifyEvent>("OnClose", &TPopupMenu::OnClose, &TPopupMenu::SetOnClose)
          .Build();
  return info;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() {
  Destroying();
  // Closing first clears gActiveMenu and destroys the window before the object goes away.
  CloseMenu();
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
}

TPopupMenu* TPopupMenu::ActiveMenu() {
  return gActiveMenu;
}

void TPopupMenu::SetPopupComponent(TComponent* v) {
  if (v == FPopupComponent) return;
  // Same notification pairing as the label's focus control: only the current popup component can
  // clear the pointer.
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = v;
  if (v) v->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == opRemove && component == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::Layout() {
  // Measures on a memory DC. If that DC cannot be made, the text size falls back to 0 wide and 16
  // high. FItemRects gets one entry per item, and hidden items keep an empty rectangle that ItemAt
  // can never hit.
  HDC dc = CreateCompatibleDC(nullptr);
  FItemRects.assign(size_t(Items()->Count()), TRect{});
  int textWidth = 0;
  int textHeight = 16;
  if (dc) {
    for (int i = 0; i < Items()->Count(); ++i) {
      TMenuItem* item = Items()->Items(i);
      if (!item->Visible() || item->IsLine()) continue;
      SelectObject(dc, MenuFont(item->Default())->Handle());
      RECT r{0, 0, 0, 0};
      DrawTextW(dc, item->Caption().c_str(), int(item->Caption().size()), &r,
                DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
      textWidth = std::max(textWidth, int(RectWidth(r)));
      textHeight = std::max(textHeight, int(RectHeight(r)));
    }
    DeleteDC(dc);
  }
  // For example, a tallest caption of 18 gives 26-pixel rows, and a widest caption of 60 gives
  // 2*2+28+60+24 = 116, which is above the 100 minimum.
  const int itemHeight = textHeight + 8;
  FMenuWidth = std::max(kMinWidth, kBorder * 2 + kTextLeft + textWidth + kTextRight);
  int y = kBorder;
  for (int i = 0; i < Items()->Count(); ++i) {
    TMenuItem* item = Items()->Items(i);
    if (!item->Visible()) continue;
    const int h = item->IsLine() ? kSeparatorHeight : itemHeight;
    FItemRects[size_t(i)] = Rect(kBorder, y, FMenuWidth - kBorder, y + h);
    y += h;
  }
  // The bottom border is added last. With no visible item the height is 4, which Popup treats as
  // empty.
  FMenuHeight = y + kBorder;
}

TRect TPopupMenu::ItemRect(int index) const {
  // An out-of-range index gives an empty rectangle.
  if (index < 0 || index >= int(FItemRects.size())) return TRect{};
  return FItemRects[size_t(index)];
}

int TPopupMenu::ItemAt(TPoint p) const {
  for (size_t i = 0; i < FItemRects.size(); ++i) {
    const TRect& r = FItemRects[i];
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return int(i);
  }
  return -1;
}

void TPopupMenu::Popup(int x, int y) {
  // Any other open popup closes first. OnPopup runs before Layout, so items changed by the handler
  // are laid out.
  if (gActiveMenu) gActiveMenu->CloseMenu();
  FOnPopup(this);
  FPopupPoint = Point(x, y);
  Layout();
  if (FMenuHeight <= kBorder * 2) return;  // nothing to show
  // The menu stays inside the display window.
  if (HWND top = kx::GetTopLevelWindow()) {
    RECT tr;
    if (GetWindowRect(top, &tr)) {
      // Right and bottom are clamped before left and top, so a menu larger than the window keeps
      // its top-left corner inside. For example, with window right 800, width 120 and x 750, x
      // becomes 680.
      if (x + FMenuWidth > tr.right) x = tr.right - FMenuWidth;
      if (y + FMenuHeight > tr.bottom) y = tr.bottom - FMenuHeight;
      if (x < tr.left) x = tr.left;
      if (y < tr.top) y = tr.top;
    }
  }
  FHighlight = -1;
  // MenuProcedure finds this object through the window's user data, which CloseMenu clears before
  // destroying the window.
  FWindow = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP, x, y, FMenuWidth,
                            FMenuHeight, kx::GetTopLevelWindow(), &TPopupMenu::MenuProcedure,
                            static_cast<void*>(this));
  if (!FWindow) return;
  gActiveMenu = this;
  ShowWindow(FWindow, SW_SHOWNA);
  // SW_SHOWNA shows the window without activating it. The capture routes every click, even one
  // outside, to the menu window, where a press outside closes it.
  SetCapture(FWindow);
  // The keyboard goes to the menu now: the field's caret rests until it closes.
  FCaretHidden = HideCaret(nullptr) != FALSE;
}

void TPopupMenu::CloseMenu() {
  // FWindow is cleared before anything else, so a nested CloseMenu returns at once. Such a call
  // can come from the WM_CAPTURECHANGED that ReleaseCapture sends.
  HWND w = FWindow;
  if (!w) return;
  FWindow = nullptr;
  FHighlight = -1;
  if (gActiveMenu == this) gActiveMenu = nullptr;
  if (GetCapture() == w) ReleaseCapture();
  SetWindowUserData(w, nullptr);
  DestroyWindow(w);
  if (FCaretHidden) {
    FCaretHidden = false;
    ShowCaret(nullptr);
  }
  // OnClose runs last, after the caret is back, whichever way the menu closed: Escape, a press
  // outside, a choice, lost capture, cancel mode or a new popup.
  FOnClose(this);
}

void TPopupMenu::SetHighlight(int index) {
  if (index == FHighlight) return;
  FHighlight = index;
  if (FWindow) InvalidateRect(FWindow, nullptr, TRUE);
}

// Steps with wrap-around and skips items that cannot be selected, trying at most n positions, so a
// menu with no selectable item leaves the highlight as it was. With no highlight, a step down
// starts at the first item and a step up at the last. With 4 items and highlight 0, step -1 gives
// (0-1+4)%4 = 3.
void TPopupMenu::MoveHighlight(int step) {
  const int n = Items()->Count();
  if (n == 0) return;
  int i = FHighlight;
  for (int k = 0; k < n; ++k) {
    if (i < 0)
      i = step > 0 ? 0 : n - 1;
    else
      i = (i + step + n) % n;
    if (Selectable(Items()->Items(i))) {
      SetHighlight(i);
      return;
    }
  }
}

void TPopupMenu::Choose(int index) {
  if (index < 0 || index >= Items()->Count()) return;
  TMenuItem* item = Items()->Items(index);
  if (!Selectable(item)) return;
  // The menu closes before the handler runs, so OnClick sees the capture released and gActiveMenu
  // cleared.
  CloseMenu();
  item->Click();
}

void TPopupMenu::MenuKey(UINT msg, WORD key) {
  // Key-downs navigate. Characters choose the first selectable item whose accelerator matches,
  // ignoring case for A to Z, and control characters below 32 are ignored.
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    switch (key) {
      case VK_ESCAPE:
        CloseMenu();
        return;
      case VK_DOWN:
        MoveHighlight(1);
        return;
      case VK_UP:
        MoveHighlight(-1);
        return;
      case VK_HOME:
        FHighlight = -1;
        MoveHighlight(1);
        return;
      case VK_END:
        FHighlight = -1;
        MoveHighlight(-1);
        return;
      case VK_RETURN:
        Choose(FHighlight);
        return;
      default:
        return;
    }
  }
  if (msg == WM_CHAR) {
    char16_t c = char16_t(key);
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c < 32) return;
    for (int i = 0; i < Items()->Count(); ++i) {
      TMenuItem* item = Items()->Items(i);
      if (Selectable(item) && AccelOf(item->Caption()) == c) {
        Choose(i);
        return;
      }
    }
  }
}

LRESULT TPopupMenu::MenuProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* menu = static_cast<TPopupMenu*>(GetWindowUserData(hwnd));
  // A window that is no longer this menu's current one gets default handling, which covers the
  // messages sent while CloseMenu destroys it.
  if (!menu || menu->FWindow != hwnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return menu->HandleMenuMessage(msg, wParam, lParam);
}

LRESULT TPopupMenu::HandleMenuMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const TPoint p = Point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  // The mouse position is in client coordinates; for keyboard and other messages p and inside are
  // computed but not used.
  const bool inside = p.x >= 0 && p.y >= 0 && p.x < FMenuWidth && p.y < FMenuHeight;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(FWindow, &ps);
      if (dc) {
        PaintMenu(dc);
        EndPaint(FWindow, &ps);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Nothing is erased here, because PaintMenu fills the whole window itself.
      return 1;
    case WM_MOUSEMOVE: {
      int i = inside ? ItemAt(p) : -1;
      // Only selectable items light up; gaps, borders and points outside clear the highlight.
      SetHighlight(i >= 0 && Selectable(Items()->Items(i)) ? i : -1);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      if (!inside) CloseMenu();  // a press outside closes the menu and goes nowhere else
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // A release outside does nothing, and Choose ignores the -1 that ItemAt returns for a
      // border.
      if (inside) Choose(ItemAt(p));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      MenuKey(msg, WORD(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      // The menu closes when the capture moves to any other window.
      if (HWND(lParam) != FWindow) CloseMenu();
      return 0;
    case WM_CANCELMODE:
      CloseMenu();
      return 0;
    default:
      return DefWindowProcW(FWindow, msg, wParam, lParam);
  }
}

void TPopupMenu::PaintMenu(HDC dc) {
  RECT all = Rect(0, 0, FMenuWidth, FMenuHeight);
  Fill(dc, all, clMenu);
  HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
  FrameRect(dc, &all, frame);
  DeleteObject(frame);
  SetBkMode(dc, TRANSPARENT);
  // The loop also stops at the size of FItemRects, in case items were added after the last Layout.
  for (int i = 0; i < Items()->Count() && i < int(FItemRects.size()); ++i) {
    TMenuItem* item = Items()->Items(i);
    const TRect& r = FItemRects[size_t(i)];
    if (!item->Visible() || RectHeight(r) == 0) continue;
    if (item->IsLine()) {
      // The separator is a one-pixel line at the middle of its 9-pixel row, inset 4 pixels on each
      // side.
      const int y = r.top + RectHeight(r) / 2;
      Fill(dc, Rect(r.left + 4, y, r.right - 4, y + 1), clBtnShadow);
      continue;
    }
    const bool hot = i == FHighlight;
    if (hot) Fill(dc, r, clHighlight);
    // Disabled grey takes precedence over the highlight colours, and the check mark uses the same
    // colour as the text.
    TColor text = !item->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText;
    if (item->Checked()) {
      // A check mark in the left margin.
      const int cx = r.left + 10, cy = r.top + RectHeight(r) / 2;
      HPEN pen = CreatePen(PS_SOLID, 2, ColorToRGB(text));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, cx - 4, cy, nullptr);
      LineTo(dc, cx - 1, cy + 3);
      LineTo(dc, cx + 5, cy - 4);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    SelectObject(dc, MenuFont(item->Default())->Handle());
    SetTextColor(dc, ColorToRGB(text));
    // The text begins after the check margin and ends 4 pixels before the row's right edge.
    RECT tr = Rect(r.left + kTextLeft, r.top, r.right - 4, r.bottom);
    DrawTextW(dc, item->Caption().c_str(), int(item->Caption().size()), &tr,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
}
