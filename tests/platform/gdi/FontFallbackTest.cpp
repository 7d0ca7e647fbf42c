// Characters the matched face lacks: drawn and measured with a glyph of another installed
// font that has them, or as the face's missing-glyph box where no font has them.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/CairoInterop.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTestSupport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr char16_t kKa = u'\u304B';  // HIRAGANA LETTER KA
// Characters no font has: a supplementary private-use code point and an unassigned one.
const std::u16string kNoFont = u"\U0010FFFD";
const std::u16string kUnassigned = u"\u0378";

// A file of the system's fonts (its own configuration, not the pinned test fonts) with an
// outline for every character of `text`; empty when none is installed.
std::string InstalledFontWith(const std::u16string& text) {
  FcConfig* sys = FcConfigCreate();
  std::string found;
  if (FcConfigParseAndLoad(sys, reinterpret_cast<const FcChar8*>("/etc/fonts/fonts.conf"),
                           FcFalse) &&
      FcConfigBuildFonts(sys)) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    for (char16_t c : text)
      FcCharSetAddChar(cs, c);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(sys, pat, os);
    std::vector<std::string> files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        files.push_back(reinterpret_cast<const char*>(file));
    }
    if (!files.empty()) found = *std::min_element(files.begin(), files.end());
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(os);
    FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(sys);
  return found;
}

// The pinned test fonts plus one installed font that has kana and common kanji.
class FontFallback : public GdiFontTest {
 protected:
  static void SetUpTestSuite() {
    cjkFont = InstalledFontWith(u"\u304B\u3082\u3081\u65E5\u672C\u8A9E");
    if (!cjkFont.empty())
      FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(cjkFont.c_str()));
  }
  void SetUp() override {
    if (cjkFont.empty())
      GTEST_SKIP() << "no installed font has kana and kanji (Debian: fonts-wqy-microhei)";
    GdiCanvasTest::SetUp();
    Reset(120, 40);
    Use(MakeFont(-16));
  }
  // The picture of `s` drawn alone at (4, 4) in black on white.
  std::vector<COLORREF> Picture(const std::u16string& s) {
    Clear(kWhite);
    TextOutW(dc, 4, 4, s.c_str(), int(s.size()));
    return Pixels();
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> px;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x)
        px.push_back(Px(x, y));
    return px;
  }
  // Pixels whose channels differ by more than anti-aliasing moves them (64 of 255).
  static int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      int d = std::max({std::abs(GetRValue(a[i]) - GetRValue(b[i])),
                        std::abs(GetGValue(a[i]) - GetGValue(b[i])),
                        std::abs(GetBValue(a[i]) - GetBValue(b[i]))});
      n += d > 64;
    }
    return n;
  }
  static int Ink(const std::vector<COLORREF>& a) {
    return int(std::count_if(a.begin(), a.end(), [](COLORREF c) { return c != kWhite; }));
  }
  // Writes the picture now on the canvas under the test's name and `what`.
  void Save(const std::string& what) const {
    kx::test::SaveTestImage(bmp, kx::test::CurrentTestName() + "-" + what);
  }

  static inline std::string cjkFont;
};

TEST_F(FontFallback, KanaAndKanjiMeasureAsFullWidthGlyphs) {
  const int box = Width(kNoFont);
  for (std::u16string s : {u"\u304B", u"\u3082", u"\u3081", u"\u65E5", u"\u672C", u"\u8A9E"}) {
    // A full-width glyph of a 16-pixel font is about 16 pixels wide; the box is narrower.
    EXPECT_GE(Width(s), 14) << "U+" << std::hex << int(s[0]);
    EXPECT_NE(Width(s), box) << "U+" << std::hex << int(s[0]);
  }
  EXPECT_EQ(Width(u"\u304B\u3082\u3081"), Width(u"\u304B") + Width(u"\u3082") + Width(u"\u3081"));
}

TEST_F(FontFallback, KanaIsDrawnWithItsOwnGlyphNotTheMissingGlyphBox) {
  std::vector<COLORREF> boxPicture = Picture(kNoFont);
  std::vector<COLORREF> kana = Picture(std::u16string(1, kKa));
  EXPECT_GT(Ink(kana), 20);
  EXPECT_GT(Differing(boxPicture, kana), 20) << "か is drawn as the missing-glyph box";
}

TEST_F(FontFallback, CharacterNoFontHasStaysTheMissingGlyphBox) {
  std::vector<COLORREF> unassigned = Picture(kUnassigned);
  std::vector<COLORREF> privateUse = Picture(kNoFont);
  // Both are the matched face's box: ink, and the same picture.
  EXPECT_GT(Ink(privateUse), 20);
  EXPECT_EQ(Differing(privateUse, unassigned), 0);
  EXPECT_GT(Width(kNoFont), 0);
}

TEST_F(FontFallback, LatinTextAroundKanaIsDrawnAsWithoutIt) {
  // "ab" then "か" then "cd": the Latin glyphs are where their own widths put them.
  std::vector<COLORREF> latin = Picture(u"ab");
  std::vector<COLORREF> mixed = Picture(u"ab\u304B");
  const int ab = Width(u"ab");
  int changedLeft = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 4 + ab; ++x)
      changedLeft += latin[size_t(y * 120 + x)] != mixed[size_t(y * 120 + x)];
  if (changedLeft) Save("mixed");
  EXPECT_EQ(changedLeft, 0);
  EXPECT_EQ(Width(u"ab\u304Bcd"), Width(u"ab") + Width(u"\u304B") + Width(u"cd"));
}

