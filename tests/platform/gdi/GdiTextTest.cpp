// Fonts, metrics, extents, text output and DrawText, with the pinned test font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTestSupport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The font tests use a 200×120 canvas with a font of 13 px em height selected.
class Text : public GdiFontTest {
 protected:
  void SetUp() override {
    // The base SetUp builds the default 64×48 canvas, and Reset frees it and rebuilds it at
    // 200×120. Use selects the font and takes ownership, so GdiFontTest's TearDown deletes it.
    GdiCanvasTest::SetUp();
    Reset(200, 120);
    Use(MakeFont(-13));
  }
  TEXTMETRICW Tm() {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    return tm;
  }
  // Rows and columns of bitmap pixels that are not white.
  RECT InkBox(RECT area) const {
    // The box starts inverted, so the first ink pixel sets every side. With no ink the result
    // stays inverted, e.g. {200, 120, 0, 0} for the full canvas. Right and bottom are exclusive
    // because of the + 1.
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (Px(x, y) != kWhite) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
};

TEST_F(Text, NegativeHeightIsTheEmHeight) {
  TEXTMETRICW tm = Tm();
  // A negative requested height fixes the em: cell height minus internal leading is exactly 13, so
  // the cell itself is taller.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  EXPECT_GT(tm.tmHeight, 13);  // the cell is taller than the em
}

TEST_F(Text, PositiveHeightIsTheCellHeight) {
  // A positive height fixes the whole cell, so the em, which excludes internal leading, comes out
  // smaller.
  for (int h : {10, 16, 22, 37}) {
    Use(MakeFont(h));
    TEXTMETRICW tm = Tm();
    EXPECT_EQ(tm.tmHeight, h);
    EXPECT_LT(tm.tmHeight - tm.tmInternalLeading, h);
  }
}

TEST_F(Text, ZeroHeightIsTheFaceDefault) {
  Use(MakeFont(0));
  TEXTMETRICW tm = Tm();
  // Height 0 picks the face's default size, whose em is 12.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);
}

TEST_F(Text, CellHeightIsAscentPlusDescentForFacesAndSizes) {
  // This covers 4 faces × 9 heights × 2 weights, 72 fonts in all. Each must split its cell exactly
  // into ascent and descent and report the weight that was asked for.
  for (const char16_t* face : {u"Verdana", u"MS Sans Serif", u"Tahoma", u"Courier New"}) {
    for (int h : {-8, -11, -13, -16, -28, 9, 15, 22, 40}) {
      for (int weight : {FW_NORMAL, FW_BOLD}) {
        Use(MakeFont(h, face, weight));
        TEXTMETRICW tm = Tm();
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << h;
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, weight);
      }
    }
  }
}

TEST_F(Text, FacesAreMatchedByFontconfig) {
  wchar_t unused = 0;
  (void)unused;
  char16_t name[64];
  Use(MakeFont(-13, u"Verdana"));
  // GetTextFaceW fills at most 64 units. The requested name resolves to the pinned face, and an
  // unknown face still yields a font with a real height.
  ASSERT_GT(GetTextFaceW(dc, 64, name), 0);
  EXPECT_EQ(std::u16string(name), u"DejaVu Sans");  // the pinned test font
  Use(MakeFont(-13, u"No Such Face At All"));
  EXPECT_GT(Tm().tmHeight, 0);
}

TEST_F(Text, AverageWidthComesFromTheFont) {
  TEXTMETRICW tm = Tm();
  // DejaVu Sans: OS/2 xAvgCharWidth 1038 of 2048 units per em.
  EXPECT_EQ(tm.tmAveCharWidth, (1038 * 13 + 1024) / 2048);
}

TEST_F(Text, ExtentIsTheSumOfAdvances) {
  int w[3];
  // GetCharWidth32W fills one entry per character from 'a' to 'c' inclusive, three in all.
  ASSERT_TRUE(GetCharWidth32W(dc, 'a', 'c', w));
  EXPECT_EQ(Width(u"abc"), w[0] + w[1] + w[2]);
  SIZE sz;
  GetTextExtentPoint32W(dc, u"abc", 3, &sz);
  // The extent's height is the full cell height; an empty string measures 0 wide.
  EXPECT_EQ(sz.cy, Tm().tmHeight);
  EXPECT_EQ(Width(u""), 0);
  EXPECT_GT(Width(u"W"), Width(u"i"));
}

