// Colours, fonts, brushes, pens, the canvas, bitmaps and pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/TypInfo.h"
#include "framework/graphics/Graphics.h"
#include "support/Artifacts.h"

namespace {

// Gives the path under the test artifacts location where images are saved.
std::string ArtifactPath(const std::string& name) {
  return kx::test::ArtifactPath(name);
}

// ---------------------------------------------------------------------------------------
// Colours

TEST(Colors, SystemColoursResolveThroughTheTable) {
  // System colour constants resolve to the RGB values given here.
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clGrayText), RGB(109, 109, 109));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
  EXPECT_EQ(ColorToRGB(cl3DDkShadow), RGB(105, 105, 105));
}

TEST(Colors, PlainAndSpecialColoursPassUnchanged) {
  // TColor keeps red in the low byte, as RGB does, so clRed is 0x0000FF.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(TColor(0x00CE7B00)), 0x00CE7B00u);
  // clNone and clDefault are special values and come back unchanged.
  EXPECT_EQ(ColorToRGB(clNone), 0x1FFFFFFFu);
  EXPECT_EQ(ColorToRGB(clDefault), 0x20000000u);
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clNone));
  EXPECT_FALSE(IsSystemColor(clWhite));
}

TEST(Colors, Blend) {
  // 255 gives the first colour and 0 the second. 128 between white and black gives 128 on each
  // channel.
  EXPECT_EQ(kx::BlendColors(clWhite, clBlack, 255), clWhite);
  EXPECT_EQ(kx::BlendColors(clWhite, clBlack, 0), clBlack);
  EXPECT_EQ(kx::BlendColors(clWhite, clBlack, 128), RGBToColor(128, 128, 128));
  // System colours are resolved before blending, so the result is a plain RGB colour.
  EXPECT_EQ(kx::BlendColors(clBtnFace, clBtnFace, 77), RGBToColor(240, 240, 240));
}

// ---------------------------------------------------------------------------------------
// Font, brush, pen

struct ChangeCounter {
  // The handler captures this, so the counter must live as long as the object it is attached to.
  int count = 0;
  TNotifyEvent Event() {
    return TNotifyEvent([this](TObject*) { ++count; });
  }
};

// Setting a property to its current value fires nothing. Each of the six real changes fires once.
TEST(Font, NotifiesOnlyRealChanges) {
  TFont f;
  ChangeCounter c;
  f.SetOnChange(c.Event());
  f.SetHeight(f.Height());
  f.SetName(f.Name());
  EXPECT_EQ(c.count, 0);
  f.SetHeight(-13);
  f.SetName(u"Verdana");
  f.SetStyle({fsBold});
  f.SetColor(clRed);
  f.SetCharset(ANSI_CHARSET);
  f.SetPitch(fpFixed);
  EXPECT_EQ(c.count, 6);
}

// The pairs fit 96 pixels per inch: 10 pt × 96 / 72 = 13.3 gives height -13, and 16 × 72 / 96
// gives size 12.
TEST(Font, SizeAndHeightAreOneValue) {
  TFont f;
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);
  f.SetHeight(-11);
  EXPECT_EQ(f.Size(), 8);
  f.SetHeight(-16);
  EXPECT_EQ(f.Size(), 12);
}

