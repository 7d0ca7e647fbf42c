// Picture decoding: sizes read from headers, pictures over the limits refused before any
// decoder runs, and undecodable bytes refused without a word on stderr.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/CairoInterop.h"

namespace {

using kx::DecodedImage;
using kx::DecodeImage;
using kx::DecodeStatus;
using kx::PictureKind;

// Most significant byte first, so Be32(16384) gives the bytes 00 00 40 00, the order PNG and the
// chunk length use.
std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// Keeps only the low 16 bits, low byte first; higher bits of v are dropped.
std::string Le16(uint32_t v) {
  return {char(v), char(v >> 8)};
}
// Two Le16 halves, low half first, so Le32(54) gives 36 00 00 00.
std::string Le32(uint32_t v) {
  return Le16(v) + Le16(v >> 16);
}

// Builds one PNG chunk: the length counts only the data and not the type, and the CRC covers type
// and data but not the length.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  // zlib's crc32 started from 0 gives the standard CRC-32, so a changed byte in type or data no
  // longer matches the stored value.
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
}

// An 8-bit grey PNG of w x h pixels, every pixel `grey`.
std::string Png(uint32_t w, uint32_t h, char grey = 0) {
  // Each row is a zero filter byte followed by w grey bytes; a 3 x 2 picture gives two rows of 4
  // bytes, 8 in all.
  std::string raw;
  for (uint32_t y = 0; y < h; ++y)
    raw += '\0' + std::string(w, grey);
  // compressBound is the worst-case output size, so compress cannot run out of room; size is then
  // cut to the bytes actually written, which the IDAT chunk takes.
  std::vector<Bytef> packed(compressBound(uLong(raw.size())));
  uLongf size = packed.size();
  compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  // Width and height big-endian, then five fixed bytes: 13 bytes of IHDR data.
  const std::string ihdr = Be32(w) + Be32(h) + std::string("\x08\x00\x00\x00\x00", 5);
  return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", ihdr) +
         Chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), size)) +
         Chunk("IEND", "");
}

// Only the header of a PNG claiming w x h pixels.
std::string PngHeader(uint32_t w, uint32_t h) {
  // Signature (8) + length (4) + type (4) + data (13) + CRC (4) makes 33 bytes; the
  // PngHeaderCutShort case keeps 25, which ends just after both sizes, before the rest of IHDR and
  // its CRC.
  return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\0\0\0\0", 5));
}

// A 24-bit BMP header (40-byte info header) and `extra` bytes of pixels.
std::string Bmp(int32_t w, int32_t h, size_t extra = 24) {
  // A 14-byte file header and a 40-byte info header put the pixels at offset 54. Width and height
  // are cast to unsigned bits, so a negative height keeps its two's-complement form. The default
  // 24 bytes fit Bmp(3, 2): 3 pixels of 3 bytes is 9, padded to 12 per row, times 2 rows.
  std::string b = "BM" + Le32(uint32_t(54 + extra)) + Le32(0) + Le32(54) + Le32(40) +
                  Le32(uint32_t(w)) + Le32(uint32_t(h)) + Le16(1) + Le16(24) + Le32(0) +
                  Le32(uint32_t(extra));
  // Pads with zero bytes to exactly the size written into the header.
  b.resize(54 + extra, '\0');
  return b;
}

// 12-byte core header with 16-bit sizes, so pixels start at 14 + 12 = 26 and the file is 38 bytes.
std::string OldBmp(int16_t w, int16_t h) {
  std::string b = "BM" + Le32(26 + 12) + Le32(0) + Le32(26) + Le32(12) + Le16(uint16_t(w)) +
                  Le16(uint16_t(h)) + Le16(1) + Le16(24);
  b.resize(26 + 12, '\0');
  return b;
}

