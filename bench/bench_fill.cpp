// The background fill's paint at the wizard's overlay size, 445 x 417, for every kind of
// fill. "Repaint" paints the same fill again and again, as the busy animation does on every
// tick; "FirstPaint" paints a fill whose settings have just changed.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "marquee/BackgroundFill.h"
#include "marquee/GPGraphics.h"

namespace {

// The overlay's size, used both for the surface and for the fill area.
constexpr int kWidth = 445, kHeight = 417;

// A 16 x 16 BMP, two colours in a checkerboard, for the picture and texture kinds.
std::string Checkerboard() {
  // 24-bit pixels give a row of 16 × 3 = 48 bytes. That is already a multiple of 4, so BMP rows
  // need no padding.
  const int w = 16, h = 16, stride = w * 3;
  // 54 bytes of header: a 14-byte file header followed by a 40-byte info header. Every field not
  // set below stays zero.
  std::string b(54, '\0');
  // Writes v little-endian, the byte order BMP headers use.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + size_t(i)] = char((v >> (8 * i)) & 255);
  };
  b[0] = 'B', b[1] = 'M';
  // File size: 54 + 48 × 16 = 822.
  put32(2, uint32_t(54 + stride * h));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // One plane, then 24 bits per pixel at offset 28; compression stays zero from the initial fill.
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Squares of 4 × 4 pixels alternate. For example, x = 5, y = 2 gives (1 + 0) % 2 = 1, so
      // that pixel is dark.
      const bool dark = ((x / 4) + (y / 4)) % 2;
      // Each pixel appends three bytes in the file's blue, green, red order, so the string ends at
      // exactly the 822 bytes declared.
      b += dark ? std::string("\x80\x40\x20", 3) : std::string("\xF0\xE0\xD0", 3);
    }
  return b;
}

// One benchmarked variant: `name` becomes the registered name's suffix, and `setup` configures a
// freshly constructed fill.
struct Kind {
  const char* name;
  std::function<void(TBackgroundFill&)> setup;
};

void Colours(TBackgroundFill& f) {
  f.SetColor(TColor(0xF0D0A0));
  f.SetColorTo(TColor(0x904010));
  f.SetBorderColor(TColor(0x404040));
}

std::vector<Kind> Kinds() {
  // Built once and captured by value into the texture and picture setups, so each lambda owns its
  // copy after Kinds returns.
  const std::string bmp = Checkerboard();
  // Setup for kinds that differ only in gradient type, on top of the shared colours.
  auto with = [](TGradientType t) {
    return [t](TBackgroundFill& f) {
      Colours(f);
      f.SetGradientType(t);
    };
  };
  return {
      {"solid", with(gtSolid)},
      {"vertical", with(gtVertical)},
      {"horizontal", with(gtHorizontal)},
      {"forwardDiagonal", with(gtForwardDiagonal)},
      {"backwardDiagonal", with(gtBackwardDiagonal)},
      {"angle",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGradientType(gtAngle);
         f.SetAngle(30);
       }},
      {"hatch",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGradientType(gtHatch);
         f.SetHatchStyle(HatchStyleDiagonalCross);
       }},
      {"texture",
       [bmp](TBackgroundFill& f) {
         Colours(f);
         f.SetGradientType(gtTexture);
         f.SetBackGroundPicturePosition(ppTiled);
         f.BackGroundPicture()->LoadFromStream(bmp);
       }},
      {"radial", with(gtRadial)},
      {"mirror",
       [](TBackgroundFill& f) {
         Colours(f);
         // Keeps the fill's default gradient type and adds only the mirror colours and mirror
         // gradient.
         f.SetColorMirror(TColor(0x803010));
         f.SetColorMirrorTo(TColor(0xE0C090));
         f.SetGradientMirrorType(gtVertical);
       }},
      {"radialMirror",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGradientType(gtRadial);
         f.SetColorMirror(TColor(0x803010));
         f.SetColorMirrorTo(TColor(0xE0C090));
         f.SetGradientMirrorType(gtRadial);
       }},
      {"rounded",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetRounding(12);
         f.SetBorderWidth(2);
       }},
      {"shadowRightBottom",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetShadowOffset(8);
         f.SetShadowType(stRightBottom);
       }},
      {"shadowBottom",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetShadowOffset(8);
         f.SetShadowType(stBottom);
       }},
      {"shadowSurround",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetShadowOffset(8);
         f.SetShadowType(stSurround);
       }},
      {"glowGradient",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGlow(gmGradient);
       }},
      {"glowRadial",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGlow(gmRadial);
       }},
      {"glowRadialGradient",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGlow(gmRadialGradient);
       }},
      {"focus",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetRounding(6);
         f.SetFocus(true);
       }},
      {"picture",
       [bmp](TBackgroundFill& f) {
         Colours(f);
         f.Picture()->LoadFromStream(bmp);
         f.SetPicturePosition(ppCenterCenter);
       }},
      {"everything",
       [](TBackgroundFill& f) {
         Colours(f);
         f.SetGradientType(gtRadial);
         f.SetRounding(10);
         f.SetShadowOffset(6);
         f.SetShadowType(stSurround);
         f.SetGlow(gmRadialGradient);
       }},
  };
}

