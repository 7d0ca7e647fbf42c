// Picture decoding from memory into cairo image surfaces. A picture's size is read from
// its header first and checked against the limits, so that a few bytes claiming billions
// of pixels never reach a decoder. PNG goes through cairo's reader (its libpng handlers
// report failures as values, never on stderr); BMP, GIF and JPEG through SDL2_image,
// opened lazily, whose loaders for those formats report through SDL_SetError only.
#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <dlfcn.h>
#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/CairoInterop.h"

namespace kx {
namespace {

std::atomic<uint64_t> decoderRuns{0};

// Null when the decoders are missing.
decltype(&IMG_Load_RW) ImageDecoder() {
  static const auto decode = []() -> decltype(&IMG_Load_RW) {
    void* library = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    return reinterpret_cast<decltype(&IMG_Load_RW)>(dlsym(library, "IMG_Load_RW"));
  }();
  return decode;
}

bool Within(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

uint32_t Be32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint32_t Be16(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1]));
}
uint32_t Le16(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Le32(std::string_view b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}

void ReadPng(std::string_view b, PictureHeader& h) {
  // Signature, then the first chunk, which must be a whole IHDR (13 bytes and a CRC).
  if (b.size() < 33 || b.substr(12, 4) != "IHDR") return;
  h.width = Be32(b, 16);
  h.height = Be32(b, 20);
  h.withinLimits = Within(h.width, h.height);
}

void ReadBmp(std::string_view b, PictureHeader& h) {
  if (b.size() < 26) return;
  const uint32_t infoSize = Le32(b, 14);
  if (infoSize == 12) {  // the old core header: 16-bit sizes
    h.width = int16_t(Le16(b, 18));
    h.height = int16_t(Le16(b, 20));
  } else {
    h.width = int32_t(Le32(b, 18));
    h.height = int32_t(Le32(b, 22));
  }
  // A negative height stores the rows top-down; its size is the magnitude.
  h.width = std::llabs(h.width);
  h.height = std::llabs(h.height);
  h.withinLimits = Within(h.width, h.height);
}

// The logical screen and every frame: each must lie within the limits, and a frame must
// lie within its screen (the decoder would otherwise size its buffers by the frame).
void ReadGif(std::string_view b, PictureHeader& h) {
  if (b.size() < 13) return;
  h.width = Le16(b, 6);
  h.height = Le16(b, 8);
  if (!Within(h.width, h.height)) return;
  size_t at = 13;
  auto skipTable = [&](uint8_t flags) {
    if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
  };
  auto skipSubBlocks = [&] {
    while (at < b.size()) {
      const size_t n = uint8_t(b[at]);
      at += 1 + n;
      if (n == 0) return;
    }
  };
  skipTable(uint8_t(b[10]));
  while (at < b.size()) {
    const uint8_t introducer = uint8_t(b[at]);
    if (introducer == 0x3B) break;  // trailer
    if (introducer == 0x21) {       // extension: label, then sub-blocks
      at += 2;
      skipSubBlocks();
    } else if (introducer == 0x2C) {  // frame descriptor
      if (at + 10 > b.size()) break;
      const int64_t left = Le16(b, at + 1), top = Le16(b, at + 3);
      const int64_t width = Le16(b, at + 5), height = Le16(b, at + 7);
      if (!Within(width, height) || left + width > h.width || top + height > h.height) return;
      const uint8_t flags = uint8_t(b[at + 9]);
      at += 10;
      skipTable(flags);
      if (at >= b.size()) break;
      // The LZW minimum code size is 2 to 8 in a well-formed file; the decoder sizes its
      // code tables by it and is not to be trusted with anything else.
      const uint8_t codeSize = uint8_t(b[at]);
      if (codeSize < 2 || codeSize > 8) return;
      at += 1;
      skipSubBlocks();
    } else {
      // A byte that starts no block: the decoder would skip on, but its frame handling
      // past such bytes is not to be trusted with hostile input; a well-formed file has
      // none, so the picture is refused.
      return;
    }
  }
  h.withinLimits = true;
}

// Every frame header (SOFn) before the scan data.
void ReadJpeg(std::string_view b, PictureHeader& h) {
  size_t at = 2;
  bool seen = false;
  while (at + 4 <= b.size()) {
    if (uint8_t(b[at]) != 0xFF) return;
    const uint8_t marker = uint8_t(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
    const size_t length = Be16(b, at + 2);
    if (length < 2) return;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return;
      h.height = Be16(b, at + 5);
      h.width = Be16(b, at + 7);
      if (!Within(h.width, h.height)) return;
      seen = true;
    }
    at += 2 + length;
  }
  h.withinLimits = seen;
}

// Premultiplies SDL's ARGB8888 (unmultiplied, same word layout) into a cairo surface.
DecodeStatus FromSdl(SDL_Surface* decoded, DecodedImage* out) {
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

// The encoded bytes as a stream for the decoders' read callbacks.
struct ByteReader {
  std::string_view bytes;
  size_t at = 0;
  // Copies up to `n` of the next bytes; returns how many there were.
  size_t Take(void* to, size_t n) {
    n = std::min(n, bytes.size() - at);
    std::memcpy(to, bytes.data() + at, n);
    at += n;
    return n;
  }
};

int ReadGifBytes(GifFileType* gif, GifByteType* data, int length) {
  return int(static_cast<ByteReader*>(gif->UserData)->Take(data, size_t(std::max(length, 0))));
}

// The first frame of a GIF, by giflib's record reader: nothing after that frame is
// decoded (a file of many large frames costs one), and a frame without a colour table is
// refused. The facts reported are those of the paletted picture it is.
DecodeStatus DecodeGif(std::string_view bytes, DecodedImage* out) {
  ByteReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadGifBytes, &error);
  if (!gif) return DecodeStatus::UnknownFormat;
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  } closer{gif};
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return DecodeStatus::UnknownFormat;
    if (type == TERMINATE_RECORD_TYPE) return DecodeStatus::UnknownFormat;  // no frame
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return DecodeStatus::UnknownFormat;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return DecodeStatus::UnknownFormat;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return DecodeStatus::UnknownFormat;
    if (DGifGetImageDesc(gif) != GIF_OK) return DecodeStatus::UnknownFormat;
    break;
  }
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  const int w = frame.Width, h = frame.Height;
  if (!colours || !colours->Colors || w <= 0 || h <= 0 || !Within(w, h))
    return DecodeStatus::UnknownFormat;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return DecodeStatus::OutOfMemory;
  }
  std::vector<GifPixelType> line(size_t(w), 0);
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // An interlaced frame stores its rows in four passes.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  // Data that ends early or breaks off leaves the rows not reached transparent, as a
  // browser shows a GIF cut short.
  bool readable = true;
  for (int pass = 0; pass < passes && readable; ++pass) {
    const int first = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
    for (int y = first; y < h; y += step) {
      if (DGifGetLine(gif, line.data(), w) != GIF_OK) {
        readable = false;
        break;
      }
      auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
      for (int x = 0; x < w; ++x) {
        const int index = line[size_t(x)];
        if (index == transparent) {
          row[x] = 0;
        } else if (index < colours->ColorCount) {
          const GifColorType& c = colours->Colors[index];
          row[x] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        } else {
          row[x] = 0xFF000000u;  // an index past the table: black
        }
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  out->bitsPerPixel = 8;
  out->pixelFormat = SDL_PIXELFORMAT_INDEX8;
  out->hasPalette = true;
  out->hasAlpha = false;
  out->surface = surface;
  return DecodeStatus::Ok;
}

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  return static_cast<ByteReader*>(closure)->Take(data, length) == length ? CAIRO_STATUS_SUCCESS
                                                                         : CAIRO_STATUS_READ_ERROR;
}

DecodeStatus DecodePng(std::string_view bytes, DecodedImage* out) {
  ByteReader reader{bytes};
  cairo_surface_t* read = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
  const cairo_status_t status = cairo_surface_status(read);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(read);
    return status == CAIRO_STATUS_NO_MEMORY ? DecodeStatus::OutOfMemory
                                            : DecodeStatus::UnknownFormat;
  }
  // Always ARGB32 for the drawing layer (the reader gives RGB24 for opaque pictures).
  const int w = cairo_image_surface_get_width(read), h = cairo_image_surface_get_height(read);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    cairo_surface_destroy(read);
    return DecodeStatus::OutOfMemory;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, read, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(read);
  cairo_surface_flush(surface);
  // The facts of the encoded picture, from its header (bit depth at 24, colour type at 25),
  // in the terms the other formats report them.
  const uint8_t colourType = uint8_t(bytes[25]);
  const bool transparency = bytes.find("tRNS") != std::string_view::npos;
  out->hasPalette = colourType == 3 || colourType == 0;
  out->hasAlpha = colourType == 4 || colourType == 6 || (colourType == 2 && transparency);
  if (out->hasPalette) {
    out->bitsPerPixel = 8;
    out->pixelFormat = SDL_PIXELFORMAT_INDEX8;
  } else if (out->hasAlpha) {
    out->bitsPerPixel = 32;
    out->pixelFormat = SDL_PIXELFORMAT_RGBA32;
  } else {
    out->bitsPerPixel = 24;
    out->pixelFormat = SDL_PIXELFORMAT_RGB24;
  }
  out->surface = surface;
  return DecodeStatus::Ok;
}

}  // namespace

