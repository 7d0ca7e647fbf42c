// Pixel-exact drawing: rectangles, lines, edges, transfers, mapping and clipping.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTestSupport.h"
#include "support/Artifacts.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using Pixels = GdiCanvasTest;

// FillRect treats the rectangle as half-open, so {10, 5, 20, 15} fills columns 10 to 19 and rows 5
// to 14. The probes at x = 20, y = 15, x = 9 and y = 4 each sit one pixel outside a different
// side.
TEST_F(Pixels, FillRectCoversLeftTopAndExcludesRightBottom) {
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{10, 5, 20, 15};
  FillRect(dc, &r, red);
  EXPECT_EQ(Px(10, 5), kRed);
  EXPECT_EQ(Px(19, 14), kRed);
  EXPECT_EQ(Px(20, 14), kWhite);
  EXPECT_EQ(Px(19, 15), kWhite);
  EXPECT_EQ(Px(9, 5), kWhite);
  EXPECT_EQ(Px(10, 4), kWhite);
  // The whole 10×10 block must be red, and the strip above it must still be white.
  EXPECT_EQ(CountNot(RECT{10, 5, 20, 15}, kRed), 0);
  EXPECT_EQ(CountNot(RECT{0, 0, 64, 5}, kWhite), 0);
  DeleteObject(red);
}

// The stock NULL_BRUSH leaves every pixel of the 64×48 canvas at the cleared white.
TEST_F(Pixels, FillRectWithNullBrushPaintsNothing) {
  RECT r{0, 0, 64, 48};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(CountNot(r, kWhite), 0);
}

// FrameRect draws its one-pixel border on the rectangle's own edge pixels. For {4, 4, 14, 10} that
// is columns 4 and 13 and rows 4 and 9, so the interior {5, 5, 13, 9} stays white.
TEST_F(Pixels, FrameRectDrawsOnePixelInside) {
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT r{4, 4, 14, 10};
  FrameRect(dc, &r, blue);
  EXPECT_EQ(Px(4, 4), kBlue);
  EXPECT_EQ(Px(13, 9), kBlue);
  EXPECT_EQ(Px(5, 5), kWhite);
  EXPECT_EQ(Px(14, 4), kWhite);
  EXPECT_EQ(CountNot(RECT{5, 5, 13, 9}, kWhite), 0);
  DeleteObject(blue);
}

// The two endpoints of one line, and the pixel one step before `to` along the line, which must be
// the last pixel drawn.
struct LineCase {
  POINT from, to;
  POINT lastDrawn;
};

class LineTest : public GdiCanvasTest, public ::testing::WithParamInterface<LineCase> {};

// Each case checks that the line starts on `from`, ends one step short of `to`, and still leaves
// the current position at `to`.
TEST_P(LineTest, ExcludesItsLastPoint) {
  const LineCase& c = GetParam();
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  // The previous pen is kept so that it can be reselected before `pen` is deleted; deleting a
  // selected object is deferred, as a later test shows.
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, c.from.x, c.from.y, nullptr);
  LineTo(dc, c.to.x, c.to.y);
  EXPECT_EQ(Px(c.from.x, c.from.y), kRed);
  EXPECT_EQ(Px(c.lastDrawn.x, c.lastDrawn.y), kRed);
  EXPECT_EQ(Px(c.to.x, c.to.y), kWhite);
  POINT cur;
  GetCurrentPositionEx(dc, &cur);
  EXPECT_EQ(cur, c.to);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// The cases run right, left, down, up and along both diagonals. In each, lastDrawn is `to` moved
// one step back toward `from`: {20, 2} to {10, 12} steps by (-1, +1), so the last pixel drawn is
// {11, 11}.
INSTANTIATE_TEST_SUITE_P(
    Directions, LineTest,
    ::testing::Values(LineCase{{5, 5}, {15, 5}, {14, 5}}, LineCase{{15, 8}, {5, 8}, {6, 8}},
                      LineCase{{3, 2}, {3, 12}, {3, 11}}, LineCase{{3, 12}, {3, 2}, {3, 3}},
                      LineCase{{2, 2}, {12, 12}, {11, 11}}, LineCase{{20, 2}, {10, 12}, {11, 11}}));