TEST_F(Text, BoldIsWiderAndItalicKeepsTheCell) {
  int normal = Width(u"Download");
  TEXTMETRICW tm = Tm();
  Use(MakeFont(-13, u"Verdana", FW_BOLD));
  EXPECT_GT(Width(u"Download"), normal);
  Use(MakeFont(-13, u"Verdana", FW_NORMAL, true));
  // An italic font keeps the normal cell height and sets tmItalic.
  EXPECT_EQ(Tm().tmHeight, tm.tmHeight);
  EXPECT_NE(Tm().tmItalic, 0);
}

TEST_F(Text, ExtentExReportsFitAndCumulativeWidths) {
  const std::u16string s = u"abcdef";
  int dx[6];
  int fit = -1;
  SIZE sz;
  int wAbc = Width(u"abc");
  // With the maximum width equal to the width of "abc", exactly three characters fit. dx holds
  // cumulative widths, so dx[2] is the width of "abc" and dx[5] equals the full extent.
  ASSERT_TRUE(GetTextExtentExPointW(dc, s.c_str(), 6, wAbc, &fit, dx, &sz));
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(dx[2], wAbc);
  EXPECT_EQ(dx[5], sz.cx);
}

TEST_F(Text, SurrogatePairsMeasureAsOneCharacter) {
  // One supplementary character takes two UTF-16 units. Measuring it, or a lone high surrogate
  // followed by 'a', must still succeed.
  std::u16string pair = u"\U0001F600";
  ASSERT_EQ(pair.size(), 2u);
  SIZE sz;
  EXPECT_TRUE(GetTextExtentPoint32W(dc, pair.c_str(), 2, &sz));
  EXPECT_GE(sz.cx, 0);
  // A lone surrogate is not a crash.
  const char16_t lone[] = {0xD800, u'a'};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, lone, 2, &sz));
}

TEST_F(Text, TextOutAtBaselinePutsInkAboveIt) {
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 10, 50, u"HHH", 3);
  RECT ink = InkBox(RECT{0, 0, 200, 120});
  // With TA_BASELINE, y = 50 is the baseline. The last ink row is 49, so the exclusive bottom is
  // 50, and ink above row 43 shows the glyphs are taller than 7 rows.
  EXPECT_EQ(ink.bottom, 50);  // "H" sits on the baseline
  EXPECT_LT(ink.top, 50 - 7);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + Width(u"HHH"));
}

TEST_F(Text, TextAlignmentPlacesTheReferencePoint) {
  SetBkMode(dc, TRANSPARENT);
  int w = Width(u"HH");
  TEXTMETRICW tm = Tm();
  struct Case {
    UINT align;
    int expectLeftMax, expectRightMin;  // ink must lie within [left, right)
    int top, bottom;
  };
  for (UINT h : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
    for (UINT v : {TA_TOP, TA_BASELINE, TA_BOTTOM}) {
      Clear(kWhite);
      SetTextAlign(dc, h | v);
      TextOutW(dc, 100, 60, u"HH", 2);
      // The reference point (100, 60) is the left edge, the centre or the right edge of the run.
      // Vertically, TA_TOP puts the cell top at 60 (baseline 60 + ascent), and TA_BOTTOM puts the
      // cell bottom at 60 (baseline 60 - descent). The canvas is cleared each round, so InkBox
      // sees one string only.
      int left = h == TA_LEFT ? 100 : h == TA_CENTER ? 100 - w / 2 : 100 - w;
      int baseline = v == TA_TOP ? 60 + tm.tmAscent : v == TA_BASELINE ? 60 : 60 - tm.tmDescent;
      RECT ink = InkBox(RECT{0, 0, 200, 120});
      EXPECT_GE(ink.left, left) << h << "," << v;
      EXPECT_LE(ink.right, left + w) << h << "," << v;
      EXPECT_EQ(ink.bottom, baseline) << h << "," << v;
    }
  }
}

