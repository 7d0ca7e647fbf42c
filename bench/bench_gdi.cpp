// Drawing-layer costs: measuring and drawing a 40-character run with a cached font (Latin,
// and kana the matched face lacks), filling and copying a window-sized (445 x 592) bitmap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/Gdi.h"

namespace {

struct Surface {
  Surface(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

void PinFonts() {
  // Measure with the test font set when run from the build tree.
  if (!std::getenv("FONTCONFIG_FILE")) setenv("FONTCONFIG_FILE", KX_TEST_FONTCONFIG, 0);
}

void BM_MeasureRun40(benchmark::State& state) {
  PinFonts();
  Surface s(1, 1);
  HFONT f = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Verdana");
  HGDIOBJ old = SelectObject(s.dc, f);
  const std::u16string text = u"Geben Sie hier Ihre Kundennummer ein: 42";  // 40 characters
  SIZE sz;
  GetTextExtentPoint32W(s.dc, text.c_str(), int(text.size()), &sz);  // warm the cache
  for (auto _ : state) {
    GetTextExtentPoint32W(s.dc, text.c_str(), int(text.size()), &sz);
    benchmark::DoNotOptimize(sz);
  }
  SelectObject(s.dc, old);
  DeleteObject(f);
}
BENCHMARK(BM_MeasureRun40);

// 40 kana, none of them in the matched face: after the first run they come from the fallback
// font remembered for them (or the missing-glyph box where no font has them, as with the
// pinned test fonts; run with FONTCONFIG_FILE=/etc/fonts/fonts.conf for the installed ones).
const std::u16string kKana40 =
    u"\u304B\u3082\u3081\u304C\u3072\u3068\u3064\u3001\u3046\u307F\u306E\u3046\u3048"
    u"\u3092\u3068\u3093\u3067\u3044\u304F\u3002\u304B\u3082\u3081\u304C\u3075\u305F"
    u"\u3064\u3001\u305D\u3089\u306E\u3057\u305F\u3092\u3068\u3093\u3067\u3044\u304F"
    u"\u3002";

void BM_MeasureKana40(benchmark::State& state) {
  PinFonts();
  Surface s(1, 1);
  HFONT f = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Verdana");
  HGDIOBJ old = SelectObject(s.dc, f);
  SIZE sz;
  GetTextExtentPoint32W(s.dc, kKana40.c_str(), int(kKana40.size()), &sz);  // warm the cache
  for (auto _ : state) {
    GetTextExtentPoint32W(s.dc, kKana40.c_str(), int(kKana40.size()), &sz);
    benchmark::DoNotOptimize(sz);
  }
  SelectObject(s.dc, old);
  DeleteObject(f);
}
BENCHMARK(BM_MeasureKana40);

// Drawing a run: arg 0 the Latin run, 1 the kana.
void BM_DrawRun40(benchmark::State& state) {
  PinFonts();
  Surface s(445, 40);
  HFONT f = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Verdana");
  HGDIOBJ old = SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  const std::u16string text =
      state.range(0) == 0 ? u"Geben Sie hier Ihre Kundennummer ein: 42" : kKana40;
  TextOutW(s.dc, 2, 2, text.c_str(), int(text.size()));  // warm the cache
  for (auto _ : state) {
    TextOutW(s.dc, 2, 2, text.c_str(), int(text.size()));
    benchmark::ClobberMemory();
  }
  SelectObject(s.dc, old);
  DeleteObject(f);
}
BENCHMARK(BM_DrawRun40)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FillRect445x592(benchmark::State& state) {
  Surface s(445, 592);
  HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
  RECT r{0, 0, 445, 592};
  for (auto _ : state) {
    FillRect(s.dc, &r, b);
    benchmark::ClobberMemory();
  }
  DeleteObject(b);
}
BENCHMARK(BM_FillRect445x592)->Unit(benchmark::kMicrosecond);

void BM_BitBlt445x592(benchmark::State& state) {
  Surface src(445, 592), dst(445, 592);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, 445, 592, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BitBlt445x592)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