TEST_F(Pixels, HorizontalLineHasExactlyItsLengthInPixels) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc, pen);
  MoveToEx(dc, 10, 20, nullptr);
  LineTo(dc, 30, 20);
  // Subtracting the non-red count from all 64 × 48 pixels gives the red count. From x = 10 up to,
  // but not including, x = 30 that is 20.
  EXPECT_EQ(64 * 48 - CountNot(RECT{0, 0, 64, 48}, kRed), 20);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(Pixels, DottedPenLeavesGaps) {
  HPEN pen = CreatePen(PS_DOT, 1, kRed);
  SelectObject(dc, pen);
  MoveToEx(dc, 0, 10, nullptr);
  LineTo(dc, 60, 10);
  // The dotted pen colours exactly half of the 60 pixels on row 10. It starts with red at x = 0
  // and has a gap at x = 3.
  int red = 60 - CountNot(RECT{0, 10, 60, 11}, kRed);
  EXPECT_EQ(red, 30);
  EXPECT_EQ(Px(0, 10), kRed);
  EXPECT_EQ(Px(3, 10), kWhite);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(Pixels, RectangleOutlinesWithPenAndFillsWithBrush) {
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(dc, blue);
  // Rectangle outlines with the selected pen (the default black pen here) and fills with the
  // selected brush. The right and bottom edges are exclusive, so the outline of {2, 2, 12, 8} ends
  // at column 11 and row 7, and the fill is {3, 3, 11, 7}.
  Rectangle(dc, 2, 2, 12, 8);
  EXPECT_EQ(Px(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(Px(11, 7), RGB(0, 0, 0));
  EXPECT_EQ(Px(12, 7), kWhite);
  EXPECT_EQ(CountNot(RECT{3, 3, 11, 7}, kBlue), 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
  // With NULL_PEN the fill alone covers {20, 20, 29, 29}, so (28, 28) is blue and (29, 29) is
  // white.
  Rectangle(dc, 20, 20, 30, 30);  // no pen: one pixel smaller
  EXPECT_EQ(Px(20, 20), kBlue);
  EXPECT_EQ(Px(28, 28), kBlue);
  EXPECT_EQ(Px(29, 29), kWhite);
  // The stock objects are reselected first so that DeleteObject can free `blue` at once instead of
  // deferring it.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(blue);
}

TEST_F(Pixels, EllipseStaysInsideItsBox) {
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(dc, blue);
  // The centre (20, 17) is the midpoint of 10..30 and 10..24. The box corners lie outside the
  // curve, and the strips above, right of and below the box must stay untouched.
  Ellipse(dc, 10, 10, 30, 24);
  EXPECT_EQ(Px(20, 17), kBlue);   // centre
  EXPECT_EQ(Px(10, 10), kWhite);  // corners stay
  EXPECT_EQ(Px(29, 23), kWhite);
  EXPECT_EQ(CountNot(RECT{0, 0, 64, 10}, kWhite), 0);
  EXPECT_EQ(CountNot(RECT{30, 0, 64, 48}, kWhite), 0);
  EXPECT_EQ(CountNot(RECT{0, 24, 64, 48}, kWhite), 0);
  EXPECT_NE(CountNot(RECT{10, 10, 30, 24}, kWhite), 0);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST_F(Pixels, PolylineAndPolygon) {
  POINT pts[] = {{5, 5}, {25, 5}, {25, 20}};
  // The polyline uses the default black pen, so each segment excludes its end point, just as a
  // single line does.
  Polyline(dc, pts, 3);
  EXPECT_EQ(Px(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(Px(25, 5), RGB(0, 0, 0));  // a joint is drawn by the next segment
  EXPECT_EQ(Px(25, 19), RGB(0, 0, 0));
  EXPECT_EQ(Px(25, 20), kWhite);  // the very last point is not
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(dc, red);
  POINT tri[] = {{30, 30}, {60, 30}, {30, 45}};
  Polygon(dc, tri, 3);
  // The hypotenuse runs from (60, 30) to (30, 45), so x = 60 - 2(y - 30). At y = 33 the edge is at
  // 54, so (35, 33) is inside. At y = 44 it is at 32, so (58, 44) is outside.
  EXPECT_EQ(Px(35, 33), kRed);
  EXPECT_EQ(Px(58, 44), kWhite);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(Pixels, SetPixelAndGetPixelRespectMappingAndBounds) {
  // SetPixel returns the colour it set, and GetPixel and Px agree for it. The canvas is 64 wide,
  // so x = 64 and x = -1 are outside and yield CLR_INVALID, as does writing at (100, 100).
  EXPECT_EQ(SetPixel(dc, 3, 4, kRed), kRed);
  EXPECT_EQ(GetPixel(dc, 3, 4), kRed);
  EXPECT_EQ(Px(3, 4), kRed);
  EXPECT_EQ(GetPixel(dc, 64, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(dc, 100, 100, kRed), CLR_INVALID);
  SetViewportOrgEx(dc, 10, 10, nullptr);
  // With the viewport origin at (10, 10), logical (-7, -6) maps to device (3, 4), the pixel set
  // above.
  EXPECT_EQ(GetPixel(dc, -7, -6), kRed);
}

// DrawEdge colours: for each edge kind, the outer and inner colours of the top/left and
// bottom/right sides.
struct EdgeCase {
  UINT edge;
  // A -1 means the edge kind has no inner border; the test then checks that the second ring is
  // white instead.
  int ltOuter, ltInner, rbOuter, rbInner;  // system colour indexes, -1 = none
};

class EdgeTest : public GdiCanvasTest, public ::testing::WithParamInterface<EdgeCase> {};

// For the rectangle {10, 10, 30, 26}, the outer ring lies on row 10, column 10, row 25 and column
// 29. The inner ring lies on row 11, column 11, row 24 and column 28.
TEST_P(EdgeTest, SidesHaveTheSystemColours) {
  const EdgeCase& c = GetParam();
  RECT r{10, 10, 30, 26};
  DrawEdge(dc, &r, c.edge, BF_RECT);
  auto col = [](int i) { return kx::SysColor(i); };
  EXPECT_EQ(Px(15, 10), col(c.ltOuter));  // top
  EXPECT_EQ(Px(10, 15), col(c.ltOuter));  // left
  EXPECT_EQ(Px(15, 25), col(c.rbOuter));  // bottom
  EXPECT_EQ(Px(29, 15), col(c.rbOuter));  // right
  if (c.ltInner >= 0) {
    EXPECT_EQ(Px(15, 11), col(c.ltInner));
    EXPECT_EQ(Px(11, 15), col(c.ltInner));
    EXPECT_EQ(Px(15, 24), col(c.rbInner));
    EXPECT_EQ(Px(28, 15), col(c.rbInner));
    // BF_MIDDLE is not set, so the area inside both rings is left white.
    EXPECT_EQ(Px(15, 15), kWhite);
  } else {
    EXPECT_EQ(Px(15, 11), kWhite);
  }
  // The corners between a top-left and a bottom-right side take the bottom-right colour.
  EXPECT_EQ(Px(29, 10), col(c.rbOuter));
  EXPECT_EQ(Px(10, 25), col(c.rbOuter));
  // The top-left corner belongs to both top-left sides, so it keeps the top-left outer colour.
  EXPECT_EQ(Px(10, 10), col(c.ltOuter));
  // Nothing may be drawn above the rectangle or to the right of it.
  EXPECT_EQ(CountNot(RECT{0, 0, 64, 10}, kWhite), 0);
  EXPECT_EQ(CountNot(RECT{30, 0, 64, 48}, kWhite), 0);
}

// Each case lists the system colours of the outer and inner rings for the top-left and
// bottom-right sides. The two single-border kinds have no inner ring.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EdgeTest,
    ::testing::Values(
        EdgeCase{EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT},
        EdgeCase{EDGE_RAISED, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},
        EdgeCase{EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT,
                 COLOR_BTNSHADOW},
        EdgeCase{BDR_SUNKENOUTER, COLOR_BTNSHADOW, -1, COLOR_BTNHIGHLIGHT, -1},
        EdgeCase{BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, -1, COLOR_BTNSHADOW, -1}));

TEST_F(Pixels, DrawEdgeAdjustShrinksBySidesDrawn) {
  RECT r{10, 10, 30, 30};
  // BF_ADJUST moves each drawn side inward by its border thickness. EDGE_SUNKEN has two rings, so
  // left and top move in by 2, giving {12, 12, 30, 30}. BDR_SUNKENOUTER has one ring on all four
  // sides, giving {11, 11, 29, 29}.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_LEFT | BF_TOP | BF_ADJUST);
  EXPECT_EQ(r, (RECT{12, 12, 30, 30}));
  r = RECT{10, 10, 30, 30};
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, (RECT{11, 11, 29, 29}));
}

TEST_F(Pixels, DrawEdgeMiddleFillsWithButtonFace) {
  RECT r{10, 10, 30, 30};
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  // Inside a two-ring edge on {10, 10, 30, 30}, BF_MIDDLE fills exactly {12, 12, 28, 28} with the
  // button face colour.
  EXPECT_EQ(CountNot(RECT{12, 12, 28, 28}, kx::SysColor(COLOR_BTNFACE)), 0);
}

TEST_F(Pixels, SystemColoursAreTheWindows10Defaults) {
  EXPECT_EQ(kx::SysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  EXPECT_EQ(kx::SysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(kx::SysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(kx::SysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
  // Indexes outside the table yield 0 rather than failing.
  EXPECT_EQ(kx::SysColor(-1), 0u);
  EXPECT_EQ(kx::SysColor(1000), 0u);
}

TEST_F(Pixels, CheckBoxFrameControl) {
  // The canvas is reset to 13×13 so that the control's rectangle is the whole bitmap. Its outer
  // ring then lies on the bitmap's edges, and its inner ring lies one pixel further in.
  Reset(13, 13);
  RECT r{0, 0, 13, 13};
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK);
  EXPECT_EQ(Px(0, 0), kx::SysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Px(12, 12), kx::SysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Px(1, 1), kx::SysColor(COLOR_3DDKSHADOW));
  // With the box unchecked, the 9×9 interior {2, 2, 11, 11} is entirely the window colour.
  EXPECT_EQ(CountNot(RECT{2, 2, 11, 11}, kx::SysColor(COLOR_WINDOW)), 0);
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  int ink = CountNot(RECT{2, 2, 11, 11}, kx::SysColor(COLOR_WINDOW));
  EXPECT_EQ(ink, 21);  // seven columns of three pixels
  EXPECT_EQ(Px(6, 8), kx::SysColor(COLOR_WINDOWTEXT));
}

TEST_F(Pixels, RadioFrameControlDotOnlyWhenChecked) {
  Reset(13, 13);
  RECT r{0, 0, 13, 13};
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONRADIO);
  // The round control leaves the corners of its square at the canvas white.
  EXPECT_EQ(Px(0, 0), kWhite);  // the corners stay
  EXPECT_EQ(Px(6, 6), kx::SysColor(COLOR_WINDOW));
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  EXPECT_EQ(Px(6, 6), kx::SysColor(COLOR_WINDOWTEXT));
}

TEST_F(Pixels, FocusRectIsDottedAndUndoneBySecondCall) {
  RECT r{4, 4, 20, 12};
  DrawFocusRect(dc, &r);
  // The focus rectangle changes more than 10 pixels but fewer than the full perimeter 2 × (16 +
  // 8), and neighbouring pixels alternate. Drawing it again puts every pixel back to white.
  int changed = CountNot(RECT{0, 0, 64, 48}, kWhite);
  EXPECT_GT(changed, 10);
  EXPECT_LT(changed, 2 * (16 + 8));
  EXPECT_NE(Px(4, 4) == kWhite, Px(5, 4) == kWhite);  // alternate pixels
  DrawFocusRect(dc, &r);
  EXPECT_EQ(CountNot(RECT{0, 0, 64, 48}, kWhite), 0);
}

// ---------------------------------------------------------------------------------------
// Mapping and clipping

TEST_F(Pixels, ViewportMovedByMinus10Minus20DrawsLeftAndUp) {
  // Device coordinates are logical coordinates plus the viewport origin. The rectangle {20, 25,
  // 30, 35} therefore lands on {10, 5, 20, 15}, and the pixel (40, 40) lands on (30, 20).
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, -10, -20, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{20, 25, 30, 35};
  FillRect(dc, &r, red);
  EXPECT_EQ(Px(10, 5), kRed);
  EXPECT_EQ(Px(19, 14), kRed);
  EXPECT_EQ(Px(20, 15), kWhite);
  EXPECT_EQ(CountNot(RECT{10, 5, 20, 15}, kRed), 0);
  // Lines and pixels follow the same mapping.
  SetPixel(dc, 40, 40, kBlue);
  EXPECT_EQ(Px(30, 20), kBlue);
  DeleteObject(red);
}

TEST_F(Pixels, WindowOriginShiftsTheOtherWay) {
  // Device coordinates are logical coordinates minus the window origin. Logical (5, 3) is device
  // (0, 0), and (15, 13) is (10, 10); DPtoLP reverses the mapping.
  SetWindowOrgEx(dc, 5, 3, nullptr);
  SetPixel(dc, 5, 3, kRed);
  EXPECT_EQ(Px(0, 0), kRed);
  POINT p{15, 13};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{10, 10}));
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{15, 13}));
}

TEST_F(Pixels, AnisotropicScaleMapsExtents) {
  SetMapMode(dc, MM_ANISOTROPIC);
  // A window extent of 1 against a viewport extent of 2 doubles every coordinate, so {2, 2, 4, 4}
  // covers device {4, 4, 8, 8}. Switching back to MM_TEXT drops the scale, and the same rectangle
  // starts at (2, 2).
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{2, 2, 4, 4};
  FillRect(dc, &r, red);
  EXPECT_EQ(CountNot(RECT{4, 4, 8, 8}, kRed), 0);
  EXPECT_EQ(Px(8, 8), kWhite);
  SetMapMode(dc, MM_TEXT);  // back to 1:1
  FillRect(dc, &r, red);
  EXPECT_EQ(Px(2, 2), kRed);
  DeleteObject(red);
}

TEST_F(Pixels, ClipRectLimitsDrawingAndClipBoxReportsIt) {
  // A 10×10 clip lets the full-canvas fill colour exactly 100 pixels. GetPixel at (5, 5) reports
  // CLR_INVALID because that point is outside the clip, even though it lies inside the bitmap.
  EXPECT_EQ(IntersectClipRect(dc, 10, 10, 20, 20), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{10, 10, 20, 20}));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 64, 48};
  FillRect(dc, &all, red);
  EXPECT_EQ(64 * 48 - CountNot(all, kRed), 100);
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
  DeleteObject(red);
}

TEST_F(Pixels, ClipIsInDeviceUnitsAndClipBoxInLogical) {
  SetViewportOrgEx(dc, -10, -20, nullptr);
  // With the viewport origin at (-10, -20), the clip is given in logical units and held in device
  // units, here {0, 0, 20, 20}. GetClipBox converts back with the current origin, so the box reads
  // {10, 20, 30, 40} and then, after the origin is reset, {0, 0, 20, 20}.
  IntersectClipRect(dc, 10, 20, 30, 40);  // logical → device (0, 0, 20, 20)
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{10, 20, 30, 40}));
  SetViewportOrgEx(dc, 0, 0, nullptr);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
}

TEST_F(Pixels, ExcludeClipRectAndRegions) {
  // Excluding the left half of the 64×48 canvas leaves the single rectangle {32, 0, 64, 48}.
  ExcludeClipRect(dc, 0, 0, 32, 48);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{32, 0, 64, 48}));
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(20, 20, 30, 30);
  // `u` starts as an empty region and only serves as the destination of CombineRgn. The union of
  // the two disjoint squares is COMPLEXREGION.
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(u, a, b, RGN_OR), COMPLEXREGION);
  // SelectClipRgn replaces the earlier exclusion instead of intersecting with it, so (5, 5) in the
  // left half turns red. (15, 15) lies between the squares and stays white.
  EXPECT_EQ(SelectClipRgn(dc, u), COMPLEXREGION);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 64, 48};
  FillRect(dc, &all, red);
  EXPECT_EQ(Px(5, 5), kRed);
  EXPECT_EQ(Px(25, 25), kRed);
  EXPECT_EQ(Px(15, 15), kWhite);
  // Selecting a null region removes the clip, so the box reads the whole canvas again. The AND of
  // two disjoint squares is empty.
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 64, 48}));
  EXPECT_EQ(CombineRgn(u, a, b, RGN_AND), NULLREGION);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(u);
  DeleteObject(red);
}

