// Internal to framework/controls: what TControl, TGraphicControl, TWinControl and
// TCustomControl share - the mouse capture, the control under the mouse, and the canvas
// that acquires a device context on demand.
#pragma once

#include <algorithm>
#include <vector>

#include "framework/controls/WinControl.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

namespace kx::controlinternals {

// The control that holds the mouse capture (a windowless one captures through its
// parent's window), and the control the mouse is over (for enter and leave).
inline TControl* gCaptureControl = nullptr;
inline TControl* gMouseControl = nullptr;

// A canvas that acquires a device context on demand: the parent window's client DC moved
// to the control's origin and clipped to its bounds (windowless), the control's own
// client DC (windowed), or a memory DC for measuring when there is no window yet.
class TControlCanvas final : public TCanvas {
 public:
  explicit TControlCanvas(TControl* control) : FControl(control) {}
  ~TControlCanvas() override { FreeHandle(); }

  // Releases an acquired device context (a handle set from outside is only dropped).
  void FreeHandle() {
    if (FAcquired) {
      HDC dc = FAcquired;
      HWND wnd = FWnd;
      FAcquired = nullptr;
      FWnd = nullptr;
      SetHandle(nullptr);
      if (wnd && IsWindow(wnd))
        ReleaseDC(wnd, dc);
      else if (!wnd)
        DeleteDC(dc);
      std::erase(Acquired(), this);
    } else if (HandleAllocated()) {
      SetHandle(nullptr);
    }
  }

  // Paint: draws into the given DC until EndPaint.
  void BeginPaint(HDC dc) {
    FreeHandle();
    SetHandle(dc);
  }
  void EndPaint() { SetHandle(nullptr); }

  static void FreeAll() {
    std::vector<TControlCanvas*> list = Acquired();
    for (TControlCanvas* c : list)
      c->FreeHandle();
  }
  // Releases the device contexts that belong to a window about to be destroyed.
  static void FreeForWindow(HWND wnd) {
    std::vector<TControlCanvas*> list = Acquired();
    for (TControlCanvas* c : list)
      if (c->FWnd == wnd) c->FreeHandle();
  }

 protected:
  void CreateHandle() override {
    HWND wnd = nullptr;
    bool windowless = false;
    // Never creates a window: without one the canvas measures on a memory DC.
    if (auto* wc = dynamic_cast<const TWinControl*>(FControl)) {
      wnd = wc->Handle();
    } else if (const TWinControl* parent = FControl->Parent()) {
      wnd = parent->Handle();
      windowless = true;
    }
    HDC dc = nullptr;
    if (wnd) dc = GetDC(wnd);
    if (dc) {
      if (windowless) {
        SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
      }
      FWnd = wnd;
    } else {
      dc = CreateCompatibleDC(nullptr);
      FWnd = nullptr;
    }
    if (!dc) return;
    FAcquired = dc;
    Acquired().push_back(this);
    SetHandle(dc);
  }

 private:
  static std::vector<TControlCanvas*>& Acquired() {
    static std::vector<TControlCanvas*> list;
    return list;
  }
  TControl* FControl;
  HDC FAcquired = nullptr;
  HWND FWnd = nullptr;
};

inline TControlCanvas* AsControlCanvas(TCanvas* c) {
  return static_cast<TControlCanvas*>(c);
}

inline bool IsMouseMessage(UINT msg) {
  return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) || msg == WM_MOUSEWHEEL;
}

inline bool PointIn(const TRect& r, TPoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace kx::controlinternals