TEST_F(FontFallback, FallbackGlyphSitsOnTheLineOfTheMatchedFace) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT calc{0, 0, 200, 0};
  DrawTextW(dc, u"\u304B\u3082\u3081", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(calc.bottom, tm.tmHeight) << "the line is as high as the matched face's";
  EXPECT_EQ(calc.right, Width(u"\u304B\u3082\u3081"));
  std::vector<COLORREF> kana = Picture(u"\u304B\u3082\u3081");
  int top = 40, bottom = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (kana[size_t(y * 120 + x)] != kWhite) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  const int baseline = 4 + tm.tmAscent;
  EXPECT_GE(top, 4);
  EXPECT_LE(bottom, 4 + tm.tmHeight);
  // Kana stand on the baseline: most of the ink lies above it.
  EXPECT_LT(top, baseline - tm.tmAscent / 2);
  EXPECT_LE(bottom, baseline + tm.tmDescent);
  EXPECT_GE(bottom, baseline - 2);
  if (HasFailure()) Save("kana");
}

TEST_F(FontFallback, WrappedLinesBreakByTheFallbackWidths) {
  const std::u16string text = u"\u304B\u3082\u3081 \u65E5\u672C\u8A9E";
  const int word = Width(u"\u304B\u3082\u3081");
  RECT calc{0, 0, word + Width(u" ") + Width(u"\u65E5"), 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_WORDBREAK);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  EXPECT_EQ(calc.bottom, 2 * tm.tmHeight);
  EXPECT_EQ(calc.right, std::max(word, Width(u"\u65E5\u672C\u8A9E")));
  // The caret positions of a field come from the cumulative widths.
  int fit = 0;
  int dx[3] = {};
  GetTextExtentExPointW(dc, u"\u304B\u3082\u3081", 3, Width(u"\u304B\u3082"), &fit, dx, nullptr);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[0], Width(u"\u304B"));
  EXPECT_EQ(dx[2], word);
}

// The rows of `bitmap` (its surface's pixels) with ink, as [top, bottom).
std::pair<int, int> InkRows(HBITMAP bitmap) {
  cairo_surface_t* s = kx::BitmapSurface(bitmap);
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int top = h, bottom = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  }
  return {top, bottom};
}

// On a 2x surface the kana come from the fallback font realised at twice the size: twice
// as tall as at 1x, in the same logical layout.
TEST_F(FontFallback, ScaledSurfacesDrawKanaAtTheScaledSize) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 80);
  cairo_surface_set_device_scale(surface, 2, 2);
  HBITMAP scaled = kx::CreateBitmapForSurface(surface);
  HDC sdc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(sdc, scaled);
  HBRUSH white = CreateSolidBrush(kWhite);
  RECT all{0, 0, 120, 40};
  FillRect(sdc, &all, white);
  DeleteObject(white);
  HFONT f = MakeFont(-16);
  HGDIOBJ oldFont = SelectObject(sdc, f);
  SIZE at2{}, at1{};
  GetTextExtentPoint32W(sdc, u"\u304B\u3082\u3081", 3, &at2);
  GetTextExtentPoint32W(dc, u"\u304B\u3082\u3081", 3, &at1);
  EXPECT_EQ(at2.cx, at1.cx) << "the layout is logical";
  TextOutW(sdc, 4, 4, u"\u304B\u3082\u3081", 3);
  Picture(u"\u304B\u3082\u3081");
  const auto [top1, bottom1] = InkRows(bmp);
  const auto [top2, bottom2] = InkRows(scaled);
  ASSERT_LT(top1, bottom1);
  ASSERT_LT(top2, bottom2);
  EXPECT_GE(bottom2 - top2, 2 * (bottom1 - top1) - 3);
  EXPECT_LE(bottom2 - top2, 2 * (bottom1 - top1) + 3);
  if (HasFailure()) kx::test::SaveTestImage(scaled, kx::test::CurrentTestName() + "-2x");
  SelectObject(sdc, oldFont);
  DeleteObject(f);
  SelectObject(sdc, oldBitmap);
  DeleteDC(sdc);
  DeleteObject(scaled);
  cairo_surface_destroy(surface);
}

TEST_F(FontFallback, EachCharacterIsLookedUpOncePerFont) {
  // A code point no other test draws, which no font has.
  const std::u16string missing = u"\U0010FFFC";
  const size_t before = kx::FontFallbackQueries();
  Picture(missing);
  EXPECT_EQ(kx::FontFallbackQueries(), before + 1);
  Picture(missing);
  Width(missing);
  EXPECT_EQ(kx::FontFallbackQueries(), before + 1) << "the second draw asked again";
  // Another size of the same font remembers the answer too.
  Use(MakeFont(-20));
  Picture(missing);
  EXPECT_EQ(kx::FontFallbackQueries(), before + 1);
  // And a found font is remembered as well.
  const std::u16string kanji = u"\u96EA";  // 雪
  const size_t found = kx::FontFallbackQueries();
  Picture(kanji);
  Picture(kanji);
  Use(MakeFont(-13));
  Picture(kanji);
  EXPECT_EQ(kx::FontFallbackQueries(), found + 1);
}

}  // namespace