TEST_F(Pixels, SaveDCRestoresOriginClipAndObjects) {
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ before = SelectObject(dc, red);
  // SaveDC numbers its saved states 1, 2 and so on. RestoreDC(-1) pops the newest state, and
  // RestoreDC(level) returns to the state saved at level 1. That restores the viewport origin,
  // clip, brush and text colour (black, 0), and leaves the stack empty, so a further RestoreDC(1)
  // fails.
  int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  SetViewportOrgEx(dc, 5, 5, nullptr);
  IntersectClipRect(dc, 0, 0, 2, 2);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetTextColor(dc, kBlue);
  EXPECT_EQ(SaveDC(dc), 2);
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_TRUE(RestoreDC(dc, level));
  POINT vp;
  GetViewportOrgEx(dc, &vp);
  EXPECT_EQ(vp, (POINT{0, 0}));
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 64, 48}));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_FALSE(RestoreDC(dc, 1));  // nothing left to restore
  SelectObject(dc, before);
  DeleteObject(red);
}

TEST_F(Pixels, SelectObjectReturnsThePreviousObject) {
  HPEN a = CreatePen(PS_SOLID, 1, kRed);
  HPEN b = CreatePen(PS_SOLID, 1, kBlue);
  HGDIOBJ first = SelectObject(dc, a);
  // A fresh DC starts with the stock black pen, and every SelectObject hands back whatever it
  // displaced.
  EXPECT_EQ(first, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(SelectObject(dc, first), b);
  HFONT f = MakeFont(-13);
  HGDIOBJ oldFont = SelectObject(dc, f);
  // A fresh DC also has some font selected, which is reselected before `f` is deleted.
  EXPECT_NE(oldFont, nullptr);
  EXPECT_EQ(SelectObject(dc, oldFont), f);
  EXPECT_EQ(GetObjectType(a), DWORD(OBJ_PEN));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(f);
}

TEST_F(Pixels, DeletingASelectedObjectIsDeferredUntilDeselected) {
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(dc, red);
  // Deleting a selected brush succeeds, but the brush stays alive and still paints until it is
  // deselected. After that the handle no longer has a type, and a second delete is refused.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), DWORD(OBJ_BRUSH));  // still alive while selected
  Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(Px(5, 5), kRed);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetObjectType(red), 0u);  // gone now
  EXPECT_FALSE(DeleteObject(red));    // a dead handle is refused, not a crash
  // FillRect with a null rectangle and a null brush reports failure.
  EXPECT_FALSE(FillRect(dc, nullptr, nullptr));
}