// A GIF with a screen of sw x sh and one frame of fw x fh at (left, top), its data coded
// with the given LZW minimum code size.
std::string Gif(uint16_t sw, uint16_t sh, uint16_t left, uint16_t top, uint16_t fw, uint16_t fh,
                char codeSize = 2) {
  // codeSize is written unchecked, so the cases can hand the header reader 0, 9 or 73. The final
  // five fixed bytes carry the frame data and end of file, and code only the first pixel, which
  // the cut test below relies on.
  return "GIF89a" + Le16(sw) + Le16(sh) + std::string("\x80\0\0", 3) +
         std::string("\0\0\0\xFF\xFF\xFF", 6) +                   // two-colour table
         std::string("\x21\xF9\x04\0\0\0\0\0", 8) +               // graphic control
         "\x2C" + Le16(left) + Le16(top) + Le16(fw) + Le16(fh) +  // frame
         std::string(1, '\0') + std::string(1, codeSize) + std::string("\x02\x44\x01\0\x3B", 5);
}

// The size sits between fixed bytes, height before width, each high byte first; Jpeg(65000, 65000)
// claims 4,225,000,000 pixels.
std::string Jpeg(uint16_t w, uint16_t h) {
  return std::string("\xFF\xD8\xFF\xE0\0\x04\0\0\xFF\xC0\0\x0B\x08", 13) +
         std::string{char(h >> 8), char(h), char(w >> 8), char(w)} +
         std::string("\x01\x01\x11\0\xFF\xD9", 6);
}

// A missing or unreadable file yields an empty string, which the bomb test asserts against.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// name becomes the test's suffix through the lambda in INSTANTIATE_TEST_SUITE_P, so each must be
// unique and a valid test name.
struct HeaderCase {
  const char* name;
  std::string bytes;
  PictureKind kind;
  bool within;
};

class PictureHeader : public testing::TestWithParam<HeaderCase> {};

// Only the header reader runs here; sizes are printed on failure to show what it read.
TEST_P(PictureHeader, SizesOverTheLimitsAreToldFromTheHeaderAlone) {
  const kx::PictureHeader h = kx::ReadPictureHeader(GetParam().bytes);
  EXPECT_EQ(h.kind, GetParam().kind);
  EXPECT_EQ(h.withinLimits, GetParam().within) << h.width << " x " << h.height;
}

