/*
 * Holds the settings of a painted background (colours, gradient kinds, opacities, border,
 * rounding, shadow, glow and two pictures) and paints them into a rectangle on a graphics surface.
 * Every setting change, a picture's own change included, ends in NotifyChange. It drops the kept
 * paint and fires OnChange unless FUpdateCount is raised; Assign, SetPicture and the loaders raise
 * it so a batch ends in one event. Fill resolves its opacity arguments, then either replays a kept
 * layer whose key matches or calls Paint. Paint draws shadow, body, border, glow, focus outline
 * and pictures, and returns the area inside the shadow. The settings go to and from ini sections
 * (pictures as hex text) and the clipboard (streamed object text under a registered format).
 */
#include "marquee/BackgroundFill.h"

#include <algorithm>
#include <cmath>

#include "framework/core/IniFiles.h"
#include "framework/core/Streaming.h"
#include "marquee/GPBrush.h"
#include "marquee/GPGraphicsPath.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

// ---------------------------------------------------------------------------------------
// Enumerations

const TEnumInfo* GradientTypeInfo() {
  // Built once on first call and shared by every caller. The class information below uses it for
  // both GradientType and GradientMirrorType; gtNone is last, and PaintGradient paints nothing for
  // it.
  static const TEnumInfo info(
      "TGradientType",
      {"gtSolid", "gtRadial", "gtVertical", "gtHorizontal", "gtForwardDiagonal",
       "gtBackwardDiagonal", "gtAngle", "gtHatch", "gtPath", "gtTexture", "gtNone"});
  return &info;
}
const TEnumInfo* FillRoundingTypeInfo() {
  // The painting code treats any value past rtRight, the last name here, as an unknown type with
  // no outline.
  static const TEnumInfo info("TFillRoundingType",
                              {"rtNone", "rtTop", "rtBottom", "rtBoth", "rtLeft", "rtRight"});
  return &info;
}
const TEnumInfo* ShadowTypeInfo() {
  // Paint handles stBottom as a strip at the bottom edge, stSurround as an inset on every side,
  // and stRightBottom by taking the offset off the width and height.
  static const TEnumInfo info("TShadowType", {"stRightBottom", "stBottom", "stSurround"});
  return &info;
}
const TEnumInfo* GlowModeInfo() {
  // DrawGlow returns at once for gmNone and for any value past gmRadialGradient.
  static const TEnumInfo info("TGlowMode",
                              {"gmNone", "gmGradient", "gmRadial", "gmRadialGradient"});
  return &info;
}
const TEnumInfo* FillPicturePositionInfo() {
  // PlacePicture picks the drawing origin from these; ppTiled and ppStretched fill the whole
  // target instead of placing a picture-sized box.
  static const TEnumInfo info(
      "TFillPicturePosition",
      {"ppTopLeft", "ppTopCenter", "ppTopRight", "ppBottomLeft", "ppBottomCenter", "ppBottomRight",
       "ppTiled", "ppStretched", "ppCenterLeft", "ppCenterCenter", "ppCenterRight", "ppCustom"});
  return &info;
}
const TEnumInfo* FillPictureSizeInfo() {
  // With psCustom, Paint draws the main picture at PictureWidth × PictureHeight instead of the
  // picture's own size.
  static const TEnumInfo info("TFillPictureSize", {"psOriginal", "psCustom"});
  return &info;
}
const TEnumInfo* FillPictureModeInfo() {
  // pmInsideFill draws the background picture clipped to the fill's outline, before the border;
  // pmOutsideFill draws it unclipped, after the focus outline.
  static const TEnumInfo info("TFillPictureMode", {"pmInsideFill", "pmOutsideFill"});
  return &info;
}
const TEnumInfo* PictureModeInfo() {
  // Only matters for ppStretched with the aspect ratio kept: pmNormal leaves a picture smaller
  // than the target in both directions at its own size.
  static const TEnumInfo info("TPictureMode", {"pmStretch", "pmNormal"});
  return &info;
}
const TEnumInfo* HatchStyleInfo() {
  // Shared by the HatchStyle and HatchStyleMirror properties; the upper and lower halves can hatch
  // differently.
  static const TEnumInfo info("HatchStyle", {"HatchStyleHorizontal",
                                             "HatchStyleVertical",
                                             "HatchStyleForwardDiagonal",
                                             "HatchStyleBackwardDiagonal",
                                             "HatchStyleCross",
                                             "HatchStyleDiagonalCross",
                                             "HatchStyle05Percent",
                                             "HatchStyle10Percent",
                                             "HatchStyle20Percent",
                                             "HatchStyle25Percent",
                                             "HatchStyle30Percent",
                                             "HatchStyle40Percent",
                                             "HatchStyle50Percent",
                                             "HatchStyle60Percent",
                                             "HatchStyle70Percent",
                                             "HatchStyle75Percent",
                                             "HatchStyle80Percent",
                                             "HatchStyle90Percent",
                                             "HatchStyleLightDownwardDiagonal",
                                             "HatchStyleLightUpwardDiagonal",
                                             "HatchStyleDarkDownwardDiagonal",
                                             "HatchStyleDarkUpwardDiagonal",
                                             "HatchStyleWideDownwardDiagonal",
                                             "HatchStyleWideUpwardDiagonal",
                                             "HatchStyleLightVertical",
                                             "HatchStyleLightHorizontal",
                                             "HatchStyleNarrowVertical",
                                             "HatchStyleNarrowHorizontal",
                                             "HatchStyleDarkVertical",
                                             "HatchStyleDarkHorizontal",
                                             "HatchStyleDashedDownwardDiagonal",
                                             "HatchStyleDashedUpwardDiagonal",
                                             "HatchStyleDashedHorizontal",
                                             "HatchStyleDashedVertical",
                                             "HatchStyleSmallConfetti",
                                             "HatchStyleLargeConfetti",
                                             "HatchStyleZigZag",
                                             "HatchStyleWave",
                                             "HatchStyleDiagonalBrick",
                                             "HatchStyleHorizontalBrick",
                                             "HatchStyleWeave",
                                             "HatchStylePlaid",
                                             "HatchStyleDivot",
                                             "HatchStyleDottedGrid",
                                             "HatchStyleDottedDiamond",
                                             "HatchStyleShingle",
                                             "HatchStyleTrellis",
                                             "HatchStyleSphere",
                                             "HatchStyleSmallGrid",
                                             "HatchStyleSmallCheckerBoard",
                                             "HatchStyleLargeCheckerBoard",
                                             "HatchStyleOutlinedDiamond",
                                             "HatchStyleSolidDiamond"});
  return &info;
}

// ---------------------------------------------------------------------------------------
// Class information

