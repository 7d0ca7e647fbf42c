/*
 * Checks DrawFlatFrame against small pixel pictures: each case draws onto a black bitmap, compares
 * every pixel by letter and then checks the inner rectangle the call returns. kColors and kLetter
 * give the five frame colours distinct values, so each picture shows which colour every edge and
 * ring uses. The line style draws with the two colour arguments, teal and gray, which the pictures
 * write as 'L' and 'B'.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/FlatFrame.h"
#include "framework/graphics/Graphics.h"

namespace {

// Distinct colours for the five frame colours, by the letter the pictures use.
const TFlatFrameColors kColors{/*Face*/ clRed, /*DkShadow*/ clLime, /*Shadow*/ clBlue,
                               /*Highlight*/ clYellow, /*Window*/ clFuchsia};
const std::map<char, COLORREF> kLetter{{'F', RGB(255, 0, 0)},   {'D', RGB(0, 255, 0)},
                                       {'S', RGB(0, 0, 255)},   {'H', RGB(255, 255, 0)},
                                       {'W', RGB(255, 0, 255)}, {'.', RGB(0, 0, 0)},
                                       {'L', RGB(0, 128, 128)}, {'B', RGB(128, 128, 128)}};

struct FrameCase {
  const char* name;
  TFlatBorderType type;
  TBorderSides sides;
  std::vector<std::string> picture;  // one letter per pixel, see kLetter
  // Rectangle DrawFlatFrame must return: the part left inside the drawn frame.
  TRect inside;
};

class FlatFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FlatFrameTest, DrawsTheEdgesPixelByPixel) {
  const FrameCase& c = GetParam();
  const int h = int(c.picture.size()), w = int(c.picture[0].size());
  TBitmap bmp(w, h);  // starts black
  const TRect inside = DrawFlatFrame(bmp.Canvas()->Handle(), Rect(0, 0, w, h), clTeal, clGray,
                                     false, true, c.sides, c.type, kColors);
  // GdiFlush makes pending drawing reach the bitmap before its scan lines are read.
  GdiFlush();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      // Scan-line pixels hold red in bits 16..23, green in 8..15 and blue in 0..7, the reverse of
      // a COLORREF's byte order, so they are repacked through RGB.
      const COLORREF got = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      EXPECT_EQ(got, kLetter.at(c.picture[size_t(y)][size_t(x)]))
          << c.name << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(inside, c.inside) << c.name;
}

constexpr TBorderSides kNoRight =
    BorderSideBit(ebsLeft) | BorderSideBit(ebsTop) | BorderSideBit(ebsBottom);

// In the 8 by 6 pictures a two-pixel frame leaves Rect(2, 2, 6, 4), and the one-pixel sunken outer
// style leaves Rect(1, 1, 7, 5). Without the right side the inner rectangle keeps the right edge
// at 8.
INSTANTIATE_TEST_SUITE_P(
    Styles, FlatFrameTest,
    testing::Values(
        FrameCase{"sunken",
                  fbtSunken,
                  allSides,
                  {"SSSSSSSH", "SDDDDDFH", "SD....FH", "SD....FH", "SFFFFFFH", "HHHHHHHH"},
                  Rect(2, 2, 6, 4)},
        FrameCase{"sunken outer",
                  fbtSunkenOuter,
                  allSides,
                  {"SSSSSSSW", "SFFFFFFW", "SF....FW", "SF....FW", "SFFFFFFW", "WWWWWWWW"},
                  Rect(1, 1, 7, 5)},
        FrameCase{"sunken without the right side",
                  fbtSunken,
                  kNoRight,
                  {"SSSSSSSS", "SDDDDDDD", "SD......", "SD......", "SFFFFFFF", "HHHHHHHH"},
                  Rect(2, 2, 8, 4)},
        FrameCase{"raised",
                  fbtRaised,
                  allSides,
                  {"FFFFFFFD", "FHHHHHSD", "FH....SD", "FH....SD", "FSSSSSSD", "DDDDDDDD"},
                  Rect(2, 2, 6, 4)},
        FrameCase{"line",
                  fbtLine,
                  allSides,
                  {"LLLLLLLL", "LBBBBBBL", "LB....BL", "LB....BL", "LBBBBBBL", "LLLLLLLL"},
                  Rect(2, 2, 6, 4)}));

TEST(FlatFrame, AnEmptyRectangleDrawsNothing) {
  TBitmap bmp(4, 4);
  // A zero-width rectangle comes back unchanged and leaves the pixel at 2,2 black; the mask
  // ignores the top byte of the scan-line pixel.
  const TRect r = DrawFlatFrame(bmp.Canvas()->Handle(), Rect(2, 2, 2, 4), clTeal, clGray, true,
                                true, allSides, fbtSunken, kColors);
  EXPECT_EQ(r, Rect(2, 2, 2, 4));
  EXPECT_EQ(bmp.ScanLine(2)[2] & 0xFFFFFF, 0u);
}

}  // namespace
