// The SDL2 back end: the top-level window, a fixed-size dialog centred on the primary
// screen, and the dialog windows beside it (message boxes), transient for it. SDL events
// become window-system input; the composed back buffers are copied to the window surfaces.
#include <SDL.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "platform/display/DesktopScale.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/LoopSource.h"
#include "platform/display/sdl/PixelPresenter.h"
#include "platform/display/sdl/SdlKeys.h"
#include "platform/display/sdl/SdlX11.h"
#include "platform/display/sdl/WindowIcon.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"

namespace kx::display {
namespace {

unsigned Modifiers(Uint16 mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= 1;
  if (mod & KMOD_CTRL) m |= 2;
  if (mod & KMOD_ALT) m |= 4;
  return m;
}

const char* NamedDrivers() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const bool onX = x && *x, onWayland = w && *w;
  if (onX && onWayland) return "x11,wayland";
  return onWayland ? "wayland" : "x11";
}

// The window system installs itself before it drives a back end, so it is there for every
// event this back end reports.
WindowSystemSink& Sink() {
  return *WindowSystem();
}

class SdlBackend : public Backend {
 public:
  bool Init() {
    // SIGINT and SIGTERM arrive as SDL_QUIT, which asks the window to close like its close
    // button does; closing the window itself sends no second request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A pre-edit longer than 32 bytes arrives whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // When the display cannot be reached SDL falls back to drivers that show nothing, and
    // the program would run where nobody sees it. Only the drivers of the displays named
    // in the environment are tried, unless SDL_VIDEODRIVER names one.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, NamedDrivers());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL starts text input with the video subsystem; it stays off until the focus is in
    // a window that takes text (SetTextInput).
    SDL_StopTextInput();
    // The window's pixels come from cairo and go straight to the window surface. Left to
    // itself, SDL would first open an OpenGL context on X11 only to decide how to present
    // them, which loads the whole GL driver: tens of megabytes and a tenth of a second.
    // Wayland has no window surface of its own: there SDL presents through a renderer,
    // which the hint would forbid, and the window would never appear.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      // The server's own events tell the keypad's NumLock state (see NumLockOfKeyEvent).
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return wakeEvent_ != Uint32(-1) && wakeFd_ >= 0;
  }

  ~SdlBackend() override {
    for (auto& [id, d] : dialogs_) {
      d.presenter.reset();
      SDL_DestroyWindow(d.window);
    }
    dialogs_.clear();
    if (spare_) SDL_DestroyWindow(spare_);
    CloseWindow();
    for (auto& [id, c] : cursors_)
      SDL_FreeCursor(c);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  DisplayKind Kind() const override { return DisplayKind::Sdl; }

  SIZE ScreenSize() override {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) return SIZE{1024, 768};
    return SIZE{Units(r.w), Units(r.h)};
  }

  // Pixels per logical pixel: the desktop's scale in quarters (1.5 on a 144 dpi desktop).
  // A window is its logical size times the scale, rounded to whole pixels; drawing goes
  // through the back buffer's device scale. Screen coordinates given to and taken from
  // the window system are logical too (on the same grid), so that a dialog centred over
  // the window in logical units lands there on the screen.
  // Under Wayland the compositor says: windows are sized and pointed at in points (our
  // logical pixels), and a window's buffer has its output's scale (a whole number here).
  gdi::ScaleGrid Scale() override {
    if (!scaleKnown_) {
      scaleKnown_ = true;
      const char* driver = SDL_GetCurrentVideoDriver();
      if (driver && std::strcmp(driver, "wayland") == 0) {
        const int k = WaylandOutputScale();
        pointsAreLogical_ = k > 1;
        scale_ = gdi::ScaleGrid::FromFactor(k);
      } else {
        scale_ = gdi::ScaleGrid::FromFactor(DesktopScale());
      }
    }
    return scale_;
  }
  gdi::ScaleGrid ScreenScale() override {
    const gdi::ScaleGrid k = Scale();
    return pointsAreLogical_ ? gdi::ScaleGrid() : k;
  }
  // Window coordinates as the display takes and gives them, from logical ones and back.
  int Pixels(int units) { return pointsAreLogical_ ? units : Scale().ToPixels(units); }
  int Units(int pixels) { return pointsAreLogical_ ? pixels : Scale().ToUnits(pixels); }
  Uint32 HighDpiFlag() {
    Scale();
    return pointsAreLogical_ ? SDL_WINDOW_ALLOW_HIGHDPI : 0;
  }
  // An area of a back buffer (logical) in its device pixels.
  SDL_Rect DevicePixels(RECT area) {
    const gdi::ScaleGrid k = Scale();
    const int left = k.ToPixels(area.left), top = k.ToPixels(area.top);
    return SDL_Rect{left, top, k.ToPixels(area.right) - left, k.ToPixels(area.bottom) - top};
  }

