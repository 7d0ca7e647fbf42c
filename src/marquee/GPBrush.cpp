/*
 * Builds the cairo source patterns behind pens and brushes: solid colours, 8 x 8 hatch tiles,
 * linear gradients, textures, and path gradients rendered pixel by pixel. Pens and brushes destroy
 * their pattern_ in their destructors. Errors go into lastResult, and a brush that fails keeps a
 * null pattern. The linear gradient keeps its axis and colours and rebuilds the pattern through
 * Build whenever gamma correction changes. The path gradient flattens its path into outlines and
 * edges once, at construction. NativeFor then renders an image for the requested box, with
 * AngularIndex narrowing which edges ColorAt tests for each pixel.
 */
#include "marquee/GPBrush.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "marquee/GPGraphicsPath.h"
#include "marquee/GPImage.h"

namespace {

// Alpha is the top byte. For example, 0x80FF0000 gives a = 128/255 ≈ 0.502, r = 1 and g = b = 0.
void ToRgba(ARGB c, double* r, double* g, double* b, double* a) {
  *a = ((c >> 24) & 0xFF) / 255.0;
  *r = ((c >> 16) & 0xFF) / 255.0;
  *g = ((c >> 8) & 0xFF) / 255.0;
  *b = (c & 0xFF) / 255.0;
}

// The returned pattern belongs to the caller; pens and brushes release theirs in their
// destructors.
cairo_pattern_t* SolidPattern(ARGB c) {
  double r, g, b, a;
  ToRgba(c, &r, &g, &b, &a);
  return cairo_pattern_create_rgba(r, g, b, a);
}

// These are the sRGB transfer curves, each on a channel in 0..1. For example, ToLinear(0.5) =
// (0.555/1.055)^2.4 ≈ 0.214, and FromLinear inverts this.
double ToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double FromLinear(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// ----- hatch patterns ------------------------------------------------------------------

using Rows = std::array<uint8_t, 8>;

// Sets bit 0x80 >> x of row byte y where on(x, y) holds, so column 0 is the most significant bit.
template <class Pred>
Rows FromPredicate(Pred on) {
  Rows r{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (on(x, y)) r[y] |= uint8_t(0x80 >> x);
  return r;
}

// Percentage patterns spread their pixels evenly by an ordered-dither matrix.
Rows Percent(int percent) {
  // Each value 0..63 appears once, so the test bayer < n sets exactly n of the 64 pixels, spread
  // across the tile.
  static const int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // Rounds the percentage of 64 pixels to the nearest count. For example, 5% gives (320 + 50) /
  // 100 = 3 pixels, 50% gives 32, and 90% gives (5760 + 50) / 100 = 58.
  int n = (percent * 64 + 50) / 100;
  return FromPredicate([&](int x, int y) { return bayer[y][x] < n; });
}

int Mod(int a, int m) {
  // Gives a remainder in 0..m-1 even for negative a. For example, Mod(-3, 4) = 1, whereas -3 % 4
  // is -3 in C++.
  return ((a % m) + m) % m;
}

std::array<Rows, HatchStyleTotal> MakeHatches() {
  // Indexed by HatchStyle value. Any entry not assigned below stays all zero.
  std::array<Rows, HatchStyleTotal> h{};
  h[HatchStyleHorizontal] = FromPredicate([](int, int y) { return y == 0; });
  h[HatchStyleVertical] = FromPredicate([](int x, int) { return x == 0; });
  h[HatchStyleForwardDiagonal] = FromPredicate([](int x, int y) { return x == y; });
  h[HatchStyleBackwardDiagonal] = FromPredicate([](int x, int y) { return x + y == 7; });
  h[HatchStyleCross] = FromPredicate([](int x, int y) { return x == 0 || y == 0; });
  h[HatchStyleDiagonalCross] = FromPredicate([](int x, int y) { return x == y || x + y == 7; });
  const int percents[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
  // This loop relies on the twelve percentage styles being consecutive from HatchStyle05Percent,
  // in the order of percents.
  for (int i = 0; i < 12; ++i)
    h[HatchStyle05Percent + i] = Percent(percents[i]);
  // Mod(x - y, 4) == 0 sets one pixel per row every four columns, moving right by one each row.
  // Row 0 has x = 0 and 4, and row 1 has x = 1 and 5.
  h[HatchStyleLightDownwardDiagonal] =
      FromPredicate([](int x, int y) { return Mod(x - y, 4) == 0; });
  h[HatchStyleLightUpwardDiagonal] = FromPredicate([](int x, int y) { return Mod(x + y, 4) == 3; });
  h[HatchStyleDarkDownwardDiagonal] = FromPredicate([](int x, int y) { return Mod(x - y, 4) < 2; });
  h[HatchStyleDarkUpwardDiagonal] = FromPredicate([](int x, int y) { return Mod(x + y, 4) >= 2; });
  h[HatchStyleWideDownwardDiagonal] = FromPredicate([](int x, int y) { return Mod(x - y, 8) < 3; });
  h[HatchStyleWideUpwardDiagonal] = FromPredicate([](int x, int y) { return Mod(x + y, 8) >= 5; });
  h[HatchStyleLightVertical] = FromPredicate([](int x, int) { return x % 4 == 0; });
  h[HatchStyleLightHorizontal] = FromPredicate([](int, int y) { return y % 4 == 0; });
  h[HatchStyleNarrowVertical] = FromPredicate([](int x, int) { return x % 2 == 0; });
  h[HatchStyleNarrowHorizontal] = FromPredicate([](int, int y) { return y % 2 == 0; });
  h[HatchStyleDarkVertical] = FromPredicate([](int x, int) { return x % 4 < 2; });
  h[HatchStyleDarkHorizontal] = FromPredicate([](int, int y) { return y % 4 < 2; });
  h[HatchStyleDashedDownwardDiagonal] =
      FromPredicate([](int x, int y) { return y < 4 && Mod(x - y, 4) == 0; });
  h[HatchStyleDashedUpwardDiagonal] =
      FromPredicate([](int x, int y) { return y < 4 && Mod(x + y, 4) == 3; });
  // Tiles with no simple rule are given as literal rows, leftmost pixel in bit 0x80.
  h[HatchStyleDashedHorizontal] = Rows{0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
  h[HatchStyleDashedVertical] = Rows{0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08};
  h[HatchStyleSmallConfetti] = Rows{0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04};
  h[HatchStyleLargeConfetti] = Rows{0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D};
  h[HatchStyleZigZag] = Rows{0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18};
  h[HatchStyleWave] = Rows{0x00, 0x18, 0x24, 0xC3, 0x00, 0x18, 0x24, 0xC3};
  h[HatchStyleDiagonalBrick] = Rows{0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81};
  h[HatchStyleHorizontalBrick] = Rows{0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};
  h[HatchStyleWeave] = Rows{0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51};
  h[HatchStylePlaid] = Rows{0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0};
  h[HatchStyleDivot] = Rows{0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01};
  h[HatchStyleDottedGrid] = Rows{0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00};
  h[HatchStyleDottedDiamond] = Rows{0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00};
  h[HatchStyleShingle] = Rows{0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01};
  h[HatchStyleTrellis] = Rows{0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99};
  h[HatchStyleSphere] = Rows{0x77, 0x98, 0xF8, 0xF8, 0x77, 0x89, 0x8F, 0x8F};
  h[HatchStyleSmallGrid] = FromPredicate([](int x, int y) { return x % 4 == 0 || y % 4 == 0; });
  h[HatchStyleSmallCheckerBoard] = Rows{0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
  h[HatchStyleLargeCheckerBoard] = Rows{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  h[HatchStyleOutlinedDiamond] = Rows{0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80};
  h[HatchStyleSolidDiamond] = Rows{0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00};
  return h;
}

}  // namespace

// ----- pen -----------------------------------------------------------------------------

TGPPen::TGPPen(ARGB color, float width, Unit) : color_(color), width_(width) {
  // The pattern is built whatever the width, so a non-finite width only records InvalidParameter
  // and Native still returns a pattern.
  pattern_ = SolidPattern(color);
  if (!std::isfinite(width)) lastResult = InvalidParameter;
}

TGPPen::~TGPPen() {
  if (pattern_) cairo_pattern_destroy(pattern_);
}

Status TGPPen::SetDashStyle(DashStyle style) {
  // A rejected value also goes into lastResult; a later success does not reset it.
  if (style < DashStyleSolid || style > DashStyleCustom) return lastResult = InvalidParameter;
  dashStyle_ = style;
  return Ok;
}

// ----- brushes -------------------------------------------------------------------------

TGPBrush::~TGPBrush() {
  if (pattern_) cairo_pattern_destroy(pattern_);
}

TGPSolidBrush::TGPSolidBrush(ARGB color) : color_(color) {
  pattern_ = SolidPattern(color);
}

const uint8_t* TGPHatchBrush::PatternRows(HatchStyle style) {
  // Built once, on the first call. An out-of-range style gets eight zero bytes instead of an index
  // past the table.
  static const std::array<Rows, HatchStyleTotal> hatches = MakeHatches();
  static const Rows none{};
  if (style < HatchStyleMin || style > HatchStyleMax) return none.data();
  return hatches[style].data();
}

TGPHatchBrush::TGPHatchBrush(HatchStyle style, ARGB fore, ARGB back) : style_(style) {
  if (style < HatchStyleMin || style > HatchStyleMax) {
    lastResult = InvalidParameter;
    return;
  }
  // CAIRO_FORMAT_ARGB32 keeps premultiplied alpha in native-endian 32-bit words, so each pixel is
  // written as one uint32_t.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Scales each colour channel by alpha / 255, rounding. For example, 0x80FF0000 has a = 128 and
  // red (255 * 128 + 127) / 255 = 128, giving 0x80800000.
  auto premul = [](ARGB c) {
    uint32_t a = c >> 24;
    auto ch = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  };
  uint32_t f = premul(fore), b = premul(back);
  const uint8_t* rows = PatternRows(style);
  for (int y = 0; y < 8; ++y) {
    // Rows are addressed by stride, which may exceed 8 * 4 bytes.
    uint32_t* line = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x)
      line[x] = (rows[y] & (0x80 >> x)) ? f : b;
  }
  // This is needed after writing pixels directly, so that cairo drops any cached copy of the
  // surface.
  cairo_surface_mark_dirty(s);
  pattern_ = cairo_pattern_create_for_surface(s);
  // The pattern holds its own reference to the surface, so releasing s here leaves the tile alive.
  cairo_surface_destroy(s);
  // With the pattern's identity matrix, REPEAT tiles from the surface origin; NEAREST keeps the
  // pixels hard-edged when scaled.
  cairo_pattern_set_extend(pattern_, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern_, CAIRO_FILTER_NEAREST);
}

TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& rect, ARGB c1, ARGB c2,
                                               LinearGradientMode mode)
    : rect_(rect), color1_(c1), color2_(c2) {
  // The axis is set in the unit square and mapped onto rect_ by Build, because scaled_ is true.
  // Horizontal runs (0,0) to (1,0), vertical (0,0) to (0,1), forward diagonal (0,0) to (1,1), and
  // backward diagonal (1,0) to (0,1).
  switch (mode) {
    case LinearGradientModeHorizontal:
      x1_ = 1;
      break;
    case LinearGradientModeVertical:
      y1_ = 1;
      break;
    case LinearGradientModeForwardDiagonal:
      x1_ = y1_ = 1;
      break;
    case LinearGradientModeBackwardDiagonal:
      x0_ = 1, y1_ = 1;
      break;
    default:
      // Build is skipped here, so pattern_ stays null.
      lastResult = InvalidParameter;
      return;
  }
  scaled_ = true;
  Build();
}

// The axis runs along the angle's direction, from the rectangle's corner that lies
// furthest back to the one furthest ahead, so that the start and end lines pass through
// corners. With isAngleScalable the construction happens in the rectangle's unit square,
// so 45 degrees runs along the diagonal.
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& rect, ARGB c1, ARGB c2, float angle,
                                               bool isAngleScalable)
    : rect_(rect), color1_(c1), color2_(c2) {
  if (!std::isfinite(angle)) {
    lastResult = InvalidParameter;
    return;
  }
  // For example, at 135 degrees over a 100 x 50 rectangle, the corner projections are 0, -70.7,
  // 35.4 and -35.4. So lo is corner (100, 0) and len = 106.07, giving the axis (100, 0) to (25,
  // 75). At 0 degrees the axis is (0, 0) to (100, 0).
  double a = double(angle) * M_PI / 180.0;
  double dx = std::cos(a), dy = std::sin(a);
  double w = isAngleScalable ? 1.0 : rect.Width, h = isAngleScalable ? 1.0 : rect.Height;
  const double cx[4] = {0, w, 0, w}, cy[4] = {0, 0, h, h};
  int lo = 0, hi = 0;
  // These sentinels are replaced by the first corner's projection.
  double plo = 1e300, phi = -1e300;
  for (int i = 0; i < 4; ++i) {
    double p = cx[i] * dx + cy[i] * dy;
    if (p < plo) plo = p, lo = i;
    if (p > phi) phi = p, hi = i;
  }
  (void)hi;
  double len = phi - plo;
  x0_ = cx[lo];
  y0_ = cy[lo];
  x1_ = x0_ + len * dx;
  y1_ = y0_ + len * dy;
  // When not scalable, the axis is built in the rectangle's own size and shifted by its origin.
  // When scalable, it stays in the unit square and Build's matrix stretches it, so the angle is
  // measured in stretched space.
  scaled_ = isAngleScalable;
  if (!isAngleScalable) {
    x0_ += rect.X, x1_ += rect.X;
    y0_ += rect.Y, y1_ += rect.Y;
  }
  Build();
}

void TGPLinearGradientBrush::Build() {
  // Build runs again from SetGammaCorrection, so the previous pattern is released first.
  if (pattern_) cairo_pattern_destroy(pattern_);
  pattern_ = nullptr;
  // The !(> 0) tests also reject NaN sizes. The sum is non-finite if any term is infinite or NaN.
  if (!(rect_.Width > 0) || !(rect_.Height > 0) ||
      !std::isfinite(rect_.X + rect_.Y + rect_.Width + rect_.Height)) {
    lastResult = InvalidParameter;
    return;
  }
  pattern_ = cairo_pattern_create_linear(x0_, y0_, x1_, y1_);
  if (scaled_) {
    cairo_matrix_t m;
    // A cairo pattern matrix maps user space to pattern space. This one maps the rectangle onto
    // the unit square, x → (x - X) / Width. With X = 10 and Width = 100, x = 60 becomes 0.5.
    cairo_matrix_init(&m, 1.0 / rect_.Width, 0, 0, 1.0 / rect_.Height, -rect_.X / rect_.Width,
                      -rect_.Y / rect_.Height);
    cairo_pattern_set_matrix(pattern_, &m);
  }
  double r1, g1, b1, a1, r2, g2, b2, a2;
  ToRgba(color1_, &r1, &g1, &b1, &a1);
  ToRgba(color2_, &r2, &g2, &b2, &a2);
  if (!gamma_) {
    cairo_pattern_add_color_stop_rgba(pattern_, 0, r1, g1, b1, a1);
    cairo_pattern_add_color_stop_rgba(pattern_, 1, r2, g2, b2, a2);
  } else {
    // Gamma-corrected blending: the colours mix in linear light; extra stops carry the
    // curve, since cairo interpolates between stops linearly.
    constexpr int kStops = 16;
    // Makes 17 stops at t = 0, 1/16, …, 1, with alpha mixed directly. Black to white at t = 0.5
    // gives FromLinear(0.5) ≈ 0.735, not 0.5.
    for (int i = 0; i <= kStops; ++i) {
      double t = double(i) / kStops;
      auto mix = [&](double u, double v) {
        return FromLinear(ToLinear(u) + (ToLinear(v) - ToLinear(u)) * t);
      };
      cairo_pattern_add_color_stop_rgba(pattern_, t, mix(r1, r2), mix(g1, g2), mix(b1, b2),
                                        a1 + (a2 - a1) * t);
    }
  }
  // REPEAT restarts the gradient past the end of the axis instead of holding the end colour.
  cairo_pattern_set_extend(pattern_, CAIRO_EXTEND_REPEAT);
}

Status TGPLinearGradientBrush::SetGammaCorrection(bool on) {
  // Only a change rebuilds. Rebuilding destroys the previous pattern, so a pointer from an earlier
  // Native call no longer refers to a live pattern.
  if (on != gamma_) {
    gamma_ = on;
    Build();
  }
  return Ok;
}

// ----- path gradient -------------------------------------------------------------------

TGPPathGradientBrush::TGPPathGradientBrush(const TGPGraphicsPath* path) {
  // A null path gives InvalidParameter; a path with no points gives OutOfMemory.
  if (!path || path->GetPointCount() == 0) {
    lastResult = path ? OutOfMemory : InvalidParameter;
    return;
  }
  const auto& pts = path->Points();
  pathPointCount_ = pts.size();
  std::vector<Vertex>* cur = nullptr;
  for (size_t i = 0; i < pts.size(); ++i) {
    // Only the low three bits select the point type; higher bits are ignored here.
    uint8_t type = pts[i].Type & 0x07;
    // A start point, or any point before a figure exists, opens a new figure.
    if (type == TGPGraphicsPath::ptStart || !cur) {
      outlines_.emplace_back();
      cur = &outlines_.back();
      cur->push_back({pts[i].X, pts[i].Y, int(i)});
    } else if (type == TGPGraphicsPath::ptBezier && i + 2 < pts.size()) {
      // A Bezier segment runs from the figure's last vertex through the next three path points. It
      // is flattened into 8 vertices at t = 1/8 … 1. A Bezier point without two points after it is
      // added as a plain vertex by the else branch.
      const Vertex p0 = cur->back();
      const auto &p1 = pts[i], &p2 = pts[i + 1], &p3 = pts[i + 2];
      constexpr int kSteps = 8;
      for (int k = 1; k <= kSteps; ++k) {
        double t = double(k) / kSteps, u = 1 - t;
        double x =
            u * u * u * p0.x + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X;
        double y =
            u * u * u * p0.y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y;
        // This index picks the surround colour. Vertices k = 1..3 take the segment's start point
        // (i - 1), and k = 4..8 take its end point (i + 2).
        cur->push_back({x, y, int(k < kSteps / 2 ? i - 1 : i + 2)});
      }
      // Skips the two points consumed; the loop's ++i then moves past the segment.
      i += 2;
    } else {
      cur->push_back({pts[i].X, pts[i].Y, int(i)});
    }
  }
  // The default centre is the centroid of the outline.
  double area = 0, cx = 0, cy = 0, sx = 0, sy = 0;
  size_t n = 0;
  // This is the shoelace sum over each figure closed back to its first vertex: area is twice the
  // signed area, so the centroid is cx / (3 * area). For the unit square, area = 2 and cx = 3,
  // giving 0.5. Oppositely wound figures subtract.
  for (const auto& fig : outlines_) {
    for (size_t i = 0; i < fig.size(); ++i) {
      const Vertex& a = fig[i];
      const Vertex& b = fig[(i + 1) % fig.size()];
      double cross = a.x * b.y - b.x * a.y;
      area += cross;
      cx += (a.x + b.x) * cross;
      cy += (a.y + b.y) * cross;
      sx += a.x, sy += a.y, ++n;
    }
  }
  // Keeps outline order, which the first-edge tie rule in ColorAt depends on. A one-vertex figure
  // yields an edge of no length.
  for (const auto& fig : outlines_)
    for (size_t i = 0; i < fig.size(); ++i)
      edges_.push_back({fig[i], fig[(i + 1) % fig.size()]});
  minX_ = minY_ = std::numeric_limits<double>::infinity();
  maxX_ = maxY_ = -std::numeric_limits<double>::infinity();
  for (const auto& fig : outlines_)
    for (const Vertex& v : fig) {
      minX_ = std::min(minX_, v.x), maxX_ = std::max(maxX_, v.x);
      minY_ = std::min(minY_, v.y), maxY_ = std::max(maxY_, v.y);
    }
  // A near-zero area, as with a line or single point, falls back to the mean of the vertices; n is
  // at least 1 here.
  if (std::fabs(area) > 1e-9) {
    center_ = {float(cx / (3 * area)), float(cy / (3 * area))};
  } else {
    center_ = {float(sx / double(n)), float(sy / double(n))};
  }
}

Status TGPPathGradientBrush::SetCenterPoint(const TGPPointF& p) {
  // The centre may lie outside the outline; only finiteness is checked.
  if (outlines_.empty() || !std::isfinite(p.X) || !std::isfinite(p.Y))
    return lastResult = InvalidParameter;
  center_ = p;
  return Ok;
}

Status TGPPathGradientBrush::SetCenterColor(ARGB color) {
  if (outlines_.empty()) return lastResult = InvalidParameter;
  centerColor_ = color;
  return Ok;
}

Status TGPPathGradientBrush::SetSurroundColors(const ARGB* colors, int* count) {
  // Stores all *count colours, replacing the default single entry; *count itself is not written.
  if (!colors || !count || *count < 1 || pathPointCount_ == 0 || size_t(*count) > pathPointCount_)
    return lastResult = InvalidParameter;
  surround_.assign(colors, colors + *count);
  return Ok;
}

Status TGPPathGradientBrush::SetInterpolationColors(const ARGB* colors, const float* positions,
                                                    int count) {
  if (!colors || !positions || count < 1 || outlines_.empty()) return lastResult = InvalidParameter;
  // A preset blend runs from position 0 to position 1; anything else is refused.
  if (count >= 2 && (positions[0] != 0.0f || positions[count - 1] != 1.0f))
    return lastResult = InvalidParameter;
  // Equal neighbours are allowed; the negated test also rejects NaN positions.
  for (int i = 1; i < count; ++i)
    if (!(positions[i] >= positions[i - 1])) return lastResult = InvalidParameter;
  blendColors_.assign(colors, colors + count);
  blendPositions_.assign(positions, positions + count);
  return Ok;
}

Status TGPPathGradientBrush::SetWrapMode(WrapMode mode) {
  if (mode < WrapModeTile || mode > WrapModeClamp) return lastResult = InvalidParameter;
  wrap_ = mode;
  return Ok;
}

_cairo_pattern* TGPPathGradientBrush::Native() const {
  // Renders over the whole outline bounds.
  return NativeFor(minX_, minY_, maxX_, maxY_);
}

namespace {

// std::lround for the channel values here (0 to 255), without the library call: halves
// away from zero. Truncation is the floor of a non-negative value and the fraction it
// leaves is exact.
inline uint32_t RoundChannel(double v) {
  // NaN and negatives take the library path. For example, 127.5 becomes 128 and 127.49 becomes
  // 127.
  if (!(v >= 0)) return uint32_t(std::lround(v));
  const uint32_t i = uint32_t(v);
  return v - double(i) >= 0.5 ? i + 1 : i;
}

ARGB Lerp(ARGB a, ARGB b, double t) {
  // Channels, alpha included, are interpolated straight (not premultiplied). For example,
  // Lerp(0xFF000000, 0xFF0000FF, 0.5) rounds blue 127.5 to 128, giving 0xFF000080.
  if (a == b) return a;
  auto ch = [&](int shift) {
    double x = double((a >> shift) & 255), y = double((b >> shift) & 255);
    return RoundChannel(x + (y - x) * t) & 255;
  };
  return ch(24) << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

}  // namespace

// The first crossing of the ray from the centre through (x, y) with the outline gives the
// pixel's position; per-point surround colours blend along the edge that was crossed.
// Among equally near crossings the first edge in outline order counts.
ARGB TGPPathGradientBrush::ColorAt(double x, double y, const uint32_t* candidates,
                                   size_t count) const {
  const double cx = center_.X, cy = center_.Y;
  const double dx = x - cx, dy = y - cy;
  double s;
  ARGB outer = surround_.front();
  // At the centre itself, s = 1 gives the centre colour, or the blend's value at 1.
  if (dx == 0 && dy == 0) {
    s = 1;
  } else {
    double best = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < count; ++k) {
      const Vertex& a = edges_[candidates[k]].a;
      const Vertex& b = edges_[candidates[k]].b;
      const double ex = b.x - a.x, ey = b.y - a.y;
      // Solves centre + t·(dx, dy) = a + u·(ex, ey) by Cramer's rule; a near-zero det means the
      // ray runs parallel to the edge. t = 1 puts the crossing at the pixel, and t = 2 puts it
      // twice as far out.
      const double det = dy * ex - dx * ey;
      if (std::fabs(det) < 1e-12) continue;
      const double wx = a.x - cx, wy = a.y - cy;
      const double t = (wy * ex - wx * ey) / det;
      const double u = (dx * wy - dy * wx) / det;
      // Only crossings ahead of the centre and within the edge count. With t >= best, the earlier
      // of equal crossings wins, since candidates ascend.
      if (t <= 0 || u < 0 || u > 1 || t >= best) continue;
      best = t;
      // The surround colour comes from the endpoints' path point indices, with a negative index
      // clamped to 0 and the last colour repeated past the end.
      if (surround_.size() > 1) {
        auto at = [&](int index) {
          size_t i = size_t(std::max(index, 0));
          return i < surround_.size() ? surround_[i] : surround_.back();
        };
        outer = Lerp(at(a.pointIndex), at(b.pointIndex), u);
      }
    }
    // best < 1 means the outline is nearer than the pixel, so the pixel is outside and left
    // transparent. With no crossing, best stays infinite.
    if (!(best >= 1)) return 0;  // outside the outline, or no crossing
    // For example, an outline 4 times as far as the pixel gives best = 4 and s = 0.75.
    s = 1 - 1 / best;
  }
  // A preset blend replaces both the surround and centre colours.
  if (blendColors_.size() == 1) return blendColors_[0];
  if (blendColors_.size() >= 2) {
    for (size_t k = 0; k + 1 < blendColors_.size(); ++k) {
      const double p0 = blendPositions_[k], p1 = blendPositions_[k + 1];
      // The first segment reaching s is used, and the last one takes the rest. For example, with
      // positions {0, 0.5, 1} and s = 0.75, k = 1 is used with t = 0.5.
      if (s <= p1 || k + 2 == blendColors_.size()) {
        const double t = p1 > p0 ? std::clamp((s - p0) / (p1 - p0), 0.0, 1.0) : 1.0;
        return Lerp(blendColors_[k], blendColors_[k + 1], t);
      }
    }
  }
  // Goes from the outline colour at s = 0 to the centre colour at s = 1.
  return Lerp(outer, centerColor_, s);
}

namespace {

// The edges that a ray from a centre can cross, by the ray's direction. Directions are
// measured by a pseudo-angle, a cheap monotonic stand-in for the angle (0 to 4 for a whole
// turn), and cut into buckets; an edge is listed in every bucket its angular extent
// touches, one more on either side against rounding. An edge whose line runs through the
// centre is listed everywhere, one of no length nowhere. Lists keep the outline order of
// the edges.
class AngularIndex {
 public:
  // Each quarter turn covers 512 buckets.
  static constexpr int kBuckets = 2048;

  template <class Edges>
  AngularIndex(const Edges& edges, double cx, double cy) : buckets_(kBuckets) {
    for (size_t i = 0; i < edges.size(); ++i) {
      const double ax = edges[i].a.x - cx, ay = edges[i].a.y - cy;
      const double bx = edges[i].b.x - cx, by = edges[i].b.y - cy;
      // An edge of no length is never crossed (its determinant is 0).
      if (ax == bx && ay == by) continue;
      // The sign of cross gives the turning direction from a to b. scale makes the collinearity
      // test relative to the coordinates' size, and 1e-300 keeps it above zero.
      const double cross = ax * by - ay * bx;
      const double scale = std::fabs(ax * bx) + std::fabs(ay * by) + 1e-300;
      if (std::fabs(cross) <= 1e-9 * scale || (ax == 0 && ay == 0) || (bx == 0 && by == 0)) {
        AddRange(uint32_t(i), 0, kBuckets - 1);
        continue;
      }
      // The shorter way round from one end's direction to the other's, counter-clockwise.
      double from = Pseudo(ax, ay), to = Pseudo(bx, by);
      if (cross < 0) std::swap(from, to);
      // Widens the range by one bucket each side. If the range wraps past a full turn, kBuckets is
      // added and AddRange folds it back. For example, from 2040 to 5 lists 2039..2047 and 0..6.
      int first = Bucket(from) - 1, last = Bucket(to) + 1;
      if (last < first) last += kBuckets;
      // A span of nearly a whole turn lists the edge in every bucket.
      if (last - first >= kBuckets - 1)
        AddRange(uint32_t(i), 0, kBuckets - 1);
      else
        AddRange(uint32_t(i), first, last);
    }
  }

  const std::vector<uint32_t>& At(double dx, double dy) const {
    // ColorAt never reads the edges when both offsets are 0, so any list will do.
    if (dx == 0 && dy == 0) return buckets_[0];  // the centre itself needs no edge
    return buckets_[size_t(Bucket(Pseudo(dx, dy)))];
  }

 private:
  // Returns the quadrant number plus a fraction rising with the angle, in [0, 4]. (1, 0) gives 0,
  // (1, 1) gives 0.5, (0, 1) gives 1, (-1, 0) gives 2, and (0, -1) gives 3.
  static double Pseudo(double dx, double dy) {
    if (dy >= 0) return dx >= 0 ? dy / (dx + dy) : 1 - dx / (dy - dx);
    return dx < 0 ? 2 - dy / (-dx - dy) : 3 + dx / (dx - dy);
  }
  static int Bucket(double p) {
    // Maps [0, 4] onto the buckets; the clamp sends 4 to the last one.
    const int b = int(p * (kBuckets / 4.0));
    return std::clamp(b, 0, kBuckets - 1);
  }
  void AddRange(uint32_t edge, int first, int last) {
    for (int b = first; b <= last; ++b) {
      // Folds indices into range. The back() check drops a repeat when a range overlaps itself.
      // Edges are added in rising order, so each list stays ascending.
      std::vector<uint32_t>& list = buckets_[size_t((b % kBuckets + kBuckets) % kBuckets)];
      if (list.empty() || list.back() != edge) list.push_back(edge);
    }
  }

  std::vector<std::vector<uint32_t>> buckets_;
};

}  // namespace

_cairo_pattern* TGPPathGradientBrush::NativeFor(double x0, double y0, double x1, double y1) const {
  if (outlines_.empty()) return nullptr;
  // pattern_ is mutable, so each call releases the pattern the previous call returned.
  if (pattern_) cairo_pattern_destroy(pattern_);
  pattern_ = nullptr;
  // Only the part inside both the painted area and the outline's bounds is computed.
  const double bx0 = std::floor(std::max(x0, minX_)), by0 = std::floor(std::max(y0, minY_));
  // The box is rounded out to whole pixels and capped at 8192 pixels per side. For example, box
  // 0..300 with bounds 10.5..200.2 gives bx0 = 10, bx1 = 201 and w = 191.
  const double bx1 = std::ceil(std::min(x1, maxX_)), by1 = std::ceil(std::min(y1, maxY_));
  const int w = int(std::clamp(bx1 - bx0, 0.0, 8192.0)),
            h = int(std::clamp(by1 - by0, 0.0, 8192.0));
  // With no overlap, the result is a transparent pattern rather than null.
  if (w <= 0 || h <= 0) {
    pattern_ = cairo_pattern_create_rgba(0, 0, 0, 0);
    return pattern_;
  }
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    // On failure, pattern_ has already been cleared, so null is returned.
    return nullptr;
  }
  uint8_t* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  // Built on each call around the current centre, so SetCenterPoint takes effect at the next
  // render.
  const AngularIndex index(edges_, center_.X, center_.Y);
  for (int py = 0; py < h; ++py) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + py * stride);
    for (int px = 0; px < w; ++px) {
      // Samples at pixel centres.
      const double x = bx0 + px + 0.5, y = by0 + py + 0.5;
      const std::vector<uint32_t>& edges = index.At(x - center_.X, y - center_.Y);
      ARGB c = ColorAt(x, y, edges.data(), edges.size());
      // ColorAt gives straight alpha; it is premultiplied here for ARGB32.
      uint32_t a = c >> 24;
      auto ch = [&](int shift) { return (((c >> shift) & 255) * a + 127) / 255; };
      row[px] = a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
    }
  }
  cairo_surface_mark_dirty(img);
  pattern_ = cairo_pattern_create_for_surface(img);
  cairo_surface_destroy(img);
  cairo_matrix_t m;
  // Maps user x to image column x - bx0, so image pixel (0, 0) sits at logical (bx0, by0).
  cairo_matrix_init_translate(&m, -bx0, -by0);
  cairo_pattern_set_matrix(pattern_, &m);
  cairo_pattern_set_filter(pattern_, CAIRO_FILTER_NEAREST);
  // NONE leaves everything outside the rendered box transparent.
  cairo_pattern_set_extend(pattern_, CAIRO_EXTEND_NONE);
  return pattern_;
}

// ----- texture -------------------------------------------------------------------------

TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode) {
  if (!image || !image->Native()) {
    // An image that failed passes its own status on; otherwise the result is InvalidParameter.
    lastResult = image && image->lastResult != Ok ? image->lastResult : InvalidParameter;
    return;
  }
  pattern_ = cairo_pattern_create_for_surface(image->Native());
  // Every mode other than WrapModeClamp and WrapModeTileFlipXY repeats.
  cairo_extend_t extend = CAIRO_EXTEND_REPEAT;
  if (wrapMode == WrapModeClamp) extend = CAIRO_EXTEND_NONE;
  if (wrapMode == WrapModeTileFlipXY) extend = CAIRO_EXTEND_REFLECT;
  cairo_pattern_set_extend(pattern_, extend);
  cairo_pattern_set_filter(pattern_, CAIRO_FILTER_NEAREST);
}
