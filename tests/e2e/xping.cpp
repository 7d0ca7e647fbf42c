// xping WINDOW: asks an X client whether it is alive, as a window manager does, by sending
// _NET_WM_PING to its window and waiting for the answer on the root window. Exits 0 when
// the answer comes within two seconds, 1 when it does not, 2 on bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xping WINDOW\n");
    return 2;
  }
  const Window target = Window(std::strtoul(argv[1], nullptr, 0));
  Display* d = XOpenDisplay(nullptr);
  if (!d || !target) {
    std::fprintf(stderr, "xping: no display or no window\n");
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  // Answers are sent to the root window with the substructure masks.
  XSelectInput(d, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  const Time stamp = Time(std::time(nullptr));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(ping);
  e.xclient.data.l[1] = long(stamp);
  e.xclient.data.l[2] = long(target);
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
  const std::time_t end = std::time(nullptr) + 2;
  while (std::time(nullptr) <= end) {
    while (XPending(d)) {
      XEvent r;
      XNextEvent(d, &r);
      if (r.type == ClientMessage && r.xclient.message_type == protocols &&
          Atom(r.xclient.data.l[0]) == ping && Window(r.xclient.data.l[2]) == target) {
        std::printf("xping: answered\n");
        return 0;
      }
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  std::printf("xping: no answer\n");
  return 1;
}
