/*
 * Turns GDK_SCALE or X resource text into a window scale: each parser gives empty on unusable
 * input, and ChooseScale uses the first non-empty one, rounded to a quarter and clamped.
 */
#include "platform/display/DesktopScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace kx::display {
namespace {

// A trailing carriage return is stripped too, so CRLF lines still match "Xft.dpi".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A finite positive decimal number filling the whole text.
std::optional<double> PositiveNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  // from_chars ignores the locale; text with anything after the number, such as "96x", leaves end
  // short and is rejected.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0)
    return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> ScaleFromGdkScale(const char* value) {
  if (!value) return std::nullopt;
  std::string_view s = Trim(value);
  int v = 0;
  // "1.5" stops at the dot and from_chars does not accept "+2", so both give empty rather than a
  // truncated scale.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v <= 0) return std::nullopt;
  return double(v);
}

std::optional<double> ScaleFromXResources(std::string_view resources) {
  std::optional<double> scale;
  while (!resources.empty()) {
    size_t eol = resources.find('\n');
    std::string_view line = resources.substr(0, eol);
    resources = eol == std::string_view::npos ? std::string_view() : resources.substr(eol + 1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (Trim(line.substr(0, colon)) != "Xft.dpi") continue;
    if (std::optional<double> dpi = PositiveNumber(Trim(line.substr(colon + 1))))
      scale = *dpi / 96.0;
  }
  return scale;
}

double ChooseScale(const char* gdkScale, std::string_view xResources) {
  std::optional<double> s = ScaleFromGdkScale(gdkScale);
  if (!s) s = ScaleFromXResources(xResources);
  // Example: Xft.dpi 125 gives 1.302, times 4 is 5.21, rounded to 5, so 1.25; 72 dpi gives 0.75,
  // which the clamp raises to 1.
  double v = s ? std::round(*s * 4.0) / 4.0 : 1.0;
  return std::clamp(v, kMinScale, kMaxScale);
}

}  // namespace kx::display
