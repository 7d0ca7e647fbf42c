// The background fill: its pixels for the cases that matter, the rectangle it returns,
// its change notifications, and a gallery of every kind of fill to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PixelSupport.h"
#include "marquee/BackgroundFill.h"
#include "marquee/GPGraphics.h"
#include "platform/gdi/CairoInterop.h"

namespace {

// The wizard's fill: solid white with a white one-pixel border.
void MakeWizardFill(TBackgroundFill& f) {
  // Mirror colours, rounding, shadow and glow are all off, and border and body are white. Only
  // white can reach the surface.
  f.SetColor(clWhite);
  f.SetColorMirror(clNone);
  f.SetColorMirrorTo(clNone);
  f.SetGradientType(gtSolid);
  f.SetGradientMirrorType(gtSolid);
  f.SetBorderColor(clWhite);
  f.SetRounding(0);
  f.SetShadowOffset(0);
  f.SetGlow(gmNone);
}

class FillTest : public ::testing::Test {
 protected:
  // Paints `fill` on a black surface, keeps the picture on failure.
  TGPRectF Paint(TBackgroundFill& fill, TestSurface& s, TGPRectF r) {
    // Antialiasing is set before every Fill through this helper, so pixel expectations hold for
    // smoothed edges.
    TGPGraphics g(s.get());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    return fill.Fill(&g, r);
  }
  void TearDown() override {
    if (HasFailure() && surface_)
      surface_->Save(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  TestSurface* surface_ = nullptr;
};

TEST_F(FillTest, WizardFillPaintsEveryPixelWhiteAndReturnsItsRectangle) {
  TBackgroundFill fill;
  MakeWizardFill(fill);
  TestSurface s(445, 417, 0x000000);
  surface_ = &s;
  // The right and bottom edges lie at 444 and 416, the last column and row of the 445 by 417
  // surface. The test expects those pixels white too.
  const TGPRectF r{0, 0, 444, 416};
  TGPRectF out = Paint(fill, s, r);
  EXPECT_EQ(out, r);
  // The focus rectangle is the filled rectangle inset by one pixel on every side: 444 - 2 = 442
  // wide and 416 - 2 = 414 high.
  EXPECT_EQ(fill.FocusRect(), (TGPRectF{1, 1, 442, 414}));
  for (int y = 0; y < 417; ++y)
    for (int x = 0; x < 445; ++x)
      ASSERT_EQ(s.Rgb(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(FillTest, SolidPaintsOnlyColourAndNoColourPaintsNoBody) {
  struct Case {
    TGradientType kind;
    TColor color, colorTo;
    uint32_t expected;
  } cases[] = {
      {gtSolid, clRed, clBlue, 0xFF0000},     // ColorTo plays no part
      {gtVertical, clRed, clNone, 0xFF0000},  // no end colour: solid
      {gtSolid, clNone, clBlue, 0x000000},    // no start colour: no body
      {gtVertical, clNone, clBlue, 0x000000},
  };
  // TColor values are written 0xBBGGRR while Rgb() returns 0xRRGGBB, so clRed reads back as
  // 0xFF0000. Only every third pixel in each direction is sampled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TBackgroundFill fill;
    fill.SetGradientType(c.kind);
    fill.SetColor(c.color);
    fill.SetColorTo(c.colorTo);
    TestSurface s(40, 30, 0x000000);
    surface_ = &s;
    Paint(fill, s, TGPRectF{0, 0, 40, 30});
    for (int y = 0; y < 30; y += 3)
      for (int x = 0; x < 40; x += 3)
        ASSERT_EQ(s.Rgb(x, y), c.expected) << x << "," << y;
  }
}

// TColor values are written 0xBBGGRR, as the colour comments show, so 0xFF0000 as ColorMirrorTo is
// blue.
TEST_F(FillTest, MirroredHalvesOverlapAndTheLowerHalfStartsWithColorMirror) {
  TBackgroundFill fill;
  fill.SetGradientType(gtVertical);
  fill.SetGradientMirrorType(gtVertical);
  fill.SetColor(TColor(0x0000FF));        // red
  fill.SetColorTo(TColor(0x00FFFF));      // yellow
  fill.SetColorMirror(TColor(0x00FF00));  // green
  fill.SetColorMirrorTo(TColor(0xFF0000));
  TestSurface s(40, 40, 0x000000);
  surface_ = &s;
  Paint(fill, s, TGPRectF{0, 0, 40, 40});
  // Upper (0, 0, 40, 21) and lower (0, 19, 40, 21).
  for (int x = 0; x < 40; ++x)
    ASSERT_EQ(s.Rgb(x, 19), 0x00FF00u) << x;
  EXPECT_GT(s.At(20, 0).r, 240);  // near red at the top (gamma-corrected blend)
  EXPECT_LT(s.At(20, 0).g, 100);
  EXPECT_GT(s.At(20, 18).g, 200);  // near yellow at the end of the upper half
  EXPECT_GT(s.At(20, 18).r, 200);
  EXPECT_GT(s.At(20, 39).b, 200);  // near blue at the bottom
  EXPECT_LT(s.At(20, 39).g, 100);
}

TEST_F(FillTest, HatchAndTextureNeverPaintALowerHalf) {
  TBackgroundFill fill;
  fill.SetGradientType(gtHatch);
  fill.SetHatchStyle(HatchStyleHorizontal);
  fill.SetColor(clBlack);
  fill.SetColorTo(clWhite);
  fill.SetColorMirror(clRed);
  fill.SetColorMirrorTo(clRed);
  // The green background shows through any pixel the fill leaves alone. Neither the green nor the
  // red mirror colours may appear.
  TestSurface s(16, 32, 0x00FF00);
  surface_ = &s;
  Paint(fill, s, TGPRectF{0, 0, 16, 32});
  // HatchStyleHorizontal with black foreground on white gives a black line on every eighth row,
  // starting at row 0.
  for (int y = 0; y < 32; ++y)
    ASSERT_EQ(s.Rgb(3, y), y % 8 == 0 ? 0u : 0xFFFFFFu) << y;
}

// The rectangle is {10, 10, 100, 50} with offset 4. Right-bottom takes 4 off width and height (96,
// 46). Surround insets 4 on every side (14, 14, 92, 42). Bottom takes 4 off the height only (100,
// 46).
TEST_F(FillTest, ShadowShrinksTheReturnedRectangle) {
  struct Case {
    TShadowType type;
    TGPRectF expected;
  } cases[] = {
      {stRightBottom, {10, 10, 96, 46}},
      {stSurround, {14, 14, 92, 42}},
      {stBottom, {10, 10, 100, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TBackgroundFill fill;
    fill.SetShadowOffset(4);
    fill.SetShadowType(c.type);
    TestSurface s(120, 70, 0xFFFFFF);
    surface_ = &s;
    EXPECT_EQ(Paint(fill, s, TGPRectF{10, 10, 100, 50}), c.expected);
  }
  // stRightBottom leaves the shadow visible below and right of the body.
  TBackgroundFill fill;
  fill.SetShadowOffset(4);
  fill.SetColor(clWhite);
  fill.SetColorTo(clWhite);
  TestSurface s(120, 70, 0xFFFFFF);
  surface_ = &s;
  Paint(fill, s, TGPRectF{10, 10, 100, 50});
  // The body ends at 10 + 46 = 56, so row 58 lies in the shadow band, which uses the default grey
  // shadow colour. Row 30 is inside the white body.
  EXPECT_LT(s.At(60, 58).r, 200);  // shadow band
  EXPECT_EQ(s.Rgb(60, 30), 0xFFFFFFu);
  // No shadow colour, no shadow.
  TBackgroundFill none;
  none.SetShadowOffset(4);
  none.SetShadowColor(clNone);
  TestSurface t(120, 70);
  // With clNone as shadow colour, the rectangle comes back unshrunk even though an offset is set.
  EXPECT_EQ(Paint(none, t, TGPRectF{10, 10, 100, 50}), (TGPRectF{10, 10, 100, 50}));
}

TEST_F(FillTest, AOnePixelHighRectangleDrawsOnlyTheBorderLine) {
  TBackgroundFill fill;
  fill.SetColor(clRed);
  fill.SetBorderColor(clBlue);
  TestSurface s(30, 10, 0xFFFFFF);
  surface_ = &s;
  TGPGraphics g(s.get());
  // With a height of one pixel, the row must show the blue border and never the red body.
  fill.Fill(&g, TGPRectF{2, 5, 20, 1});
  for (int x = 2; x < 12; ++x)
    EXPECT_EQ(s.Rgb(x, 5), 0x0000FFu) << x;  // the pen, not the body
  for (int x = 0; x < 30; ++x)
    EXPECT_NE(s.Rgb(x, 5), 0xFF0000u);
  // Insetting by one pixel on each side makes the height 1 - 2 = -1. The value is kept as it is,
  // not clamped.
  EXPECT_EQ(fill.FocusRect(), (TGPRectF{3, 6, 18, -1}));
  TBackgroundFill noBorder;
  TestSurface t(30, 10, 0xFFFFFF);
  TGPGraphics gt(t.get());
  // The default border colour is clNone, and a one-pixel-wide rectangle must leave column 2
  // untouched as well.
  noBorder.Fill(&gt, TGPRectF{2, 5, 1, 4});
  for (int y = 0; y < 10; ++y)
    EXPECT_EQ(t.Rgb(2, y), 0xFFFFFFu);
}

TEST_F(FillTest, WithoutASurfaceNothingIsDrawnAndTheRectangleComesBack) {
  TBackgroundFill fill;
  // Without graphics, Fill draws nothing and returns the rectangle it was given.
  EXPECT_EQ(fill.Fill(nullptr, TGPRectF{1, 2, 3, 4}), (TGPRectF{1, 2, 3, 4}));
}

TEST_F(FillTest, AnUnknownRoundingTypePaintsNoBody) {
  TBackgroundFill fill;
  fill.SetColor(clRed);
  fill.SetGradientType(gtSolid);
  fill.SetRounding(4);
  // 9 is outside the named rounding types. The test expects the centre to stay black, meaning no
  // body is painted.
  fill.SetRoundingType(TFillRoundingType(9));
  TestSurface s(30, 30, 0x000000);
  surface_ = &s;
  Paint(fill, s, TGPRectF{0, 0, 30, 30});
  EXPECT_EQ(s.Rgb(15, 15), 0u);
}

TEST_F(FillTest, PicturesAreDecodedOncePerChangeNotOnEveryPaint) {
  const std::string texture =
      BmpBytes(3, 3, [](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x0000FFu; });
  TBackgroundFill f;
  f.Picture()->LoadFromStream(texture);
  f.SetPicturePosition(ppCenterCenter);
  f.BackGroundPicture()->LoadFromStream(texture);
  f.SetBackGroundPicturePosition(ppTiled);
  TestSurface s(60, 40);
  surface_ = &s;
  // DecoderRuns is a global counter, so only the increase is compared.
  const uint64_t runs = kx::DecoderRuns();
  for (int i = 0; i < 4; ++i) {
    // Changing the colour forces a fresh paint each time. Four paints may still decode each of the
    // two pictures only once, so at most runs + 2.
    f.SetColor(TColor(0x102030 * (i + 1)));  // every paint is a fresh one
    Paint(f, s, TGPRectF{2, 2, 50, 30});
  }
  EXPECT_LE(kx::DecoderRuns(), runs + 2);
  f.Picture()->LoadFromStream(BmpBytes(2, 2, [](int, int) { return 0x00FF00u; }));
  Paint(f, s, TGPRectF{2, 2, 50, 30});
  // A new picture allows one more decode. The two following paints, with different rectangles,
  // must reuse it.
  Paint(f, s, TGPRectF{2, 2, 51, 30});
  EXPECT_LE(kx::DecoderRuns(), runs + 3);
  // The centre of {2, 2, 50, 30} is (2 + 25, 2 + 15) = (27, 17), where the centred green picture
  // lies.
  EXPECT_EQ(s.Rgb(27, 17), 0x00FF00u);
}

TEST(BackgroundFill, StartsWithItsDocumentedValues) {
  TBackgroundFill f;
  EXPECT_EQ(f.Color(), clSilver);
  EXPECT_EQ(f.ColorTo(), clGray);
  EXPECT_EQ(f.ColorMirror(), clNone);
  EXPECT_EQ(f.ColorMirrorTo(), clNone);
  EXPECT_EQ(f.GradientType(), gtVertical);
  EXPECT_EQ(f.GradientMirrorType(), gtSolid);
  EXPECT_EQ(f.BorderColor(), clNone);
  EXPECT_EQ(f.BorderWidth(), 1);
  EXPECT_EQ(f.RoundingType(), rtBoth);
  EXPECT_EQ(f.ShadowColor(), clGray);
  EXPECT_EQ(f.Glow(), gmNone);
  EXPECT_EQ(f.PictureWidth(), 50);
  EXPECT_EQ(f.PictureHeight(), 50);
  EXPECT_EQ(f.BackGroundPictureMode(), pmOutsideFill);
  EXPECT_EQ(f.Opacity(), 255);
  EXPECT_TRUE(f.Picture()->Empty());
  EXPECT_TRUE(f.BackGroundPicture()->Empty());
}

TEST(BackgroundFill, NotifiesOnlyRealChangesAndNotWhileUpdating) {
  TBackgroundFill f;
  int changes = 0;
  f.SetOnChange(TNotifyEvent([&](TObject* sender) {
    EXPECT_EQ(sender, &f);
    ++changes;
  }));
  // These three values equal the starting ones, so none of them notifies.
  f.SetColor(clSilver);
  f.SetRounding(0);
  f.SetGradientType(gtVertical);
  EXPECT_EQ(changes, 0);
  f.SetColor(clRed);
  f.SetHatchStyle(HatchStyleWeave);
  EXPECT_EQ(changes, 2);
  // Updates nest. Changes while the count is above zero notify nothing, and reaching zero does not
  // send a notification for them either.
  f.BeginUpdate();
  f.BeginUpdate();
  f.SetColor(clBlue);
  f.EndUpdate();
  f.SetColorTo(clBlue);
  f.EndUpdate();
  EXPECT_EQ(changes, 2);
  // The extra EndUpdate leaves the count at 0 rather than going negative, so the next change
  // notifies at once.
  f.EndUpdate();  // below zero stays zero
  EXPECT_EQ(f.UpdateCount(), 0);
  f.SetAngle(30);
  EXPECT_EQ(changes, 3);
  // Loading a picture notifies through the fill, with the fill as sender.
  f.Picture()->LoadFromStream("x");
  EXPECT_EQ(changes, 4);
}

// The dotted focus outline: every straight stretch of every edge alternates ink and gap,
// whatever the outline's shape.
struct FocusCase {
  const char* name;
  int rounding;
  int borderWidth;
  TFillRoundingType type;
};

// gtest uses this to print the case by name in failure messages.
void PrintTo(const FocusCase& c, std::ostream* os) {
  *os << c.name;
}

class FocusOutline : public ::testing::TestWithParam<FocusCase> {};

TEST_P(FocusOutline, AlternatesOnAllFourEdges) {
  const FocusCase& c = GetParam();
  TestSurface s(120, 80, 0xFFFFFF);
  TBackgroundFill f;
  f.SetColor(clWhite);
  f.SetGradientType(gtSolid);
  f.SetBorderColor(clNone);
  f.SetRounding(c.rounding);
  f.SetBorderWidth(c.borderWidth);
  f.SetRoundingType(c.type);
  f.SetFocus(true);
  f.SetFocusColor(clBlack);
  {
    TGPGraphics g(s.get());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    f.Fill(&g, TGPRectF{5, 5, 100, 60});
  }
  const TGPRectF r = f.FocusRect();
  // Each edge is checked on the line at the rectangle's far coordinate: x1 = X + Width and y1 = Y
  // + Height.
  const int x0 = int(r.X), y0 = int(r.Y), x1 = int(r.X + r.Width), y1 = int(r.Y + r.Height);
  // Corners are left out: a rounded corner's arc decides its own pixels.
  const int skip = std::max(c.rounding - c.borderWidth, 0) + 2;
  auto ink = [&](int x, int y) { return s.Rgb(x, y) != 0xFFFFFFu; };
  // Each neighbouring pair of pixels must differ, meaning strict alternation of ink and gap. It
  // stops at the first repeat so that one bad edge gives one message, and an empty run fails
  // through inked.
  auto checkRun = [&](const char* edge, int fixed, bool horizontal, int from, int to) {
    int inked = 0;
    for (int i = from; i < to; ++i) {
      const bool a = horizontal ? ink(i, fixed) : ink(fixed, i);
      const bool b = horizontal ? ink(i + 1, fixed) : ink(fixed, i + 1);
      inked += a;
      if (a == b) {
        ADD_FAILURE() << c.name << ": the " << edge << " edge repeats at " << i;
        return;
      }
    }
    EXPECT_GT(inked, 0) << c.name << ": nothing drawn on the " << edge << " edge";
  };
  checkRun("top", y0, true, x0 + skip, x1 - skip);
  checkRun("bottom", y1, true, x0 + skip, x1 - skip);
  checkRun("left", x0, false, y0 + skip, y1 - skip);
  checkRun("right", x1, false, y0 + skip, y1 - skip);
  if (HasFailure()) s.Save(std::string("focus_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FocusOutline,
    ::testing::Values(FocusCase{"defaults", 0, 1, rtBoth}, FocusCase{"plain", 1, 1, rtBoth},
                      FocusCase{"noBorder", 0, 0, rtBoth}, FocusCase{"both", 6, 1, rtBoth},
                      FocusCase{"top", 6, 1, rtTop}, FocusCase{"bottom", 7, 1, rtBottom},
                      FocusCase{"left", 6, 1, rtLeft}, FocusCase{"right", 9, 2, rtRight},
                      FocusCase{"none", 6, 1, rtNone}, FocusCase{"thickBorder", 3, 3, rtBoth}),
    [](const ::testing::TestParamInfo<FocusCase>& i) { return std::string(i.param.name); });

// Repaints with unchanged settings composite what the first paint drew; they must look
// exactly like a fresh paint, and any change must paint afresh.
struct RepaintCase {
  const char* name;
  std::function<void(TBackgroundFill&)> setup;
};

void PrintTo(const RepaintCase& c, std::ostream* os) {
  *os << c.name;
}

// The number of pixels in which two surfaces of one size differ.
int DifferingPixels(const TestSurface& a, const TestSurface& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Rgba p = a.At(x, y), q = b.At(x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
    }
  return n;
}

class FillRepaint : public ::testing::TestWithParam<RepaintCase> {
 protected:
  static constexpr int kW = 160, kH = 110;
  // Paints on a surface of one opaque colour, so translucent parts show what is beneath.
  static TGPRectF PaintOn(TBackgroundFill& f, TestSurface& s, TGPRectF r = {4, 3, 150, 100},
                          uint8_t opacity = 255, int smoothing = SmoothingModeAntiAlias) {
    TGPGraphics g(s.get());
    g.SetSmoothingMode(smoothing);
    return f.Fill(&g, r, 255, opacity);
  }
  // A new fill each time, so nothing kept from an earlier paint can be reused.
  static void Fresh(TestSurface& s, const std::function<void(TBackgroundFill&)>& setup,
                    TGPRectF r = {4, 3, 150, 100}, uint8_t opacity = 255,
                    int smoothing = SmoothingModeAntiAlias) {
    TBackgroundFill f;
    setup(f);
    PaintOn(f, s, r, opacity, smoothing);
  }
  void Keep(const TestSurface& s, const char* what) {
    if (HasFailure()) s.Save(std::string("repaint_") + GetParam().name + "_" + what);
  }
};

TEST_P(FillRepaint, ARepaintLooksExactlyLikeAFreshPaint) {
  TBackgroundFill f;
  GetParam().setup(f);
  // All three surfaces start with the same opaque colour, so translucent parts must composite
  // identically.
  TestSurface first(kW, kH, 0x336699), again(kW, kH, 0x336699), fresh(kW, kH, 0x336699);
  const TGPRectF r1 = PaintOn(f, first);
  const TGPRectF focus1 = f.FocusRect();
  const TGPRectF r2 = PaintOn(f, again);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(f.FocusRect(), focus1);
  Fresh(fresh, GetParam().setup);
  // Paint and repaint must match, and so must the repaint and a fill that never painted before.
  EXPECT_EQ(DifferingPixels(first, again), 0);
  EXPECT_EQ(DifferingPixels(again, fresh), 0);
  Keep(again, "again");
}

TEST_P(FillRepaint, AChangedSettingPaintsAfresh) {
  auto changed = [&](TBackgroundFill& f) {
    GetParam().setup(f);
    f.SetColor(TColor(0x2040F0));
    f.SetColorTo(TColor(0x10A010));
    f.SetShadowColor(clGreen);
    f.SetGlowRadialColor(clYellow);
    f.SetFocusColor(clRed);
    f.SetBorderColor(clBlue);
  };
  TBackgroundFill f;
  GetParam().setup(f);
  TestSurface before(kW, kH, 0x336699), after(kW, kH, 0x336699), fresh(kW, kH, 0x336699);
  PaintOn(f, before);
  // The test expects a change made while updating, which notifies nothing, to still drop the kept
  // paint.
  f.BeginUpdate();  // a change inside an update drops the kept paint as well
  changed(f);
  f.EndUpdate();
  PaintOn(f, after);
  Fresh(fresh, changed);
  // before must differ, so the change is visible. after must equal a fresh fill with the changed
  // settings.
  EXPECT_GT(DifferingPixels(before, after), 0);
  EXPECT_EQ(DifferingPixels(after, fresh), 0);
  Keep(after, "after");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FillRepaint,
    ::testing::Values(RepaintCase{"radial",
                                  [](TBackgroundFill& f) {
                                    f.SetGradientType(gtRadial);
                                    f.SetRounding(9);
                                  }},
                      RepaintCase{"diagonal",
                                  [](TBackgroundFill& f) { f.SetGradientType(gtForwardDiagonal); }},
                      RepaintCase{"mirror",
                                  [](TBackgroundFill& f) {
                                    f.SetColorMirror(TColor(0x803010));
                                    f.SetColorMirrorTo(TColor(0xE0C090));
                                    f.SetGradientMirrorType(gtRadial);
                                    f.SetOpacityMirror(120);
                                  }},
                      RepaintCase{"shadowSurround",
                                  [](TBackgroundFill& f) {
                                    f.SetShadowOffset(7);
                                    f.SetShadowType(stSurround);
                                  }},
                      RepaintCase{"shadowRightBottom",
                                  [](TBackgroundFill& f) {
                                    f.SetShadowOffset(5);
                                    f.SetRounding(6);
                                  }},
                      RepaintCase{"shadowBottom",
                                  [](TBackgroundFill& f) {
                                    f.SetShadowOffset(6);
                                    f.SetShadowType(stBottom);
                                  }},
                      RepaintCase{"glowRadialGradient",
                                  [](TBackgroundFill& f) {
                                    f.SetGlow(gmRadialGradient);
                                    f.SetRounding(5);
                                  }},
                      RepaintCase{"focusTranslucent",
                                  [](TBackgroundFill& f) {
                                    f.SetFocus(true);
                                    f.SetOpacity(140);
                                    f.SetBorderColor(clBlack);
                                  }},
                      RepaintCase{"hatch",
                                  [](TBackgroundFill& f) {
                                    f.SetGradientType(gtHatch);
                                    f.SetHatchStyle(HatchStyleDiagonalCross);
                                    f.SetBorderColor(clBlack);
                                  }}),
    [](const ::testing::TestParamInfo<RepaintCase>& i) { return std::string(i.param.name); });

// What the kept paint depends on besides the settings: the rectangle, the opacity
// arguments, the smoothing mode and where the surface puts the origin.
TEST(FillRepaintKey, EachInputOfThePaintIsPartOfWhatIsKept) {
  auto setup = [](TBackgroundFill& f) {
    f.SetGradientType(gtRadial);
    f.SetShadowOffset(4);
    f.SetShadowType(stSurround);
    f.SetRounding(7);
    f.SetBorderColor(clBlack);
  };
  struct Paint {
    const char* name;
    TGPRectF rect;
    uint8_t opacity;
    int smoothing;
    int originX;
  };
  // Each row changes one input from the row before it: the rectangle, then the opacity, then the
  // smoothing, then the origin. The same fill f carries its kept paint from row to row.
  const Paint paints[] = {{"first", {4, 3, 150, 100}, 255, SmoothingModeAntiAlias, 0},
                          {"smaller", {4, 3, 120, 80}, 255, SmoothingModeAntiAlias, 0},
                          {"translucent", {4, 3, 120, 80}, 100, SmoothingModeAntiAlias, 0},
                          {"aliased", {4, 3, 120, 80}, 100, SmoothingModeDefault, 0},
                          {"shifted", {4, 3, 120, 80}, 100, SmoothingModeDefault, 9}};
  TBackgroundFill f;
  setup(f);
  for (const Paint& p : paints) {
    TestSurface kept(170, 110, 0x336699), fresh(170, 110, 0x336699);
    {
      // The extra arguments move the origin horizontally by originX. Both surfaces get the same
      // shift.
      TGPGraphics g(kept.get(), p.originX, 0);
      g.SetSmoothingMode(p.smoothing);
      f.Fill(&g, p.rect, 255, p.opacity);
    }
    {
      TBackgroundFill other;
      setup(other);
      TGPGraphics g(fresh.get(), p.originX, 0);
      g.SetSmoothingMode(p.smoothing);
      other.Fill(&g, p.rect, 255, p.opacity);
    }
    EXPECT_EQ(DifferingPixels(kept, fresh), 0) << p.name;
    if (::testing::Test::HasFailure()) kept.Save(std::string("repaint_key_") + p.name);
  }
}

TEST(BackgroundFill, AssignCopiesEverythingButFocusInOneNotification) {
  TBackgroundFill a, b;
  a.SetColor(clRed);
  a.SetColorMirror(clBlue);
  a.SetGradientType(gtHatch);
  a.SetRounding(7);
  a.SetShadowType(stSurround);
  a.SetGlow(gmRadialGradient);
  a.SetPictureAspectRatio(true);
  a.SetFocus(true);
  a.Picture()->LoadFromStream("abc");
  int changes = 0;
  b.SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  // Assign gives one notification for all the copied settings. Focus is the one setting not
  // copied.
  b.Assign(&a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.ColorMirror(), clBlue);
  EXPECT_EQ(b.GradientType(), gtHatch);
  EXPECT_EQ(b.Rounding(), 7);
  EXPECT_EQ(b.ShadowType(), stSurround);
  EXPECT_EQ(b.Glow(), gmRadialGradient);
  EXPECT_TRUE(b.PictureAspectRatio());
  EXPECT_FALSE(b.Focus());
  EXPECT_EQ(b.Picture()->Data(), "abc");
  // Assigning from null changes nothing and notifies nothing.
  b.Assign(nullptr);
  EXPECT_EQ(changes, 1);
}

// ---- the gallery ----------------------------------------------------------------------

TEST(BackgroundFillGallery, EveryKindOfFill) {
  struct Cell {
    const char* name;
    std::function<void(TBackgroundFill&)> setup;
  };
  std::string texture;
  {
    // An 8 by 8 tile with two blue 4 by 4 squares on a light background, encoded as PNG for the
    // texture and picture cells.
    TestSurface t(8, 8, 0xFFE0A0);
    cairo_t* cr = cairo_create(t.get());
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.9);
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_rectangle(cr, 4, 4, 4, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    texture = PngBytes(t.get());
  }
  auto colors = [](TBackgroundFill& f) {
    f.SetColor(TColor(0xFDEADA));
    f.SetColorTo(TColor(0xE4AE88));
    f.SetBorderColor(TColor(0x906040));
  };
  std::vector<Cell> cells = {
      {"solid",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtSolid);
       }},
      {"radial",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtRadial);
       }},
      {"vertical",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtVertical);
       }},
      {"horizontal",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtHorizontal);
       }},
      {"forward diagonal",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtForwardDiagonal);
       }},
      {"backward diagonal",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtBackwardDiagonal);
       }},
      {"angle 30",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtAngle);
         f.SetAngle(30);
       }},
      {"hatch",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtHatch);
         f.SetHatchStyle(HatchStyleDiagonalCross);
       }},
      {"texture",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtTexture);
         f.SetBackGroundPicturePosition(ppTiled);
         f.BackGroundPicture()->LoadFromStream(texture);
       }},
      {"mirror",
       [&](auto& f) {
         colors(f);
         f.SetColorMirror(TColor(0xE4AE88));
         f.SetColorMirrorTo(TColor(0xFFF2E7));
         f.SetGradientMirrorType(gtVertical);
       }},
      {"mirror radial",
       [&](auto& f) {
         colors(f);
         f.SetGradientType(gtRadial);
         f.SetColorMirror(TColor(0xE4AE88));
         f.SetColorMirrorTo(TColor(0xFFF2E7));
         f.SetGradientMirrorType(gtRadial);
       }},
      {"rounded both",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
       }},
      {"rounded top",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
         f.SetRoundingType(rtTop);
       }},
      {"rounded bottom",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
         f.SetRoundingType(rtBottom);
       }},
      {"rounded left",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
         f.SetRoundingType(rtLeft);
       }},
      {"rounded right",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
         f.SetRoundingType(rtRight);
       }},
      {"rounded mirror",
       [&](auto& f) {
         colors(f);
         f.SetRounding(10);
         f.SetColorMirror(TColor(0xE4AE88));
         f.SetColorMirrorTo(TColor(0xFFF2E7));
         f.SetGradientMirrorType(gtVertical);
       }},
      {"shadow right-bottom",
       [&](auto& f) {
         colors(f);
         f.SetShadowOffset(6);
       }},
      {"shadow bottom",
       [&](auto& f) {
         colors(f);
         f.SetShadowOffset(6);
         f.SetShadowType(stBottom);
       }},
      {"shadow surround",
       [&](auto& f) {
         colors(f);
         f.SetShadowOffset(6);
         f.SetShadowType(stSurround);
         f.SetRounding(6);
       }},
      {"glow gradient",
       [&](auto& f) {
         colors(f);
         f.SetGlow(gmGradient);
       }},
      {"glow radial",
       [&](auto& f) {
         colors(f);
         f.SetGlow(gmRadial);
       }},
      {"glow radial gradient",
       [&](auto& f) {
         colors(f);
         f.SetGlow(gmRadialGradient);
         f.SetRounding(6);
       }},
      {"focus",
       [&](auto& f) {
         colors(f);
         f.SetFocus(true);
         f.SetRounding(6);
       }},
      {"picture centre",
       [&](auto& f) {
         colors(f);
         f.Picture()->LoadFromStream(texture);
         f.SetPicturePosition(ppCenterCenter);
         f.SetPictureSize(psCustom);
         f.SetPictureWidth(24);
         f.SetPictureHeight(24);
       }},
      {"picture stretched",
       [&](auto& f) {
         colors(f);
         f.Picture()->LoadFromStream(texture);
         f.SetPicturePosition(ppStretched);
         f.SetPictureAspectRatio(true);
       }},
      {"transparent 50%",
       [&](auto& f) {
         colors(f);
         f.SetOpacity(128);
         f.SetOpacityTo(128);
       }},
      {"thick border",
       [&](auto& f) {
         colors(f);
         f.SetBorderWidth(3);
         f.SetRounding(8);
       }},
  };
  const int cols = 4, cw = 150, ch = 80, pad = 10;
  // Rows are rounded up. The 28 cells in four columns give 7 rows, so the surface is 4 × 160 + 10
  // = 650 wide and 7 × 90 + 10 = 640 high.
  const int rows = int(cells.size() + cols - 1) / cols;
  TestSurface s(cols * (cw + pad) + pad, rows * (ch + pad) + pad, 0xFFFFFF);
  TGPGraphics g(s.get());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  for (size_t i = 0; i < cells.size(); ++i) {
    TBackgroundFill f;
    cells[i].setup(f);
    // For example, cell 5 sits in column 1 of row 1, at x = 10 + 160 = 170 and y = 10 + 90 = 100.
    float x = float(pad + int(i % cols) * (cw + pad)), y = float(pad + int(i / cols) * (ch + pad));
    // Each cell is given a width of cw - 1 = 149. The returned width must not exceed the cell's
    // 150.
    TGPRectF out = f.Fill(&g, TGPRectF{x, y, float(cw - 1), float(ch - 1)});
    EXPECT_LE(out.Width, float(cw)) << cells[i].name;
  }
  s.Save("fill_gallery");
  // Every cell painted something other than the white page at its centre row.
  for (size_t i = 0; i < cells.size(); ++i) {
    int x = pad + int(i % cols) * (cw + pad), y = pad + int(i / cols) * (ch + pad);
    bool painted = false;
    // Samples a third of the way down the cell, every 5 pixels from 5 up to cw - 10. The first
    // non-white pixel ends the search.
    for (int dx = 5; dx < cw - 10 && !painted; dx += 5)
      painted = s.Rgb(x + dx, y + ch / 3) != 0xFFFFFFu;
    EXPECT_TRUE(painted) << cells[i].name;
  }
}

}  // namespace
