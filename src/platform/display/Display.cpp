// Choosing the display back end, and the pixels of the top-level window.
#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/display/Display.h"
#include "platform/display/DisplayBackend.h"
#include "platform/kernel/Kernel.h"

namespace kx::display {
namespace {

// Owned here and set on the UI thread. Other threads (posting to the UI queue) only read
// the published pointer and the display thread, hence the atomics.
std::unique_ptr<Backend> gBackend;
std::atomic<Backend*> gPublished{nullptr};
std::atomic<DWORD> gDisplayThread{0};
std::atomic<WindowSystemSink*> gWindowSystem{nullptr};

// Install(nullptr) deletes the current back end and leaves none; gPublished is cleared first so a
// load during the deletion finds null, and set again only once gBackend owns the new one.
void Install(Backend* b) {
  gPublished = nullptr;
  gBackend.reset(b);
  gPublished = b;
}

}  // namespace

Backend* ActiveOrNull() {
  return gPublished.load();
}

Backend& Active() {
  if (!gBackend) {
    // Unlike InitDisplay, this fallback leaves the kernel clock alone; a failed SDL start (null)
    // also ends in headless.
    Backend* b = DisplayAvailable() ? CreateSdlBackend() : nullptr;
    Install(b ? b : CreateHeadlessBackend());
  }
  return *gBackend;
}

void SetWindowSystem(WindowSystemSink* sink) {
  gWindowSystem = sink;
}
WindowSystemSink* WindowSystem() {
  return gWindowSystem.load();
}

DWORD DisplayThread() {
  return gDisplayThread.load();
}
void SetDisplayThread(DWORD thread) {
  gDisplayThread = thread;
}

}  // namespace kx::display

namespace kx {

bool InitDisplay(DisplayKind kind) {
  using namespace kx::display;
  // Once chosen, the back end is never replaced here: asking for the same kind reports success,
  // any other kind false.
  if (gBackend) return gBackend->Kind() == kind;
  if (kind == DisplayKind::Sdl) {
    Backend* b = CreateSdlBackend();
    if (b) Install(b);
    return b != nullptr;
  }
  if (kind == DisplayKind::Headless) {
    kx::UseVirtualClock(true);
    Install(CreateHeadlessBackend());
    return true;
  }
  return false;
}

DisplayKind CurrentDisplay() {
  auto* b = display::ActiveOrNull();
  return b ? b->Kind() : DisplayKind::None;
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void ShutdownDisplay() {
  // Windows go first, while the back end holding their display resources still exists; then the
  // back end is deleted and the display thread forgotten, so the next Active() chooses afresh.
  if (auto* ws = display::WindowSystem()) ws->DestroyAllWindows();
  display::Install(nullptr);
  display::gDisplayThread = 0;
}

namespace {

Image ImageOf(cairo_surface_t* s) {
  Image img;
  // Flushing finishes cairo's pending drawing before the raw bytes are read.
  cairo_surface_flush(s);
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  // Rows lie stride bytes apart, which can be more than width*4, so each row is copied separately
  // into the packed width*height vector.
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  img.pixels.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < img.width; ++x)
      img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = row[x];
  }
  return img;
}

}  // namespace

Image CaptureTopLevel() {
  auto* ws = display::WindowSystem();
  if (!ws) return Image{};
  // The sink hands over a new reference, destroyed here after the copy; a null surface (no
  // top-level window) gives an empty Image.
  cairo_surface_t* s = ws->ComposeTopLevel();
  if (!s) return Image{};
  Image img = ImageOf(s);
  cairo_surface_destroy(s);
  return img;
}

Image CaptureDialog(HWND dialog) {
  auto* ws = display::WindowSystem();
  if (!ws) return Image{};
  cairo_surface_t* s = ws->ComposeDialog(dialog);
  if (!s) return Image{};
  Image img = ImageOf(s);
  cairo_surface_destroy(s);
  return img;
}

bool SavePng(const Image& image, const std::string& path) {
  // An empty Image, as the captures return on failure, writes no file.
  if (image.width <= 0 || image.height <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < image.width; ++x)
      row[x] = image.At(x, y);
  }
  // Tells cairo its data was written directly, before it encodes the PNG.
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace kx