TEST(Font, HandleFollowsTheProperties) {
  TFont f;
  f.SetName(u"Verdana");
  f.SetHeight(-13);
  f.SetStyle({fsBold, fsUnderline});
  HFONT h = f.Handle();
  ASSERT_NE(h, nullptr);
  // The handle is kept while nothing changes.
  EXPECT_EQ(f.Handle(), h);  // cached
  LOGFONTW lf;
  ASSERT_EQ(GetObject(h, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Verdana");
  // A change makes a new handle that carries the new height.
  f.SetHeight(-20);
  LOGFONTW lf2;
  GetObject(f.Handle(), sizeof lf2, &lf2);
  EXPECT_EQ(lf2.lfHeight, -20);
}

TEST(Font, AssignCopiesEverythingOnce) {
  TFont a, b;
  a.SetName(u"Verdana");
  a.SetHeight(-13);
  a.SetStyle({fsItalic});
  a.SetColor(clBlue);
  a.SetCharset(ANSI_CHARSET);
  ChangeCounter c;
  b.SetOnChange(c.Event());
  // Five properties change but OnChange fires once. Assigning the same font again fires nothing.
  b.Assign(&a);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(b.Name(), u"Verdana");
  EXPECT_EQ(b.Height(), -13);
  EXPECT_EQ(b.Style(), TFontStyles({fsItalic}));
  EXPECT_EQ(b.Color(), clBlue);
  EXPECT_EQ(b.Charset(), ANSI_CHARSET);
  b.Assign(&a);
  EXPECT_EQ(c.count, 1);
  TBrush notAFont;
  b.Assign(&notAFont);  // unrelated classes change nothing
  EXPECT_EQ(b.Name(), u"Verdana");
}

TEST(Font, PropertiesAreRegistered) {
  // The classes must be registered before FindClass can see them.
  RegisterGraphicsClasses();
  const TClassInfo* info = FindClass("TFont");
  ASSERT_NE(info, nullptr);
  TFont f;
  const TPropInfo* height = info->FindProperty("Height");
  ASSERT_NE(height, nullptr);
  EXPECT_TRUE(height->SetValue(&f, TPropValue(int64_t(-13))));
  EXPECT_EQ(f.Height(), -13);
  const TPropInfo* name = info->FindProperty("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->SetValue(&f, TPropValue(std::u16string(u"Verdana"))));
  EXPECT_EQ(f.Name(), u"Verdana");
  const TPropInfo* style = info->FindProperty("Style");
  ASSERT_NE(style, nullptr);
  // Style takes the set as bits, and 1 is the bit of fsBold.
  EXPECT_TRUE(style->SetValue(&f, TPropValue(int64_t(1))));
  EXPECT_TRUE(f.Style().Contains(fsBold));
  const TPropInfo* size = info->FindProperty("Size");
  ASSERT_NE(size, nullptr);
  // Size writes through to Height, 10 giving -13 as in the test above.
  EXPECT_TRUE(size->SetValue(&f, TPropValue(int64_t(10))));
  EXPECT_EQ(f.Height(), -13);
  EXPECT_FALSE(size->IsStored(&f));  // Height carries the value
  EXPECT_TRUE(height->IsStored(&f));
  const TPropInfo* color = info->FindProperty("Color");
  ASSERT_NE(color, nullptr);
  EXPECT_FALSE(color->IsStored(&f));  // clWindowText is the default
  EXPECT_NE(FindClass("TBrush"), nullptr);
  EXPECT_NE(FindClass("TPen"), nullptr);
}

TEST(Brush, ColourMakesItSolidAndClearIsTheNullBrush) {
  TBrush b;
  EXPECT_EQ(b.Color(), clWhite);
  EXPECT_EQ(b.Style(), bsSolid);
  // bsClear uses the stock null brush.
  b.SetStyle(bsClear);
  EXPECT_EQ(b.Handle(), GetStockObject(NULL_BRUSH));
  // Giving a clear brush a colour makes it solid again.
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), bsSolid);
  LOGBRUSH lb;
  GetObject(b.Handle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
  // The handle gets the resolved RGB value of a system colour.
  b.SetColor(clBtnFace);
  GetObject(b.Handle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(240, 240, 240));
}

TEST(Pen, HandleCarriesStyleWidthAndColour) {
  TPen p;
  p.SetColor(clBlue);
  p.SetWidth(3);
  LOGPEN lp;
  GetObject(p.Handle(), sizeof lp, &lp);
  EXPECT_EQ(lp.lopnColor, RGB(0, 0, 255));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  // psClear becomes a GDI null pen.
  p.SetStyle(psClear);
  GetObject(p.Handle(), sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, UINT(PS_NULL));
}

// ---------------------------------------------------------------------------------------
// Canvas on a bitmap

class CanvasTest : public ::testing::Test {
 protected:
  // Each test starts on a white 120×60 bitmap with Verdana -13, so pixel checks have a known
  // background.
  void SetUp() override {
    bmp.SetSize(120, 60);
    c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 120, 60));
    c->Font()->SetName(u"Verdana");
    c->Font()->SetHeight(-13);
  }
  void TearDown() override {
    // A failing test saves its bitmap under its own name for inspection.
    if (HasFailure()) {
      const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
      bmp.SaveToPngFile(ArtifactPath(std::string("Canvas.") + t->name() + ".png"));
    }
  }
  // Counts the pixels in r that differ from col. right and bottom are exclusive, as in FillRect.
  int CountNot(TRect r, TColor col) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        n += c->Pixels(x, y) != col;
    return n;
  }
  TBitmap bmp;
  TCanvas* c = nullptr;
};

