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

X11Connection::X11Connection() = default;
X11Connection::~X11Connection() = default;

bool X11Connection::Attach(SDL_Window* window) {
  Detach();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  // SDL has loaded libX11 already; this only looks it up.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return false;
  eventsQueued_ = reinterpret_cast<int (*)(void*, int)>(dlsym(lib, "XEventsQueued"));
  using IOErrorHandler = int (*)(Display*);
  auto setIOErrorHandler =
      reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
  if (eventsQueued_ && info.info.x11.display) {
    if (setIOErrorHandler) setIOErrorHandler(&ConnectionLost);
    display_ = info.info.x11.display;
    AttachPut(lib, info.info.x11.window);
  }
  dlclose(lib);  // SDL keeps its own reference
  return display_ != nullptr;
}

void X11Connection::AttachPut(void* lib, unsigned long window) {
  gc_ = nullptr;
  auto attributes = reinterpret_cast<Status (*)(Display*, ::Window, XWindowAttributes*)>(
      dlsym(lib, "XGetWindowAttributes"));
  auto createGC = reinterpret_cast<GC (*)(Display*, Drawable, unsigned long, XGCValues*)>(
      dlsym(lib, "XCreateGC"));
  putImage_ = reinterpret_cast<decltype(putImage_)>(dlsym(lib, "XPutImage"));
  initImage_ = reinterpret_cast<decltype(initImage_)>(dlsym(lib, "XInitImage"));
  freeGC_ = reinterpret_cast<decltype(freeGC_)>(dlsym(lib, "XFreeGC"));
  if (!attributes || !createGC || !putImage_ || !initImage_ || !freeGC_) return;
  Display* d = static_cast<Display*>(display_);
  XWindowAttributes a{};
  if (!attributes(d, window, &a) || !a.visual) return;
  // Pixels as SDL's window surface would hold them (Xvfb's default visual is a DirectColor
  // one of the same masks). Anything else (an 8-bit, a 16-bit or a translucent 32-bit
  // visual) is left to SDL, which converts.
  const Visual& v = *a.visual;
  if ((v.c_class != TrueColor && v.c_class != DirectColor) || a.depth != 24 ||
      v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 || v.blue_mask != 0xFF)
    return;
  GC gc = createGC(d, window, 0, nullptr);
  if (!gc) return;
  window_ = window;
  depth_ = a.depth;
  gc_ = gc;
}

void X11Connection::Detach() {
  if (gc_ && display_) freeGC_(display_, gc_);
  gc_ = nullptr;
  image_.reset();
  window_ = 0;
  display_ = nullptr;
}

void X11Connection::Put(const unsigned char* pixels, int width, int height, int stride, int x,
                        int y, int w, int h) {
  if (!gc_ || w <= 0 || h <= 0) return;
  // Xlib's description of the buffer, made again only when the buffer changes.
  if (!image_) image_ = std::make_unique<XImage>();
  XImage& image = *image_;
  if (image.data != reinterpret_cast<const char*>(pixels) || image.width != width ||
      image.height != height || image.bytes_per_line != stride) {
    image = XImage{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
    image.byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = depth_;
    image.bytes_per_line = stride;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (!initImage_(&image)) {
      image = XImage{};
      return;
    }
  }
  putImage_(display_, window_, gc_, &image, x, y, x, y, unsigned(w), unsigned(h));
}

int X11Connection::Fd() const {
  return ConnectionNumber(static_cast<Display*>(display_));
}

bool X11Connection::HasQueuedEvents() const {
  return QLength(static_cast<Display*>(display_)) > 0;
}

bool X11Connection::FlushAndTakeEvents() const {
  return eventsQueued_(display_, QueuedAfterFlush) > 0;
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
