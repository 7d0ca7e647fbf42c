// Picture decoding from memory into cairo image surfaces, over SDL2_image opened lazily.
#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <dlfcn.h>

#include "platform/gdi/CairoInterop.h"

namespace kx {
namespace {

// Null when the decoders are missing.
decltype(&IMG_Load_RW) ImageDecoder() {
  static const auto decode = []() -> decltype(&IMG_Load_RW) {
    void* library = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    return reinterpret_cast<decltype(&IMG_Load_RW)>(dlsym(library, "IMG_Load_RW"));
  }();
  return decode;
}

}  // namespace

DecodeStatus DecodeImage(std::string_view bytes, DecodedImage* out) {
  *out = DecodedImage{};
  if (bytes.empty()) return DecodeStatus::UnknownFormat;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* decoded = nullptr;
  if (rw) {
    if (auto decode = ImageDecoder())
      decoded = decode(rw, 1);
    else
      SDL_RWclose(rw);
  }
  if (!decoded) return DecodeStatus::UnknownFormat;
  const SDL_PixelFormat* f = decoded->format;
  out->bitsPerPixel = f->BitsPerPixel;
  out->pixelFormat = f->format;
  out->hasPalette = f->palette != nullptr;
  out->hasAlpha = f->Amask != 0 || SDL_ISPIXELFORMAT_ALPHA(f->format);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) return DecodeStatus::OutOfMemory;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    SDL_FreeSurface(argb);
    return DecodeStatus::OutOfMemory;
  }
  // Cairo keeps premultiplied alpha; SDL's ARGB8888 is the same word layout, unmultiplied.
  uint8_t* data = cairo_image_surface_get_data(surface);
  int outStride = cairo_image_surface_get_stride(surface);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + y * outStride);
    for (int x = 0; x < argb->w; ++x) {
      uint32_t p = src[x], a = p >> 24;
      if (a == 255) {
        dst[x] = p;
      } else {
        auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255; };
        dst[x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
      }
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  cairo_surface_mark_dirty(surface);
  out->surface = surface;
  return DecodeStatus::Ok;
}

}  // namespace kx