TEST_F(CanvasTest, FillRectUsesTheBrushColour) {
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(10, 10, 20, 20));
  EXPECT_EQ(c->Pixels(10, 10), RGBToColor(240, 240, 240));
  EXPECT_EQ(c->Pixels(19, 19), RGBToColor(240, 240, 240));
  // The right and bottom edges are exclusive: (19,19) is filled and (20,20) is not.
  EXPECT_EQ(c->Pixels(20, 20), clWhite);
}

TEST_F(CanvasTest, PixelsReadAndWriteAndAreNoneOutside) {
  c->SetPixels(3, 4, clRed);
  EXPECT_EQ(c->Pixels(3, 4), clRed);
  // Coordinates outside the bitmap read as clNone.
  EXPECT_EQ(c->Pixels(-1, 0), clNone);
  EXPECT_EQ(c->Pixels(120, 0), clNone);
}

TEST_F(CanvasTest, TextWidthAndHeightFollowTheFont) {
  int w13 = c->TextWidth(u"Kundennummer");
  EXPECT_EQ(c->TextHeight(u"Kundennummer"), c->TextMetrics().tmHeight);
  c->Font()->SetHeight(-20);
  EXPECT_GT(c->TextWidth(u"Kundennummer"), w13);
  c->Font()->SetHeight(-13);
  // The width goes back to its first value once the height is restored.
  EXPECT_EQ(c->TextWidth(u"Kundennummer"), w13);
}

TEST_F(CanvasTest, TextOutWithClearBrushLeavesTheBackground) {
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clBlack);
  c->TextOut(5, 5, u"abc");
  EXPECT_EQ(c->Pixels(5, 5), clWhite);  // the cell's corner is not painted
  // More than ten pixels that are not white show that glyphs were drawn.
  EXPECT_GT(CountNot(Rect(5, 5, 5 + c->TextWidth(u"abc"), 25), clWhite), 10);
  // TextOut leaves the pen at the end of the text.
  EXPECT_EQ(c->PenPos().x, 5 + c->TextWidth(u"abc"));
}

TEST_F(CanvasTest, TextOutWithSolidBrushPaintsTheCell) {
  c->Brush()->SetColor(clYellow);
  c->TextOut(5, 5, u"abc");
  // A solid brush fills the text cell, so its corner takes the brush colour.
  EXPECT_EQ(c->Pixels(5, 5), clYellow);
}

TEST_F(CanvasTest, TextRectClipsToTheRectangle) {
  c->Brush()->SetStyle(bsClear);
  // The text starts at x=0, left of the rectangle, yet nothing outside x 10 to 30 changes.
  c->TextRect(Rect(10, 0, 30, 30), 0, 5, u"WWWWWWWWWW");
  EXPECT_EQ(CountNot(Rect(0, 0, 10, 60), clWhite), 0);
  EXPECT_EQ(CountNot(Rect(30, 0, 120, 60), clWhite), 0);
  EXPECT_GT(CountNot(Rect(10, 0, 30, 30), clWhite), 0);
}

TEST_F(CanvasTest, DrawTextMeasuresWithTheCanvasFont) {
  TRect r = Rect(0, 0, 300, 0);
  // With DT_CALCRECT nothing is drawn. The text height is returned and r.right is set to the
  // width.
  int h = c->DrawText(r, u"Register", DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, c->TextHeight(u"Register"));
  EXPECT_EQ(r.right, c->TextWidth(u"Register"));
}