TEST_F(Pixels, StockObjectsSurviveDeletion) {
  HGDIOBJ w = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but leaves the handle valid. An unknown stock index
  // such as 99 yields nullptr.
  EXPECT_TRUE(DeleteObject(w));
  EXPECT_EQ(GetObjectType(w), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetStockObject(99), nullptr);
}

// ---------------------------------------------------------------------------------------
// Transfers

class Transfer : public GdiCanvasTest {
 protected:
  // The source is an 8×6 bitmap in its own memory DC: all blue, with a red row 0 and a magenta
  // pixel at (0, 5). The transfer tests below rely on these exact coordinates.
  void SetUp() override {
    GdiCanvasTest::SetUp();
    src = CreateCompatibleDC(dc);
    srcBmp = CreateCompatibleBitmap(dc, 8, 6);
    // srcOld is kept so that TearDown can deselect srcBmp before deleting it.
    srcOld = SelectObject(src, srcBmp);
    // A blue picture with a red first row and a magenta bottom-left pixel.
    HBRUSH blue = CreateSolidBrush(kBlue), red = CreateSolidBrush(kRed);
    RECT all{0, 0, 8, 6}, top{0, 0, 8, 1};
    FillRect(src, &all, blue);
    FillRect(src, &top, red);
    SetPixel(src, 0, 5, RGB(255, 0, 255));
    DeleteObject(blue);
    DeleteObject(red);
  }
  // TearDown deselects the bitmap, deletes it and then the source DC before tearing down the
  // canvas.
  void TearDown() override {
    SelectObject(src, srcOld);
    DeleteObject(srcBmp);
    DeleteDC(src);
    GdiCanvasTest::TearDown();
  }
  HDC src = nullptr;
  HBITMAP srcBmp = nullptr;
  HGDIOBJ srcOld = nullptr;
};