TEST_F(Text, OpaqueBackgroundFillsTheTextCell) {
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  TextOutW(dc, 10, 10, u"ab", 2);
  TEXTMETRICW tm = Tm();
  int w = Width(u"ab");
  // With OPAQUE, the yellow background covers exactly the text cell, so the ink box is {10, 10, 10
  // + w, 10 + tmHeight}. With TRANSPARENT, the cell's top-left pixel has no glyph and stays white.
  EXPECT_EQ(InkBox(RECT{0, 0, 200, 120}), (RECT{10, 10, 10 + w, 10 + tm.tmHeight}));
  SetBkMode(dc, TRANSPARENT);
  Clear(kWhite);
  TextOutW(dc, 10, 10, u"ab", 2);
  EXPECT_EQ(Px(10, 10), kWhite);
}

TEST_F(Text, TextIsGreyScaleAntiAliasedInTheTextColour) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  Use(MakeFont(-20));
  TextOutW(dc, 5, 5, u"Sow", 3);
  int black = 0, grey = 0;
  // Every pixel in the 100×60 area that is neither black nor white must have equal red, green and
  // blue. Enough of both kinds must appear to show solid ink and smoothed edges.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      COLORREF c = Px(x, y);
      if (c == RGB(0, 0, 0))
        ++black;
      else if (c != kWhite) {
        ++grey;
        EXPECT_EQ(GetRValue(c), GetGValue(c));  // no colour fringes
        EXPECT_EQ(GetGValue(c), GetBValue(c));
      }
    }
  EXPECT_GT(black, 20);
  EXPECT_GT(grey, 10);
}

TEST_F(Text, UnderlineAndStrikeOutLieInTheCell) {
  Use(MakeFont(-20, u"Verdana", FW_NORMAL, false, true, true));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP);
  // Spaces have no glyph ink, so the ink box holds only the two lines. With TA_TOP the cell top is
  // at 10 and the baseline at 10 + ascent.
  TextOutW(dc, 10, 10, u"    ", 4);  // spaces: only the lines show
  TEXTMETRICW tm = Tm();
  RECT ink = InkBox(RECT{0, 0, 200, 120});
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 10 + Width(u"    "));
  EXPECT_GT(ink.bottom, 10 + tm.tmAscent);                 // underline below the baseline
  EXPECT_LE(ink.bottom, 10 + tm.tmHeight);                 // inside the cell
  EXPECT_LT(ink.top, 10 + tm.tmAscent - tm.tmAscent / 4);  // strike-out well above it
}

TEST_F(Text, ExtTextOutOpaqueRectAndClipping) {
  SetBkColor(dc, RGB(0, 255, 0));
  RECT r{20, 20, 60, 40};
  // ETO_OPAQUE fills r with the green background colour. ETO_CLIPPED confines the text to r, so
  // although it starts at x = 0, columns 0–19 and everything from column 60 on stay white.
  ExtTextOutW(dc, 0, 20, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWWWWWWWW", 10, nullptr);
  EXPECT_EQ(Px(20, 20), RGB(0, 255, 0));
  EXPECT_EQ(Px(59, 39), RGB(0, 255, 0));
  EXPECT_EQ(CountNot(RECT{0, 0, 20, 120}, kWhite), 0);  // text left of the rect is clipped
  EXPECT_EQ(CountNot(RECT{60, 0, 200, 120}, kWhite), 0);
}

TEST_F(Text, ViewportOffsetMovesText) {
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 40, 40, u"H", 1);
  RECT a = InkBox(RECT{0, 0, 200, 120});
  Clear(kWhite);
  SetViewportOrgEx(dc, -10, -20, nullptr);
  TextOutW(dc, 40, 40, u"H", 1);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  RECT b = InkBox(RECT{0, 0, 200, 120});
  // The same logical position drawn with the viewport origin at (-10, -20) must move the ink box
  // by exactly (-10, -20).
  EXPECT_EQ(b, (RECT{a.left - 10, a.top - 20, a.right - 10, a.bottom - 20}));
}