TEST_F(CanvasTest, LinesExcludeTheirEndAndShapesUsePenAndBrush) {
  c->Pen()->SetColor(clRed);
  c->MoveTo(10, 30);
  // LineTo does not draw its end point, so (20,30) stays white.
  c->LineTo(20, 30);
  EXPECT_EQ(c->Pixels(10, 30), clRed);
  EXPECT_EQ(c->Pixels(19, 30), clRed);
  EXPECT_EQ(c->Pixels(20, 30), clWhite);
  c->Brush()->SetColor(clBlue);
  // Rectangle outlines with the pen, so the corner is red, and fills the inside with the brush.
  c->Rectangle(40, 10, 50, 20);
  EXPECT_EQ(c->Pixels(40, 10), clRed);
  EXPECT_EQ(c->Pixels(45, 15), clBlue);
  c->Brush()->SetColor(clLime);
  c->Ellipse(60, 10, 80, 30);
  EXPECT_EQ(c->Pixels(70, 20), clLime);
  c->Brush()->SetColor(clRed);
  // FrameRect draws its border in the brush colour and leaves the inside alone.
  c->FrameRect(Rect(90, 10, 100, 20));
  EXPECT_EQ(c->Pixels(90, 10), clRed);
  EXPECT_EQ(c->Pixels(95, 15), clWhite);
}

TEST_F(CanvasTest, ClipRectIsTheBitmap) {
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 120, 60));
}

TEST_F(CanvasTest, DrawCopiesAndTransparentBitmapsShowTheBackground) {
  TBitmap img(4, 3);
  img.Canvas()->Brush()->SetColor(clBlue);
  img.Canvas()->FillRect(Rect(0, 0, 4, 3));
  img.Canvas()->SetPixels(0, 2, clFuchsia);  // bottom-left: the transparent colour
  // Without transparency the fuchsia pixel is copied as it is.
  c->Draw(10, 10, &img);
  EXPECT_EQ(c->Pixels(10, 12), clFuchsia);
  // In auto mode the transparent colour is the bottom-left pixel.
  EXPECT_EQ(img.TransparentColor(), clFuchsia);
  img.SetTransparent(true);
  c->Draw(20, 10, &img);
  EXPECT_EQ(c->Pixels(20, 12), clWhite);
  EXPECT_EQ(c->Pixels(21, 12), clBlue);
  EXPECT_EQ(c->Pixels(23, 10), clBlue);
  // The 4×3 image stretched to 8×6 turns the bottom-left pixel into a 2×2 block covering (30..31,
  // 14..15). That block is transparent, so (30,15) stays white.
  c->StretchDraw(Rect(30, 10, 38, 16), &img);
  EXPECT_EQ(c->Pixels(37, 10), clBlue);
  EXPECT_EQ(c->Pixels(30, 15), clWhite);
}

TEST_F(CanvasTest, CopyRectFromAnotherCanvas) {
  TBitmap other(10, 10);
  other.Canvas()->Brush()->SetColor(clRed);
  other.Canvas()->FillRect(Rect(0, 0, 10, 10));
  // Only the 5×5 area is copied, so (5,5) keeps the background.
  c->CopyRect(Rect(0, 0, 5, 5), other.Canvas(), Rect(0, 0, 5, 5));
  EXPECT_EQ(c->Pixels(4, 4), clRed);
  EXPECT_EQ(c->Pixels(5, 5), clWhite);
}

TEST_F(CanvasTest, WritesAPictureToLookAt) {
  c->Brush()->SetColor(TColor(0x00CE7B00));
  c->FillRect(Rect(0, 0, 120, 20));
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clWhite);
  c->Font()->SetStyle({fsBold});
  c->TextOut(4, 3, u"Kestrix");
  c->Font()->SetColor(clWindowText);
  c->Font()->SetStyle({});
  TRect r = Rect(4, 24, 116, 56);
  c->DrawText(r, u"Register the &full version for free", DT_WORDBREAK);
  // The sample image is only saved for a person to look at, not compared.
  EXPECT_TRUE(bmp.SaveToPngFile(ArtifactPath("canvas-sample.png")));
}

// ---------------------------------------------------------------------------------------
// Bitmap and picture

