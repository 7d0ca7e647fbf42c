/*
 * Compares a drawn picture with a committed PNG reference and, when asked, rewrites the reference
 * in a compact PNG encoded here. MatchesReferenceImage saves the actual picture as an artifact,
 * loads the reference through the platform's PNG loader and measures the difference with
 * CompareImages. It keeps the saved pictures only on failure, adding a difference picture.
 * WriteCompactPng builds the file bytes itself with zlib: palette indices or filtered RGB scan
 * lines, deflated at the best level and wrapped in chunks with their CRCs.
 */
#include "support/ReferenceImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include <zlib.h>

#include "platform/gdi/Gdi.h"
#include "support/Artifacts.h"

namespace kx::test {
namespace {

int Channel(uint32_t p, int shift) {
  // Pixels are read as 0xAARRGGBB throughout this file: shift 16 is red, 8 green and 0 blue.
  return int((p >> shift) & 0xFF);
}

// The reference's path below tests/ as one file name ("controls/gallery/labels.png" ->
// "controls_gallery_labels"), so that two galleries' "labels" keep apart in the artifacts;
// elsewhere its file name.
std::string ArtifactStem(const std::string& referencePath) {
  std::string rel = referencePath;
  // rfind takes the last "/tests/" in the path, and the 7 characters skipped are that marker
  // itself; ".../tests/controls/gallery/labels.png" gives "controls/gallery/labels.png".
  const size_t at = rel.rfind("/tests/");
  if (at != std::string::npos)
    rel = rel.substr(at + 7);
  else
    rel = std::filesystem::path(rel).filename().string();
  // Only a trailing ".png" is dropped, and only when something is left before it.
  if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".png") == 0) rel.resize(rel.size() - 4);
  for (char& ch : rel)
    if (ch == '/') ch = '_';
  return rel;
}

void Put32(std::string& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0})
    out.push_back(char((v >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  // A chunk is its data length as 4 big-endian bytes, the 4-byte type, the data, then a CRC-32
  // over type and data. The length is not covered, so `start` is taken after the length is
  // written.
  Put32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  // crc32(0, nullptr, 0) yields zlib's initial CRC value, and the sum then runs over type and data
  // in one call.
  Put32(out, uint32_t(crc32(crc32(0, nullptr, 0), bytes, uInt(out.size() - start))));
}

// The filtered scan lines of an RGB picture: per row the filter (of None, Sub, Up,
// Average, Paeth) with the smallest sum of absolute values, the usual heuristic.
std::string FilteredRgb(const kx::Image& image) {
  // Three bytes a pixel, with alpha dropped. `prev` starts as zeros, which serve as the row above
  // the first one for the Up, Average and Paeth filters.
  const size_t rowBytes = size_t(image.width) * 3;
  std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes), best, trial(rowBytes);
  std::string out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, y);
      cur[size_t(x) * 3] = uint8_t(p >> 16);
      cur[size_t(x) * 3 + 1] = uint8_t(p >> 8);
      cur[size_t(x) * 3 + 2] = uint8_t(p);
    }
    uint64_t bestCost = UINT64_MAX;
    uint8_t bestFilter = 0;
    for (uint8_t f = 0; f < 5; ++f) {
      uint64_t cost = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        // a is the same channel one pixel to the left (3 bytes back), b the one above and c the
        // one above-left; outside the picture each is 0.
        const int a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
        int predictor = 0;
        if (f == 1) predictor = a;
        if (f == 2) predictor = b;
        if (f == 3) predictor = (a + b) / 2;
        if (f == 4) {
          const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
          // Paeth takes whichever of a, b and c is nearest to a + b - c, with ties going to a,
          // then b. For a=10, b=20, c=15: pa=5, pb=5 and pc=0, so the predictor is c, 15.
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        // The difference wraps modulo 256 as stored. For the cost it is read as signed, so 255
        // counts as 1, giving the sum of absolute values.
        trial[i] = uint8_t(cur[i] - predictor);
        cost += uint64_t(std::abs(int(int8_t(trial[i]))));
      }
      // The comparison is strict, so on equal costs the lower filter number wins.
      if (cost < bestCost) {
        bestCost = cost;
        bestFilter = f;
        best = trial;
      }
    }
    out.push_back(char(bestFilter));
    out.append(reinterpret_cast<const char*>(best.data()), best.size());
    // The next row predicts from this row's unfiltered bytes, not its filtered ones.
    prev = cur;
  }
  return out;
}

}  // namespace

