// The window system as the display back ends' sink: their input becomes window-system
// input, and the headless back end's processing, capture and shutdown run the window
// system's own.
#include "platform/display/DisplayBackend.h"
#include "platform/user/User.h"
#include "platform/user/WindowSystem.h"

namespace kx::ws {
namespace {

// Adapter the display back ends call into: each input call is passed straight to the matching
// Input function, and the rest reach the queue, painting and window functions.
class Link : public display::WindowSystemSink {
 public:
  void MouseMove(int x, int y, HWND from) override { InputMouseMove(x, y, from); }
  void MouseButtonEvent(int x, int y, display::MouseButton button, bool down, HWND from) override {
    InputMouseButton(x, y, button, down, from);
  }
  void MouseWheel(int x, int y, int delta, HWND from) override {
    InputMouseWheel(x, y, delta, from);
  }
  void MouseOutside() override { InputMouseOutside(); }
  void Key(UINT vk, bool down, unsigned modifiers) override { InputKey(vk, down, modifiers); }
  void Text(std::u16string_view text) override { InputText(text); }
  void Composition(std::u16string_view text, int cursor) override {
    InputComposition(text, cursor);
  }
  void SetModifierState(unsigned modifiers) override { ws::SetModifierState(modifiers); }
  void Close() override { InputClose(); }
  void CloseWindow(HWND from) override { InputCloseWindow(from); }
  void Exposed() override { InputExposed(); }
  void Activate(bool active, HWND from) override { InputActivate(active, from); }

  // False as soon as WM_QUIT is the next message; the quit stays queued and nothing after it is
  // dispatched.
  bool ProcessPending() override { return ProcessPendingMessages(); }
  // Zero when the thread has no timers, otherwise the earliest due time on the tick clock.
  uint64_t NextTimerDue() override { return ws::NextTimerDue(CurrentQueue()); }
  cairo_surface_t* ComposeTopLevel() override {
    if (!GetTopLevelWindow()) return nullptr;
    // Everything invalid is painted first, so the picture is current.
    for (auto* r : std::vector<Window*>(Roots()))
      UpdateWindow(r);
    return ws::ComposeTopLevel();
  }
  cairo_surface_t* ComposeDialog(HWND dialog) override {
    Window* w = AsWindow(dialog);
    // Only a dialog with its own display window has a surface of its own to hand out.
    if (!w || !w->ownDisplay) return nullptr;
    UpdateWindow(dialog);
    EnsureSurface(w);
    // The added reference belongs to the caller, who must drop it with cairo_surface_destroy; null
    // when EnsureSurface made no surface.
    return w->surface ? cairo_surface_reference(w->surface) : nullptr;
  }
  void DestroyAllWindows() override {
    if (HWND top = GetTopLevelWindow()) DestroyWindow(top);
    // The copy is needed because each destruction removes its window from Roots().
    for (auto* r : std::vector<Window*>(Roots()))
      DestroyWindow(r);
    FreeZombies();
  }
  // An unknown or null cursor reports id 0.
  int CurrentCursorId() override { return CursorId(GetCursor()); }
};

}  // namespace

void ConnectDisplay() {
  // Set once for the process's life; CurrentQueue calls this on the window system's first use.
  static Link link;
  display::SetWindowSystem(&link);
}

}  // namespace kx::ws
