// The desktop's scale: how many device pixels one logical pixel of a window covers. A
// 2x desktop doubles every window and draws it at twice the resolution.
#pragma once

#include <optional>
#include <string_view>

namespace kx::display {

// The smallest and largest scale a window is given; whatever a setting says is clamped
// into this range (a window is never drawn smaller than its logical size).
inline constexpr double kMinScale = 1.0;
inline constexpr double kMaxScale = 4.0;

// The scale GDK_SCALE asks for: a positive whole number. Empty when unset, empty or not a
// positive whole number (GTK ignores such a value too).
std::optional<double> ScaleFromGdkScale(const char* value);

// The scale an X resource database (the RESOURCE_MANAGER text "name:\tvalue" per line)
// gives through Xft.dpi / 96. The last valid Xft.dpi line wins; empty when there is none.
std::optional<double> ScaleFromXResources(std::string_view resources);

// The settings in their order of precedence: GDK_SCALE, then the X resources, then 1.
// Rounded to a quarter (so 144 dpi is exactly 1.5, 120 dpi 1.25) and clamped to
// [kMinScale, kMaxScale]. As in GTK, GDK_SCALE sets the window's scale and then stands
// alone: Xft.dpi is not multiplied in. GTK would still size its text by GDK_DPI_SCALE;
// this window is one fixed layout whose text must fit the boxes it is laid out in, so
// text and everything else take one scale and GDK_DPI_SCALE is not read.
double ChooseScale(const char* gdkScale, std::string_view xResources);

// The scale of this desktop: GDK_SCALE from the environment, the X resources of DISPLAY.
// Asked once per process (the settings are read when the first window opens).
double DesktopScale();

}  // namespace kx::display