PictureHeader ReadPictureHeader(std::string_view b) {
  PictureHeader h;
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1A\n")) {
    h.kind = PictureKind::Png;
    ReadPng(b, h);
  } else if (starts("BM")) {
    h.kind = PictureKind::Bmp;
    ReadBmp(b, h);
  } else if (starts("GIF87a") || starts("GIF89a")) {
    h.kind = PictureKind::Gif;
    ReadGif(b, h);
  } else if (starts("\xFF\xD8")) {
    h.kind = PictureKind::Jpeg;
    ReadJpeg(b, h);
  }
  return h;
}

uint64_t DecoderRuns() {
  return decoderRuns.load(std::memory_order_relaxed);
}

DecodeStatus DecodeImage(std::string_view bytes, DecodedImage* out) {
  *out = DecodedImage{};
  const PictureHeader header = ReadPictureHeader(bytes);
  if (header.kind == PictureKind::Unknown || !header.withinLimits)
    return DecodeStatus::UnknownFormat;
  decoderRuns.fetch_add(1, std::memory_order_relaxed);
  if (header.kind == PictureKind::Png) return DecodePng(bytes, out);
  if (header.kind == PictureKind::Gif) return DecodeGif(bytes, out);
  if (bytes.size() > size_t(INT32_MAX)) return DecodeStatus::UnknownFormat;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* decoded = nullptr;
  if (rw) {
    if (auto decode = ImageDecoder())
      decoded = decode(rw, 1);
    else
      SDL_RWclose(rw);
  }
  if (!decoded) return DecodeStatus::UnknownFormat;
  // The decoder's result is checked too: the header is all that was read before.
  if (!Within(decoded->w, decoded->h)) {
    SDL_FreeSurface(decoded);
    return DecodeStatus::UnknownFormat;
  }
  return FromSdl(decoded, out);
}

}  // namespace kx