// ---------------------------------------------------------------------------------------
// DrawText

// Each case gives the lines DrawText must lay out. The calculated rectangle must match
// their count and widest width, and the drawing must match the lines drawn one by one
// (except where an accelerator underline makes the two differ).
struct DrawCase {
  const char* name;
  std::u16string text;
  UINT flags;
  int width;                          // rectangle width
  // Lines are measured with DT_NOPREFIX, so "&" counts as a literal character there.
  std::vector<std::u16string> lines;  // expected lines, as measured without prefixes
  bool underlined = false;            // an accelerator is underlined: no picture check
};

class DrawTextTable : public Text, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTextTable, CalcRectMatchesTheExpectedLines) {
  const DrawCase& c = GetParam();
  TEXTMETRICW tm = Tm();
  // The rectangle starts with zero height at (5, 7). DT_CALCRECT returns the height and moves only
  // the bottom and right edges. Each expected line is measured on its own, passing DT_EXPANDTABS
  // through so that tabbed lines measure the same.
  RECT r{5, 7, 5 + c.width, 7};
  int h = DrawTextW(dc, c.text.c_str(), -1, &r, c.flags | DT_CALCRECT);
  int widest = 0;
  for (const std::u16string& l : c.lines) {
    RECT lr{0, 0, 10000, 0};
    DrawTextW(dc, l.c_str(), -1, &lr,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | (c.flags & DT_EXPANDTABS));
    widest = std::max<int>(widest, lr.right);
  }
  // The height must be whole lines: for "CrLfBreaks", 3 × tmHeight.
  EXPECT_EQ(h, int(c.lines.size()) * tm.tmHeight);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.bottom, 7 + h);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 5 + widest);
  if (c.underlined) return;

  SetBkMode(dc, TRANSPARENT);
  RECT area{5, 7, 5 + c.width, 7 + h};
  DrawTextW(dc, c.text.c_str(), -1, &area, c.flags);
  // The whole 200×120 bitmap is snapshotted row by row, so pixel (x, y) sits at index y × 200 + x.
  std::vector<COLORREF> drawn;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x)
      drawn.push_back(Px(x, y));
  Clear(kWhite);
  // Each expected line is redrawn alone in its own band, tmHeight tall. The result must match the
  // multi-line drawing pixel for pixel.
  for (size_t i = 0; i < c.lines.size(); ++i) {
    RECT lr{5, 7 + int(i) * tm.tmHeight, 5 + c.width, 7 + int(i + 1) * tm.tmHeight};
    DrawTextW(dc, c.lines[i].c_str(), -1, &lr,
              DT_SINGLELINE | DT_NOPREFIX | (c.flags & DT_EXPANDTABS));
  }
  int differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x)
      differ += drawn[size_t(y) * 200 + size_t(x)] != Px(x, y);
  EXPECT_EQ(differ, 0);
}

// This lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

// Case names become test names, so gtest accepts only letters, digits and underscores in them.
std::string CaseName(const ::testing::TestParamInfo<DrawCase>& i) {
  return i.param.name;
}