// Width and height are one less than the surface's, so the area, including its right and bottom
// edges, stays on the 445 × 417 surface.
const TGPRectF kArea{0, 0, float(kWidth - 1), float(kHeight - 1)};

// The same fill painted again and again: its settings and size do not change.
void Repaint(benchmark::State& state, const Kind& kind) {
  // One surface and one fill per benchmark run, set up before timing starts. Only the paint itself
  // is inside the loop.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TBackgroundFill fill;
  kind.setup(fill);
  for (auto _ : state) {
    // A new graphics object for each paint, wrapping the same surface, with smoothing set again
    // each time.
    TGPGraphics g(s);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    fill.Fill(&g, kArea);
  }
  cairo_surface_destroy(s);
}

// Every paint follows a change of the settings: a colour moves by one step and back.
void FirstPaint(benchmark::State& state, const Kind& kind) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TBackgroundFill fill;
  kind.setup(fill);
  // XOR 1 changes only the lowest bit. For example, ColorTo from Colours is 0x904010, which
  // becomes 0x904011. Shadow, glow and gradient colours are each toggled, so every kind sees a
  // change whichever of these it uses.
  const TColor a = fill.ShadowColor(), b = TColor(uint32_t(a) ^ 1);
  const TColor ga = fill.GlowRadialColor(), gb = TColor(uint32_t(ga) ^ 1);
  const TColor ca = fill.ColorTo(), cb = TColor(uint32_t(ca) ^ 1);
  bool flip = false;
  for (auto _ : state) {
    // Alternates each iteration between the changed and original colours, so no two consecutive
    // paints share settings.
    flip = !flip;
    fill.SetShadowColor(flip ? b : a);
    fill.SetGlowRadialColor(flip ? gb : ga);
    fill.SetColorTo(flip ? cb : ca);
    TGPGraphics g(s);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    fill.Fill(&g, kArea);
  }
  cairo_surface_destroy(s);
}

}  // namespace

int main(int argc, char** argv) {
  // Static so the `[&k]` captures in the registered lambdas still point at live elements when
  // benchmarks run, after this loop has ended.
  static const std::vector<Kind> kinds = Kinds();
  for (const Kind& k : kinds) {
    benchmark::RegisterBenchmark((std::string("BM_FillRepaint/") + k.name).c_str(),
                                 [&k](benchmark::State& s) { Repaint(s, k); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_FillFirstPaint/") + k.name).c_str(),
                                 [&k](benchmark::State& s) { FirstPaint(s, k); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  // Stops with status 1 on any argument the library did not consume.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
