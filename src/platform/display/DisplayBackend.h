// Internal to the platform: the interface the window system (platform/user) drives a display
// back end through, and the one it installs so that the back ends can hand it their input.
// The display library sits below the window system and never calls into it directly.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Windows.h"
#include "platform/display/Display.h"
#include "platform/gdi/ScaleGrid.h"

namespace kx::display {

enum class MouseButton { Left, Right, Middle };

// The window system as the back ends see it. Installed by the window system before it uses
// a back end; every call is made on the UI thread. Coordinates are top-level client pixels.
class WindowSystemSink {
 public:
  virtual ~WindowSystemSink() = default;
  // Mouse positions are in client pixels of the display window `from`: a dialog window's
  // handle, or null for the top-level window.
  virtual void MouseMove(int x, int y, HWND from = nullptr) = 0;
  virtual void MouseButtonEvent(int x, int y, MouseButton button, bool down,
                                HWND from = nullptr) = 0;
  virtual void MouseWheel(int x, int y, int delta, HWND from = nullptr) = 0;
  virtual void MouseOutside() = 0;
  virtual void Key(UINT vk, bool down, unsigned modifiers) = 0;  // 1 shift, 2 ctrl, 4 alt
  virtual void Text(std::u16string_view text) = 0;
  // The input method's pre-edit text, with its cursor (UTF-16 offset); empty: none.
  virtual void Composition(std::u16string_view text, int cursor) = 0;
  // The modifier keys' state, without messages (injected keys end with them up).
  virtual void SetModifierState(unsigned modifiers) = 0;
  virtual void Close() = 0;
  // The window manager's close button of a display window (null: the top-level one).
  virtual void CloseWindow(HWND from) = 0;
  virtual void Exposed() = 0;
  virtual void Activate(bool active, HWND from = nullptr) = 0;

  // Processes every available message on the calling thread; false at a quit request.
  virtual bool ProcessPending() = 0;
  // When the calling thread's next timer falls due (kernel clock), 0 when none.
  virtual uint64_t NextTimerDue() = 0;
  // The top-level window's client area, composed after painting whatever is invalid; a
  // new reference the caller destroys, null without a top-level window.
  virtual cairo_surface_t* ComposeTopLevel() = 0;
  // A dialog window's client area, painted first; a new reference, null for a window that
  // has no display window of its own.
  virtual cairo_surface_t* ComposeDialog(HWND dialog) = 0;
  // Destroys every root window (the top-level one first) and frees what they held.
  virtual void DestroyAllWindows() = 0;
  virtual int CurrentCursorId() = 0;  // IDC_* of the cursor shown now, 0 for none
};

// The installed window system, or null before it first ran.
void SetWindowSystem(WindowSystemSink* sink);
WindowSystemSink* WindowSystem();

class Backend {
 public:
  virtual ~Backend() = default;
  virtual DisplayKind Kind() const = 0;
  virtual SIZE ScreenSize() = 0;
  // Pixels per logical pixel of every window: the back buffers are this many times
  // larger and drawn at that resolution; window coordinates stay logical.
  virtual gdi::ScaleGrid Scale() { return gdi::ScaleGrid(); }
  // Pixels per logical pixel of screen coordinates, as the desktop and its assistive
  // technologies count them: the window scale where screen positions are device pixels
  // (X11), one where the compositor places windows in points (Wayland at a scale).
  virtual gdi::ScaleGrid ScreenScale() { return Scale(); }

  // The top-level window: opened when it is first shown, closed when it is destroyed.
  virtual bool OpenWindow(int width, int height, std::u16string_view title) = 0;
  virtual void CloseWindow() = 0;
  virtual void ShowWindow(bool show) = 0;
  virtual void ResizeWindow(int width, int height) = 0;
  virtual void SetTitle(std::u16string_view title) = 0;
  // Where the window's client area lies on the screen, once open.
  virtual POINT WindowPosition(POINT centred) = 0;
  // Shows the composed client area; only `area` (window coordinates) has changed.
  virtual void Present(cairo_surface_t* image, RECT area) = 0;

  // Converts the pending display events into window-system input. UI thread.
  virtual void Pump() = 0;
  // Blocks until a display event or Wake, at most timeoutMs (-1: no limit). Returns false
  // if the back end cannot wait (the caller then waits on its condition variable).
  virtual bool Wait(int timeoutMs) = 0;
  // Wakes Wait. Any thread.
  virtual void Wake() = 0;

  virtual void SetCursorShape(int idc) = 0;
  // Text input and the input method: on only while the focused window takes text. Turning
  // it off cancels an open composition; while it is off, keys give no text.
  virtual void SetTextInput(bool on) = 0;
  virtual void SetTextInputRect(RECT clientRect) = 0;
  virtual void WarpMouse(int x, int y) = 0;

  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual bool GetClipboardText(std::string* utf8) = 0;
  virtual bool HasClipboardText() = 0;
  // The X11 primary selection; a back end without one keeps nothing.
  virtual bool SetPrimarySelectionText(const std::string&) { return false; }
  virtual bool GetPrimarySelectionText(std::string*) { return false; }

  // Dialog windows: top-level windows of their own beside the main one, keyed by their
  // handle. `screen` is where the client area goes; the window is transient for the main
  // window and, when `modal`, modal to the window manager.
  virtual bool OpenDialogWindow(HWND id, RECT screen, std::u16string_view title, bool modal) = 0;
  virtual void CloseDialogWindow(HWND id) = 0;
  // Shows or hides it; `activate` also raises it and gives it the input focus.
  virtual void ShowDialogWindow(HWND id, bool show, bool activate) = 0;
  virtual void PlaceDialogWindow(HWND id, RECT screen) = 0;
  virtual void SetDialogTitle(HWND id, std::u16string_view title) = 0;
  // Where its client area lies on the screen now (`placed` until the display knows).
  virtual POINT DialogWindowPosition(HWND id, POINT placed) = 0;
  virtual void PresentDialogWindow(HWND id, cairo_surface_t* image) = 0;

  // Every message box passes here first (headless records it).
  virtual void NoteMessageBox(std::u16string_view text, std::u16string_view caption, UINT type,
                              HWND owner) = 0;
  // Headless: plays the user of an open box once (see kx::headless::SetMessageBoxUser);
  // false when there is no one (left) to answer it.
  virtual bool AnswerMessageBox(HWND box) = 0;
  // Headless: records the request and returns true without spawning anything.
  virtual bool RecordShellRequest(HWND owner, const std::string& verb, const std::string& file,
                                  const std::string& params, const std::string& dir, int show) = 0;
};

// The active back end, choosing one automatically on first use.
Backend& Active();
// The active back end, or null when none has been chosen yet.
Backend* ActiveOrNull();
// The thread that drives the display (the one that created the top-level window).
DWORD DisplayThread();
void SetDisplayThread(DWORD thread);

Backend* CreateSdlBackend();  // null when SDL video cannot start
Backend* CreateHeadlessBackend();

}  // namespace kx::display
