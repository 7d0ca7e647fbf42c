/*
 * Decodes encoded image bytes into a cairo image surface that the image owns, records the pixel
 * details the decoder reports, and labels the container format by its leading bytes.
 * TGPBitmap::GetPixel reads one pixel back as unpremultiplied ARGB. TGPImageAttributes holds the
 * colour key range that TGPGraphics::DrawImage applies.
 */
#include "marquee/GPImage.h"

#include <cairo.h>

#include <cstring>

#include "platform/gdi/CairoInterop.h"

namespace {

TGPImageFormat Sniff(std::string_view b) {
  // substr clamps to the input's length, so input shorter than a signature compares unequal.
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("BM")) return ifBmp;
  if (starts("\x89PNG")) return ifPng;
  if (starts("\xFF\xD8\xFF")) return ifJpeg;
  if (starts("GIF8")) return ifGif;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ifTiff;
  if (starts(std::string_view("\0\0\1\0", 4))) return ifIcon;
  return ifOther;
}

}  // namespace

TGPImage::TGPImage(std::string_view bytes) {
  if (bytes.empty()) {
    lastResult = loadStatus = InvalidParameter;
    return;
  }
  kx::DecodedImage decoded;
  kx::DecodeStatus status = kx::DecodeImage(bytes, &decoded);
  // An out-of-memory failure maps to OutOfMemory; every other decoder failure maps to
  // UnknownImageFormat.
  if (status != kx::DecodeStatus::Ok) {
    lastResult = loadStatus =
        status == kx::DecodeStatus::OutOfMemory ? OutOfMemory : UnknownImageFormat;
    return;
  }
  // The format comes from the leading bytes, separately from the decoder, so an image that decodes
  // can still read as ifOther.
  format_ = Sniff(bytes);
  pixelDepth_ = decoded.bitsPerPixel;
  pixelFormat_ = int(decoded.pixelFormat);
  hasPalette_ = decoded.hasPalette;
  hasAlpha_ = decoded.hasAlpha;
  surface_ = decoded.surface;
  width_ = uint32_t(cairo_image_surface_get_width(surface_));
  height_ = uint32_t(cairo_image_surface_get_height(surface_));
}

TGPImage::~TGPImage() {
  if (surface_) cairo_surface_destroy(surface_);
}

Status TGPBitmap::GetPixel(int x, int y, ARGB* color) {
  // A null output or coordinates outside the image record InvalidParameter.
  if (!color || !surface_ || x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_)
    return lastResult = InvalidParameter;
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  uint32_t p =
      reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface_))[x];
  uint32_t a = p >> 24;
  // Unpremultiplies as DrawImage's colour key does: alpha 128 with stored green 64 reads back as
  // 128.
  if (a && a < 255) {
    auto un = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) & 0xFF; };
    p = (a << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
  }
  *color = p;
  return Ok;
}

Status TGPImageAttributes::SetColorKey(ARGB low, ARGB high) {
  hasKey_ = true;
  low_ = low;
  high_ = high;
  return Ok;
}

Status TGPImageAttributes::ClearColorKey() {
  hasKey_ = false;
  return Ok;
}
