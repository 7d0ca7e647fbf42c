/*
 * Decodes the PNG icon that is linked into the program and sets it as the icon of an SDL window.
 * ReadPng feeds cairo's PNG stream decoder from a cursor over the embedded bytes. SetWindowIcon
 * converts the decoded pixels from premultiplied to straight alpha and passes them to SDL as an
 * ARGB8888 surface.
 */
#include "platform/display/sdl/WindowIcon.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kx::display {

extern const unsigned char kWindowIconPng[];
extern const size_t kWindowIconPngSize;

namespace {

// A cursor over the embedded bytes: `next` is the next byte to hand out and `left` is how many
// bytes remain.
struct PngReader {
  const unsigned char* next;
  size_t left;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // A request that goes past the end fails instead of reading outside the array, and cairo then
  // reports a read error.
  if (length > r->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->next, length);
  r->next += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool SetWindowIcon(SDL_Window* window) {
  if (!window) return false;
  PngReader reader{kWindowIconPng, kWindowIconPngSize};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  bool ok = false;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) {
    // The flush makes sure cairo has finished writing the pixels before they are read directly.
    cairo_surface_flush(png);
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    // cairo keeps premultiplied alpha; SDL's icon takes straight alpha.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
      // Rows are `stride` bytes apart, which can be more than width * 4, while the output is
      // packed at exactly width * 4 bytes per row.
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      for (int x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        const uint32_t a = p >> 24;
        uint32_t out = 0;
        if (a == 255) {
          out = p;
        } else if (a > 0) {
          auto straight = [a](uint32_t c) {
            // Each channel is divided by alpha with rounding and capped at 255. For example, a =
            // 128 and c = 64 give (16320 + 64) / 128 = 128.
            return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
          };
          out = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
                straight(p & 0xFF);
        }
        pixels[size_t(y) * size_t(width) + size_t(x)] = out;
      }
    }
    // The surface only wraps `pixels`, which must outlive it. It is freed right after
    // SDL_SetWindowIcon and before `pixels` goes out of scope.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
      ok = true;
    }
  }
  cairo_surface_destroy(png);
  return ok;
}

}  // namespace kx::display