const TClassInfo* TBackgroundFill::StaticClass() {
  using F = TBackgroundFill;
  // Registers each property with its getter and setter, built once. Where a last argument is
  // given, it is the value listed for that property (Color clSilver, opacities 255, BorderWidth 1,
  // and so on). The two pictures are registered by getter only, as objects.
  static const TClassInfo* info =
      TClassBuilder<F>("TBackgroundFill", TPersistent::StaticClass())
          .Color("Color", &F::Color, &F::SetColor, clSilver)
          .Color("ColorTo", &F::ColorTo, &F::SetColorTo, clGray)
          .Color("ColorMirror", &F::ColorMirror, &F::SetColorMirror)
          .Color("ColorMirrorTo", &F::ColorMirrorTo, &F::SetColorMirrorTo)
          .Enum("GradientType", &F::GradientType, &F::SetGradientType, GradientTypeInfo())
          .Enum("GradientMirrorType", &F::GradientMirrorType, &F::SetGradientMirrorType,
                GradientTypeInfo())
          .Enum("HatchStyle", &F::HatchStyle, &F::SetHatchStyle, HatchStyleInfo(),
                HatchStyleHorizontal)
          .Enum("HatchStyleMirror", &F::HatchStyleMirror, &F::SetHatchStyleMirror, HatchStyleInfo(),
                HatchStyleHorizontal)
          .Integer("Opacity", &F::Opacity, &F::SetOpacity, 255)
          .Integer("OpacityTo", &F::OpacityTo, &F::SetOpacityTo, 255)
          .Integer("OpacityMirror", &F::OpacityMirror, &F::SetOpacityMirror, 255)
          .Integer("OpacityMirrorTo", &F::OpacityMirrorTo, &F::SetOpacityMirrorTo, 255)
          .Color("BorderColor", &F::BorderColor, &F::SetBorderColor)
          .Integer("BorderOpacity", &F::BorderOpacity, &F::SetBorderOpacity, 255)
          .Integer("BorderWidth", &F::BorderWidth, &F::SetBorderWidth, 1)
          .Integer("Rounding", &F::Rounding, &F::SetRounding)
          .Enum("RoundingType", &F::RoundingType, &F::SetRoundingType, FillRoundingTypeInfo(),
                rtBoth)
          .Color("ShadowColor", &F::ShadowColor, &F::SetShadowColor, clGray)
          .Integer("ShadowOffset", &F::ShadowOffset, &F::SetShadowOffset)
          .Enum("ShadowType", &F::ShadowType, &F::SetShadowType, ShadowTypeInfo(), stRightBottom)
          .Integer("Angle", &F::Angle, &F::SetAngle, 0)
          .Enum("Glow", &F::Glow, &F::SetGlow, GlowModeInfo())
          .Color("GlowGradientColor", &F::GlowGradientColor, &F::SetGlowGradientColor, clWhite)
          .Color("GlowRadialColor", &F::GlowRadialColor, &F::SetGlowRadialColor, clWhite)
          .Object("Picture", &F::Picture)
          .Enum("PicturePosition", &F::PicturePosition, &F::SetPicturePosition,
                FillPicturePositionInfo(), ppTopLeft)
          .Integer("PictureLeft", &F::PictureLeft, &F::SetPictureLeft, 0)
          .Integer("PictureTop", &F::PictureTop, &F::SetPictureTop, 0)
          .Enum("PictureSize", &F::PictureSize, &F::SetPictureSize, FillPictureSizeInfo(),
                psOriginal)
          .Integer("PictureWidth", &F::PictureWidth, &F::SetPictureWidth, 50)
          .Integer("PictureHeight", &F::PictureHeight, &F::SetPictureHeight, 50)
          .Bool("PictureAspectRatio", &F::PictureAspectRatio, &F::SetPictureAspectRatio, false)
          .Enum("PictureAspectMode", &F::PictureAspectMode, &F::SetPictureAspectMode,
                PictureModeInfo(), pmStretch)
          .Object("BackGroundPicture", &F::BackGroundPicture)
          .Enum("BackGroundPicturePosition", &F::BackGroundPicturePosition,
                &F::SetBackGroundPicturePosition, FillPicturePositionInfo(), ppTopLeft)
          .Integer("BackGroundPictureLeft", &F::BackGroundPictureLeft, &F::SetBackGroundPictureLeft,
                   0)
          .Integer("BackGroundPictureTop", &F::BackGroundPictureTop, &F::SetBackGroundPictureTop, 0)
          .Enum("BackGroundPictureMode", &F::BackGroundPictureMode, &F::SetBackGroundPictureMode,
                FillPictureModeInfo(), pmOutsideFill)
          .Bool("BackGroundPictureAspectRatio", &F::BackGroundPictureAspectRatio,
                &F::SetBackGroundPictureAspectRatio, false)
          .Enum("BackGroundPictureAspectMode", &F::BackGroundPictureAspectMode,
                &F::SetBackGroundPictureAspectMode, PictureModeInfo(), pmStretch)
          .Event<TNotifyEvent>("OnChange", &F::OnChange, &F::SetOnChange)
          .Build();
  return info;
}

// ---------------------------------------------------------------------------------------
// Life, notification, copying

TBackgroundFill::TBackgroundFill()
    : FPicture(std::make_unique<TGPPicture>()), FBackGroundPicture(std::make_unique<TGPPicture>()) {
  // Both pictures report to PictureChanged, so editing a picture drops the kept paint and fires
  // OnChange like any setting.
  FPicture->SetOnChange(TNotifyEvent::Bind(this, &TBackgroundFill::PictureChanged));
  FBackGroundPicture->SetOnChange(TNotifyEvent::Bind(this, &TBackgroundFill::PictureChanged));
}

// The unique pointers free both pictures and any kept paint.
TBackgroundFill::~TBackgroundFill() = default;

void TBackgroundFill::PictureChanged(TObject*) {
  NotifyChange();
}

// The cache is dropped even while updates are held back, so a paint inside a batch never replays a
// layer made before the change.
void TBackgroundFill::NotifyChange() {
  // Every change of a setting passes here, inside BeginUpdate too.
  FPaintCache.reset();
  // OnChange fires only when no batch is open; the batch's end calls this once more to fire it.
  if (FOnChange && FUpdateCount == 0) FOnChange(this);
}

// The copy's own change notification folds into the one below.
void TBackgroundFill::SetPicture(const TGPPicture* v) {
  // Raising the count lets the picture's own PictureChanged drop the cache without firing
  // OnChange; the NotifyChange after the decrement fires it once.
  ++FUpdateCount;
  // Passing the fill's own picture skips the copy, but the notification still follows.
  if (v != FPicture.get()) FPicture->Assign(v);
  --FUpdateCount;
  NotifyChange();
}

// Same steps as SetPicture, for the background picture.
void TBackgroundFill::SetBackGroundPicture(const TGPPicture* v) {
  ++FUpdateCount;
  if (v != FBackGroundPicture.get()) FBackGroundPicture->Assign(v);
  --FUpdateCount;
  NotifyChange();
}

void TBackgroundFill::Assign(const TPersistent* source) {
  auto* s = dynamic_cast<const TBackgroundFill*>(source);
  // A source that is not a TBackgroundFill changes nothing and fires no event.
  if (!s) return;
  // The pictures' own notifications are held back with the rest; one event at the end.
  ++FUpdateCount;
  // FFocus, FFocusColor and FOnChange are not copied, so each fill keeps its own focus state and
  // handler.
  FPictureAspectRatio = s->FPictureAspectRatio;
  FPictureAspectMode = s->FPictureAspectMode;
  FBackGroundPictureAspectRatio = s->FBackGroundPictureAspectRatio;
  FBackGroundPictureAspectMode = s->FBackGroundPictureAspectMode;
  FColor = s->FColor;
  FColorTo = s->FColorTo;
  FColorMirror = s->FColorMirror;
  FColorMirrorTo = s->FColorMirrorTo;
  FGradientType = s->FGradientType;
  FGradientMirrorType = s->FGradientMirrorType;
  FHatchStyle = s->FHatchStyle;
  FHatchStyleMirror = s->FHatchStyleMirror;
  // Self-assignment skips the picture copies; the plain field copies onto themselves are harmless.
  if (s != this) FBackGroundPicture->Assign(s->FBackGroundPicture.get());
  FBackGroundPicturePosition = s->FBackGroundPicturePosition;
  FBackGroundPictureLeft = s->FBackGroundPictureLeft;
  FBackGroundPictureTop = s->FBackGroundPictureTop;
  if (s != this) FPicture->Assign(s->FPicture.get());
  FPicturePosition = s->FPicturePosition;
  FPictureLeft = s->FPictureLeft;
  FPictureTop = s->FPictureTop;
  FpictureSize = s->FpictureSize;
  FpictureWidth = s->FpictureWidth;
  FpictureHeight = s->FpictureHeight;
  FOpacity = s->FOpacity;
  FOpacityTo = s->FOpacityTo;
  FOpacityMirror = s->FOpacityMirror;
  FOpacityMirrorTo = s->FOpacityMirrorTo;
  FBorderColor = s->FBorderColor;
  FBorderWidth = s->FBorderWidth;
  FRounding = s->FRounding;
  FRoundingType = s->FRoundingType;
  FShadowColor = s->FShadowColor;
  FShadowOffset = s->FShadowOffset;
  FShadowType = s->FShadowType;
  FAngle = s->FAngle;
  FBorderOpacity = s->FBorderOpacity;
  FBackGroundPictureMode = s->FBackGroundPictureMode;
  FGlowGradientColor = s->FGlowGradientColor;
  FGlowRadialColor = s->FGlowRadialColor;
  FGlow = s->FGlow;
  // The count must drop back before NotifyChange, or the single event at the end would be held
  // back too.
  --FUpdateCount;
  NotifyChange();
}

