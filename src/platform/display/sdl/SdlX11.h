// The X connection under SDL's window, for waiting on it directly. SDL's own wait asks the
// server for news several times per call; a loop that wakes a hundred times a second
// (an animation timer) would spend most of its time there. Kept apart from the SDL back
// end because Xlib's headers define names (Window, None, Status) that clash with ours.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

struct SDL_SysWMmsg;
struct _XImage;

namespace kx::display {

class X11Connection {
 public:
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // Takes the connection of `window` when SDL drives it through X11 and libX11 gives its
  // flush function; false otherwise (another driver: use SDL's wait).
  bool Attach(SDL_Window* window);
  void Detach();
  bool Attached() const { return display_ != nullptr; }

  int Fd() const;
  // Events Xlib has already read and queued (no system call).
  bool HasQueuedEvents() const;
  // Sends the requests Xlib still holds, so the server acts on them before we sleep. Events
  // read off the connection while a call waited for a reply, or while the requests were
  // written, sit in the transport's queue, where neither HasQueuedEvents nor a poll of the
  // socket sees them: this also moves them (and whatever the socket holds) into Xlib's
  // queue without blocking. True when Xlib's queue then holds any.
  bool FlushAndTakeEvents() const;

  // Whether Put can show pixels on the attached window: its visual takes 32-bit pixels of
  // 8-bit red, green and blue as they lie in memory (the usual 24-bit TrueColor visual).
  bool CanPut() const { return gc_ != nullptr; }
  // Shows the `w` x `h` pixels at (x, y) of a `width` x `height` buffer at `pixels` (rows
  // `stride` bytes apart, native-endian 0x00RRGGBB words; cairo's ARGB32 of an opaque
  // image) at (x, y) of the window. The pixels travel in the request itself: nothing waits
  // for the server and the memory is free again when this returns. SDL's window surface
  // shares its memory with the server and so waits for a reply after every update, a round
  // trip per frame of an animation. Sent at the next FlushAndTakeEvents.
  void Put(const unsigned char* pixels, int width, int height, int stride, int x, int y, int w,
           int h);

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
  int (*eventsQueued_)(void*, int) = nullptr;
  // Put's window, graphics context and Xlib's functions for it.
  unsigned long window_ = 0;
  void* gc_ = nullptr;
  std::unique_ptr<_XImage> image_;  // Xlib's description of the last buffer put
  int depth_ = 0;
  int (*putImage_)(void*, unsigned long, void*, void*, int, int, int, int, unsigned,
                   unsigned) = nullptr;
  int (*initImage_)(void*) = nullptr;
  int (*freeGC_)(void*, void*) = nullptr;

  void AttachPut(void* lib, unsigned long window);
};

}  // namespace kx::display
