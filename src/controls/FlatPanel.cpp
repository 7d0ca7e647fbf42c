/*
 * Implements a panel control that paints itself through a cached off-screen bitmap. PaintHandler
 * clears the clipped part of that bitmap, copies and tints the pixels beneath for a transparent
 * panel, runs the erase, the window paint and the child paint into it, and copies the clip back.
 * DrawPanel layers background, flat frame, bevels, grab-handle strips, caption or OnPaint, and
 * size grip, each taking room from the rectangle the next one gets. AdjustClientRect subtracts
 * bevel widths and active grab handles for the children, so setters that change those sizes call
 * Realign. Mouse handlers turn a left-button drag into a move or a resize chosen by DragKindAt,
 * computed from bounds captured at mouse down.
 */
#include "controls/FlatPanel.h"

#include <algorithm>

#include "controls/Register.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

namespace {

// Width in pixels of the strips along the right and bottom client edges that start a resize when
// Resizable is set; twice it, 8, is also the smallest width or height a resize drag can produce.
constexpr int kResizeEdge = 4;

// Colour of band `step` out of `steps`: the blend weight falls linearly from 255 at step 0 to 0 at
// the last step, e.g. steps 16, step 5 gives 255 - 1275 / 15 = 170. A single step returns `from`,
// which also avoids dividing by steps - 1 = 0.
TColor StepColor(TColor from, TColor to, int step, int steps) {
  if (steps <= 1) return from;
  const int weight = 255 - (255 * step) / (steps - 1);
  return kx::BlendColors(from, to, BYTE(weight));
}

// Empty or inverted rectangles are skipped, so callers may pass rectangles that have shrunk past
// zero.
void Fill(TCanvas* canvas, const TRect& r, TColor c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  canvas->Brush()->SetColor(c);
  canvas->FillRect(r);
}

// One ring of `width` pixels: top and left in tl, bottom and right in br; shrinks r.
void Frame3D(TCanvas* canvas, TRect& r, TColor tl, TColor br, int width) {
  // The loop also stops once r is empty. Each pass paints the top row and left column one pixel
  // short of the far corner, then the full right column and bottom row, so the corner pixels take
  // br; e.g. width 2 on a 10 x 10 rectangle draws two rings and leaves r 6 x 6, inset by 2.
  for (int i = 0; i < width && r.right > r.left && r.bottom > r.top; ++i) {
    Fill(canvas, Rect(r.left, r.top, r.right - 1, r.top + 1), tl);
    Fill(canvas, Rect(r.left, r.top, r.left + 1, r.bottom - 1), tl);
    Fill(canvas, Rect(r.right - 1, r.top, r.right, r.bottom), br);
    Fill(canvas, Rect(r.left, r.bottom - 1, r.right, r.bottom), br);
    r.left++, r.top++, r.right--, r.bottom--;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
void TPanelGrabHandle::Changed() {
  // Each setter below notifies the owning panel only on a real change, which realigns and repaints
  // it; with no owner the value is only stored.
  if (FOwner) FOwner->GrabHandlesChanged();
}
void TPanelGrabHandle::SetEnabled(bool v) {
  if (v != FEnabled) FEnabled = v, Changed();
}
void TPanelGrabHandle::SetSize(int v) {
  // Negative sizes become 0.
  v = std::max(0, v);
  if (v != FSize) FSize = v, Changed();
}
void TPanelGrabHandle::SetBevelKind(TBevelStyle v) {
  if (v != FBevelKind) FBevelKind = v, Changed();
}
void TPanelGrabHandle::SetVisible(bool v) {
  if (v != FVisible) FVisible = v, Changed();
}

// ---------------------------------------------------------------------------------------
const TClassInfo* TCustomFlatPanel::StaticClass() {
  using P = TCustomFlatPanel;
  // Built once on first call: registers each published property with its getter, setter and
  // default, plus the two events, on top of TCustomPanel's class info. The defaults given here
  // equal the field initialisers in the header, so the two must change together.
  static const TClassInfo* info =
      TClassBuilder<P>("TCustomFlatPanel", TCustomPanel::StaticClass())
          .Color("Color", &P::Color, &P::SetColor, clBtnFace)
          .Enum("ThemeMode", &P::ThemeMode, &P::SetThemeMode, ThemeModeInfo(), ttmPlatform)
          .Bool("ThemeGlobalMode", &P::ThemeGlobalMode, &P::SetThemeGlobalMode, false)
          .Bool("TransparentXPThemes", &P::TransparentXPThemes, &P::SetTransparentXPThemes, true)
          .Bool("WordWrap", &P::WordWrap, &P::SetWordWrap, false)
          .Enum("Layout", &P::Layout, &P::SetLayout, TextLayoutInfo(), tlCenter)
          .Color("BorderColorShadow", &P::BorderColorShadow, &P::SetBorderColorShadow, clBtnShadow)
          .Color("BorderColorDkShadow", &P::BorderColorDkShadow, &P::SetBorderColorDkShadow,
                 cl3DDkShadow)
          .Color("BorderColorWindow", &P::BorderColorWindow, &P::SetBorderColorWindow, clWindow)
          .Color("BorderColorHighlight", &P::BorderColorHighlight, &P::SetBorderColorHighlight,
                 clBtnHighlight)
          .Color("BorderColorFace", &P::BorderColorFace, &P::SetBorderColorFace, clBtnFace)
          .Enum("BorderType", &P::BorderType, &P::SetBorderType, FlatBorderTypeInfo(), fbtSunken)
          .Set("BorderSides", &P::BorderSides, &P::SetBorderSides, BorderSideInfo(), allSides)
          .Enum("BorderStyle", &P::BorderStyle, &P::SetBorderStyle, BorderStyleInfo(), bsNone)
          .Enum("BevelInner", &P::BevelInner, &P::SetBevelInner, BevelStyleInfo(),
                TBevelStyle::bvNone)
          .Enum("BevelOuter", &P::BevelOuter, &P::SetBevelOuter, BevelStyleInfo(),
                TBevelStyle::bvRaised)
          .Integer("BevelWidth", &P::BevelWidth, &P::SetBevelWidth, 1)
          .Color("BevelSpaceColor", &P::BevelSpaceColor, &P::SetBevelSpaceColor, clBtnFace)
          .Bool("OwnerDraw", &P::OwnerDraw, &P::SetOwnerDraw, false)
          .Bool("AlwaysPaintBackground", &P::AlwaysPaintBackground, &P::SetAlwaysPaintBackground,
                false)
          .Enum("BackgroundType", &P::BackgroundType, &P::SetBackgroundType, BackgroundTypeInfo(),
                bgtColorFill)
          .Integer("GradientSteps", &P::GradientSteps, &P::SetGradientSteps, 16)
          .Color("GradientStartColor", &P::GradientStartColor, &P::SetGradientStartColor, clBtnFace)
          .Color("GradientEndColor", &P::GradientEndColor, &P::SetGradientEndColor, clBtnShadow)
          .Bool("Transparent", &P::Transparent, &P::SetTransparent, false)
          .Integer("AlphaLevel", &P::AlphaLevel, &P::SetAlphaLevel, 0)
          .Bool("Movable", &P::Movable, &P::SetMovable, false)
          .Bool("Resizable", &P::Resizable, &P::SetResizable, false)
          .Bool("SizeGrip", &P::SizeGrip, &P::SetSizeGrip, false)
          .Bool("ShowFocus", &P::ShowFocus, &P::SetShowFocus, false)
          .Event<TNotifyEvent>("OnPaint", &P::OnPaint, &P::SetOnPaint)
          .Event<TNotifyEvent>("OnMove", &P::OnMove, &P::SetOnMove)
          .Build();
  return info;
}

const TClassInfo* TFlatPanel::StaticClass() {
  // Adds no properties; it only adds Factory on top of TCustomFlatPanel's class info.
  static const TClassInfo* info =
      TClassBuilder<TFlatPanel>("TFlatPanel", TCustomFlatPanel::StaticClass()).Factory().Build();
  return info;
}

// Turns off the framework panel's own bevels and border through the qualified base setters and
// creates the owned background bitmap and the four grab handles; every other field keeps its
// header initialiser.
TCustomFlatPanel::TCustomFlatPanel(TComponent* owner) : TCustomPanel(owner) {
  // First: the base's setters below realign, which asks for the adjusted client rectangle.
  for (auto& h : FGrabHandles)
    h = std::make_unique<TPanelGrabHandle>(this);
  // The framework panel's own bevels and frame stay off; this panel draws its own.
  TCustomPanel::SetBevelOuter(::bvNone);
  TCustomPanel::SetBevelInner(::bvNone);
  TCustomPanel::SetBorderStyle(bsNone);
  SetColor(clBtnFace);
  // Background() hands out this pointer and SetBackground assigns into it, so it must exist before
  // any property is set; SetBackground(nullptr) replaces it instead of leaving it null.
  FBackground = std::make_unique<TBitmap>();
  for (auto& h : FGrabHandles)
    h = std::make_unique<TPanelGrabHandle>(this);
}

TCustomFlatPanel::~TCustomFlatPanel() = default;

// ---------------------------------------------------------------------------------------
// Properties

void TCustomFlatPanel::SetThemeMode(TThemeMode v) {
  // Like every setter in this file, an unchanged value returns early, so repeated assignments
  // cause no repaint.
  if (v == FThemeMode) return;
  FThemeMode = v;
  Invalidate();
}
void TCustomFlatPanel::SetThemeGlobalMode(bool v) {
  if (v == FThemeGlobalMode) return;
  FThemeGlobalMode = v;
  Invalidate();
}
void TCustomFlatPanel::SetTransparentXPThemes(bool v) {
  if (v == FTransparentXPThemes) return;
  FTransparentXPThemes = v;
  Invalidate();
}
void TCustomFlatPanel::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  Invalidate();
}
void TCustomFlatPanel::SetLayout(TTextLayout v) {
  if (v == FLayout) return;
  FLayout = v;
  Invalidate();
}
// Shared by the five BorderColor setters. The colours are read only by DrawFlatFrame, which
// DrawPanel calls only when BorderStyle is not bsNone, so without a border the value is stored and
// nothing is repainted.
void TCustomFlatPanel::SetFrameColor(TColor& field, TColor v) {
  if (field == v) return;
  field = v;
  if (FBorderStyle != bsNone) Invalidate();
}
void TCustomFlatPanel::SetBorderType(TFlatBorderType v) {
  if (v == FBorderType) return;
  FBorderType = v;
  Invalidate();
}
void TCustomFlatPanel::SetBorderSides(TBorderSides v) {
  // Bits above the four sides are dropped, e.g. 0x1F becomes 0x0F, so a value with stray bits
  // compares equal to allSides.
  v &= allSides;
  if (v == FBorderSides) return;
  FBorderSides = v;
  Invalidate();
}
void TCustomFlatPanel::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  Invalidate();
}
void TCustomFlatPanel::SetBevelInner(TBevelStyle v) {
  if (v == FBevelInner) return;
  FBevelInner = v;
  // Realign is needed because AdjustClientRect insets the children's area by the bevel width for
  // lowered, raised and space bevels.
  Realign();
  Invalidate();
}
void TCustomFlatPanel::SetBevelOuter(TBevelStyle v) {
  if (v == FBevelOuter) return;
  FBevelOuter = v;
  Realign();
  Invalidate();
}
void TCustomFlatPanel::SetBevelWidth(int v) {
  // Clamped to at least 1.
  v = std::max(1, v);
  if (v == FBevelWidth) return;
  FBevelWidth = v;
  Realign();
  Invalidate();
}
void TCustomFlatPanel::SetBevelSpaceColor(TColor v) {
  if (v == FBevelSpaceColor) return;
  FBevelSpaceColor = v;
  Invalidate();
}
void TCustomFlatPanel::SetOwnerDraw(bool v) {
  if (v == FOwnerDraw) return;
  FOwnerDraw = v;
  Invalidate();
}
void TCustomFlatPanel::SetAlwaysPaintBackground(bool v) {
  if (v == FAlwaysPaintBackground) return;
  FAlwaysPaintBackground = v;
  Invalidate();
}
void TCustomFlatPanel::SetBackgroundType(TBackgroundType v) {
  if (v == FBackgroundType) return;
  FBackgroundType = v;
  Invalidate();
}
void TCustomFlatPanel::SetGradientSteps(int v) {
  // Clamped to 1..256: PaintGradient divides by the step count, and each step is one band or
  // shape.
  v = std::clamp(v, 1, 256);
  if (v == FGradientSteps) return;
  FGradientSteps = v;
  Invalidate();
}
void TCustomFlatPanel::SetGradientStartColor(TColor v) {
  if (v == FGradientStartColor) return;
  FGradientStartColor = v;
  Invalidate();
}
void TCustomFlatPanel::SetGradientEndColor(TColor v) {
  if (v == FGradientEndColor) return;
  FGradientEndColor = v;
  Invalidate();
}
void TCustomFlatPanel::SetBackground(const TBitmap* v) {
  // A non-null picture is copied into the owned bitmap with Assign; null resets it to an empty
  // bitmap, which PaintBackground treats as no picture and fills with Color.
  if (v)
    FBackground->Assign(v);
  else
    FBackground = std::make_unique<TBitmap>();
  Invalidate();
}
void TCustomFlatPanel::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  // The transparent window style is a creation parameter.
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}
void TCustomFlatPanel::SetAlphaLevel(BYTE v) {
  if (v == FAlphaLevel) return;
  // Read only by PaintHandler, and only for a transparent panel without themes; 0 leaves the
  // parent's pixels untinted.
  FAlphaLevel = v;
  Invalidate();
}
void TCustomFlatPanel::SetResizable(bool v) {
  if (v == FResizable) return;
  FResizable = v;
  Invalidate();
}
void TCustomFlatPanel::SetSizeGrip(bool v) {
  if (v == FSizeGrip) return;
  FSizeGrip = v;
  Invalidate();
}
void TCustomFlatPanel::SetShowFocus(bool v) {
  if (v == FShowFocus) return;
  FShowFocus = v;
  Invalidate();
}
void TCustomFlatPanel::GrabHandlesChanged() {
  // Active grab handles take their size off the client rectangle in AdjustClientRect, so the
  // children are realigned as well as repainted.
  Realign();
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Layout and life cycle

void TCustomFlatPanel::AdjustClientRect(TRect& rect) {
  TCustomPanel::AdjustClientRect(rect);
  // Only lowered, raised and space bevels take room from the children's area; the framed, normal,
  // shadow and flat styles are drawn by DrawBevel but do not count here. E.g. outer raised and
  // inner lowered at width 2 inset each side by 4.
  auto counts = [](TBevelStyle s) {
    return s == TBevelStyle::bvLowered || s == TBevelStyle::bvRaised || s == TBevelStyle::bvSpace;
  };
  int inset = 0;
  if (counts(FBevelOuter)) inset += FBevelWidth;
  if (counts(FBevelInner)) inset += FBevelWidth;
  rect.left += inset, rect.top += inset, rect.right -= inset, rect.bottom -= inset;
  // Each active grab handle then removes its Size from its own side.
  if (FGrabHandles[gsTop]->Active()) rect.top += FGrabHandles[gsTop]->Size();
  if (FGrabHandles[gsRight]->Active()) rect.right -= FGrabHandles[gsRight]->Size();
  if (FGrabHandles[gsLeft]->Active()) rect.left += FGrabHandles[gsLeft]->Size();
  if (FGrabHandles[gsBottom]->Active()) rect.bottom -= FGrabHandles[gsBottom]->Size();
  // Keeps the rectangle from inverting when the insets exceed the panel, so width and height end
  // at 0 at worst.
  rect.right = std::max(rect.right, rect.left);
  rect.bottom = std::max(rect.bottom, rect.top);
}

void TCustomFlatPanel::CreateParams(TCreateParams& params) {
  TCustomPanel::CreateParams(params);
  // WS_EX_TRANSPARENT is set only for a transparent, unthemed panel, the same test PaintHandler
  // uses before copying the pixels beneath, and is cleared in every other case.
  if (FTransparent && !Themed())
    params.ExStyle |= WS_EX_TRANSPARENT;
  else
    params.ExStyle &= ~DWORD(WS_EX_TRANSPARENT);
}

void TCustomFlatPanel::Loaded() {
  TCustomPanel::Loaded();
  // After loading, an owner-drawn or transparent panel is repainted once so the loaded settings
  // show.
  if (FOwnerDraw || FTransparent) Invalidate();
}

void TCustomFlatPanel::Resize() {
  // Stores the new outer size, then repaints the whole panel because gradients, centred pictures
  // and the size grip depend on the client size.
  FSize = TSize{Width(), Height()};
  TCustomPanel::Resize();
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Painting

void TCustomFlatPanel::PaintHandler(HDC dc) {
  const TRect client = ClientRect();
  const int w = RectWidth(client), h = RectHeight(client);
  // An empty client has nothing to paint.
  if (w <= 0 || h <= 0) return;
  RECT clip{};
  // With no clip region, or an empty clip box, the whole client is painted.
  if (GetClipBox(dc, &clip) == NULLREGION || clip.right <= clip.left) clip = client;
  // The cached bitmap is reused while the client size stays the same and rebuilt on any change of
  // width or height.
  if (!FOffscreenBitmap || FOffscreenBitmap->Width() != w || FOffscreenBitmap->Height() != h)
    FOffscreenBitmap = std::make_unique<TBitmap>(w, h);
  TBitmap& bitmap = *FOffscreenBitmap;
  // The clip is clamped to the bitmap, e.g. a box of (-5, 0, 300, 40) on a 200-wide client becomes
  // (0, 0, 200, 40); if nothing is left, nothing is painted.
  clip = RECT{std::max(0, int(clip.left)), std::max(0, int(clip.top)), std::min(w, int(clip.right)),
              std::min(h, int(clip.bottom))};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // Only the clip goes out: it starts as a new bitmap would, opaque black, and a
  // transparent panel's from what its parent painted beneath it.
  for (int y = clip.top; y < clip.bottom; ++y)
    if (uint32_t* row = bitmap.ScanLine(y))
      std::fill(row + clip.left, row + clip.right, 0xFF000000u);
  HDC mem = bitmap.Canvas()->Handle();
  // For a transparent, unthemed panel the window's pixels under the clip are copied in first, so
  // the tint and the later painting start from what the parent drew.
  if (FTransparent && !Themed())
    BitBlt(mem, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, dc, clip.left,
           clip.top, SRCCOPY);
  // The clip is confined on a saved DC state so the paint routines stay inside it, and the state
  // is restored before the final copy.
  const int saved = SaveDC(mem);
  IntersectClipRect(mem, clip.left, clip.top, clip.right, clip.bottom);
  // FOffscreen makes EraseBackground paint into the bitmap instead of doing nothing; it is cleared
  // once the children are painted.
  FOffscreen = true;
  EraseBackground(mem);
  // Tints each pixel toward the panel colour by AlphaLevel / 255: channel = (colour * a + pixel *
  // (255 - a)) / 255, e.g. a = 128, colour red 255 over pixel red 0 gives 32640 / 255 = 128.
  // Pixels are read as alpha, red, green, blue from the top byte down, and the result is forced
  // opaque.
  if (FTransparent && !Themed() && FAlphaLevel > 0) {
    const COLORREF c = ColorToRGB(Color());
    const unsigned a = FAlphaLevel;
    for (int y = clip.top; y < clip.bottom && y < h; ++y) {
      uint32_t* row = bitmap.ScanLine(y);
      if (!row) continue;
      for (int x = std::max(0, int(clip.left)); x < clip.right && x < w; ++x) {
        const uint32_t p = row[x];
        const unsigned r = (GetRValue(c) * a + ((p >> 16) & 0xFF) * (255 - a)) / 255;
        const unsigned g = (GetGValue(c) * a + ((p >> 8) & 0xFF) * (255 - a)) / 255;
        const unsigned b = (GetBValue(c) * a + (p & 0xFF) * (255 - a)) / 255;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
  // Window paint, then the child controls, into the same bitmap; only the clip is copied back to
  // the window.
  PaintWindow(mem);
  PaintControls(mem, nullptr);
  FOffscreen = false;
  RestoreDC(mem, saved);
  BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem, clip.left,
         clip.top, SRCCOPY);
}

bool TCustomFlatPanel::EraseBackground(HDC dc) {
  // The paint erases on its off-screen bitmap; an erase of the window itself would only
  // flicker.
  if (!FOffscreen) return true;
  const TRect client = ClientRect();
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  // Themed: the client is filled with Color unless TransparentXPThemes is set. Unthemed and
  // opaque: filled for every background type except tile, stretch and the two linear gradients. A
  // transparent panel is not filled, keeping the copied pixels.
  if (Themed()) {
    if (!FTransparentXPThemes) FillRect(dc, &client, brush);
  } else if (!FTransparent) {
    switch (FBackgroundType) {
      case bgtTileBitmap:
      case bgtStretchBitmap:
      case bgtHorzGradient:
      case bgtVertGradient:
        break;
      default:
        FillRect(dc, &client, brush);
    }
  }
  // The brush is created on every call and freed here on each path.
  DeleteObject(brush);
  // Reports the erase as handled in both cases.
  return true;
}

void TCustomFlatPanel::Paint() {
  // Paints the canvas clip rectangle, or the whole client if it is empty; DrawPanel uses this
  // rectangle only for colour fills, while pictures and gradients always lay out on
  // BackgroundRect.
  TRect r = Canvas()->ClipRect();
  if (r.right <= r.left || r.bottom <= r.top) r = ClientRect();
  DrawPanel(r);
}

TRect TCustomFlatPanel::BackgroundRect() const {
  return ClientRect();
}

// Paints FGradientSteps bands from the start to the end colour; each iteration works out the band
// of the linear styles and the shrinking shape of the others. E.g. W = 100, n = 4: horizontal band
// 1 spans x 25..50, and the square for step 1 is inset by dx = 100 / 8 = 12 on the left and right.
void TCustomFlatPanel::PaintGradient(TCanvas* canvas, const TRect& c) {
  const int W = RectWidth(c), H = RectHeight(c), n = FGradientSteps;
  const TColor a = FGradientStartColor, b = FGradientEndColor;
  for (int i = 0; i < n; ++i) {
    const TColor col = StepColor(a, b, i, n);
    const int x0 = c.left + W * i / n, x1 = c.left + W * (i + 1) / n;
    const int y0 = c.top + H * i / n, y1 = c.top + H * (i + 1) / n;
    // The shrinking shapes are drawn largest first; the bands are what each leaves.
    const int dx = W * i / (2 * n), dy = H * i / (2 * n);
    // cw and ch shrink from the full size toward W / n and H / n. The corner gradients anchor
    // these rectangles at the corner opposite the named one, so the named corner keeps only the
    // first colour.
    const int cw = W - W * i / n, ch = H - H * i / n;
    switch (FBackgroundType) {
      case bgtHorzGradient:
        Fill(canvas, Rect(x0, c.top, x1, c.bottom), col);
        break;
      case bgtVertGradient:
        Fill(canvas, Rect(c.left, y0, c.right, y1), col);
        break;
      case bgtSquareGradient:
        Fill(canvas, Rect(c.left + dx, c.top + dy, c.right - dx, c.bottom - dy), col);
        break;
      case bgtEllipticGradient:
        // Step 0 fills the whole rectangle so the corners outside the largest ellipse get the
        // start colour. The bounds are one pixel larger on the right and bottom because GDI leaves
        // out a shape's lower-right edge, and the cleared pen draws no outline.
        if (i == 0) Fill(canvas, c, col);
        canvas->Brush()->SetColor(col);
        canvas->Pen()->SetStyle(psClear);
        canvas->Ellipse(c.left + dx, c.top + dy, c.right - dx + 1, c.bottom - dy + 1);
        canvas->Pen()->SetStyle(psSolid);
        break;
      case bgtTopLeftGradient:
        Fill(canvas, Rect(c.right - cw, c.bottom - ch, c.right, c.bottom), col);
        break;
      case bgtTopRightGradient:
        Fill(canvas, Rect(c.left, c.bottom - ch, c.left + cw, c.bottom), col);
        break;
      case bgtBottomLeftGradient:
        Fill(canvas, Rect(c.right - cw, c.top, c.right, c.top + ch), col);
        break;
      case bgtBottomRightGradient:
        Fill(canvas, Rect(c.left, c.top, c.left + cw, c.top + ch), col);
        break;
      case bgtTopLeftDiagonalGradient:
      case bgtTopRightDiagonalGradient: {
        // Bands across the diagonal: polygons between two parallel lines.
        const bool fromLeft = FBackgroundType == bgtTopLeftDiagonalGradient;
        // The diagonal distance runs from 0 to W + H, split into n bands; each band is the
        // quadrilateral between the points at s0 and s1 on both edge paths. E.g. W = 100, H = 50,
        // s = 120: along the top x = 100, y = 20, a point on the right edge; the top-right style
        // mirrors x from the right.
        const int s0 = (W + H) * i / n, s1 = (W + H) * (i + 1) / n;
        auto pt = [&](int s, bool alongTop) {
          // The point at distance s along the top (then right) or left (then bottom) edge.
          if (alongTop) {
            const int x = std::min(s, W), y = s - x;
            return fromLeft ? Point(c.left + x, c.top + y) : Point(c.right - x, c.top + y);
          }
          const int y = std::min(s, H), x = s - y;
          return fromLeft ? Point(c.left + x, c.top + y) : Point(c.right - x, c.top + y);
        };
        const TPoint poly[4] = {pt(s0, true), pt(s1, true), pt(s1, false), pt(s0, false)};
        canvas->Brush()->SetColor(col);
        // The pen takes the band colour too, so polygon edges show no lines between bands.
        canvas->Pen()->SetColor(col);
        canvas->Polygon(poly, 4);
        break;
      }
      default:
        break;
    }
  }
}

// Colour fill and picture styles without a picture fill only `rect`; pictures and gradients are
// laid out on BackgroundRect.
void TCustomFlatPanel::PaintBackground(TCanvas* canvas, const TRect& rect) {
  const TRect client = BackgroundRect();
  TBitmap* pic = FBackground.get();
  const bool hasPic = pic && !pic->Empty();
  switch (FBackgroundType) {
    case bgtColorFill:
      Fill(canvas, rect, Color());
      break;
    case bgtTileBitmap:
    case bgtStretchBitmap:
    case bgtCenterBitmap:
    case bgtTopLeftBitmap:
      if (!hasPic) {
        Fill(canvas, rect, Color());
        break;
      }
      // Centred and top-left pictures may not cover the client, so the colour goes under them
      // first; tiled and stretched pictures cover it.
      if (FBackgroundType != bgtTileBitmap && FBackgroundType != bgtStretchBitmap)
        Fill(canvas, rect, Color());
      if (FBackgroundType == bgtTileBitmap) {
        // Tiles start at 0, 0 and step by the picture size until they pass the client's right and
        // bottom edges.
        for (int y = 0; y < client.bottom; y += pic->Height())
          for (int x = 0; x < client.right; x += pic->Width())
            canvas->Draw(x, y, pic);
      } else if (FBackgroundType == bgtStretchBitmap) {
        canvas->StretchDraw(client, pic);
      } else if (FBackgroundType == bgtCenterBitmap) {
        // A picture larger than the client gets a negative offset and is cropped evenly on both
        // sides.
        canvas->Draw((RectWidth(client) - pic->Width()) / 2,
                     (RectHeight(client) - pic->Height()) / 2, pic);
      } else {
        canvas->Draw(0, 0, pic);
      }
      break;
    default:
      // Every other type is a gradient.
      PaintGradient(canvas, client);
      break;
  }
}

// Draws `style` as rings inward from r and shrinks r by the pixels used, so a second call nests
// inside. Frame styles draw one ring one way and at least one the other way: width 3 gives 1 + 2
// pixels, width 1 gives 1 + 1. Colours are the system highlight and shadow, except the space
// colour for bvSpace and the panel colour on the top and left of bvShadow.
void TCustomFlatPanel::DrawBevel(TCanvas* canvas, TRect& r, TBevelStyle style, int width) {
  const TColor hi = clBtnHighlight, sh = clBtnShadow;
  switch (style) {
    case TBevelStyle::bvNone:
      break;
    case TBevelStyle::bvLowered:
      Frame3D(canvas, r, sh, hi, width);
      break;
    case TBevelStyle::bvRaised:
    case TBevelStyle::bvNormal:
      Frame3D(canvas, r, hi, sh, width);
      break;
    case TBevelStyle::bvSpace:
      Frame3D(canvas, r, FBevelSpaceColor, FBevelSpaceColor, width);
      break;
    case TBevelStyle::bvFrameLowered:
      Frame3D(canvas, r, sh, hi, 1);
      Frame3D(canvas, r, hi, sh, std::max(1, width - 1));
      break;
    case TBevelStyle::bvFrameRaised:
      Frame3D(canvas, r, hi, sh, 1);
      Frame3D(canvas, r, sh, hi, std::max(1, width - 1));
      break;
    case TBevelStyle::bvShadow:
      Frame3D(canvas, r, Color(), sh, width);
      break;
    case TBevelStyle::bvFlat:
      Frame3D(canvas, r, sh, sh, width);
      break;
  }
}

// Layers the panel on Canvas() from the outside in: background, flat frame, outer bevel, inner
// bevel, grab-handle strips, caption or OnPaint, and finally the size grip; r is the shrinking
// rectangle each layer gets.
void TCustomFlatPanel::DrawPanel(TRect rect) {
  TCanvas* canvas = Canvas();
  const bool themed = Themed();
  // Owner draw skips the background unless AlwaysPaintBackground asks for it; a transparent
  // unthemed panel keeps what PaintHandler prepared.
  const bool paintBackground = !FOwnerDraw || FAlwaysPaintBackground;
  if (themed) {
    if (!FTransparentXPThemes) Fill(canvas, rect, Color());
  } else if (!FTransparent && paintBackground) {
    PaintBackground(canvas, rect);
  }

  TRect r = ClientRect();
  if (FBorderStyle != bsNone) {
    // DrawFlatFrame returns the rectangle inside the border; Focused() and Enabled() go in as its
    // active and enabled flags, Face as its line colour and Color as its band fill.
    r = DrawFlatFrame(canvas->Handle(), r, FColors.Face, Color(), Focused(), Enabled(),
                      FBorderSides, FBorderType, FColors);
  }
  DrawBevel(canvas, r, FBevelOuter, FBevelWidth);
  // Themed with no outer bevel, r is still inset by the bevel width before the inner bevel.
  if (themed && FBevelOuter == TBevelStyle::bvNone)
    r.left += FBevelWidth, r.top += FBevelWidth, r.right -= FBevelWidth, r.bottom -= FBevelWidth;
  DrawBevel(canvas, r, FBevelInner, FBevelWidth);

  // Grab handles: top, right, left, bottom.
  for (int side = 0; side < 4; ++side) {
    // The index order is TGrabSide, so the top handle takes its strip first and later handles get
    // what remains. A handle that is inactive or has a bvNone bevel is skipped here and leaves r
    // as it is.
    const TPanelGrabHandle* g = FGrabHandles[size_t(side)].get();
    if (!g->Active() || g->BevelKind() == TBevelStyle::bvNone) continue;
    TRect hr = r;
    switch (side) {
      case gsTop:
        hr.bottom = r.top + g->Size(), r.top = hr.bottom;
        break;
      case gsRight:
        hr.left = r.right - g->Size(), r.right = hr.left;
        break;
      case gsLeft:
        hr.right = r.left + g->Size(), r.left = hr.right;
        break;
      case gsBottom:
        hr.top = r.bottom - g->Size(), r.bottom = hr.top;
        break;
    }
    // Each strip is drawn as a one-pixel bevel of the handle's kind.
    DrawBevel(canvas, hr, g->BevelKind(), 1);
  }

  if (!FOwnerDraw) {
    const TUnicodeString& caption = Caption();
    if (!caption.empty() && ShowCaption()) {
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->Assign(Font());
      UINT align = DT_LEFT;
      if (Alignment() == taRightJustify) align = DT_RIGHT;
      if (Alignment() == taCenter) align = DT_CENTER;
      TRect cr = r;
      // For centre and bottom layouts the text height is measured first: on one line, or with word
      // breaks when wrapping is on and the line is wider than the panel. The spare height moves
      // the top down by all of it or half, e.g. r 100 high and text 20 gives 80 and, centred, 40.
      if (FLayout != tlTop) {
        TRect m = r;
        canvas->DrawText(m, caption, DT_CALCRECT | DT_EXPANDTABS | align);
        if (FWordWrap && RectWidth(m) > Width()) {
          m = r;
          canvas->DrawText(m, caption, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | align);
        }
        const int free = RectHeight(r) - RectHeight(m);
        cr.top += FLayout == tlBottom ? free : free / 2;
      }
      canvas->DrawText(cr, caption, align | DT_EXPANDTABS | (FWordWrap ? UINT(DT_WORDBREAK) : 0u));
      // The focus rectangle is drawn only together with a caption.
      if (FShowFocus && Focused()) canvas->DrawFocusRect(r);
    }
  } else {
    // Owner draw replaces the caption with the OnPaint event.
    DoPaint();
  }

  // Drawn only when both SizeGrip and Resizable are set. Its square, one scroll-bar width on a
  // side in the bottom-right client corner, is stored in SizeGripRect here and read by DragKindAt,
  // so the grip can be hit only after a paint.
  if (FSizeGrip && FResizable) {
    const int gs = GetSystemMetrics(SM_CXVSCROLL);
    const TRect c = ClientRect();
    SizeGripRect = Rect(c.right - gs, c.bottom - gs, c.right, c.bottom);
    // Three pairs of diagonal strokes, as the classic grip.
    for (int i = 0; i < 3; ++i) {
      // o = 3, 7, 11: each pair is a highlight stroke and two shadow strokes to its right, at 45
      // degrees from the bottom edge to the right edge.
      const int o = 4 * i + 3;
      canvas->Pen()->SetColor(clBtnHighlight);
      canvas->MoveTo(c.right - o - 1, c.bottom - 1);
      canvas->LineTo(c.right, c.bottom - o - 2);
      canvas->Pen()->SetColor(clBtnShadow);
      canvas->MoveTo(c.right - o, c.bottom - 1);
      canvas->LineTo(c.right, c.bottom - o - 1);
      canvas->MoveTo(c.right - o + 1, c.bottom - 1);
      canvas->LineTo(c.right, c.bottom - o);
    }
  }
}

void TCustomFlatPanel::DoPaint() {
  // Fires OnPaint only when a handler is set.
  if (FOnPaint) FOnPaint(this);
}

void TCustomFlatPanel::DoMove() {
  if (FOnMove) FOnMove(this);
}

// ---------------------------------------------------------------------------------------
// Mouse and focus

void TCustomFlatPanel::MouseEnter() {
  // Tracks the pointer for MouseInControl before the base class handles the event.
  FMouseInControl = true;
  TCustomPanel::MouseEnter();
}

void TCustomFlatPanel::MouseLeave() {
  FMouseInControl = false;
  TCustomPanel::MouseLeave();
}

void TCustomFlatPanel::DoEnter() {
  // Repainted on focus changes because the flat frame takes Focused() as its active flag and the
  // focus rectangle depends on it.
  if (FShowFocus || FBorderStyle != bsNone) Invalidate();
  TCustomPanel::DoEnter();
}

void TCustomFlatPanel::DoExit() {
  if (FShowFocus || FBorderStyle != bsNone) Invalidate();
  TCustomPanel::DoExit();
}

// Chooses what a left press at client x, y starts, in priority: with Resizable, the size grip,
// then the right and bottom edge strips, both at once being the corner; then active grab handles
// in TGrabSide order, tested on strips at the raw client edges; then, with Movable, a move from
// anywhere. E.g. client 200 x 100: 197, 98 lies in both 4-pixel strips and gives Corner.
TCustomFlatPanel::TDrag TCustomFlatPanel::DragKindAt(int x, int y) const {
  const TRect c = ClientRect();
  if (FResizable) {
    // The grip counts only once DrawPanel has stored a non-empty SizeGripRect.
    if (FSizeGrip && x >= SizeGripRect.left && y >= SizeGripRect.top && x < c.right &&
        y < c.bottom && RectWidth(SizeGripRect) > 0)
      return TDrag::Corner;
    const bool right = x >= c.right - kResizeEdge, bottom = y >= c.bottom - kResizeEdge;
    if (right && bottom) return TDrag::Corner;
    if (right) return TDrag::Right;
    if (bottom) return TDrag::Bottom;
  }
  auto in = [&](TGrabSide side, bool hit) {
    const TPanelGrabHandle* g = FGrabHandles[side].get();
    return g->Active() && hit ? g->Kind() : ghkNone;
  };
  const TPanelGrabHandleKind kinds[4] = {
      in(gsTop, y < FGrabHandles[gsTop]->Size()),
      in(gsRight, x >= c.right - FGrabHandles[gsRight]->Size()),
      in(gsLeft, x < FGrabHandles[gsLeft]->Size()),
      in(gsBottom, y >= c.bottom - FGrabHandles[gsBottom]->Size())};
  const TDrag resize[4] = {TDrag::Top, TDrag::Right, TDrag::Left, TDrag::Bottom};
  for (int i = 0; i < 4; ++i) {
    // Move and MoveParent handles both move this panel; a resize handle resizes the side it sits
    // on.
    if (kinds[i] == ghkMove || kinds[i] == ghkMoveParent) return TDrag::Move;
    if (kinds[i] == ghkResize) return resize[i];
  }
  return FMovable ? TDrag::Move : TDrag::None;
}

void TCustomFlatPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    FDrag = DragKindAt(x, y);
    if (FDrag != TDrag::None) {
      // The starting bounds and the press point in screen coordinates are kept, since the panel
      // moves under the pointer and client coordinates would shift with it; MouseMove works from
      // this snapshot.
      FSizeMoveRect = BoundsRect();
      FDragStart = ClientToScreen(Point(x, y));
      // A panel being moved is brought in front of its siblings.
      if (FDrag == TDrag::Move) BringToFront();
    }
  }
  TCustomPanel::MouseDown(button, shift, x, y);
}

void TCustomFlatPanel::MouseMove(TShiftState shift, int x, int y) {
  // Each event sets bounds from the snapshot plus the total offset, so nothing accumulates between
  // events. Sizes never go below 8 pixels; for Left and Top the right or bottom edge stays fixed,
  // e.g. width 100 dragged 95 right gives 8, placed at s.right - 8.
  if (FDrag != TDrag::None && HasShift(shift, ssLeft)) {
    const TPoint p = ClientToScreen(Point(x, y));
    const int dx = p.x - FDragStart.x, dy = p.y - FDragStart.y;
    const TRect s = FSizeMoveRect;
    const int minSize = 2 * kResizeEdge;
    switch (FDrag) {
      case TDrag::Move:
        SetBounds(s.left + dx, s.top + dy, RectWidth(s), RectHeight(s));
        break;
      case TDrag::Right:
        SetBounds(s.left, s.top, std::max(minSize, RectWidth(s) + dx), RectHeight(s));
        break;
      case TDrag::Bottom:
        SetBounds(s.left, s.top, RectWidth(s), std::max(minSize, RectHeight(s) + dy));
        break;
      case TDrag::Corner:
        SetBounds(s.left, s.top, std::max(minSize, RectWidth(s) + dx),
                  std::max(minSize, RectHeight(s) + dy));
        break;
      case TDrag::Left: {
        const int w = std::max(minSize, RectWidth(s) - dx);
        SetBounds(s.right - w, s.top, w, RectHeight(s));
        break;
      }
      case TDrag::Top: {
        const int h = std::max(minSize, RectHeight(s) - dy);
        SetBounds(s.left, s.bottom - h, RectWidth(s), h);
        break;
      }
      default:
        break;
    }
  }
  TCustomPanel::MouseMove(shift, x, y);
}

void TCustomFlatPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && FDrag != TDrag::None) {
    // Only a change of position counts: a right, bottom or corner resize fires no OnMove, while a
    // move and a left or top resize do, followed by the parent's realign.
    const bool moved = FSizeMoveRect.left != Left() || FSizeMoveRect.top != Top();
    FDrag = TDrag::None;
    if (moved) {
      DoMove();
      if (Parent()) Parent()->Realign();
    }
  }
  TCustomPanel::MouseUp(button, shift, x, y);
}