// The PNG cases pin the limits: 16384 x 4096 (67,108,864 pixels) passes, a side of 16385 fails,
// and 16000 x 16000 (256,000,000) fails on pixel count alone. INT32_MIN as height has no positive
// int32 counterpart. Code sizes 2 and 8 pass; 0, 9 and 73 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeader,
    testing::Values(
        HeaderCase{"PngSmall", PngHeader(4, 4), PictureKind::Png, true},
        HeaderCase{"PngAtTheLimits", PngHeader(16384, 4096), PictureKind::Png, true},
        HeaderCase{"PngSideTooLong", PngHeader(16385, 1), PictureKind::Png, false},
        HeaderCase{"PngTooManyPixels", PngHeader(16000, 16000), PictureKind::Png, false},
        HeaderCase{"PngHugeUnsigned", PngHeader(0xFFFFFFFFu, 1), PictureKind::Png, false},
        HeaderCase{"PngHeaderCutShort", PngHeader(4, 4).substr(0, 25), PictureKind::Png, false},
        HeaderCase{"PngWithoutHeaderChunk", std::string("\x89PNG\r\n\x1A\n", 8), PictureKind::Png,
                   false},
        HeaderCase{"BmpSmall", Bmp(3, 2), PictureKind::Bmp, true},
        HeaderCase{"BmpTopDownSmall", Bmp(3, -2), PictureKind::Bmp, true},
        HeaderCase{"BmpBillionsOfRows", Bmp(3, 1700000000), PictureKind::Bmp, false},
        HeaderCase{"BmpBillionsOfRowsTopDown", Bmp(3, -1700000000), PictureKind::Bmp, false},
        HeaderCase{"BmpMostNegativeHeight", Bmp(3, INT32_MIN), PictureKind::Bmp, false},
        HeaderCase{"BmpOldHeaderSmall", OldBmp(2, 2), PictureKind::Bmp, true},
        HeaderCase{"BmpOldHeaderTooWide", OldBmp(32000, 1), PictureKind::Bmp, false},
        HeaderCase{"BmpTruncatedHeader", std::string("BM\0\0", 4), PictureKind::Bmp, false},
        HeaderCase{"GifSmall", Gif(5, 3, 0, 0, 5, 3), PictureKind::Gif, true},
        HeaderCase{"GifScreenTooLarge", Gif(60000, 60000, 0, 0, 1, 1), PictureKind::Gif, false},
        HeaderCase{"GifFrameWiderThanItsScreen", Gif(5, 3, 0, 0, 14597, 1377), PictureKind::Gif,
                   false},
        HeaderCase{"GifFrameOutsideItsScreen", Gif(5, 3, 4, 0, 2, 3), PictureKind::Gif, false},
        HeaderCase{"GifCodeSizeEight", Gif(5, 3, 0, 0, 5, 3, 8), PictureKind::Gif, true},
        HeaderCase{"GifCodeSizeBeyondEight", Gif(5, 3, 0, 0, 5, 3, 9), PictureKind::Gif, false},
        HeaderCase{"GifCodeSizeOfSeventyThree", Gif(5, 3, 0, 0, 5, 3, 73), PictureKind::Gif, false},
        HeaderCase{"GifCodeSizeZero", Gif(5, 3, 0, 0, 5, 3, 0), PictureKind::Gif, false},
        HeaderCase{"JpegSmall", Jpeg(8, 8), PictureKind::Jpeg, true},
        HeaderCase{"JpegTooLarge", Jpeg(65000, 65000), PictureKind::Jpeg, false},
        HeaderCase{"JpegWithoutFrameHeader", std::string("\xFF\xD8\xFF\xD9", 4), PictureKind::Jpeg,
                   false},
        HeaderCase{"NotAPicture", "hello", PictureKind::Unknown, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// The committed picture bombs: each is refused without any decoder running, so neither
// time nor memory grows with the size the header claims.
TEST(DecodeImage, PictureBombsAreRefusedBeforeAnyDecoderRuns) {
  for (const char* name :
       {"bmp-3-by-1700-million", "png-16000-square", "gif-frame-wider-than-screen"}) {
    // Each bomb is a file under the directory KX_PICTURE_REGRESSIONS names.
    const std::string bytes = FileBytes(std::string(KX_PICTURE_REGRESSIONS) + "/" + name);
    // Empty bytes would also give UnknownFormat, so this makes sure the file itself is what gets
    // refused.
    ASSERT_FALSE(bytes.empty()) << name;
    // An unchanged decoder count afterwards proves the refusal came from the header check alone.
    const uint64_t runs = kx::DecoderRuns();
    DecodedImage image;
    EXPECT_EQ(DecodeImage(bytes, &image), DecodeStatus::UnknownFormat) << name;
    EXPECT_EQ(image.surface, nullptr) << name;
    EXPECT_EQ(kx::DecoderRuns(), runs) << name;
  }
}

TEST(DecodeImage, PicturesWithinTheLimitsDecode) {
  // The decoded width is compared with the header's, tying header reader and decoder together.
  for (const std::string& bytes : {Png(3, 2, '\x80'), Bmp(3, 2), Gif(5, 3, 0, 0, 5, 3)}) {
    DecodedImage image;
    ASSERT_EQ(DecodeImage(bytes, &image), DecodeStatus::Ok) << kx::ReadPictureHeader(bytes).width;
    EXPECT_EQ(cairo_image_surface_get_format(image.surface), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(cairo_image_surface_get_width(image.surface), kx::ReadPictureHeader(bytes).width);
    cairo_surface_destroy(image.surface);
  }
  DecodedImage grey;
  ASSERT_EQ(DecodeImage(Png(2, 2, '\x80'), &grey), DecodeStatus::Ok);
  // A native 32-bit read of Cairo's ARGB32: full alpha and 0x80 in each colour for the grey 0x80
  // pixel.
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(grey.surface)),
            0xFF808080u);
  EXPECT_TRUE(grey.hasPalette);
  EXPECT_FALSE(grey.hasAlpha);
  cairo_surface_destroy(grey.surface);
}

// A GIF's first frame with its colours and transparency; a frame without any colour table
// is refused; data that breaks off leaves the rows not reached transparent.
TEST(DecodeImage, GifFirstFrameColoursAndTransparency) {
  const std::string screen = "GIF89a" + Le16(1) + Le16(1);
  const std::string table = std::string("\x80\0\0", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6);
  const std::string frame = "\x2C" + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                            std::string("\0\x02\x02\x44\x01\0", 6);  // one pixel of colour 0
  const std::string opaque = std::string("\x21\xF9\x04\0\0\0\0\0", 8);
  const std::string clear = std::string("\x21\xF9\x04\x01\0\0\0\0", 8);  // colour 0 shows through
  struct Case {
    const char* name;
    std::string bytes;
    DecodeStatus status;
    uint32_t pixel;
  };
  // The third case appends a second frame with different data; the first pixel stays the first
  // frame's black, so only the first frame is read.
  const Case cases[] = {
      {"opaque", screen + table + opaque + frame + ";", DecodeStatus::Ok, 0xFF000000u},
      {"transparent", screen + table + clear + frame + ";", DecodeStatus::Ok, 0u},
      {"second frame not read",
       screen + table + opaque + frame + frame.substr(0, 12) + std::string("\x02\xFF\xFF\0;", 5),
       DecodeStatus::Ok, 0xFF000000u},
      {"no colour table", screen + std::string("\0\0\0", 3) + opaque + frame + ";",
       DecodeStatus::UnknownFormat, 0u},
      {"no frame", screen + table + ";", DecodeStatus::UnknownFormat, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    ASSERT_EQ(DecodeImage(c.bytes, &image), c.status);
    // Refused cases leave no surface to inspect or destroy.
    if (c.status != DecodeStatus::Ok) continue;
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image.surface)),
              c.pixel);
    EXPECT_TRUE(image.hasPalette);
    cairo_surface_destroy(image.surface);
  }
  DecodedImage cut;  // a 5 x 3 frame whose data ends after its first pixel: no whole row
  ASSERT_EQ(DecodeImage(Gif(5, 3, 0, 0, 5, 3), &cut), DecodeStatus::Ok);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(cut.surface));
  // A 5-pixel ARGB32 row is 20 bytes, so the 3 rows lie back to back and px[0..14] covers all 15
  // pixels.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(px[i], 0u) << i;
  cairo_surface_destroy(cut.surface);
}

