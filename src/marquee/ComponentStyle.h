// The styling interfaces through which a style manager restyles a control: a numbered
// component style, and a set of colour tones.
#pragma once

#include <cstdint>

#include "framework/core/Types.h"

enum TComponentStyle : uint8_t {
  tsClassicBlue = 0,
  tsClassicSilver,
  tsClassicOlive,
  tsClassic,
  tsRibbonBlue,
  tsRibbonBlack,
  tsSystem,
  tsStudio,
  tsCustom,
  tsRibbonSilver,
  tsGlass,
  tsGlassBlue,
  tsTerminal,
  tsBlue,
  tsSilver,
  tsBlack,
  tsFlat,
  tsFlatWhite,
  tsFlatLightGray,
  tsFlatGray,
  tsModern,
  tsModernWhite,
  tsModernGray,
  tsModernBlack
};
// Equals the number of enumerators, 24, numbered consecutively from tsClassicBlue = 0 to
// tsModernBlack = 23, so a style can index a table of this size. Keep it in step when a style is
// added.
constexpr int ComponentStyleCount = 24;

struct TColorTone {
  TColor BrushColor = clNone;
  TColor BorderColor = clNone;
  TColor TextColor = clNone;
};

struct TColorTones {
  TColorTone Background;
  TColorTone Foreground;
  TColorTone Selected;
  TColorTone Hover;
  TColorTone Disabled;
};

class IComponentStyle {
 public:
  virtual void SetComponentStyle(TComponentStyle style) = 0;
  virtual TComponentStyle GetComponentStyle() const = 0;

 protected:
  // The destructor is protected and non-virtual, so an object cannot be deleted through an
  // interface pointer. That is why no virtual destructor is needed.
  ~IComponentStyle() = default;
};

class IColorTones {
 public:
  virtual void SetColorTones(const TColorTones& tones) = 0;

 protected:
  // As with IComponentStyle, the protected destructor stops deletion through an IColorTones
  // pointer.
  ~IColorTones() = default;
};
