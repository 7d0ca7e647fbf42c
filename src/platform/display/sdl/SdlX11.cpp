#include "platform/display/sdl/SdlX11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/display/DesktopScale.h"

namespace kx::display {
namespace {

// The server went away (its session ended, it was killed). Xlib's own handler would call
// exit(), whose clean-up destroys the window through the dead connection and waits there
// for an answer forever, at full speed. The window is gone with the server: end now.
int ConnectionLost(Display*) {
  std::fprintf(stderr, "%s: the connection to the display was lost\n",
               program_invocation_short_name);
  _exit(1);
}

}  // namespace

bool X11Connection::Attach(SDL_Window* window) {
  display_ = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  // SDL has loaded libX11 already; this only looks it up.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return false;
  flush_ = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XFlush"));
  eventsQueued_ = reinterpret_cast<int (*)(void*, int)>(dlsym(lib, "XEventsQueued"));
  using IOErrorHandler = int (*)(Display*);
  auto setIOErrorHandler =
      reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
  dlclose(lib);  // SDL keeps its own reference
  if (!flush_ || !eventsQueued_) return false;
  if (setIOErrorHandler) setIOErrorHandler(&ConnectionLost);
  display_ = info.info.x11.display;
  return display_ != nullptr;
}

int X11Connection::Fd() const {
  return ConnectionNumber(static_cast<Display*>(display_));
}

bool X11Connection::HasQueuedEvents() const {
  return QLength(static_cast<Display*>(display_)) > 0;
}

bool X11Connection::TakeReadEvents() const {
  return eventsQueued_(display_, QueuedAfterReading) > 0;
}

void X11Connection::Flush() const {
  flush_(display_);
}

int X11Connection::NumLockOfKeyEvent(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return -1;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != KeyPress && e.type != KeyRelease) return -1;
  return (e.xkey.state & Mod2Mask) ? 1 : 0;  // Mod2 is NumLock's modifier
}

bool X11Connection::IsKeyPress(const SDL_SysWMmsg* msg) {
  return msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == KeyPress;
}

void X11Connection::MarkDialog(SDL_Window* window, bool modal) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
  auto changeProperty =
      reinterpret_cast<int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*,
                               int)>(dlsym(lib, "XChangeProperty"));
  dlclose(lib);
  if (!internAtom || !changeProperty) return;
  Display* d = info.info.x11.display;
  const ::Window w = info.info.x11.window;
  const Atom atom = internAtom(d, "ATOM", False);
  const Atom type[] = {internAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False)};
  changeProperty(d, w, internAtom(d, "_NET_WM_WINDOW_TYPE", False), atom, 32, PropModeReplace,
                 reinterpret_cast<const unsigned char*>(type), 1);
  // The initial state, read by the window manager when the window is mapped.
  const Atom state[] = {internAtom(d, "_NET_WM_STATE_MODAL", False),
                        internAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False)};
  changeProperty(d, w, internAtom(d, "_NET_WM_STATE", False), atom, 32, PropModeReplace,
                 reinterpret_cast<const unsigned char*>(modal ? state : state + 1), modal ? 2 : 1);
}

std::string X11Connection::ResourceDatabase() {
  const char* name = SDL_getenv("DISPLAY");
  if (!name || !*name) return {};
  // A connection of its own, before any window: the scale decides the window's size.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {};
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  auto resources = reinterpret_cast<char* (*)(Display*)>(dlsym(lib, "XResourceManagerString"));
  auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
  std::string text;
  if (open && resources && close) {
    if (Display* d = open(name)) {
      if (const char* r = resources(d)) text = r;
      close(d);
    }
  }
  dlclose(lib);
  return text;
}

// The X resources are the desktop's say on X11. Under SDL's Wayland driver the output's
// scale decides instead (see the SDL back end's Scale), as it does for GTK there.
double DesktopScale() {
  static const double scale =
      ChooseScale(std::getenv("GDK_SCALE"), X11Connection::ResourceDatabase());
  return scale;
}

}  // namespace kx::display