// Widths in DejaVu Sans at 13 px: "Register the" 79 fits in 100, "Register the full" does
// not; "Register the f..." is exactly 100; "Downloa" 57 fits in 60, "Download" does not.
INSTANTIATE_TEST_SUITE_P(
    Flags, DrawTextTable,
    ::testing::Values(
        DrawCase{"SingleLine", u"Register now", DT_SINGLELINE, 300, {u"Register now"}},
        DrawCase{"WordBreakAtSpaces",
                 u"Register the full version",
                 DT_WORDBREAK,
                 100,
                 {u"Register the", u"full version"}},
        DrawCase{"WordBreakKeepsShortText", u"Register", DT_WORDBREAK, 100, {u"Register"}},
        DrawCase{"LongWordIsBrokenInside",
                 u"Downloadinstallerfile",
                 DT_WORDBREAK,
                 60,
                 {u"Downloa", u"dinstalle", u"rfile"}},
        DrawCase{"CrLfBreaks", u"one\r\ntwo\nthree", 0, 300, {u"one", u"two", u"three"}},
        DrawCase{"CrLfIgnoredInSingleLine", u"one\r\ntwo", DT_SINGLELINE, 300, {u"onetwo"}},
        DrawCase{"TrailingBreakAddsNoLine", u"one\r\n", 0, 300, {u"one"}},
        DrawCase{"TabExpanded", u"a\tb", DT_EXPANDTABS | DT_SINGLELINE, 300, {u"a\tb"}},
        DrawCase{"DoubleAmpersandIsOne", u"Save && Exit", DT_SINGLELINE, 300, {u"Save & Exit"}},
        DrawCase{"AmpersandPrefixVanishes", u"&Download", DT_SINGLELINE, 300, {u"Download"}, true},
        DrawCase{"NoPrefixKeepsAmpersands",
                 u"&Download &&",
                 DT_SINGLELINE | DT_NOPREFIX,
                 300,
                 {u"&Download &&"}},
        DrawCase{"EndEllipsis",
                 u"Register the full version",
                 DT_SINGLELINE | DT_END_ELLIPSIS,
                 100,
                 {u"Register the f..."}}),
    CaseName);