TEST_F(Transfer, BitBltCopiesExactly) {
  // An 8×6 copy to (10, 10) moves source (0, 0) to (10, 10), (7, 0) to (17, 10) and (0, 5) to (10,
  // 15). Column 18 and row 16 are just outside the copy.
  BitBlt(dc, 10, 10, 8, 6, src, 0, 0, SRCCOPY);
  EXPECT_EQ(Px(10, 10), kRed);
  EXPECT_EQ(Px(17, 10), kRed);
  EXPECT_EQ(Px(11, 11), kBlue);
  EXPECT_EQ(Px(10, 15), RGB(255, 0, 255));
  EXPECT_EQ(Px(18, 10), kWhite);
  EXPECT_EQ(Px(10, 16), kWhite);
}

TEST_F(Transfer, BitBltBeyondTheSourceLeavesTheDestination) {
  // From source (4, 3) only 4×3 source pixels remain, all blue. They fill dest {0, 0, 4, 3}, and
  // the rest of the 20×20 request leaves the white canvas alone.
  BitBlt(dc, 0, 0, 20, 20, src, 4, 3, SRCCOPY);
  EXPECT_EQ(Px(0, 0), kBlue);
  EXPECT_EQ(Px(3, 2), kBlue);
  EXPECT_EQ(Px(4, 0), kWhite);
  EXPECT_EQ(Px(0, 3), kWhite);
}

