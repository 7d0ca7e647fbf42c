// The grid logical pixels lie on at a device scale, and drawing on a surface with a
// fractional device scale: fills, copies and text stay on that grid.
#include "platform/gdi/ScaleGrid.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/gdi/CairoInterop.h"
#include "platform/gdi/Gdi.h"
#include "support/Artifacts.h"

namespace kx::gdi {
namespace {

struct GridCase {
  const char* name;
  int quarters;
};

class Grid : public ::testing::TestWithParam<GridCase> {};

// Cells tile the pixels: each logical pixel has at least one device pixel, the cells of
// neighbours meet without a gap, and every pixel maps back to the unit whose cell holds it.
// So a click on any pixel of a control's edge lands in the control, one beside it outside.
TEST_P(Grid, CellsTileThePixelsAndEveryPixelMapsBackToItsCell) {
  const ScaleGrid g = ScaleGrid::FromQuarters(GetParam().quarters);
  for (int u = -40; u < 40; ++u) {
    const int p0 = g.ToPixels(u), p1 = g.ToPixels(u + 1);
    ASSERT_GE(p1 - p0, 1) << u;
    ASSERT_LE(p1 - p0, (g.Quarters() + 3) / 4) << u;
    for (int p = p0; p < p1; ++p)
      ASSERT_EQ(g.ToUnits(p), u) << "pixel " << p;
  }
  // A control at [10, 90) on the logical grid: its first and last pixels are in it.
  EXPECT_EQ(g.ToUnits(g.ToPixels(10)), 10);
  EXPECT_EQ(g.ToUnits(g.ToPixels(90) - 1), 89);
  EXPECT_EQ(g.ToUnits(g.ToPixels(10) - 1), 9);
  EXPECT_EQ(g.ToUnits(g.ToPixels(90)), 90);
  // The window: its logical size times the scale, halves rounded up.
  EXPECT_EQ(g.ToPixels(445), int(445 * g.Factor() + 0.5));
  EXPECT_EQ(g.ToPixels(592), int(592 * g.Factor() + 0.5));
}

INSTANTIATE_TEST_SUITE_P(Scales, Grid,
                         ::testing::Values(GridCase{"One", 4}, GridCase{"OneAndAQuarter", 5},
                                           GridCase{"OneAndAHalf", 6},
                                           GridCase{"OneAndThreeQuarters", 7}, GridCase{"Two", 8},
                                           GridCase{"TwoAndAHalf", 10}, GridCase{"Four", 16}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(GridScale, WholeScalesMultiplyAndFractionsAlternate) {
  const ScaleGrid two = ScaleGrid::FromFactor(2);
  for (int u = -5; u <= 5; ++u)
    EXPECT_EQ(two.ToPixels(u), 2 * u);
  const ScaleGrid half = ScaleGrid::FromFactor(1.5);
  EXPECT_EQ(half.ToPixels(1), 2);  // 1.5 rounds up
  EXPECT_EQ(half.ToPixels(2), 3);
  EXPECT_EQ(half.ToPixels(445), 668);
  EXPECT_EQ(half.ToPixels(592), 888);
  EXPECT_EQ(ScaleGrid::FromFactor(1.25).ToPixels(445), 556);
  EXPECT_EQ(ScaleGrid::FromFactor(1.25).ToPixels(592), 740);
}

TEST(GridScale, FactorsAreRoundedToAQuarterAndClamped) {
  EXPECT_EQ(ScaleGrid::FromFactor(1.5).Quarters(), 6);
  EXPECT_EQ(ScaleGrid::FromFactor(1.3).Quarters(), 5);
  EXPECT_EQ(ScaleGrid::FromFactor(0.5).Quarters(), 4);
  EXPECT_EQ(ScaleGrid::FromFactor(-3).Quarters(), 4);
  EXPECT_EQ(ScaleGrid::FromFactor(100).Quarters(), 16);
  EXPECT_EQ(ScaleGrid::FromFactor(std::numeric_limits<double>::quiet_NaN()).Quarters(), 4);
  EXPECT_EQ(ScaleGrid::FromFactor(std::numeric_limits<double>::infinity()).Quarters(), 16);
  EXPECT_EQ(ScaleGrid::FromQuarters(0).Quarters(), 4);
  EXPECT_TRUE(ScaleGrid().IsOne());
  EXPECT_FALSE(ScaleGrid::FromFactor(1.5).IsWhole());
  EXPECT_TRUE(ScaleGrid::FromFactor(3).IsWhole());
}

// A 1.5x surface as a window's back buffer is: 30 x 20 units, 45 x 30 pixels.
class OneAndAHalf : public ::testing::Test {
 protected:
  void SetUp() override {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 45, 30);
    cairo_surface_set_device_scale(surface, 1.5, 1.5);
    bitmap = CreateBitmapForSurface(surface);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    Fill(RECT{0, 0, 30, 20}, RGB(255, 255, 255));
  }
  void TearDown() override {
    if (HasFailure()) kx::test::SaveTestImage(bitmap, kx::test::CurrentTestName());
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    cairo_surface_destroy(surface);
  }
  void Fill(RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  uint32_t Pixel(int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }

  cairo_surface_t* surface = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(OneAndAHalf, AFillCoversExactlyTheCellsOfItsUnits) {
  Fill(RECT{1, 1, 3, 2}, RGB(255, 0, 0));
  // Units 1 and 2 are pixels 2..4; row 1 is pixel 2.
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(Pixel(x, 2), x >= 2 && x < 5 ? 0xFF0000u : 0xFFFFFFu) << x;
  EXPECT_EQ(Pixel(3, 1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 30);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 20);
}

// A control drawn into a memory bitmap and copied to the window lands pixel for pixel,
// wherever it is copied to: an odd place must not stretch it (cells of one and two pixels
// fall differently there).
TEST_F(OneAndAHalf, ACopyToAnyPlaceIsPixelForPixel) {
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP stripes = CreateCompatibleBitmap(dc, 8, 4);
  HGDIOBJ memOld = SelectObject(mem, stripes);
  cairo_surface_t* s = BitmapSurface(stripes);
  ASSERT_EQ(cairo_image_surface_get_width(s), 12);
  cairo_surface_flush(s);
  // Every pixel its own colour, so that a stretch shows as a repeated or lost column.
  for (int y = 0; y < 6; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                            size_t(y) * cairo_image_surface_get_stride(s));
    for (int x = 0; x < 12; ++x)
      row[x] = 0xFF000000u | uint32_t(y * 16 + x);
  }
  cairo_surface_mark_dirty(s);
  // 7 x 3 units: 10, 11 or 12 pixels across depending on where they land.
  const ScaleGrid g = ScaleGrid::FromFactor(1.5);
  for (int at = 0; at < 4; ++at) {
    ASSERT_TRUE(BitBlt(dc, at, at, 7, 3, mem, 0, 0, SRCCOPY));
    const int px0 = g.ToPixels(at);
    const int pw = g.ToPixels(at + 7) - px0, ph = g.ToPixels(at + 3) - px0;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x)
        ASSERT_EQ(Pixel(px0 + x, px0 + y), uint32_t(y * 16 + x))
            << "at " << at << ": " << x << "," << y;
  }
  SelectObject(mem, memOld);
  DeleteObject(stripes);
  DeleteDC(mem);
}

// Text at 1.5x: drawn from the font realised at 1.5 times the height, its lines as tall as
// at 1x times the scale, not 1x glyphs enlarged.
TEST_F(OneAndAHalf, TextIsDrawnAtTheScaledHeight) {
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 1, 1, u"H", 1);
  // The H's stems: the ink's height in pixels is that of a 18 px font's capital.
  int top = -1, bottom = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 45; ++x)
      if (Pixel(x, y) != 0xFFFFFFu) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0);
  const int ink = bottom - top + 1;
  EXPECT_GE(ink, 12) << "a 1x capital is about 9 pixels";
  EXPECT_LE(ink, 15);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

}  // namespace
}  // namespace kx::gdi