  bool OpenWindow(int width, int height, std::u16string_view title) override {
    if (window_) return true;
    window_ = SDL_CreateWindow(kx::Utf16ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, Pixels(std::max(width, 1)),
                               Pixels(std::max(height, 1)), SDL_WINDOW_HIDDEN | HighDpiFlag());
    if (!window_) CannotPresent();  // a program without its window would run unseen
    SetWindowIcon(window_);
    waitOnX11_ = x11_.Attach(window_);
    Touch();
    return true;
  }

  void CloseWindow() override {
    if (!window_) return;
    SetTextInput(false);
    waitOnX11_ = false;
    x11_.Detach();
    presenter_.Reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    lastTarget_ = nullptr;
    putWidth_ = putHeight_ = 0;
    shown_ = false;
  }

  void ShowWindow(bool show) override {
    if (!window_) return;
    Touch();
    if (show) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
    shown_ = show;
  }

  void ResizeWindow(int width, int height) override {
    if (!window_) return;
    Touch();
    SDL_SetWindowSize(window_, Pixels(std::max(width, 1)), Pixels(std::max(height, 1)));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }

  void SetTitle(std::u16string_view title) override {
    if (!window_) return;
    Touch();
    SDL_SetWindowTitle(window_, kx::Utf16ToUtf8(title).c_str());
  }

  // SDL answers window positions from what the server last told it: no request goes out
  // and nothing is read, so no pump is owed (each mapping of a point to the screen asks).
  POINT WindowPosition(POINT centred) override {
    if (!window_) return centred;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return POINT{Units(x), Units(y)};
  }

