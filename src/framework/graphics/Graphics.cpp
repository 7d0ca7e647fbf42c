// Colours, fonts, brushes and pens.
#include "framework/graphics/Graphics.h"

#include <algorithm>
#include <cmath>

namespace {

// Windows' MulDiv: rounded to nearest, halves away from zero.
int MulDiv(int v, int num, int den) {
  // A zero divisor yields -1 instead of dividing.
  if (den == 0) return -1;
  double r = double(v) * num / den;
  // MulDiv(-11, 72, 96) is -8.25, which gives -8; 2.5 gives 3, and -2.5 gives -3.
  return int(r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Colours

COLORREF ColorToRGB(TColor color) {
  // For a system colour, its low byte is the index passed to kx::SysColor.
  if (IsSystemColor(color)) return kx::SysColor(int(uint32_t(color) & 0xFF));
  return COLORREF(uint32_t(color));
}

namespace kx {
TColor BlendColors(TColor a, TColor b, BYTE weight) {
  COLORREF ca = ColorToRGB(a) & 0xFFFFFF, cb = ColorToRGB(b) & 0xFFFFFF;
  // Weight 255 gives a and 0 gives b, and the +127 rounds; channels 200 and 100 at weight 128 give
  // (25600 + 12700 + 127) / 255 = 150.
  auto mix = [weight](int x, int y) { return (x * weight + y * (255 - weight) + 127) / 255; };
  return TColor(RGB(mix(GetRValue(ca), GetRValue(cb)), mix(GetGValue(ca), GetGValue(cb)),
                    mix(GetBValue(ca), GetBValue(cb))));
}
}  // namespace kx

// ---------------------------------------------------------------------------------------
// TGraphicsObject

TGraphicsObject::~TGraphicsObject() {
  ReleaseHandle();
}

void TGraphicsObject::ReleaseHandle() {
  // A stock object (FOwnsHandle false) is dropped without DeleteObject.
  if (FHandle && FOwnsHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FOwnsHandle = true;
}

void TGraphicsObject::Changed() {
  // The handle is released first, so the next Handle builds one from the new properties, and then
  // listeners are notified.
  ReleaseHandle();
  FOnChange(this);
}

const TEnumInfo* FontPitchInfo() {
  // Built once on first call; every later call returns the same object.
  static const TEnumInfo info("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  return &info;
}

const TEnumInfo* BrushStyleInfo() {
  static const TEnumInfo info("TBrushStyle", {"bsSolid", "bsClear"});
  return &info;
}

const TEnumInfo* PenStyleInfo() {
  static const TEnumInfo info(
      "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"});
  return &info;
}

// ---------------------------------------------------------------------------------------
// TFont

const TClassInfo* TFont::StaticClass() {
  // The class info is built on the first call, and later calls return the same pointer.
  static const TClassInfo* info =
      TClassBuilder<TFont>("TFont", TPersistent::StaticClass())
          .Integer("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET, CharsetIdents())
          .Color("Color", &TFont::Color, &TFont::SetColor, clWindowText)
          .Integer("Height", &TFont::Height, &TFont::SetHeight)
          .String("Name", &TFont::Name, &TFont::SetName)
          .Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, FontPitchInfo(), fpDefault)
          // Size is the same value as Height: readable, never written.
          .Integer("Size", &TFont::Size, &TFont::SetSize)
          .Stored([](const TFont&) { return false; })
          .Set("Style", &TFont::Style, &TFont::SetStyle, FontStyleInfo(), TFontStyles())
          .Build();
  return info;
}

TFont::TFont()
    : FName(u"Tahoma"),
      FHeight(-11),
      FColor(clWindowText),
      FCharset(DEFAULT_CHARSET),
      FPitch(fpDefault) {}

void TFont::Assign(const TPersistent* source) {
  const auto* f = dynamic_cast<const TFont*>(source);
  if (!f) {
    TPersistent::Assign(source);
    return;
  }
  if (f == this) return;
  // An identical font raises no Changed, so the existing handle is kept.
  bool same = FName == f->FName && FHeight == f->FHeight && FStyle == f->FStyle &&
              FColor == f->FColor && FCharset == f->FCharset && FPitch == f->FPitch;
  if (same) return;
  FName = f->FName;
  FHeight = f->FHeight;
  FStyle = f->FStyle;
  FColor = f->FColor;
  FCharset = f->FCharset;
  FPitch = f->FPitch;
  Changed();
}

void TFont::SetName(const TFontName& v) {
  // Names longer than a face name are cut, as the platform does.
  TFontName n = v.substr(0, LF_FACESIZE - 1);
  if (n == FName) return;
  FName = n;
  Changed();
}

void TFont::SetHeight(int v) {
  if (v == FHeight) return;
  FHeight = v;
  Changed();
}

int TFont::Size() const {
  // The point size comes from the pixel height: at 96 pixels per inch, height -11 gives
  // -MulDiv(-11, 72, 96) = 8.
  return -MulDiv(FHeight, 72, PixelsPerInch());
}

void TFont::SetSize(int v) {
  // At 96 pixels per inch, SetSize(8) gives -MulDiv(8, 96, 72) = -11, which round-trips with Size.
  SetHeight(-MulDiv(v, PixelsPerInch(), 72));
}

void TFont::SetStyle(TFontStyles v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

void TFont::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  // The colour is not part of the font handle; only listeners need to know.
  TNotifyEvent e = OnChange();
  // A copy of the handler is called, so a listener that replaces OnChange during the call does not
  // destroy the handler that is running.
  e(this);
}

void TFont::SetCharset(TFontCharset v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == FPitch) return;
  FPitch = v;
  Changed();
}

LOGFONTW TFont::LogFont() const {
  LOGFONTW lf;
  lf.lfHeight = FHeight;
  // Only two weights are produced: bold or normal.
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = FPitch == fpFixed      ? FIXED_PITCH
                        : FPitch == fpVariable ? VARIABLE_PITCH
                                               : DEFAULT_PITCH;
  // The face name is cut to LF_FACESIZE - 1 characters, leaving room for the terminator.
  size_t n = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
  std::copy(FName.begin(), FName.begin() + ptrdiff_t(n), lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return lf;
}

HFONT TFont::Handle() {
  // The handle is cached until Changed releases it.
  if (!FHandle) {
    LOGFONTW lf = LogFont();
    FHandle = CreateFontIndirectW(&lf);
    FOwnsHandle = true;
  }
  return static_cast<HFONT>(FHandle);
}

// ---------------------------------------------------------------------------------------
// TBrush

const TClassInfo* TBrush::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TBrush>("TBrush", TPersistent::StaticClass())
          .Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite)
          .Enum("Style", &TBrush::Style, &TBrush::SetStyle, BrushStyleInfo(), bsSolid)
          .Build();
  return info;
}

TBrush::TBrush() : FColor(clWhite), FStyle(bsSolid) {}

void TBrush::Assign(const TPersistent* source) {
  const auto* b = dynamic_cast<const TBrush*>(source);
  if (!b) {
    TPersistent::Assign(source);
    return;
  }
  if (b == this || (b->FColor == FColor && b->FStyle == FStyle)) return;
  FColor = b->FColor;
  FStyle = b->FStyle;
  Changed();
}

void TBrush::SetColor(TColor v) {
  // Setting a colour also makes the brush solid, so a clear brush becomes visible even when the
  // colour is the same.
  if (v == FColor && FStyle == bsSolid) return;
  FColor = v;
  FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    if (FStyle == bsClear) {
      // The stock NULL_BRUSH is marked as not owned, so ReleaseHandle will not delete it.
      FHandle = GetStockObject(NULL_BRUSH);
      FOwnsHandle = false;
    } else {
      FHandle = CreateSolidBrush(ColorToRGB(FColor));
      FOwnsHandle = true;
    }
  }
  return static_cast<HBRUSH>(FHandle);
}

// ---------------------------------------------------------------------------------------
// TPen

const TClassInfo* TPen::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TPen>("TPen", TPersistent::StaticClass())
          .Color("Color", &TPen::Color, &TPen::SetColor, clBlack)
          .Enum("Style", &TPen::Style, &TPen::SetStyle, PenStyleInfo(), psSolid)
          .Integer("Width", &TPen::Width, &TPen::SetWidth, 1)
          .Build();
  return info;
}

