// How the logical pixels of a scaled surface lie on its device pixels. The scale is kept in
// quarters (4: 1x, 5: 1.25x, 6: 1.5x, 8: 2x), so that every mapping is exact integer
// arithmetic: logical pixel u covers the device pixels [ToPixels(u), ToPixels(u + 1)).
// Neighbouring logical pixels tile the device pixels without gaps or overlaps; at a whole
// scale k each covers k x k pixels, at 1.5x they cover one and two pixels in turn.
#pragma once

#include <algorithm>
#include <cmath>

namespace kx::gdi {

class ScaleGrid {
 public:
  static constexpr int kMinQuarters = 4;   // never smaller than the logical size
  static constexpr int kMaxQuarters = 16;  // 4x

  constexpr ScaleGrid() = default;
  // The nearest quarter to `factor`, clamped to [1, 4]; not a number gives 1.
  static ScaleGrid FromFactor(double factor) {
    if (!(factor == factor)) return ScaleGrid();
    const double q = std::clamp(factor * 4.0, double(kMinQuarters), double(kMaxQuarters));
    return FromQuarters(int(std::lround(q)));
  }
  static constexpr ScaleGrid FromQuarters(int quarters) {
    ScaleGrid g;
    g.quarters_ = std::clamp(quarters, kMinQuarters, kMaxQuarters);
    return g;
  }

  constexpr int Quarters() const { return quarters_; }
  constexpr double Factor() const { return quarters_ / 4.0; }
  constexpr bool IsOne() const { return quarters_ == 4; }
  constexpr bool IsWhole() const { return quarters_ % 4 == 0; }

  // The device pixel where logical pixel `units` begins: units x scale, halves rounded up.
  constexpr int ToPixels(int units) const { return FloorDiv(units * quarters_ + 2, 4); }
  // The logical pixel that covers device pixel `pixels`: the inverse of ToPixels.
  constexpr int ToUnits(int pixels) const { return FloorDiv(pixels * 4 + 1, quarters_); }

  friend constexpr bool operator==(ScaleGrid a, ScaleGrid b) = default;

 private:
  static constexpr int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

  int quarters_ = 4;
};

}  // namespace kx::gdi