TEST_F(Transfer, BitBltRasterOperations) {
  // The operations are chained on the same 8×6 area. White AND src gives src, XOR src gives black,
  // and OR src gives src again. NOTSRCCOPY then turns blue into (255, 255, 0).
  BitBlt(dc, 0, 0, 8, 6, src, 0, 0, SRCAND);  // white AND x = x
  EXPECT_EQ(Px(1, 1), kBlue);
  BitBlt(dc, 0, 0, 8, 6, src, 0, 0, SRCINVERT);  // x XOR x = black
  EXPECT_EQ(Px(1, 1), RGB(0, 0, 0));
  BitBlt(dc, 0, 0, 8, 6, src, 0, 0, SRCPAINT);  // black OR x = x
  EXPECT_EQ(Px(1, 0), kRed);
  BitBlt(dc, 0, 0, 8, 6, src, 0, 0, NOTSRCCOPY);
  EXPECT_EQ(Px(1, 1), RGB(255, 255, 0));
  // BLACKNESS and DSTINVERT take no source, so a null source DC is accepted. Inverting white gives
  // black.
  BitBlt(dc, 20, 20, 4, 4, nullptr, 0, 0, BLACKNESS);
  EXPECT_EQ(Px(21, 21), RGB(0, 0, 0));
  PatBlt(dc, 30, 30, 4, 4, DSTINVERT);
  EXPECT_EQ(Px(31, 31), RGB(0, 0, 0));
}