  void Present(cairo_surface_t* image, RECT area) override {
    if (!window_) return;
    if (pointsAreLogical_) {
      Touch();
      if (!presenter_.Present(window_, image, DevicePixels(area))) CannotPresent();
      if (!firstFrameReported_) ReportFirstFrame();
      return;
    }
    // The pixels go out with the flush before the next sleep, which also looks for events
    // read meanwhile; no whole pump is owed.
    if (x11_.CanPut()) {
      unflushed_ = true;
      PutOnWindow(image, area);
      return;
    }
    // SDL waits for the server's answer after the update (a round trip): the events that
    // arrived meanwhile are looked for as above.
    if (x11_.Attached())
      unflushed_ = true;
    else
      Touch();
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) CannotPresent();
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image), 32, cairo_image_surface_get_stride(image),
        SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    // A new window surface (first present, resize) is shown whole.
    const int left = Pixels(area.left), top = Pixels(area.top);
    SDL_Rect r{left, top, Pixels(area.right) - left, Pixels(area.bottom) - top};
    if (target != lastTarget_) r = SDL_Rect{0, 0, src->w, src->h};
    lastTarget_ = target;
    SDL_Rect dst = r;
    SDL_BlitSurface(src, &r, target, &dst);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    if (!firstFrameReported_) ReportFirstFrame();
  }

  // The area in device pixels, straight from the back buffer to the window. The first
  // present after the window opened or changed size shows the whole buffer.
  void PutOnWindow(cairo_surface_t* image, RECT area) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int left = std::max(0, Pixels(area.left)), top = std::max(0, Pixels(area.top));
    SDL_Rect r{left, top, std::min(w, Pixels(area.right)) - left,
               std::min(h, Pixels(area.bottom)) - top};
    if (w != putWidth_ || h != putHeight_) r = SDL_Rect{0, 0, w, h};
    putWidth_ = w;
    putHeight_ = h;
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    x11_.Put(cairo_image_surface_get_data(image), w, h, stride, r.x, r.y, r.w, r.h);
    if (!firstFrameReported_) ReportFirstFrame();
  }

  void Pump() override {
    if (PumpDue()) PumpNow();
    HandleFetched();
  }

  bool Wait(int timeoutMs) override {
    // SDL blocks in the video driver only with a shown window to wake; otherwise it would
    // poll, and the caller's condition variable is the better wait.
    if (!window_ || !shown_) return false;
    if (!x11_.Attached()) {
      // Another source's descriptors cannot be watched here: it runs at least this often.
      if (CurrentLoopSource() && (timeoutMs < 0 || timeoutMs > kSourceAtLeastEveryMs))
        timeoutMs = kSourceAtLeastEveryMs;
      SDL_Event e;
      int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
      if (got) Handle(e);
      RunLoopSourceNow();
      return true;
    }
    if (PumpDue()) PumpNow();
    if (HandleFetched()) return true;
    // Nothing is waiting on our side of the connection: sleep on it and on Wake. The
    // requests still held go out first; writing them, or waiting for a reply before, may
    // have read events off the socket that its poll would no longer show.
    if (unflushed_) {
      unflushed_ = false;
      if (x11_.FlushAndTakeEvents()) {
        PumpNow();
        HandleFetched();
        return true;
      }
    }
    pollfd fds[2 + kMaxSourceFds] = {{x11_.Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // No fixed pump: the connection, Wake, the other source's descriptors and the caller's
    // next due timer wake the thread, and a settle pump SDL still owes (see SettleDue).
    int limit = timeoutMs;
    if (const int settle = MsToSettle(); settle >= 0 && (limit < 0 || settle < limit))
      limit = settle;
    LoopSource* source = CurrentLoopSource();
    const int extra = source ? source->Prepare(fds + 2, kMaxSourceFds, &limit) : 0;
    const int ready = poll(fds, nfds_t(2 + extra), limit);
    if (source) source->Dispatch(fds + 2, extra);
    if (fds[1].revents & POLLIN) {
      wakePending_ = false;
      eventfd_t n;
      (void)eventfd_read(wakeFd_, &n);
    }
    // A signal (SDL turns SIGINT and SIGTERM into a quit event while pumping, unless the
    // program installed handlers of its own first) or news from the server: pump now. A
    // time-out pumps only when a settle pump is due.
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
      touched_ = true;
    else
      lastLookMs_ = SDL_GetTicks64();  // the socket was just seen empty
    if (PumpDue()) PumpNow();
    HandleFetched();
    return true;
  }

  void Wake() override {
    if (wakePending_.exchange(true)) return;
    if (waitOnX11_) {
      if (eventfd_write(wakeFd_, 1) != 0) wakePending_ = false;
      return;
    }
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) != 1) wakePending_ = false;
  }

  void SetCursorShape(int idc) override {
    Touch();
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (idc) {
      case IDC_IBEAM:
        id = SDL_SYSTEM_CURSOR_IBEAM;
        break;
      case IDC_HAND:
        id = SDL_SYSTEM_CURSOR_HAND;
        break;
      case IDC_WAIT:
        id = SDL_SYSTEM_CURSOR_WAIT;
        break;
      case IDC_CROSS:
        id = SDL_SYSTEM_CURSOR_CROSSHAIR;
        break;
      case IDC_SIZEALL:
        id = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
      case IDC_NO:
        id = SDL_SYSTEM_CURSOR_NO;
        break;
      default:
        break;
    }
    SDL_Cursor*& c = cursors_[int(id)];
    if (!c) c = SDL_CreateSystemCursor(id);
    if (c) SDL_SetCursor(c);
  }

  // Off, SDL neither hands keys to the input method nor reports text, and it resets the
  // input method, which drops an open composition.
  void SetTextInput(bool on) override {
    if (on == textInput_) return;
    Touch();
    textInput_ = on;
    if (on) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
      composing_ = false;
      keyTakenMs_ = 0;
    }
  }

  void SetTextInputRect(RECT r) override {
    Touch();
    const int left = Pixels(r.left), top = Pixels(r.top);
    SDL_Rect s{left, top, Pixels(r.right) - left, Pixels(r.bottom) - top};
    SDL_SetTextInputRect(&s);
  }

  void WarpMouse(int x, int y) override {
    if (!window_) return;
    Touch();
    // The middle of the unit's pixels, so that it maps back to the same unit.
    SDL_WarpMouseInWindow(window_, (Pixels(x) + Pixels(x + 1) - 1) / 2,
                          (Pixels(y) + Pixels(y + 1) - 1) / 2);
  }

  bool SetClipboardText(const std::string& utf8) override {
    Touch();
    return SDL_SetClipboardText(utf8.c_str()) == 0;
  }

  bool GetClipboardText(std::string* utf8) override {
    return TakeSdlText(SDL_HasClipboardText, SDL_GetClipboardText, utf8);
  }

  bool HasClipboardText() override {
    Touch();
    return SDL_HasClipboardText() == SDL_TRUE;
  }

  bool SetPrimarySelectionText(const std::string& utf8) override {
    Touch();
    return SDL_SetPrimarySelectionText(utf8.c_str()) == 0;
  }

  bool GetPrimarySelectionText(std::string* utf8) override {
    return TakeSdlText(SDL_HasPrimarySelectionText, SDL_GetPrimarySelectionText, utf8);
  }

  // The clipboard's or the primary selection's text, through SDL's pair of calls for it.
  bool TakeSdlText(SDL_bool (*has)(), char* (*get)(), std::string* utf8) {
    Touch();
    if (!has()) return false;
    char* t = get();
    if (!t) return false;
    *utf8 = t;
    SDL_free(t);
    return true;
  }

  bool OpenDialogWindow(HWND id, RECT r, std::u16string_view title, bool modal) override {
    Touch();
    if (dialogs_.count(id)) return true;
    const int width = Pixels(std::max<int>(r.right - r.left, 1)),
              height = Pixels(std::max<int>(r.bottom - r.top, 1));
    SDL_Window* w = nullptr;
    if (spare_) {
      // The window of an earlier box, hidden since (see CloseDialogWindow).
      w = spare_;
      spare_ = nullptr;
      SDL_SetWindowTitle(w, kx::Utf16ToUtf8(title).c_str());
      SDL_SetWindowSize(w, width, height);
      SDL_SetWindowPosition(w, Pixels(r.left), Pixels(r.top));
    } else {
      w = SDL_CreateWindow(kx::Utf16ToUtf8(title).c_str(), Pixels(r.left), Pixels(r.top), width,
                           height, SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR | HighDpiFlag());
      SetWindowIcon(w);
    }
    if (!w) return false;
    if (window_) SDL_SetWindowModalFor(w, window_);  // WM_TRANSIENT_FOR on X11
    X11Connection::MarkDialog(w, modal);
    dialogs_[id] = Dialog{w, SDL_GetWindowID(w), nullptr};
    return true;
  }

  void CloseDialogWindow(HWND id) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    Touch();
    // The window is hidden and kept for the next box rather than destroyed: a key or
    // click still on its way to it (the release of the Enter that closed it) then finds a
    // window, and the next box opens sooner.
    it->second.presenter.reset();  // its renderer goes with the box, not with the window
    SDL_HideWindow(it->second.window);
    SDL_SetWindowTitle(it->second.window, "");  // nobody finds the closed box by its title
    if (spare_) SDL_DestroyWindow(spare_);
    spare_ = it->second.window;
    dialogs_.erase(it);
    // The keyboard goes back to the main window. Without a window manager SDL gave the box
    // the focus itself, and the server would leave it nowhere once the box is gone.
    if (window_ && shown_ && dialogs_.empty()) {
      SDL_RaiseWindow(window_);
      SDL_SetWindowInputFocus(window_);
    }
  }

  void ShowDialogWindow(HWND id, bool show, bool activate) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    Touch();
    SDL_Window* w = it->second.window;
    if (!show) {
      SDL_HideWindow(w);
      return;
    }
    SDL_ShowWindow(w);  // returns once the window is mapped
    if (activate) SDL_RaiseWindow(w);
  }

  void PlaceDialogWindow(HWND id, RECT r) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    Touch();
    SDL_SetWindowSize(it->second.window, Pixels(std::max<int>(r.right - r.left, 1)),
                      Pixels(std::max<int>(r.bottom - r.top, 1)));
    SDL_SetWindowPosition(it->second.window, Pixels(r.left), Pixels(r.top));
  }

  void SetDialogTitle(HWND id, std::u16string_view title) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    Touch();
    SDL_SetWindowTitle(it->second.window, kx::Utf16ToUtf8(title).c_str());
  }

  POINT DialogWindowPosition(HWND id, POINT placed) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return placed;
    int x = 0, y = 0;  // from what SDL knows, as WindowPosition
    SDL_GetWindowPosition(it->second.window, &x, &y);
    return POINT{Units(x), Units(y)};
  }

  void PresentDialogWindow(HWND id, cairo_surface_t* image) override {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    Touch();
    Dialog& d = it->second;
    if (!(SDL_GetWindowFlags(d.window) & SDL_WINDOW_SHOWN)) return;
    if (pointsAreLogical_) {
      if (!d.presenter) d.presenter = std::make_unique<PixelPresenter>();
      d.presenter->Present(d.window, image, SDL_Rect{});
      if (boxAskedNs_) ReportBoxShown();
      return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(d.window);
    if (!target) return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image), 32, cairo_image_surface_get_stride(image),
        SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(d.window);
    if (boxAskedNs_) ReportBoxShown();
  }

  void NoteMessageBox(std::u16string_view, std::u16string_view, UINT, HWND) override {
    if (std::getenv("KX_LAUNCH_NS")) boxAskedNs_ = NowNs();
  }

  bool AnswerMessageBox(HWND) override { return true; }

  bool RecordShellRequest(HWND, const std::string&, const std::string&, const std::string&,
                          const std::string&, int) override {
    return false;
  }

 private:
  struct Dialog {
    SDL_Window* window = nullptr;
    Uint32 sdlId = 0;
    std::unique_ptr<PixelPresenter> presenter;  // under Wayland on a scaled output
  };

  static long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
  }

  // Benchmarks (KX_LAUNCH_NS set) learn how long a message box took from being asked for
  // to its first frame on the screen.
  void ReportBoxShown() {
    const long long ns = NowNs() - boxAskedNs_;
    boxAskedNs_ = 0;
    std::fprintf(stderr, "kestrix: message box presented %.1f ms after it was asked for\n",
                 double(ns) / 1e6);
  }

  bool TextAllowed(const char* text) const {
    // The modifiers as of the key that gave the text: SDL's own state has already moved on
    // to the last event it read, which may be the modifier's release.
    return TextAllowedWith(keyMod_, lastKeySym_, kx::Utf8ToUtf16(text));
  }

  // The input method's pre-edit. The cursor comes in characters; the window system counts
  // UTF-16 units.
  static void Compose(const char* utf8, int start) {
    const std::u16string t = kx::Utf8ToUtf16(utf8 ? utf8 : "");
    int cursor = 0;
    for (int chars = 0; cursor < int(t.size()) && chars < start; ++chars)
      cursor += int(kx::CodePointUnits(t, size_t(cursor)));
    Sink().Composition(t, cursor);
  }

  // A window that cannot be presented would leave the program running where nobody sees
  // it: it says why and ends.
  [[noreturn]] static void CannotPresent() {
    std::fprintf(stderr, "%s: cannot show the window on this display (%s, %s)\n",
                 program_invocation_short_name, SDL_GetCurrentVideoDriver(), SDL_GetError());
    std::fflush(stderr);
    _exit(1);
  }

  // The dialog window an event belongs to (null: the top-level window or none).
  HWND DialogOf(Uint32 sdlId) const {
    for (const auto& [id, d] : dialogs_)
      if (d.sdlId == sdlId) return id;
    return nullptr;
  }
  // Whether a window event or mouse event comes from a window that is not ours now (a
  // closed dialog's, hidden): such events are dropped.
  bool FromAnotherWindow(const SDL_Event& e) const {
    Uint32 id = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        id = e.window.windowID;
        break;
      case SDL_MOUSEMOTION:
        id = e.motion.windowID;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        id = e.button.windowID;
        break;
      case SDL_MOUSEWHEEL:
        id = e.wheel.windowID;
        break;
      default:
        return false;
    }
    return id != 0 && (!window_ || id != SDL_GetWindowID(window_)) && !DialogOf(id);
  }

  // Benchmarks put the wall-clock nanoseconds at which they started the program into
  // KX_LAUNCH_NS; the first presented frame then tells how long after that it went out.
  void ReportFirstFrame() {
    firstFrameReported_ = true;
    const char* launch = std::getenv("KX_LAUNCH_NS");
    if (!launch) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - std::atoll(launch);
    std::fprintf(stderr, "kestrix: first frame presented %.1f ms after launch\n", double(ns) / 1e6);
  }

  // SDL's own housekeeping runs only while it pumps. Most of it answers what the pump
  // itself reads; two pieces fall due later with nothing on the connection to wake us:
  //  - focus changes, which SDL's X11 driver holds back for 200 ms and settles on a later
  //    pump: after a pump that found events, one more pump is due this long after;
  //  - an input method's answers, which come over its own D-Bus connection that SDL reads
  //    only while pumping: while a composition is open it pumps this often. A key the
  //    input method took (the server sent it, SDL reported no key for it) is usually
  //    answered within the same pump, but an engine may answer after its reply to the
  //    key: until that answer comes, for a short while, it pumps more often still.
  // Signals need no pump: the program's own handlers (installed before the display) wake
  // the queue, and a signal SDL did turn into a quit event interrupts the poll.
  static constexpr int kSettleAfterEventsMs = 250;
  static constexpr int kPumpWhileComposingMs = 50;
  static constexpr int kPumpForImeAnswerMs = 10;
  static constexpr int kImeAnswerAwaitedMs = 1000;
  // Descriptors of another event source (GLib's, for the accessibility bridge) watched
  // beside the connection.
  static constexpr int kMaxSourceFds = 16;
  static constexpr int kSourceAtLeastEveryMs = 50;

  // Whether reading the connection can find anything: Xlib or its transport may hold
  // events read while one of our calls waited for a reply (touched_), the socket may be
  // readable, or the periodic pump is due. Without X11 every look pumps.
  bool PumpDue() {
    if (!x11_.Attached()) return true;
    const Uint64 now = SDL_GetTicks64();
    if (touched_ || x11_.HasQueuedEvents() || MsToSettle() == 0) return true;
    // The socket is looked at once a millisecond at most; Wait's poll sees it at once.
    if (now == lastLookMs_) return false;
    lastLookMs_ = now;
    pollfd fd{x11_.Fd(), POLLIN, 0};
    return poll(&fd, 1, 0) != 0;
  }

  // Our call may wait for a reply (reading events off the connection on the way) or leave
  // requests in Xlib's buffer.
  void Touch() {
    touched_ = true;
    unflushed_ = true;
  }

  // Milliseconds until SDL is owed a pump with nothing else to wake the thread: 0 when due,
  // -1 when none is owed.
  int MsToSettle() const {
    Uint64 due = 0;
    if (composing_) due = lastPumpMs_ + kPumpWhileComposingMs;
    if (keyTakenMs_ && lastPumpMs_ < keyTakenMs_ + kImeAnswerAwaitedMs)
      due = lastPumpMs_ + kPumpForImeAnswerMs;
    if (settleAtMs_ && (!due || settleAtMs_ < due)) due = settleAtMs_;
    if (!due) return -1;
    const Uint64 now = SDL_GetTicks64();
    return due <= now ? 0 : int(due - now);
  }

  void PumpNow() {
    touched_ = false;
    unflushed_ = true;
    const Uint64 now = SDL_GetTicks64();
    lastPumpMs_ = now;
    if (settleAtMs_ && settleAtMs_ <= now) settleAtMs_ = 0;
    SDL_PumpEvents();
    // Whatever this pump found may have started something SDL settles on a later one.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) settleAtMs_ = now + kSettleAfterEventsMs;
  }

  // Hands out the events SDL has already fetched, without reading the connection.
  bool HandleFetched() {
    bool any = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      Handle(e);
      any = true;
    }
    return any;
  }

  void Handle(const SDL_Event& e) {
    if (e.type == wakeEvent_) {
      wakePending_ = false;
      return;
    }
    if (FromAnotherWindow(e)) return;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        Sink().MouseMove(Units(e.motion.x), Units(e.motion.y), DialogOf(e.motion.windowID));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        kx::display::MouseButton b = kx::display::MouseButton::Left;
        if (e.button.button == SDL_BUTTON_RIGHT)
          b = kx::display::MouseButton::Right;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
          b = kx::display::MouseButton::Middle;
        else if (e.button.button != SDL_BUTTON_LEFT)
          break;
        Sink().MouseButtonEvent(Units(e.button.x), Units(e.button.y), b,
                                e.type == SDL_MOUSEBUTTONDOWN, DialogOf(e.button.windowID));
        break;
      }
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (dy) Sink().MouseWheel(Units(x), Units(y), dy * WHEEL_DELTA, DialogOf(e.wheel.windowID));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.type == SDL_KEYDOWN) {
          lastKeySym_ = e.key.keysym.sym;
          keyTakenMs_ = 0;  // the key is ours, not the input method's
        }
        keyMod_ = e.key.keysym.mod;
        if (UINT vk = VirtualKey(e.key.keysym, serverNumLock_))
          Sink().Key(vk, e.type == SDL_KEYDOWN, Modifiers(e.key.keysym.mod));
        break;
      case SDL_SYSWMEVENT:
        if (int n = X11Connection::NumLockOfKeyEvent(e.syswm.msg); n >= 0) {
          serverNumLock_ = n;
          // SDL reports the key right after this event unless an input method takes it.
          if (X11Connection::IsKeyPress(e.syswm.msg)) keyTakenMs_ = SDL_GetTicks64();
        }
        break;
      case SDL_TEXTEDITING:
        keyTakenMs_ = 0;  // the input method answered
        composing_ = e.edit.text[0] != 0;
        Compose(e.edit.text, e.edit.start);
        break;
      case SDL_TEXTEDITING_EXT:
        keyTakenMs_ = 0;
        composing_ = e.editExt.text && e.editExt.text[0] != 0;
        Compose(e.editExt.text, e.editExt.start);
        SDL_free(e.editExt.text);
        break;
      case SDL_TEXTINPUT:
        keyTakenMs_ = 0;
        composing_ = false;
        if (TextAllowed(e.text.text)) Sink().Text(kx::Utf8ToUtf16(e.text.text));
        break;
      case SDL_QUIT:
        Sink().Close();
        break;
      case SDL_WINDOWEVENT: {
        const HWND from = DialogOf(e.window.windowID);
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            Sink().CloseWindow(from);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Sink().Exposed();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            Sink().MouseOutside();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Sink().Activate(true, from);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Sink().Activate(false, from);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  gdi::ScaleGrid scale_;
  bool scaleKnown_ = false;        // the desktop is asked once, when the first window opens
  bool pointsAreLogical_ = false;  // Wayland on a scaled output: see Scale
  PixelPresenter presenter_;       // the top-level window's, when pointsAreLogical_
  bool firstFrameReported_ = false;
  X11Connection x11_;
  bool touched_ = true;    // one of our calls may have read events off the connection
  bool unflushed_ = true;  // requests may wait in Xlib's buffer
  Uint64 lastPumpMs_ = 0;
  Uint64 settleAtMs_ = 0;   // a pump SDL is owed at this time (0: none)
  bool composing_ = false;  // an input method's composition is open
  bool textInput_ = false;  // text input started (SDL_StartTextInput)
  Uint64 keyTakenMs_ = 0;   // when an input method took a key it has not answered yet
  Uint64 lastLookMs_ = 0;
  int wakeFd_ = -1;
  std::atomic<bool> waitOnX11_{false};  // Wake is called from any thread
  SDL_Surface* lastTarget_ = nullptr;
  int putWidth_ = 0, putHeight_ = 0;  // of the back buffer last put on the window
  bool shown_ = false;
  Uint32 wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};
  std::map<int, SDL_Cursor*> cursors_;
  std::map<HWND, Dialog> dialogs_;
  SDL_Window* spare_ = nullptr;  // a closed dialog's window, hidden
  long long boxAskedNs_ = 0;
  SDL_Keycode lastKeySym_ = 0;  // of the last key pressed, for the text it gives
  Uint16 keyMod_ = 0;           // the modifiers of the last key event
  int serverNumLock_ = -1;      // NumLock as the X server saw the last key; -1: unknown
};

}  // namespace

Backend* CreateSdlBackend() {
  auto* b = new SdlBackend;
  if (!b->Init()) {
    delete b;
    return nullptr;
  }
  return b;
}

}  // namespace kx::display