bool WriteCompactPng(const kx::Image& image, const std::string& path) {
  // An empty picture is refused; the header needs a width and height of at least 1.
  if (image.width <= 0 || image.height <= 0) return false;
  // A palette when the picture has at most 256 colours (alpha is dropped: screenshots are
  // opaque), in order of first appearance so that the file depends on the pixels alone.
  std::map<uint32_t, uint8_t> index;
  std::string palette;
  for (uint32_t p : image.pixels) {
    const uint32_t rgb = p & 0xFFFFFF;
    if (index.count(rgb)) continue;
    // A 257th distinct colour clears the palette, and the empty palette is what selects RGB below.
    if (index.size() == 256) {
      palette.clear();
      break;
    }
    // The slot is the count before insertion, so the first colour gets 0, the second 1, and so on
    // up to 255, which still fits in a uint8_t.
    index.emplace(rgb, uint8_t(index.size()));
    palette.push_back(char(rgb >> 16));
    palette.push_back(char(rgb >> 8));
    palette.push_back(char(rgb));
  }
  const bool indexed = !palette.empty();
  std::string raw;
  if (indexed) {
    // One filter byte per row plus one index byte per pixel; a 40 x 30 picture takes 30 * 41 =
    // 1230 bytes.
    raw.reserve(size_t(image.height) * (size_t(image.width) + 1));
    for (int y = 0; y < image.height; ++y) {
      raw.push_back(0);  // filter None: the recommended one for palette pictures
      for (int x = 0; x < image.width; ++x)
        raw.push_back(char(index[image.At(x, y) & 0xFFFFFF]));
    }
  } else {
    raw = FilteredRgb(image);
  }
  // compressBound is the most deflate can produce for this input, so compress2 has room.
  // packedSize then holds the real length, and the string is cut to it.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::string header;
  Put32(header, uint32_t(image.width));
  Put32(header, uint32_t(image.height));
  header += char(8);                // bit depth
  header += char(indexed ? 3 : 2);  // colour type: palette or RGB
  header += std::string(3, '\0');   // deflate, adaptive filtering, no interlace
  // The eight-byte signature every PNG file starts with, its length given explicitly.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  if (indexed) PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  // trunc replaces an existing reference. Success is judged by the final flush, so a failed open
  // or write returns false.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), std::streamsize(png.size()));
  return bool(out.flush());
}

ImageDifference CompareImages(const kx::Image& expected, const kx::Image& actual) {
  ImageDifference d;
  // The pixel counts must match as well as the dimensions before both vectors are indexed by the
  // same i.
  d.sameSize = expected.width == actual.width && expected.height == actual.height &&
               expected.pixels.size() == actual.pixels.size();
  // On a size mismatch every other field stays zero and diff stays empty.
  if (!d.sameSize) return d;
  d.diff.width = expected.width;
  d.diff.height = expected.height;
  d.diff.pixels.resize(expected.pixels.size());
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    const uint32_t e = expected.pixels[i], a = actual.pixels[i];
    int worst = 0;
    // Only R, G and B are compared; the alpha byte at shift 24 is never looked at.
    for (int shift : {16, 8, 0}) {
      const int c = std::abs(Channel(e, shift) - Channel(a, shift));
      worst = std::max(worst, c);
      d.cumulative += uint64_t(c);
    }
    d.maxChannel = std::max(d.maxChannel, worst);
    if (worst) {
      ++d.pixels;
      // Red, never fainter than visible, so a single changed pixel can be found.
      const uint32_t red = uint32_t(std::max(worst, 96));
      d.diff.pixels[i] = 0xFF000000u | red << 16;
    } else {
      // The reference's luminance, faded towards white, as the background to read it by.
      const int lum = (Channel(e, 16) * 3 + Channel(e, 8) * 6 + Channel(e, 0)) / 10;
      const uint32_t g = uint32_t(192 + lum / 4);
      d.diff.pixels[i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  }
  return d;
}

std::optional<kx::Image> LoadImage(const std::string& path) {
  HBITMAP bmp = kx::LoadPng(path);
  if (!bmp) return std::nullopt;
  BITMAP bm{};
  std::optional<kx::Image> out;
  // Only a bitmap with a pixel pointer is copied; otherwise the result stays empty, but the bitmap
  // is still freed below.
  if (GetObject(bmp, sizeof bm, &bm) && bm.bmBits) {
    kx::Image img;
    img.width = bm.bmWidth;
    img.height = bm.bmHeight;
    img.pixels.resize(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
      // Rows are bmWidthBytes apart, so each row is found on its own and read as 32-bit pixels.
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const unsigned char*>(bm.bmBits) + size_t(y) * size_t(bm.bmWidthBytes));
      std::copy(row, row + img.width, img.pixels.begin() + ptrdiff_t(y) * img.width);
    }
    out = std::move(img);
  }
  DeleteObject(bmp);
  return out;
}