TPen::TPen() : FColor(clBlack), FWidth(1), FStyle(psSolid) {}

void TPen::Assign(const TPersistent* source) {
  const auto* p = dynamic_cast<const TPen*>(source);
  if (!p) {
    TPersistent::Assign(source);
    return;
  }
  if (p == this || (p->FColor == FColor && p->FWidth == FWidth && p->FStyle == FStyle)) return;
  FColor = p->FColor;
  FWidth = p->FWidth;
  FStyle = p->FStyle;
  Changed();
}

void TPen::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}

void TPen::SetWidth(int v) {
  // Negative widths clamp to 0.
  v = std::max(0, v);
  if (v == FWidth) return;
  FWidth = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

HPEN TPen::Handle() {
  if (!FHandle) {
    // Every style except psClear is passed to CreatePen as its numeric value.
    int style = FStyle == psClear ? PS_NULL : int(FStyle);
    // A width of 0 stays in the property, but the pen is created 1 pixel wide.
    FHandle = CreatePen(style, std::max(1, FWidth), ColorToRGB(FColor));
    FOwnsHandle = true;
  }
  return static_cast<HPEN>(FHandle);
}

void RegisterGraphicsClasses() {
  // Calling each StaticClass builds that class's info up front, before first use elsewhere.
  TFont::StaticClass();
  TBrush::StaticClass();
  TPen::StaticClass();
}
