// The bridge between GDI handles and cairo, and image decoding into cairo surfaces: the
// public interop of the platform for the window system and for the 2-D drawing layer
// (marquee/), the one layer above the platform allowed to see cairo.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string_view>

#include "platform/gdi/Gdi.h"

namespace kx {

// A DC drawing on `surface` (an ARGB32 or RGB24 image surface, referenced for the DC's
// life). Device point (0, 0) is `origin` in surface pixels; `clip` is the system clip in
// device units (e.g. a window's visible client area), which SelectClipRgn can only narrow.
// Free it with DeleteDC.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, RECT clip);
// Replaces the system clip of a surface DC with a region (device units; copied). nullptr
// restores the rectangle given at creation.
void SetSurfaceDCClip(HDC hdc, const cairo_region_t* clip);

// A bitmap over an existing image surface (referenced, not copied).
HBITMAP CreateBitmapForSurface(cairo_surface_t* surface);
// The image surface of a bitmap (borrowed; valid while the bitmap lives).
cairo_surface_t* BitmapSurface(HBITMAP bitmap);

// The surface a DC draws on (the selected bitmap's, or the window surface); borrowed.
cairo_surface_t* DCSurface(HDC hdc);
// Where device point (0, 0) of the DC lies on its surface.
POINT DCOrigin(HDC hdc);
// The effective clip (system clip ∩ clip region, limited to the surface) in device units.
// The caller destroys it with cairo_region_destroy.
cairo_region_t* DCClipRegion(HDC hdc);
// A cairo context on the DC's surface whose user space is the DC's logical coordinates
// (origin, window/viewport mapping) and whose clip is the DC's effective clip. The caller
// destroys it with cairo_destroy. Drawing through it is seen by later GDI calls.
// nullptr for an invalid DC.
cairo_t* CreateDCContext(HDC hdc);

// A picture decoded from bytes in memory (PNG, JPEG, BMP, GIF, ...). The decoders
// (SDL2_image and the format libraries under it) are opened with the first picture, not
// with the program, which mostly shows none.
struct DecodedImage {
  cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied; owned by the caller
  int bitsPerPixel = 0;                // of the encoded picture
  uint32_t pixelFormat = 0;            // the decoder's own format code
  bool hasPalette = false;
  bool hasAlpha = false;
};
enum class DecodeStatus { Ok, UnknownFormat, OutOfMemory };
// Empty bytes, undecodable bytes and missing decoders give UnknownFormat. So does a
// picture whose size cannot be read from its header, or whose header claims more than
// kMaxPictureSide pixels a side or kMaxPicturePixels in all (for a GIF: its screen or any
// frame, and a frame reaching past its screen): such a picture is refused before any pixel
// memory is taken. Nothing is written to stderr.
DecodeStatus DecodeImage(std::string_view bytes, DecodedImage* out);

inline constexpr int64_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;

// The sizes a picture's header claims, read without decoding.
enum class PictureKind { Unknown, Png, Bmp, Gif, Jpeg };
struct PictureHeader {
  PictureKind kind = PictureKind::Unknown;
  int64_t width = 0, height = 0;
  bool withinLimits = false;  // every size claimed lies within the limits above
};
PictureHeader ReadPictureHeader(std::string_view bytes);
// How many pictures this process has handed to a decoder (for diagnostics: a picture
// shown again is drawn from its kept pixels, not decoded anew).
uint64_t DecoderRuns();

}  // namespace kx