TEST_F(Transfer, BitBltOverlappingWithinOneBitmap) {
  // Row 0 gets a red ramp of 0, 20, … 180. Copying it one pixel to the right within the same DC
  // must read every source pixel before overwriting it, so x ends up with (x - 1) × 20. Without
  // that, the value at x = 0 would smear along the row.
  for (int x = 0; x < 10; ++x)
    SetPixel(dc, x, 0, RGB(x * 20, 0, 0));
  BitBlt(dc, 1, 0, 9, 1, dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 10; ++x)
    EXPECT_EQ(Px(x, 0), RGB((x - 1) * 20, 0, 0)) << x;
}

TEST_F(Transfer, BitBltHonoursBothOrigins) {
  // Dest logical (20, 30) with viewport origin (-10, -20) is device (10, 10). Source logical (2,
  // 0) with window origin (2, 0) is source device (0, 0). The 2×2 copy therefore takes red from
  // row 0 and blue from row 1.
  SetViewportOrgEx(dc, -10, -20, nullptr);
  SetWindowOrgEx(src, 2, 0, nullptr);
  BitBlt(dc, 20, 30, 2, 2, src, 2, 0, SRCCOPY);
  EXPECT_EQ(Px(10, 10), kRed);
  EXPECT_EQ(Px(10, 11), kBlue);
  EXPECT_EQ(Px(12, 10), kWhite);
}

