// The framework's graphics objects: colours, fonts, brushes and pens, over the platform's
// device contexts (platform/gdi/Gdi.h). The canvas (Canvas.h) and bitmaps and pictures
// (Bitmap.h) have headers of their own, included at the end of this one.
//
// Fonts, brushes and pens are value-like persistent objects that create their platform
// handle lazily and drop it when a property changes; each change raises OnChange. A canvas
// draws on a device context with its own Font, Brush and Pen and selects their current
// handles before each operation, so changing them between calls is enough.
#pragma once

#include <memory>
#include <string>

#include "framework/core/Classes.h"
#include "framework/core/TypInfo.h"
#include "framework/core/Types.h"
#include "platform/gdi/Gdi.h"

// ---------------------------------------------------------------------------------------
// Colours

// Resolves system colours (0xFF000000 | index) through the system colour table; every other
// value is returned unchanged (clNone and clDefault included: callers test for them before
// drawing, and the device context uses the low 24 bits only).
COLORREF ColorToRGB(TColor color);
inline bool IsSystemColor(TColor color) {
  return (uint32_t(color) & 0xFF000000u) == 0xFF000000u;
}
inline TColor RGBToColor(BYTE r, BYTE g, BYTE b) {
  return TColor(RGB(r, g, b));
}

namespace kx {
// Mixes two colours (system colours resolved): weight 255 gives `a`, 0 gives `b`.
TColor BlendColors(TColor a, TColor b, BYTE weight);
}  // namespace kx

// ---------------------------------------------------------------------------------------
// Font, brush and pen

enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
using TFontCharset = uint8_t;
using TFontName = TUnicodeString;

const TEnumInfo* FontPitchInfo();

// Shared base of the three: change notification and the owned platform handle.
class TGraphicsObject : public TPersistent {
 public:
  ~TGraphicsObject() override;
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 protected:
  // Drops the handle and raises OnChange.
  void Changed();
  void ReleaseHandle();
  HGDIOBJ FHandle = nullptr;
  bool FOwnsHandle = true;

 private:
  TNotifyEvent FOnChange;
};

class TFont : public TGraphicsObject {
 public:
  KX_DECLARE_CLASS(TFont)

 public:
  TFont();  // "Tahoma", Height -11, clWindowText, DEFAULT_CHARSET

  void Assign(const TPersistent* source) override;

  const TFontName& Name() const { return FName; }
  void SetName(const TFontName& v);
  int Height() const { return FHeight; }  // < 0: em height, > 0: cell height, pixels
  void SetHeight(int v);
  int Size() const;  // points at 96 pixels per inch (Height = -Size * 96 / 72)
  void SetSize(int v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset v);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch v);
  int PixelsPerInch() const { return 96; }

  // The font (owned by this object; valid until the next property change).
  HFONT Handle();
  LOGFONTW LogFont() const;

 private:
  TFontName FName;
  int FHeight;
  TFontStyles FStyle;
  TColor FColor;
  TFontCharset FCharset;
  TFontPitch FPitch;
};

enum TBrushStyle : uint8_t { bsSolid = 0, bsClear = 1 };
const TEnumInfo* BrushStyleInfo();

class TBrush : public TGraphicsObject {
 public:
  KX_DECLARE_CLASS(TBrush)

 public:
  TBrush();  // clWhite, bsSolid

  void Assign(const TPersistent* source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor v);  // also makes a clear brush solid
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v);

  HBRUSH Handle();  // NULL_BRUSH for bsClear

 private:
  TColor FColor;
  TBrushStyle FStyle;
};

enum TPenStyle : uint8_t {
  psSolid = 0,
  psDash = 1,
  psDot = 2,
  psDashDot = 3,
  psDashDotDot = 4,
  psClear = 5
};
const TEnumInfo* PenStyleInfo();

class TPen : public TGraphicsObject {
 public:
  KX_DECLARE_CLASS(TPen)

 public:
  TPen();  // clBlack, width 1, psSolid

  void Assign(const TPersistent* source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v);

  HPEN Handle();

 private:
  TColor FColor;
  int FWidth;
  TPenStyle FStyle;
};

// Forces TFont, TBrush and TPen into the class registry.
void RegisterGraphicsClasses();

// The canvas and the graphics need only declarations of each other, so either may be
// included first.
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