TEST_F(Text, TabStopsAreEightAverageWidths) {
  TEXTMETRICW tm = Tm();
  RECT r{0, 0, 500, 0};
  DrawTextW(dc, u"a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // The default tab stop is 8 average widths, so "b" starts at 8 × tmAveCharWidth. With iTabLength
  // = 4 it starts at 4 × tmAveCharWidth.
  EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + Width(u"b"));
  DRAWTEXTPARAMS p;
  p.iTabLength = 4;
  r = RECT{0, 0, 500, 0};
  DrawTextExW(dc, u"a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS, &p);
  EXPECT_EQ(r.right, 4 * tm.tmAveCharWidth + Width(u"b"));
}

TEST_F(Text, EmptyTextMeasuresNothing) {
  RECT r{10, 10, 100, 100};
  // Empty text returns height 0 and collapses the rectangle to its top-left corner. A lone prefix,
  // a null string and a null rectangle all return 0 as well.
  EXPECT_EQ(DrawTextW(dc, u"", -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
  EXPECT_EQ(r, (RECT{10, 10, 10, 10}));
  r = RECT{10, 10, 100, 100};
  EXPECT_EQ(DrawTextW(dc, u"&", -1, &r, DT_CALCRECT), 0);  // a lone prefix shows nothing
  EXPECT_EQ(DrawTextW(dc, nullptr, 0, &r, 0), 0);
  EXPECT_EQ(DrawTextW(dc, u"x", -1, nullptr, 0), 0);
}

TEST_F(Text, PrefixUnderlinesTheNextCharacterUnlessNoPrefix) {
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW tm = Tm();
  RECT r{10, 10, 190, 40};
  // "&x" draws only x, so the ink spans exactly the width of "x", and it adds an underline below
  // the baseline. Plain "x" and DT_HIDEPREFIX both keep all ink at or above the baseline.
  DrawTextW(dc, u"&x", -1, &r, DT_SINGLELINE);
  RECT ink = InkBox(RECT{0, 0, 200, 120});
  EXPECT_GT(ink.bottom, 10 + tm.tmAscent);  // the underline hangs below the baseline
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 10 + Width(u"x"));
  Clear(kWhite);
  DrawTextW(dc, u"x", -1, &r, DT_SINGLELINE);
  EXPECT_LE(InkBox(RECT{0, 0, 200, 120}).bottom, 10 + tm.tmAscent);
  Clear(kWhite);
  DrawTextW(dc, u"&x", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_LE(InkBox(RECT{0, 0, 200, 120}).bottom, 10 + tm.tmAscent);
}

TEST_F(Text, AlignmentAndVerticalCentre) {
  // A black opaque background makes the ink box equal the text cell. For {20, 10, 180, 110},
  // DT_CENTER puts the left edge at (200 - w) / 2, and DT_VCENTER puts the top at 60 - tmHeight /
  // 2, the middle of the 100 rows less half a cell.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 0, 0));
  TEXTMETRICW tm = Tm();
  int w = Width(u"ab");
  struct Case {
    UINT flags;
    RECT expect;
  } cases[] = {
      {DT_SINGLELINE | DT_LEFT, {20, 10, 20 + w, 10 + tm.tmHeight}},
      {DT_SINGLELINE | DT_RIGHT, {180 - w, 10, 180, 10 + tm.tmHeight}},
      {DT_SINGLELINE | DT_CENTER,
       {(20 + 180 - w) / 2, 10, (20 + 180 - w) / 2 + w, 10 + tm.tmHeight}},
      {DT_SINGLELINE | DT_VCENTER,
       {20, 10 + 50 - tm.tmHeight / 2, 20 + w, 10 + 50 - tm.tmHeight / 2 + tm.tmHeight}},
      {DT_SINGLELINE | DT_BOTTOM, {20, 110 - tm.tmHeight, 20 + w, 110}},
  };
  for (const Case& c : cases) {
    Clear(kWhite);
    RECT r{20, 10, 180, 110};
    DrawTextW(dc, u"ab", -1, &r, c.flags);
    EXPECT_EQ(InkBox(RECT{0, 0, 200, 120}), c.expect) << c.flags;
  }
}

TEST_F(Text, TextIsClippedToTheRectangleUnlessNoClip) {
  SetBkMode(dc, TRANSPARENT);
  RECT r{10, 10, 30, 30};
  // Eight "W"s overflow the 20-pixel-wide rectangle. They are cut at x = 30 unless DT_NOCLIP lets
  // them run past it.
  DrawTextW(dc, u"WWWWWWWW", -1, &r, DT_SINGLELINE);
  EXPECT_LE(InkBox(RECT{0, 0, 200, 120}).right, 30);
  Clear(kWhite);
  DrawTextW(dc, u"WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(InkBox(RECT{0, 0, 200, 120}).right, 30);
}

TEST_F(Text, EllipsisDrawsTheShortenedText) {
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 0, 100, 30};
  // The shortened line must draw exactly the same pixels as the literal string "Register the f..."
  // drawn in a wider rectangle.
  DrawTextW(dc, u"Register the full version", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT a = InkBox(RECT{0, 0, 200, 120});
  Clear(kWhite);
  RECT r2{0, 0, 200, 30};
  DrawTextW(dc, u"Register the f...", -1, &r2, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(InkBox(RECT{0, 0, 200, 120}), a);
}

TEST_F(Text, RightToLeftReadingMovesTrailingPunctuationToTheLeft) {
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 0, 200, 30};
  // With right-to-left reading, "abc!" must produce the same ink as "!abc" drawn left to right.
  DrawTextW(dc, u"abc!", -1, &r, DT_SINGLELINE | DT_RTLREADING);
  RECT rtl = InkBox(RECT{0, 0, 200, 120});
  Clear(kWhite);
  DrawTextW(dc, u"!abc", -1, &r, DT_SINGLELINE);
  EXPECT_EQ(InkBox(RECT{0, 0, 200, 120}), rtl);
}

TEST_F(Text, DrawTextExReportsLengthAndHonoursMargins) {
  DRAWTEXTPARAMS p;
  p.iLeftMargin = 3;
  p.iRightMargin = 4;
  RECT r{0, 0, 300, 0};
  // The margins add 3 + 4 = 7 to the measured width, and uiLengthDrawn reports all three
  // characters.
  DrawTextExW(dc, u"abc", -1, &r, DT_CALCRECT | DT_SINGLELINE, &p);
  EXPECT_EQ(r.right, Width(u"abc") + 7);
  EXPECT_EQ(p.uiLengthDrawn, 3u);
}

}  // namespace