TEST_F(Transfer, StretchBltScalesAndMirrors) {
  // At double scale each source pixel becomes a 2×2 block. Source row 0 fills dest rows 0–1 with
  // red, and magenta (0, 5) covers dest columns 0–1 of rows 10–11.
  StretchBlt(dc, 0, 0, 16, 12, src, 0, 0, 8, 6, SRCCOPY);
  EXPECT_EQ(Px(0, 0), kRed);
  EXPECT_EQ(Px(15, 1), kRed);
  EXPECT_EQ(Px(15, 2), kBlue);
  EXPECT_EQ(Px(1, 11), RGB(255, 0, 255));
  EXPECT_EQ(Px(2, 11), kBlue);
  // A negative source width mirrors: the source spans [x1 + cx1, x1).
  StretchBlt(dc, 20, 0, 8, 6, src, 8, 0, -8, 6, SRCCOPY);
  EXPECT_EQ(Px(27, 5), RGB(255, 0, 255));
  EXPECT_EQ(Px(20, 5), kBlue);
}

TEST_F(Transfer, TransparentCopyKeyedOnBottomLeftPixel) {
  // The key is the source's bottom-left pixel, magenta. Only that one source pixel is skipped, so
  // green shows there, and the other 47 pixels differ from green.
  COLORREF key = GetPixel(src, 0, 5);
  ASSERT_EQ(key, RGB(255, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT under{10, 10, 18, 16};
  FillRect(dc, &under, green);
  TransparentBlt(dc, 10, 10, 8, 6, src, 0, 0, 8, 6, key);
  EXPECT_EQ(Px(10, 15), RGB(0, 255, 0));  // the key colour shows the background
  EXPECT_EQ(Px(11, 15), kBlue);
  EXPECT_EQ(Px(10, 10), kRed);
  EXPECT_EQ(CountNot(RECT{10, 10, 18, 16}, RGB(0, 255, 0)), 8 * 6 - 1);
  DeleteObject(green);
}

TEST_F(Transfer, BitmapPixelsAreReachableThroughGetObject) {
  BITMAP bm;
  // GetObject reports a 32-bit 8×6 bitmap whose bmBits point at its pixel rows. A write through
  // row[1] is seen by GetPixel on the source DC.
  ASSERT_EQ(GetObject(srcBmp, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 6);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  auto* row = static_cast<uint32_t*>(bm.bmBits);
  EXPECT_EQ(row[0], 0xFFFF0000u);  // opaque red in ARGB
  row[1] = 0xFF00FF00u;
  EXPECT_EQ(GetPixel(src, 1, 0), RGB(0, 255, 0));
}

TEST_F(Transfer, NewBitmapsAreOpaqueBlackAndBadSizesFail) {
  HBITMAP b = CreateCompatibleBitmap(dc, 3, 3);
  HDC m = CreateCompatibleDC(dc);
  HGDIOBJ o = SelectObject(m, b);
  // A new compatible bitmap starts opaque black. Zero and negative sizes, and an oversized width
  // for CreateBitmap32, yield nullptr.
  EXPECT_EQ(GetPixel(m, 2, 2), RGB(0, 0, 0));
  SelectObject(m, o);
  DeleteDC(m);
  DeleteObject(b);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
  EXPECT_EQ(CreateBitmap32(100000, 2), nullptr);
}

TEST_F(Transfer, PngRoundTrip) {
  // The source bitmap written as PNG and read back must keep its red corner and magenta pixel. A
  // missing file loads as nullptr, and a null bitmap is not written.
  const std::string path = kx::test::ArtifactPath("gdi-roundtrip.png");
  ASSERT_FALSE(path.empty()) << "no artifacts folder";
  ASSERT_TRUE(kx::WritePng(srcBmp, path));
  HBITMAP back = kx::LoadPng(path);
  ASSERT_NE(back, nullptr);
  HDC m = CreateCompatibleDC(dc);
  HGDIOBJ o = SelectObject(m, back);
  EXPECT_EQ(GetPixel(m, 0, 0), kRed);
  EXPECT_EQ(GetPixel(m, 0, 5), RGB(255, 0, 255));
  SelectObject(m, o);
  DeleteDC(m);
  DeleteObject(back);
  EXPECT_EQ(kx::LoadPng("/nonexistent/x.png"), nullptr);
  EXPECT_FALSE(kx::WritePng(static_cast<HBITMAP>(nullptr), path));
}

}  // namespace