// ---------------------------------------------------------------------------------------
// Geometry

std::unique_ptr<TGPGraphicsPath> CreateRoundedPath(float X, float Y, float W, float H, float r,
                                                   TFillRoundingType type) {
  // Builds a closed outline clockwise from the top-left corner. Each rounded corner is a 90-degree
  // arc in a D×D box; straight edges stop r short of it. Example: X=0, Y=0, W=100, H=40, r=5,
  // rtBoth gives an arc in (0,0,10,10) from 180°, then a top edge from (5,0) to (95,0), then an
  // arc in (90,0,10,10) from 270°, and so on. Null for a type past rtRight; every caller then
  // skips that outline.
  if (type > rtRight) return nullptr;
  auto p = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
  // The arc boxes are 2r wide, so an arc spans exactly r along each edge of its corner.
  const float D = 2 * r;
  switch (type) {
    case rtNone:
      p->AddLine(X, Y, X + W, Y);
      p->AddLine(X + W, Y, X + W, Y + H);
      p->AddLine(X + W, Y + H, X, Y + H);
      p->AddLine(X, Y + H, X, Y);
      break;
    case rtTop:
      p->AddArc(X, Y, D, D, 180, 90);
      p->AddLine(X + r, Y, X + W - r, Y);
      p->AddArc(X + W - D, Y, D, D, 270, 90);
      p->AddLine(X + W, Y + r, X + W, Y + H);
      p->AddLine(X + W, Y + H, X, Y + H);
      p->AddLine(X, Y + H, X, Y + r);
      break;
    case rtBottom:
      p->AddLine(X, Y, X + W, Y);
      p->AddLine(X + W, Y, X + W, Y + H - r);
      p->AddArc(X + W - D, Y + H - D, D, D, 0, 90);
      p->AddLine(X + W - r, Y + H, X + r, Y + H);
      p->AddArc(X, Y + H - D, D, D, 90, 90);
      p->AddLine(X, Y + H - r, X, Y);
      break;
    case rtBoth:
      p->AddArc(X, Y, D, D, 180, 90);
      p->AddLine(X + r, Y, X + W - r, Y);
      p->AddArc(X + W - D, Y, D, D, 270, 90);
      p->AddLine(X + W, Y + r, X + W, Y + H - r);
      p->AddArc(X + W - D, Y + H - D, D, D, 0, 90);
      p->AddLine(X + W - r, Y + H, X + r, Y + H);
      p->AddArc(X, Y + H - D, D, D, 90, 90);
      p->AddLine(X, Y + H - r, X, Y + r);
      break;
    case rtLeft:
      p->AddArc(X, Y, D, D, 180, 90);
      p->AddLine(X + r, Y, X + W - r, Y);
      p->AddLine(X + W, Y, X + W, Y + H);
      p->AddLine(X + W - r, Y + H, X + r, Y + H);
      p->AddArc(X, Y + H - D, D, D, 90, 90);
      p->AddLine(X, Y + H - r, X, Y + r);
      break;
    case rtRight:
      p->AddLine(X, Y, X + W - r, Y);
      p->AddArc(X + W - D, Y, D, D, 270, 90);
      p->AddLine(X + W, Y + r, X + W, Y + H - r);
      p->AddArc(X + W - D, Y + H - D, D, D, 0, 90);
      p->AddLine(X + W - r, Y + H, X, Y + H);
      p->AddLine(X, Y + H - r, X, Y + r);
      break;
  }
  // Joins the last point back to the first, so fills and pens treat the outline as closed.
  p->CloseFigure();
  return p;
}

namespace {

std::unique_ptr<TGPGraphicsPath> RoundedPath(const TGPRectF& r, float radius,
                                             TFillRoundingType type) {
  return CreateRoundedPath(r.X, r.Y, r.Width, r.Height, radius, type);
}

// Keeps the surface's smoothing mode across one drawing step.
class SmoothingScope {
 public:
  // Saves the mode at construction and restores it at destruction, so every way out of the
  // enclosing block restores it.
  SmoothingScope(TGPGraphics* g, int mode) : g_(g), saved_(g->GetSmoothingMode()) {
    g->SetSmoothingMode(mode);
  }
  ~SmoothingScope() { g_->SetSmoothingMode(saved_); }

