// The X connection under SDL's window, for waiting on it directly. SDL's own wait asks the
// server for news several times per call; a loop that wakes a hundred times a second
// (an animation timer) would spend most of its time there. Kept apart from the SDL back
// end because Xlib's headers define names (Window, None, Status) that clash with ours.
#pragma once

#include <SDL.h>

#include <string>

struct SDL_SysWMmsg;

namespace kx::display {

class X11Connection {
 public:
  // Takes the connection of `window` when SDL drives it through X11 and libX11 gives its
  // flush function; false otherwise (another driver: use SDL's wait).
  bool Attach(SDL_Window* window);
  void Detach() { display_ = nullptr; }
  bool Attached() const { return display_ != nullptr; }

  int Fd() const;
  // Events Xlib has already read and queued (no system call).
  bool HasQueuedEvents() const;
  // Events read off the connection while a call waited for a reply sit in the transport's
  // queue, where neither HasQueuedEvents nor a poll of the socket sees them: this moves
  // them (and whatever the socket holds) into Xlib's queue without blocking. True when
  // Xlib's queue holds any.
  bool TakeReadEvents() const;
  // Sends the requests Xlib still holds, so the server acts on them before we sleep.
  void Flush() const;

  // Before `window` is first shown: tells the window manager it is a dialog and, when
  // `modal`, modal to the window it is transient for. Nothing without X11.
  static void MarkDialog(SDL_Window* window, bool modal);

  // For a key event of the server (SDL_SYSWMEVENT): whether NumLock was on when the key
  // went down or up; -1 for any other event. SDL keeps its own NumLock flag by counting
  // NumLock presses, which goes wrong when presses are synthesised in a burst.
  static int NumLockOfKeyEvent(const SDL_SysWMmsg* msg);
  // Whether the event of the server (SDL_SYSWMEVENT) is a key going down.
  static bool IsKeyPress(const SDL_SysWMmsg* msg);

  // The X resource database of the display in DISPLAY (the RESOURCE_MANAGER text that
  // xrdb loads); empty without an X server, without libX11 or without resources.
  static std::string ResourceDatabase();

 private:
  void* display_ = nullptr;
  int (*flush_)(void*) = nullptr;
  int (*eventsQueued_)(void*, int) = nullptr;
};

}  // namespace kx::display