// Everything written to file descriptor 2 while `run` runs.
template <class F>
std::string StandardError(F run) {
  // Flushes earlier buffered output so it is not captured.
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  // Keeps the real descriptor 2 so it can be restored after run.
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  run();
  // Anything run left in stdio's buffer must reach the temporary file before descriptor 2 is put
  // back.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // Reads back from the start of what was written.
  std::rewind(capture);
  std::string text;
  for (int c; (c = std::fgetc(capture)) != EOF;)
    text.push_back(char(c));
  // Closing the tmpfile also removes it.
  std::fclose(capture);
  return text;
}

TEST(DecodeImage, UndecodableBytesAreRefusedSilently) {
  const std::string png = Png(4, 4, '\x40');
  std::string badCrc = png;
  badCrc[35] ^= 0x55;  // inside the data chunk
  std::string badData = png;
  // data is the first byte after the type; the first two data bytes are the zlib header, kept, and
  // the next six are overwritten with 0xFF.
  const size_t data = png.find("IDAT") + 4;
  for (size_t i = data + 2; i < data + 8; ++i)
    badData[i] = '\xFF';
  // Only 2 pixel bytes where 4 rows of 12 are needed.
  std::string bmp = Bmp(4, 4, 2);
  // A frame header and nothing to decode after it.
  std::string jpeg = Jpeg(8, 8);
  std::string gif = Gif(5, 3, 0, 0, 5, 3);
  // Removes exactly Gif's final five fixed bytes, leaving a frame with a code size and no data.
  gif.resize(gif.size() - 5);
  for (const std::string& bytes :
       {png.substr(0, png.size() / 2), badCrc, badData, bmp, jpeg, gif}) {
    const std::string said = StandardError([&] {
      DecodedImage image;
      // The caller owns the surface only when the status is Ok.
      if (DecodeImage(bytes, &image) == DecodeStatus::Ok) cairo_surface_destroy(image.surface);
    });
    EXPECT_EQ(said, "");
  }
}

}  // namespace