bool UpdatingReferences() {
  const char* v = std::getenv("KX_UPDATE_REFERENCES");
  return v && std::string(v) == "1";
}

::testing::AssertionResult MatchesReferenceImage(const kx::Image& actual,
                                                 const std::string& referencePath,
                                                 const ImageTolerance& tolerance) {
  namespace fs = std::filesystem;
  // An empty picture fails before anything is written, even with the update switch set.
  if (actual.width <= 0 || actual.height <= 0)
    return ::testing::AssertionFailure() << "nothing was drawn to compare with " << referencePath;
  if (UpdatingReferences()) {
    std::error_code ec;
    // The reference's folder is created first; a failure there shows up as the write failing.
    fs::create_directories(fs::path(referencePath).parent_path(), ec);
    if (!WriteCompactPng(actual, referencePath))
      return ::testing::AssertionFailure() << "cannot write the reference " << referencePath;
    return ::testing::AssertionSuccess() << "rewrote " << referencePath;
  }

  const std::string stem = ArtifactStem(referencePath);
  // Saved before the comparison so that both a missing reference and a mismatch can name it; a
  // pass removes it again below.
  const std::string actualPath = SaveTestImage(actual, stem + "-actual");
  const std::optional<kx::Image> expected = LoadImage(referencePath);
  if (!expected)
    return ::testing::AssertionFailure()
           << "no reference image " << referencePath << " (actual picture: " << actualPath
           << "); run with KX_UPDATE_REFERENCES=1 to write it, then look at it";

  const ImageDifference d = CompareImages(*expected, actual);
  std::ostringstream what;
  if (!d.sameSize) {
    what << "size " << actual.width << " x " << actual.height << ", reference " << expected->width
         << " x " << expected->height;
  } else if (d.maxChannel > tolerance.maxChannel || d.cumulative > tolerance.cumulative) {
    // Either limit alone fails the check. With the defaults, one pixel off by 49 fails, and so
    // does a sum of 3001 over many pixels each off by 1.
    what << d.pixels << " pixels differ, largest channel difference " << d.maxChannel
         << " (allowed " << tolerance.maxChannel << "), cumulative " << d.cumulative << " (allowed "
         << tolerance.cumulative << ")";
  } else {
    // Passing: the copy written above is not wanted among the failures' artifacts.
    if (!actualPath.empty()) {
      std::error_code ec;
      fs::remove(actualPath, ec);
    }
    return ::testing::AssertionSuccess();
  }
  // No difference picture after a size mismatch, where CompareImages leaves diff empty.
  const std::string diffPath = d.sameSize ? SaveTestImage(d.diff, stem + "-diff") : std::string();
  return ::testing::AssertionFailure()
         << "the picture differs from " << referencePath << ": " << what.str()
         << "; actual: " << (actualPath.empty() ? "(not written)" : actualPath)
         << (diffPath.empty() ? std::string() : "; difference: " + diffPath)
         << ". If the change is intended, rerun with KX_UPDATE_REFERENCES=1 and look at the "
            "new reference.";
}

}  // namespace kx::test