TEST(Bitmap, ResizeKeepsTheOverlapAndScanLinesReachThePixels) {
  TBitmap b(4, 4);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 4, 4));
  // Going from 4×4 to 6×2 keeps columns 0 to 3 of rows 0 and 1 and fills the new columns with
  // black.
  b.SetSize(6, 2);
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Canvas()->Pixels(3, 1), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(5, 1), clBlack);  // new pixels are black
  ASSERT_NE(b.ScanLine(1), nullptr);
  // A scan line holds 32-bit pixels with red in bits 16 to 23, unlike TColor. Writing green there
  // reads back as clLime.
  EXPECT_EQ(b.ScanLine(1)[0], 0xFFFF0000u);
  b.ScanLine(1)[0] = 0xFF00FF00u;
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clLime);
  // A row past the height gives null.
  EXPECT_EQ(b.ScanLine(2), nullptr);
  // Size 0×0 frees the handle and leaves no scan lines.
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Handle(), nullptr);
  EXPECT_EQ(b.ScanLine(0), nullptr);
}

TEST(Bitmap, AssignCopiesThePixels) {
  TBitmap a(3, 3);
  a.Canvas()->SetPixels(1, 1, clRed);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
  a.Canvas()->SetPixels(1, 1, clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);  // independent copy
}

TEST(Bitmap, TransparentColourAutoAndFixed) {
  TBitmap b(2, 2);
  b.Canvas()->SetPixels(0, 1, clYellow);
  EXPECT_EQ(b.TransparentMode(), tmAuto);
  // In auto mode the transparent colour is the bottom-left pixel, here (0,1).
  EXPECT_EQ(b.TransparentColor(), clYellow);
  // Setting a colour switches the mode to fixed. Going back to auto reads the pixel again.
  b.SetTransparentColor(clRed);
  EXPECT_EQ(b.TransparentMode(), tmFixed);
  EXPECT_EQ(b.TransparentColor(), clRed);
  b.SetTransparentMode(tmAuto);
  EXPECT_EQ(b.TransparentColor(), clYellow);
}

TEST(Bitmap, PngRoundTripAndBadFiles) {
  TBitmap a(5, 4);
  a.Canvas()->SetPixels(4, 3, clAqua);
  std::string path = ArtifactPath("bitmap-roundtrip.png");
  ASSERT_TRUE(a.SaveToPngFile(path));
  TBitmap b;
  ASSERT_TRUE(b.LoadFromFile(path));
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Canvas()->Pixels(4, 3), clAqua);
  EXPECT_FALSE(b.LoadFromFile("/nonexistent/none.png"));
  EXPECT_EQ(b.Width(), 5);  // a failed load keeps the picture
  TBitmap empty;
  // An empty bitmap cannot be saved.
  EXPECT_FALSE(empty.SaveToPngFile(path));
}

TEST(Bitmap, NotifiesChanges) {
  TBitmap b;
  ChangeCounter c;
  b.SetOnChange(c.Event());
  b.SetSize(3, 3);
  // The same size again fires nothing, so only the first resize and SetTransparent are counted.
  b.SetSize(3, 3);
  b.SetTransparent(true);
  EXPECT_EQ(c.count, 2);
}

TEST(Picture, HoldsACopyAndForwardsChanges) {
  TPicture p;
  ChangeCounter c;
  p.SetOnChange(c.Event());
  TBitmap b(2, 2);
  // The picture keeps its own copy, which the next check shows by its different address.
  p.SetGraphic(&b);
  EXPECT_EQ(c.count, 1);
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_NE(p.Graphic(), &b);
  EXPECT_EQ(p.Width(), 2);
  p.Bitmap()->SetSize(7, 3);  // a change of the graphic is a change of the picture
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(p.Height(), 3);
  TPicture q;
  q.Assign(&p);
  EXPECT_EQ(q.Width(), 7);
  // Assigning null empties the picture.
  q.Assign(nullptr);
  EXPECT_EQ(q.Graphic(), nullptr);
  EXPECT_EQ(q.Width(), 0);
  EXPECT_FALSE(q.LoadFromFile("/nonexistent/none.png"));
  // An empty picture cannot be saved.
  EXPECT_FALSE(q.SaveToFile(ArtifactPath("nothing.png")));
}

}  // namespace