 private:
  TGPGraphics* g_;
  int saved_;
};

// 255 in an argument means "use the property". Example: Effective(128, 200) is 128, while
// Effective(255, 200) is 200, so an argument cannot raise the opacity above a lower property.
uint8_t Effective(uint8_t argument, uint8_t property) {
  return argument < 255 ? argument : property;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Painting

void TBackgroundFill::FillRadial(TGPGraphics* g, const TGPRectF& S, TColor c1, TColor c2,
                                 uint8_t o1, uint8_t o2, bool top, int r, TFillRoundingType t) {
  // With an outline, the whole outline is filled first with the outer colour: c1 for the top kind,
  // c2 for the bottom. It is then clipped, so the corners the ellipse misses show that colour and
  // the gradient stays inside the rounding.
  auto outline = RoundedPath(S, float(r), t);
  if (outline) {
    TGPSolidBrush solid(top ? ArgbFromColor(o1, c1) : ArgbFromColor(o2, c2));
    g->FillPath(&solid, outline.get());
    TGPRegion region(outline.get());
    g->SetClip(&region);
  }
  // The ellipse is 1.5 heights tall. For the top kind it starts half a height above S: S.Y=0 and
  // S.Height=20 give y from -10 to 20, with the centre point put on S's top edge. For the bottom
  // kind it starts at S.Y, with the centre on the bottom edge.
  TGPGraphicsPath ellipse(FillModeAlternate);
  if (top)
    ellipse.AddEllipse(S.X, S.Y - S.Height / 2, S.Width, S.Height + S.Height / 2);
  else
    ellipse.AddEllipse(S.X, S.Y, S.Width, S.Height + S.Height / 2);
  TGPPathGradientBrush brush(&ellipse);
  ARGB surround;
  int count = 1;
  if (top) {
    brush.SetCenterPoint(TGPPointF{S.X + S.Width / 2, S.Y});
    brush.SetCenterColor(ArgbFromColor(o2, c2));
    surround = ArgbFromColor(o1, c1);
  } else {
    brush.SetCenterPoint(TGPPointF{S.X + S.Width / 2, S.Y + S.Height});
    brush.SetCenterColor(ArgbFromColor(o1, c1));
    surround = ArgbFromColor(o2, c2);
  }
  // A single surround colour applies to every point of the ellipse's boundary.
  brush.SetSurroundColors(&surround, &count);
  // The whole rectangle is filled; the clip set above keeps it inside the rounded outline.
  g->FillRectangle(&brush, S);
  // Leaves the surface unclipped, whatever clip it had before.
  g->ResetClip();
}

void TBackgroundFill::PaintGradient(TGPGraphics* g, const TGPGraphicsPath* path, const TGPRectF& S,
                                    TGradientType kind, TColor c1, TColor c2, uint8_t o1,
                                    uint8_t o2, ::HatchStyle hatch, TGPPicture* texture,
                                    bool lowerHalf) {
  // With a path the brush fills the rounded outline; without one it fills S.
  auto paint = [&](const TGPBrush& brush) {
    if (path)
      g->FillPath(&brush, path);
    else
      g->FillRectangle(&brush, S);
  };
  // Linear gradients are laid out one pixel beyond S on each side, so S's edges sit one step
  // inside the gradient's end colours.
  const TGPRectF span{S.X - 1, S.Y - 1, S.Width + 2, S.Height + 2};
  const ARGB a1 = ArgbFromColor(o1, c1), a2 = ArgbFromColor(o2, c2);
  bool linear = false;
  switch (kind) {
    case gtSolid:
      paint(TGPSolidBrush(a1));
      break;
    case gtVertical:
    case gtHorizontal:
    case gtForwardDiagonal:
    case gtBackwardDiagonal:
    case gtAngle: {
      std::unique_ptr<TGPLinearGradientBrush> brush;
      if (kind == gtAngle) {
        // gtAngle lays the gradient along FAngle; the other linear kinds use the fixed direction
        // chosen below.
        brush = std::make_unique<TGPLinearGradientBrush>(span, a1, a2, float(FAngle), true);
      } else {
        LinearGradientMode mode = kind == gtVertical          ? LinearGradientModeVertical
                                  : kind == gtHorizontal      ? LinearGradientModeHorizontal
                                  : kind == gtForwardDiagonal ? LinearGradientModeForwardDiagonal
                                                              : LinearGradientModeBackwardDiagonal;
        brush = std::make_unique<TGPLinearGradientBrush>(span, a1, a2, mode);
      }
      // Gamma correction changes how the colours are blended along the gradient, not its end
      // colours.
      brush->SetGammaCorrection(true);
      paint(*brush);
      // The first-row touch-up below applies to the four fixed-direction kinds only, not gtAngle.
      linear = kind != gtAngle;
      break;
    }
    case gtHatch:
      paint(TGPHatchBrush(hatch, a1, a2));
      break;
    case gtTexture:
      // The texture is non-null only when the background picture is tiled (see
      // DrawGradientBackGround); otherwise a texture fill paints nothing here.
      if (texture) {
        if (path)
          texture->FillPath(g, path);
        else
          texture->FillRect(g, S);
      }
      break;
    default:
      break;  // gtRadial, gtPath, gtNone and unknown kinds paint nothing here
  }
  // The lower half's first row carries its start colour exactly.
  if (linear && lowerHalf) {
    // The row is drawn as a plain rectangle over S's full width, also when a rounded path was
    // used.
    TGPSolidBrush first(a1);
    g->FillRectangle(&first, TGPRectF{S.X, S.Y, S.Width, 1});
  }
}

void TBackgroundFill::DrawGradientBackGround(TGPGraphics* g, const TGPRectF& S, bool mirror,
                                             uint8_t opacity, uint8_t opacityTo,
                                             uint8_t opacityMirror, uint8_t opacityMirrorTo) {
  // mirror selects the lower half's colours, kind, opacities and hatch, and is also passed on as
  // lowerHalf.
  if (!g) return;
  TGradientType kind = mirror ? FGradientMirrorType : FGradientType;
  TColor c1 = mirror ? FColorMirror : FColor;
  TColor c2 = mirror ? FColorMirrorTo : FColorTo;
  uint8_t o1 = mirror ? opacityMirror : opacity;
  uint8_t o2 = mirror ? opacityMirrorTo : opacityTo;
  ::HatchStyle hatch = mirror ? FHatchStyleMirror : FHatchStyle;
  // A missing start colour paints nothing; a missing end colour makes any kind a solid fill in the
  // start colour.
  if (c1 == clNone)
    kind = gtNone;
  else if (c2 == clNone)
    kind = gtSolid;

  // The background picture serves as a texture only when tiled.
  TGPPicture* texture = FBackGroundPicturePosition == ppTiled ? FBackGroundPicture.get() : nullptr;
  // Without rounding the rectangle is filled directly, with the surface's current smoothing mode.
  if (FRounding == 0) {
    PaintGradient(g, nullptr, S, kind, c1, c2, o1, o2, hatch, texture, mirror);
    return;
  }
  TFillRoundingType type = FRoundingType;
  // With a mirror colour in use, each half rounds only its own outer corners. Example: rtBoth
  // becomes rtTop for the upper half and rtBottom for the lower; rtTop gives the lower half
  // rtNone; rtLeft and rtRight stay as they are.
  if (FColorMirror != clNone) {
    static const TFillRoundingType lower[] = {rtNone, rtNone, rtBottom, rtBottom, rtLeft, rtRight};
    static const TFillRoundingType upper[] = {rtNone, rtTop, rtNone, rtTop, rtLeft, rtRight};
    // The tables are indexed by the rounding type, in order from rtNone to rtRight; a larger value
    // skips them and yields no outline below.
    if (type <= rtRight) type = mirror ? lower[type] : upper[type];
  }
  auto path = RoundedPath(S, float(FRounding), type);
  if (!path) return;  // an unknown rounding type has no outline
  // Anti-aliasing applies only to rounded outlines and is undone when this function returns.
  SmoothingScope smooth(g, SmoothingModeAntiAlias);
  PaintGradient(g, path.get(), S, kind, c1, c2, o1, o2, hatch, texture, mirror);
}

namespace {

// Placement runs in 64 bits and saturates at 2^30 pixels either way, far beyond any
// surface: offsets, sizes and shadow-shrunk rectangles read from an ini section or a
// clipboard copy cannot overflow, and the width of a rectangle between two saturated
// coordinates still fits an int.
constexpr int64_t kCoordinateLimit = int64_t(1) << 30;

// Values outside ±2^30 are pulled to the nearest limit.
int64_t Saturate(int64_t v) {
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Rounded to the nearest integer (halves to even), saturated; NaN counts as 0.
int64_t SaturateRound(double v) {
  // NaN is the only value that is unequal to itself.
  if (!(v == v)) return 0;
  return int64_t(
      std::nearbyint(std::clamp(v, double(-kCoordinateLimit), double(kCoordinateLimit))));
}

}  // namespace

void TBackgroundFill::PlacePicture(TGPGraphics* g, TGPPicture* picture, const TGPRectF& R, int w,
                                   int h, TFillPicturePosition position, int left, int top,
                                   bool aspectRatio, TPictureMode aspectMode) {
  // R is turned into whole-pixel edges L, T, Rt, B. Example: R=(10,20,100,50) gives L=10, T=20,
  // Rt=110, B=70.
  int64_t L = SaturateRound(R.X), T = SaturateRound(R.Y);
  int64_t Rt = L + SaturateRound(R.Width), B = T + SaturateRound(R.Height);
  // For every position except ppCustom, left and top shift the whole target; for ppCustom they are
  // absolute coordinates (see below).
  if (position != ppCustom) {
    L += left, Rt += left;
    T += top, B += top;
  }
  const int64_t W = w, H = h;
  // Integer division truncates toward zero. Example: with the target above and a 30×10 picture,
  // Lc=10+(100-30)/2=45 and Tc=20+(50-10)/2=40. A picture wider than the target gets Lc < L and
  // overhangs on both sides.
  const int64_t Lc = L + (Rt - L - W) / 2;
  const int64_t Tc = T + (B - T - H) / 2;
  // Each corner is saturated before it is narrowed to int.
  auto draw = [&](int64_t x, int64_t y) {
    picture->GPDraw(
        g, TRect{int(Saturate(x)), int(Saturate(y)), int(Saturate(x + W)), int(Saturate(y + H))});
  };
  switch (position) {
    case ppTopLeft:
      draw(L, T);
      break;
    case ppTopCenter:
      draw(Lc, T);
      break;
    case ppTopRight:
      draw(Rt - W, T);
      break;
    case ppBottomLeft:
      draw(L, B - H);
      break;
    case ppBottomCenter:
      draw(Lc, B - H);
      break;
    case ppBottomRight:
      draw(Rt - W, B - H);
      break;
    case ppCenterLeft:
      draw(L, Tc);
      break;
    case ppCenterCenter:
      draw(Lc, Tc);
      break;
    case ppCenterRight:
      draw(Rt - W, Tc);
      break;
    case ppCustom:
      // The picture goes at (left, top) on the surface, not relative to R.
      draw(left, top);
      break;
    case ppTiled:
      // The picture repeats over the whole target; w and h play no part.
      picture->FillRect(
          g, TGPRectF{float(Saturate(L)), float(Saturate(T)), float(Saturate(Rt) - Saturate(L)),
                      float(Saturate(B) - Saturate(T))});
      break;
    case ppStretched: {
      // Without the aspect ratio the picture stretches to the whole target. With it: any
      // non-positive size draws nothing; pmNormal keeps a smaller picture at its own size;
      // otherwise the picture fits inside. Example: a 200×100 target and a 50×50 picture with
      // pmStretch gives 200/100 > 1, so fw=100, fh=100, drawn at L+50. With pmNormal it is drawn
      // 50×50 at (L+75, T+25).
      double tw = double(Rt - L), th = double(B - T), fw = tw, fh = th;
      if (aspectRatio) {
        if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) {
          fw = fh = 0;
        } else if (aspectMode == pmNormal && w < tw && h < th) {
          fw = w, fh = h;
        } else if (tw / th > double(w) / h) {
          fw = th * w / h, fh = th;
        } else {
          fw = tw, fh = tw * h / w;
        }
      }
      const int64_t x = SaturateRound(double(L) + (tw - fw) / 2);
      const int64_t y = SaturateRound(double(T) + (th - fh) / 2);
      const int64_t dw = SaturateRound(fw), dh = SaturateRound(fh);
      // A size that rounds to zero or below draws nothing. A position outside the listed names
      // matches no case and also draws nothing.
      if (dw > 0 && dh > 0)
        picture->GPDraw(g, TRect{int(x), int(y), int(Saturate(x + dw)), int(Saturate(y + dh))});
      break;
    }
  }
}

// Everything is clipped to R; the glow works on gr, R inset by one pixel on each side.
void TBackgroundFill::DrawGlow(TGPGraphics* g, const TGPRectF& R) {
  if (!g || FGlow == gmNone || FGlow > gmRadialGradient) return;
  g->SetClip(R);
  const TGPRectF gr{R.X + 1, R.Y + 1, R.Width - 2, R.Height - 2};
  // The gradient glow draws an outline at alpha 200, then two bands in the glow colour. The top
  // band is 4 pixels tall, fading from alpha 175 to 0 downward; the bottom band is 7 pixels tall,
  // rising from 0 to 220 toward the bottom edge.
  if (FGlow == gmGradient || FGlow == gmRadialGradient) {
    if (auto outline = RoundedPath(gr, float(FRounding), FRoundingType)) {
      TGPPen pen(ArgbFromColor(200, FGlowGradientColor), 1);
      g->DrawPath(&pen, outline.get());
    }
    // The two triangles fill the 5-pixel ends between the band and gr's left and right edges with
    // the band's own brush, so the band tapers into the corners.
    auto band = [&](const TGPRectF& b, uint8_t topAlpha, uint8_t bottomAlpha, float edgeY,
                    float innerY) {
      TGPLinearGradientBrush brush(TGPRectF{b.X - 1, b.Y - 1, b.Width + 2, b.Height + 2},
                                   ArgbFromColor(topAlpha, FGlowGradientColor),
                                   ArgbFromColor(bottomAlpha, FGlowGradientColor),
                                   LinearGradientModeVertical);
      const TGPPointF left[3] = {{gr.X, edgeY}, {gr.X + 5, edgeY}, {gr.X + 5, innerY}};
      const TGPPointF right[3] = {
          {gr.X + gr.Width, edgeY}, {gr.X + gr.Width - 5, edgeY}, {gr.X + gr.Width - 5, innerY}};
      TGPGraphicsPath l, r;
      l.AddPolygon(left, 3);
      r.AddPolygon(right, 3);
      g->FillPath(&brush, &l);
      g->FillPath(&brush, &r);
      g->FillRectangle(&brush, b);
    };
    band(TGPRectF{gr.X + 5, gr.Y, gr.Width - 10, 4}, 175, 0, gr.Y, gr.Y + 4);
    band(TGPRectF{gr.X + 5, gr.Y + gr.Height - 7, gr.Width - 10, 7}, 0, 220, gr.Y + gr.Height,
         gr.Y + gr.Height - 7);
  }
  // The radial glow is an ellipse inset 10 pixels at the sides, starting half a height above gr
  // and three heights tall. Example: gr.Y=0 and gr.Height=20 give y from -10 to 50, with the
  // centre at 20, gr's bottom edge. The centre is the radial colour at alpha 150, fading to a
  // fully transparent FColor at the edge.
  if (FGlow == gmRadial || FGlow == gmRadialGradient) {
    const TGPRectF e{gr.X + 10, gr.Y - gr.Height / 2, gr.Width - 20, 3 * gr.Height};
    TGPGraphicsPath ellipse;
    ellipse.AddEllipse(e);
    TGPPathGradientBrush brush(&ellipse);
    brush.SetCenterPoint(TGPPointF{e.X + e.Width / 2, e.Y + e.Height / 2});
    brush.SetCenterColor(ArgbFromColor(150, FGlowRadialColor));
    ARGB surround = ArgbFromColor(0, FColor);
    int count = 1;
    brush.SetSurroundColors(&surround, &count);
    g->FillPath(&brush, &ellipse);
  }
  // Leaves the surface unclipped, whatever clip it had before.
  g->ResetClip();
}

// The last paint: what it drew, and everything besides the settings that it depended on.
// Picture transparency is part of the key because its setters do not notify the fill.
struct TBackgroundFill::TPaintCache {
  // The settings themselves are not in the key, because every setting change drops the cache
  // through NotifyChange. The defaulted == compares every member exactly, so any change in the
  // rectangle, even a fraction of a pixel, forces a fresh paint.
  struct Key {
    TGPRectF rect;
    // The resolved values, in order: border, opacity, opacityTo, opacityMirror, opacityMirrorTo.
    uint8_t opacities[5];
    // Part of the key because outlines without rounding, the border and the pictures draw with
    // whatever mode the surface has.
    int smoothingMode;
    // Index 0 is the main picture, index 1 the background picture, here and in the two arrays
    // below.
    bool pictureTransparent[2];
    TTransparentMode pictureTransparentMode[2];
    TColor pictureTransparentColor[2];
    friend bool operator==(const Key&, const Key&) = default;
  };
  Key key;
  // What Paint returned: R after the shadow has been taken off.
  TGPRectF result;
  // Copied back into FFocusRect on a replay, since Paint does not run then.
  TGPRectF focusRect;
  // The recorded drawing that DrawLayer replays.
  TGPLayer layer;
};

// The opacities are resolved before the null check. A null surface returns R unchanged and draws
// nothing.
TGPRectF TBackgroundFill::Fill(TGPGraphics* g, TGPRectF R, uint8_t aBorderOpacity, uint8_t aOpacity,
                               uint8_t aOpacityTo, uint8_t aOpacityMirror,
                               uint8_t aOpacityMirrorTo) {
  const uint8_t borderOpacity = Effective(aBorderOpacity, FBorderOpacity);
  const uint8_t opacity = Effective(aOpacity, FOpacity);
  const uint8_t opacityTo = Effective(aOpacityTo, FOpacityTo);
  const uint8_t opacityMirror = Effective(aOpacityMirror, FOpacityMirror);
  const uint8_t opacityMirrorTo = Effective(aOpacityMirrorTo, FOpacityMirrorTo);
  if (!g) return R;
  if (!WorthKeeping())
    return Paint(g, R, borderOpacity, opacity, opacityTo, opacityMirror, opacityMirrorTo);
  const TPaintCache::Key key{
      R,
      {borderOpacity, opacity, opacityTo, opacityMirror, opacityMirrorTo},
      g->GetSmoothingMode(),
      {FPicture->Transparent(), FBackGroundPicture->Transparent()},
      {FPicture->BitmapTransparentMode(), FBackGroundPicture->BitmapTransparentMode()},
      {FPicture->BitmapTransparentColor(), FBackGroundPicture->BitmapTransparentColor()}};
  // A replay counts only if DrawLayer succeeds; if it fails, the fill is painted afresh and
  // recorded below.
  if (FPaintCache && FPaintCache->key == key && g->DrawLayer(FPaintCache->layer)) {
    FFocusRect = FPaintCache->focusRect;
    return FPaintCache->result;
  }
  // If no layer can be started, the fill is painted directly and the cache is left as it is.
  if (!g->BeginLayer())
    return Paint(g, R, borderOpacity, opacity, opacityTo, opacityMirror, opacityMirrorTo);
  const TGPRectF result =
      Paint(g, R, borderOpacity, opacity, opacityTo, opacityMirror, opacityMirrorTo);
  // The cache object is made on first use and reused afterwards; NotifyChange frees it.
  if (!FPaintCache) FPaintCache = std::make_unique<TPaintCache>();
  g->EndLayer(&FPaintCache->layer);
  FPaintCache->key = key;
  FPaintCache->result = result;
  FPaintCache->focusRect = FFocusRect;
  return result;
}

// Fills that compute their pixels (path gradients, gradients across the diagonal) or
// decode pictures are kept between paints; the plain ones paint directly, faster than a
// kept layer would save and without holding one.
bool TBackgroundFill::WorthKeeping() const {
  // A shadow counts only with a positive offset and a colour, and the mirror gradient only when a
  // mirror colour is set. Example: a plain gtVertical fill with no pictures, glow or shadow
  // returns false.
  auto costly = [](TGradientType kind) {
    return kind == gtRadial || kind == gtForwardDiagonal || kind == gtBackwardDiagonal ||
           kind == gtAngle || kind == gtTexture;
  };
  return (FShadowOffset > 0 && FShadowColor != clNone) || FGlow != gmNone || !FPicture->Empty() ||
         !FBackGroundPicture->Empty() || costly(FGradientType) ||
         (FColorMirror != clNone && costly(FGradientMirrorType));
}

TGPRectF TBackgroundFill::Paint(TGPGraphics* g, TGPRectF R, uint8_t borderOpacity, uint8_t opacity,
                                uint8_t opacityTo, uint8_t opacityMirror, uint8_t opacityMirrorTo) {
  // A rectangle one pixel tall or wide gets only a line in the border colour between its corners,
  // instead of shadow, body, inside picture and border; glow, focus and pictures still follow.
  const bool lineCase = R.Height == 1 || R.Width == 1;
  if (lineCase) {
    if (FBorderWidth > 0 && FBorderColor != clNone) {
      TGPPen pen(ArgbFromColor(borderOpacity, FBorderColor), float(FBorderWidth));
      g->DrawLine(&pen, R.X, R.Y, R.X + R.Width, R.Y + R.Height);
    }
  } else {
    // Shadow; R shrinks to the area inside it.
    const int o = FShadowOffset;
    if (o > 0 && FShadowColor != clNone) {
      // stBottom paints a strip 2·offset tall at the bottom edge, opaque at the top centre and
      // transparent at the ellipse's edge, then takes one offset off the height. Example: R.Height
      // 50 and offset 4 give a strip from 42 to 50, and the body keeps 46, so half the strip lies
      // under the body.
      if (FShadowType == stBottom) {
        FillRadial(g, TGPRectF{R.X, R.Y + R.Height - 2 * float(o), R.Width, 2 * float(o)},
                   FShadowColor, FShadowColor, 0, 255, true, FRounding, rtBottom);
        R.Height -= float(o);
      } else {
        // The shadow follows an outline: stSurround uses one rounded by the offset on every
        // corner, and other types use the fill's own rounding.
        const bool surround = FShadowType == stSurround;
        auto path = surround ? RoundedPath(R, float(o), rtBoth)
                             : RoundedPath(R, float(FRounding), FRoundingType);
        if (path) {
          TGPPathGradientBrush brush(path.get());
          brush.SetWrapMode(WrapModeClamp);
          // In a path gradient, position 0 is the outline and 1 the centre. The shadow is
          // transparent at the edge and reaches alpha 180 a tenth of the way in.
          const ARGB colors[3] = {0x00000000, ArgbFromColor(180, FShadowColor),
                                  ArgbFromColor(180, FShadowColor)};
          const float positions[3] = {0.0f, 0.1f, 1.0f};
          brush.SetInterpolationColors(colors, positions, 3);
          g->FillPath(&brush, path.get());
        }
        // Example: R 100×50 with offset 5 leaves 90×40 inset by 5 for stSurround, or 95×45 at the
        // same origin for stRightBottom. Any other type keeps R whole.
        if (surround) {
          R.X += float(o), R.Y += float(o);
          R.Width -= 2 * float(o), R.Height -= 2 * float(o);
        } else if (FShadowType == stRightBottom) {
          // Only the size shrinks, so the shadow shows along the right and bottom edges.
          R.Width -= float(o), R.Height -= float(o);
        }
      }
    }

    // Body.
    if (FGradientType == gtHatch || FGradientType == gtTexture || FColorMirror == clNone) {
      // This branch paints the body as one region; it is taken for hatch and texture fills or when
      // there is no mirror colour. A radial body needs a start colour, and with no end colour it
      // uses the start colour at both ends.
      if (FGradientType == gtRadial) {
        if (FColor != clNone)
          FillRadial(g, R, FColor, FColorTo == clNone ? FColor : FColorTo, opacity, opacityTo, true,
                     FRounding, FRoundingType);
      } else {
        DrawGradientBackGround(g, R, false, opacity, opacityTo, opacityMirror, opacityMirrorTo);
      }
    } else {
      // Two halves that overlap by two pixels in the middle. Example: R.Height 40 gives h=20, an
      // upper half from 0 to 21 and a lower half from 19 to 40. The lower half always ends exactly
      // at R's bottom.
      const float h = R.Height / 2;
      const TGPRectF upper{R.X, R.Y, R.Width, R.Height - h + 1};
      const TGPRectF lower{R.X, R.Y + h - 1, R.Width, R.Height - h + 1};
      // The radial halves round only their outer corners (rtTop above, rtBottom below), whatever
      // RoundingType says.
      if (FGradientType == gtRadial) {
        if (FColor != clNone)
          FillRadial(g, upper, FColor, FColorTo == clNone ? FColor : FColorTo, opacity, opacityTo,
                     true, FRounding, rtTop);
      } else {
        DrawGradientBackGround(g, upper, false, opacity, opacityTo, opacityMirror, opacityMirrorTo);
      }
      if (FGradientMirrorType == gtRadial) {
        if (FColorMirror != clNone)
          FillRadial(g, lower, FColorMirror,
                     FColorMirrorTo == clNone ? FColorMirror : FColorMirrorTo, opacityMirror,
                     opacityMirrorTo, false, FRounding, rtBottom);
      } else {
        // mirror=true makes the lower half use the mirror colours, kind and opacities, and its
        // first row gets the start-colour touch-up.
        DrawGradientBackGround(g, lower, true, opacity, opacityTo, opacityMirror, opacityMirrorTo);
      }
    }

    // Background picture inside the fill, clipped to its outline.
    if (FBackGroundPictureMode == pmInsideFill && !FBackGroundPicture->Empty() &&
        FGradientType == gtTexture) {
      // Only for texture fills with a non-empty picture. It is clipped to the shrunk fill's
      // outline and placed with the background picture's own aspect settings.
      if (auto outline = RoundedPath(R, float(FRounding), FRoundingType)) {
        TGPRegion region(outline.get());
        g->SetClip(&region);
        PlacePicture(g, FBackGroundPicture.get(), R, FBackGroundPicture->Width(),
                     FBackGroundPicture->Height(), FBackGroundPicturePosition,
                     FBackGroundPictureLeft, FBackGroundPictureTop, FBackGroundPictureAspectRatio,
                     FBackGroundPictureAspectMode);
        g->ResetClip();
      }
    }

    // Border.
    if (FBorderWidth > 0 && FBorderColor != clNone) {
      // Drawn along the outline of the shrunk R, after the body.
      if (auto outline = RoundedPath(R, float(FRounding), FRoundingType)) {
        TGPPen pen(ArgbFromColor(borderOpacity, FBorderColor), float(FBorderWidth));
        g->DrawPath(&pen, outline.get());
      }
    }
  }

  // The glow is drawn over border and body, inside the area left after the shadow.
  DrawGlow(g, R);

  // Focus outline, drawn without anti-aliasing. Inside a border as wide as the rounding
  // or wider the radius would be negative: its corners are square, as with radius 0
  // (a negative radius would run each edge one pixel past its corner).
  const float b = float(FBorderWidth);
  // Kept even when the focus is off, so owners can read it after each Fill. Example: R 100×40 with
  // border 2 gives (X+2, Y+2, 96, 36).
  FFocusRect = TGPRectF{R.X + b, R.Y + b, R.Width - 2 * b, R.Height - 2 * b};
  if (FFocus) {
    // Example: rounding 6 inside border 2 gives radius 4; rounding 2 inside border 3 gives 0.
    const float radius = std::max(float(FRounding) - b, 0.0f);
    if (auto outline = RoundedPath(FFocusRect, radius, FRoundingType)) {
      SmoothingScope aliased(g, SmoothingModeDefault);
      // The dotted outline uses the body's resolved opacity.
      TGPPen pen(ArgbFromColor(opacity, FFocusColor), 1);
      pen.SetDashStyle(DashStyleDot);
      g->DrawPath(&pen, outline.get());
    }
  }

  // The outside mode draws the background picture unclipped, over the border, glow and focus
  // outline.
  if (FBackGroundPictureMode == pmOutsideFill && !FBackGroundPicture->Empty() &&
      FGradientType == gtTexture) {
    PlacePicture(g, FBackGroundPicture.get(), R, FBackGroundPicture->Width(),
                 FBackGroundPicture->Height(), FBackGroundPicturePosition, FBackGroundPictureLeft,
                 FBackGroundPictureTop, FPictureAspectRatio, FPictureAspectMode);
  }

  // The main picture is drawn last, on top of everything. psCustom replaces its own size with
  // PictureWidth × PictureHeight.
  if (!FPicture->Empty()) {
    int w = FPicture->Width(), h = FPicture->Height();
    if (FpictureSize == psCustom) w = FpictureWidth, h = FpictureHeight;
    PlacePicture(g, FPicture.get(), R, w, h, FPicturePosition, FPictureLeft, FPictureTop,
                 FPictureAspectRatio, FPictureAspectMode);
  }
  // The rectangle left after the shadow, which callers can use as the content area.
  return R;
}

// ---------------------------------------------------------------------------------------
// Persistence: ini sections

namespace {

// Key names are plain text, converted for the ini calls.
std::u16string U(const char* s) {
  return kx::Utf8ToUtf16(s);
}

const char kHexDigits[] = "0123456789ABCDEF";

// Each byte becomes two upper-case digits, high half first. Example: the byte 0x3C gives "3C", so
// the text is twice as long as the bytes.
std::string ToHex(const std::string& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kHexDigits[c >> 4]);
    hex.push_back(kHexDigits[c & 15]);
  }
  return hex;
}

// Pairs of hex digits (either case) to bytes; an odd last digit is ignored. False at the
// first character that is not a hex digit ("No Hex-Number").
bool FromHex(std::string_view hex, std::string* bytes) {
  auto nibble = [](char c) -> int {
    // The character is cast to unsigned char first, as std::toupper requires for characters above
    // 127.
    c = char(std::toupper(static_cast<unsigned char>(c)));
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes->clear();
  // i + 1 < size stops before a lone last digit; empty text gives no bytes and true.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Example: "3c" gives 3·16 + 12 = 60.
    bytes->push_back(char(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// The file name is UTF-8; the ini object writes to the file when UpdateFile runs in the overload
// below.
void TBackgroundFill::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(kx::Utf8ToUtf16(fileName));
  SaveToFile(&ini, section);
}

// Returns what the ini overload returns: false only for a null ini or a picture text that is not
// hex.
bool TBackgroundFill::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMemIniFile ini(kx::Utf8ToUtf16(fileName));
  return LoadFromFile(&ini, section);
}

// Enums and colours are written as plain integers. A null ini writes nothing.
void TBackgroundFill::SaveToFile(TCustomIniFile* ini, const std::string& section) {
  if (!ini) return;
  const std::u16string s = kx::Utf8ToUtf16(section);
  auto put = [&](const char* key, int value) { ini->WriteInteger(s, U(key), value); };
  put("Color", FColor);
  put("ColorTo", FColorTo);
  put("ColorMirror", FColorMirror);
  put("ColorMirrorTo", FColorMirrorTo);
  put("GradientType", FGradientType);
  put("GradientMirrorType", FGradientMirrorType);
  put("HatchStyle", FHatchStyle);
  put("HatchStyleMirror", FHatchStyleMirror);
  put("BackGroundPictureMode", FBackGroundPictureMode);
  put("BackGroundPicturePosition", FBackGroundPicturePosition);
  put("BackGroundPictureLeft", FBackGroundPictureLeft);
  put("BackGroundPictureTop", FBackGroundPictureTop);
  put("PicturePosition", FPicturePosition);
  put("PictureLeft", FPictureLeft);
  put("PictureTop", FPictureTop);
  put("PictureSize", FpictureSize);
  put("PictureWidth", FpictureWidth);
  put("PictureHeight", FpictureHeight);
  put("Opacity", FOpacity);
  put("OpacityTo", FOpacityTo);
  put("OpacityMirror", FOpacityMirror);
  put("OpacityMirrorTo", FOpacityMirrorTo);
  put("BorderColor", FBorderColor);
  put("BorderOpacity", FBorderOpacity);
  put("BorderWidth", FBorderWidth);
  put("Rounding", FRounding);
  put("RoundingType", FRoundingType);
  put("ShadowOffset", FShadowOffset);
  put("ShadowColor", FShadowColor);
  put("Angle", FAngle);
  put("Glow", FGlow);
  put("GlowGradientColor", FGlowGradientColor);
  put("GlowRadialColor", FGlowRadialColor);
  std::string bytes;
  // The picture is streamed to bytes, then to hex text. Example: 3 bytes become 6 characters, and
  // 6 is stored as the length.
  FPicture->SaveToStream(bytes);
  std::string hex = ToHex(bytes);
  ini->WriteString(s, U("Picture"), kx::Utf8ToUtf16(hex));
  // Written under the same key as the PictureSize setting above, replacing it; the loader reads it
  // back only as this length.
  put("PictureSize", int(hex.size()));
  bytes.clear();
  FBackGroundPicture->SaveToStream(bytes);
  hex = ToHex(bytes);
  ini->WriteString(s, U("BackgroundPicture"), kx::Utf8ToUtf16(hex));
  put("BackgroundPictureSize", int(hex.size()));
  // Writes the section's changes out to the file.
  ini->UpdateFile();
}

// Each key is read with the current value as its default and stored straight into its
// field (one-byte fields keep the low byte); one change notification at the end. The key
// "PictureSize" holds the picture text's length in a saved section (it is written twice),
// so it is read only as that length and PictureSize keeps its value. A length of 0 that is
// present in the section means an empty picture; a missing length or a missing picture
// text leaves the picture.
bool TBackgroundFill::LoadFromFile(TCustomIniFile* ini, const std::string& section) {
  if (!ini) return false;
  const std::u16string s = kx::Utf8ToUtf16(section);
  auto get = [&](const char* key, auto& field) {
    using V = std::remove_reference_t<decltype(field)>;
    // A missing key yields the field's current value. Example: 300 stored for a one-byte opacity
    // keeps its low byte, 44.
    int v = ini->ReadInteger(s, U(key), int(field));
    // Enum values are taken as read. The painting code guards only rounding types past rtRight and
    // glow modes past gmRadialGradient. These direct stores bypass the setters, so nothing fires
    // until the single NotifyChange below.
    if constexpr (sizeof(V) == 1)
      field = V(uint8_t(v));
    else
      field = V(v);
  };
  get("Color", FColor);
  get("ColorTo", FColorTo);
  get("ColorMirror", FColorMirror);
  get("ColorMirrorTo", FColorMirrorTo);
  get("GradientType", FGradientType);
  get("GradientMirrorType", FGradientMirrorType);
  get("HatchStyle", FHatchStyle);
  get("HatchStyleMirror", FHatchStyleMirror);
  get("BackGroundPictureMode", FBackGroundPictureMode);
  get("BackGroundPicturePosition", FBackGroundPicturePosition);
  get("BackGroundPictureLeft", FBackGroundPictureLeft);
  get("BackGroundPictureTop", FBackGroundPictureTop);
  get("PicturePosition", FPicturePosition);
  get("PictureLeft", FPictureLeft);
  get("PictureTop", FPictureTop);
  get("PictureWidth", FpictureWidth);
  get("PictureHeight", FpictureHeight);
  get("Opacity", FOpacity);
  get("OpacityTo", FOpacityTo);
  get("OpacityMirror", FOpacityMirror);
  get("OpacityMirrorTo", FOpacityMirrorTo);
  get("BorderColor", FBorderColor);
  get("BorderOpacity", FBorderOpacity);
  get("BorderWidth", FBorderWidth);
  get("Rounding", FRounding);
  get("RoundingType", FRoundingType);
  get("ShadowOffset", FShadowOffset);
  get("ShadowColor", FShadowColor);
  get("Angle", FAngle);
  get("Glow", FGlow);
  get("GlowGradientColor", FGlowGradientColor);
  get("GlowRadialColor", FGlowRadialColor);

  // Stays true unless a picture text is not valid hex.
  bool ok = true;
  ++FUpdateCount;  // the pictures' own notifications fold into the one below
  auto loadPicture = [&](const char* textKey, const char* sizeKey, TGPPicture* picture) {
    // A missing length key leaves the picture as it is.
    if (!ini->ValueExists(s, U(sizeKey))) return true;
    int n = ini->ReadInteger(s, U(sizeKey), 0);
    // A length of zero or below empties the picture; an empty picture is left alone, firing
    // nothing.
    if (n <= 0) {
      if (!picture->Empty()) picture->Clear();
      return true;
    }
    // A length without its text is a key that went missing: the picture stays.
    if (!ini->ValueExists(s, U(textKey))) return true;
    std::string text = kx::Utf16ToUtf8(ini->ReadString(s, U(textKey), u""));
    // The length bounds the text, and shorter text is used as is. Example: length 6 with the text
    // "3C0A1F99" uses "3C0A1F".
    if (text.size() > size_t(n)) text.resize(size_t(n));
    std::string bytes;
    // The picture stays as it was; settings read above stay changed, and the notification below
    // still fires.
    if (!FromHex(text, &bytes)) return false;  // "No Hex-Number"
    // Text of fewer than two digits gives no bytes and empties the picture.
    if (bytes.empty()) {
      if (!picture->Empty()) picture->Clear();
    } else {
      picture->LoadFromStream(bytes);
    }
    return true;
  };
  // With && the background picture is not read once the main picture's text has failed.
  ok = loadPicture("Picture", "PictureSize", FPicture.get()) &&
       loadPicture("BackgroundPicture", "BackgroundPictureSize", FBackGroundPicture.get());
  --FUpdateCount;
  NotifyChange();
  // A missing section changes nothing (each key defaults to the current value) and still returns
  // true, with one notification.
  return ok;
}

// ---------------------------------------------------------------------------------------
// Persistence: the clipboard

namespace {

// The wrapper streamed to the clipboard: the fill's properties appear nested under
// SaveObject.
class TSaver : public TComponent {
  KX_DECLARE_CLASS(TSaver)
 public:
  // Made on the stack with no owner and dropped when the clipboard call returns.
  explicit TSaver(TComponent* owner) : TComponent(owner) {}
  TBackgroundFill* SaveObject() const { return fill_; }
  void SetSaveObject(TBackgroundFill* fill) { fill_ = fill; }

 private:
  // Only points at the fill; it never owns or frees it.
  TBackgroundFill* fill_ = nullptr;
};

// SaveObject is the only property it adds, registered as an object by getter only, so the streamed
// text carries the fill's properties nested under it.
const TClassInfo* TSaver::StaticClass() {
  static const TClassInfo* info = TClassBuilder<TSaver>("TSaver", TComponent::StaticClass())
                                      .Object("SaveObject", &TSaver::SaveObject)
                                      .Build();
  return info;
}

}  // namespace

UINT FillClipboardFormat() {
  // Registered once on first call. 0 means registration failed, and both clipboard functions then
  // return false.
  static const UINT format = RegisterClipboardFormatW(u"GDI+ Fill");
  return format;
}

// Streams a TSaver pointing at this fill as object text under the name "Saver", then puts the
// bytes on the clipboard. False when the format is missing or the clipboard write fails.
bool TBackgroundFill::SaveToClipBoard() {
  TSaver saver(nullptr);
  saver.SetSaveObject(this);
  std::string text = WriteObjectText(&saver, "Saver");
  UINT format = FillClipboardFormat();
  return format != 0 && kx::SetClipboardBytes(format, text);
}

bool TBackgroundFill::LoadFromClipBoard() {
  UINT format = FillClipboardFormat();
  // False, with nothing changed, when the format is missing or nothing in it is on the clipboard.
  if (format == 0 || !IsClipboardFormatAvailable(format)) return false;
  std::optional<std::string> bytes = kx::GetClipboardBytes(format);
  if (!bytes) return false;
  // The copy is read into a scratch fill that starts as this one, so that a copy broken
  // part-way changes nothing here; a whole copy is taken over with one notification.
  TBackgroundFill scratch;
  // Starting from a copy keeps this fill's values for every property the streamed text leaves out.
  scratch.Assign(this);
  TSaver saver(nullptr);
  saver.SetSaveObject(&scratch);
  TLayoutError err;
  // The error details are not passed on; the caller sees only false, and this fill is unchanged.
  if (!ReadObjectText(*bytes, &saver, &err)) return false;
  // Assign copies everything back with one OnChange; this fill's focus settings and handler are
  // kept.
  Assign(&scratch);
  return true;
}
