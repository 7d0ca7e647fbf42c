/*
 * Implements the drawing surface over a cairo context. Each public drawing call checks its
 * arguments, builds a cairo path and hands it to Fill (brush) or Stroke (pen), which choose the
 * anti-aliasing from the smoothing mode and then paint. Each constructor saves the context's state
 * once through Begin. ResetClip and SetClip restore that state and save it again, so the base clip
 * is always one restore away. BeginLayer pushes a cairo group with its own saved state; EndLayer
 * pops the group, paints it and can keep it, together with the placement that DrawLayer compares
 * before replaying it. Failed calls record their status into lastResult through Keep.
 */
#include "marquee/GPGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "marquee/GPBrush.h"
#include "marquee/GPGraphicsPath.h"
#include "marquee/GPImage.h"
#include "platform/gdi/CairoInterop.h"
#include "platform/user/User.h"

ARGB ArgbFromColor(uint8_t opacity, TColor color) {
  uint32_t c = uint32_t(color);
  COLORREF rgb;
  // A top byte of 0xFF marks a system colour, and its low byte indexes the system colour table;
  // any other value has its low three bytes read as 0x00BBGGRR.
  if ((c & 0xFF000000u) == 0xFF000000u)
    rgb = GetSysColor(int(c & 0xFF));
  else
    rgb = c & 0x00FFFFFFu;
  // COLORREF keeps red in its low byte, so the channels are reordered here: opacity 255 with
  // 0x00336699 gives red 0x99, green 0x66, blue 0x33, which is 0xFF996633.
  return (uint32_t(opacity) << 24) | (uint32_t(GetRValue(rgb)) << 16) |
         (uint32_t(GetGValue(rgb)) << 8) | uint32_t(GetBValue(rgb));
}

// The cairo state holds the context's own clip and logical mapping; it is saved once at
// creation so that ResetClip can return to it.
TGPGraphics::TGPGraphics(HDC dc) {
  // A null dc, or a context that kx::CreateDCContext cannot make, leaves cr_ null. The drawing and
  // clip methods then return InvalidParameter, and the layer methods do nothing.
  cr_ = dc ? kx::CreateDCContext(dc) : nullptr;
  if (!cr_) {
    lastResult = InvalidParameter;
    return;
  }
  Begin();
}

TGPGraphics::TGPGraphics(cairo_surface_t* surface, int originX, int originY) {
  // The surface must be usable before a context is made on it; a failure leaves cr_ null, as the
  // HDC constructor does.
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    lastResult = InvalidParameter;
    return;
  }
  cr_ = cairo_create(surface);
  // The translation comes before Begin saves, so it is part of the base state that ResetClip
  // returns to, and logical (0,0) lands at device (originX, originY).
  cairo_translate(cr_, originX, originY);
  Begin();
}

void TGPGraphics::Begin() {
  // Each save here is matched by exactly one cairo_restore: in ResetClip for the base state, and
  // in EndLayer for a layer's state.
  cairo_save(cr_);
}

TGPGraphics::~TGPGraphics() {
  if (cr_) cairo_destroy(cr_);
}

TGPLayer::~TGPLayer() {
  Clear();
}

void TGPLayer::Clear() {
  if (pattern_) cairo_pattern_destroy(pattern_);
  pattern_ = nullptr;
}

// Fills out with the 14 values that DrawLayer compares: the current user-to-device matrix, the
// target's device offset and scale, and the clip extents in user coordinates. Any difference, even
// a clip one pixel narrower, stops a kept layer from replaying.
void TGPGraphics::Placement(double out[TGPLayer::kPlacementSize]) const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  cairo_surface_t* target = cairo_get_target(cr_);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  const double values[TGPLayer::kPlacementSize] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, ox,
                                                   oy,   sx,   sy,   x0,   y0,   x1,   y1};
  std::copy(values, values + TGPLayer::kPlacementSize, out);
}

// The group's own saved state stands below the base state that ResetClip returns to, so
// clipping inside the layer never reaches past it.
bool TGPGraphics::BeginLayer() {
  // A context already in an error state gets no group, and layerDepth_ stays unchanged.
  if (!cr_ || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
  cairo_push_group(cr_);
  Begin();
  // layerDepth_ counts open layers, so an EndLayer without a matching BeginLayer returns before
  // restoring or popping anything.
  ++layerDepth_;
  return true;
}

void TGPGraphics::EndLayer(TGPLayer* layer) {
  if (!cr_ || layerDepth_ == 0) return;
  --layerDepth_;
  // This restore pops the state saved by BeginLayer's Begin, together with any SetClip made inside
  // the layer, so that pop_group finds its own group state on top.
  cairo_restore(cr_);
  cairo_pattern_t* p = cairo_pop_group(cr_);
  // A failed group is neither painted nor kept; the caller's layer is still cleared, so it reads
  // as Empty.
  if (cairo_pattern_status(p) == CAIRO_STATUS_SUCCESS) {
    cairo_save(cr_);
    cairo_set_source(cr_, p);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  if (layer) {
    layer->Clear();
    if (cairo_pattern_status(p) == CAIRO_STATUS_SUCCESS) {
      // The layer holds its own reference, so the destroy below drops only this method's
      // reference. Placement is taken after the pop, so it describes the surface the layer was
      // composited onto.
      layer->pattern_ = cairo_pattern_reference(p);
      Placement(layer->placement_);
    }
  }
  cairo_pattern_destroy(p);
}

bool TGPGraphics::DrawLayer(const TGPLayer& layer) {
  if (!cr_ || layer.Empty()) return false;
  double here[TGPLayer::kPlacementSize];
  Placement(here);
  // Replay requires an exact match, value for value; on any difference nothing is painted and
  // false is returned.
  if (!std::equal(here, here + TGPLayer::kPlacementSize, layer.placement_)) return false;
  // save/restore keeps the layer's pattern from staying the source for later operations.
  cairo_save(cr_);
  cairo_set_source(cr_, layer.pattern_);
  cairo_paint(cr_);
  cairo_restore(cr_);
  return true;
}

Status TGPGraphics::SetSmoothingMode(int mode) {
  // Modes 0 to 5 are stored, but only 2 and 4 turn anti-aliasing on. An out-of-range mode keeps
  // the current mode and records InvalidParameter.
  if (mode < 0 || mode > 5) return Keep(InvalidParameter);
  smoothingMode_ = mode;
  return Ok;
}

namespace {

// Smoothing modes 2 (high quality) and 4 (anti-alias) anti-alias, as in GDI+.
cairo_antialias_t Antialias(int mode) {
  return (mode == 2 || mode == 4) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
}

// Scales a unit circle about the rectangle's centre. Cairo keeps path points in device space, so
// the ellipse survives the restore while the matrix change is undone. A zero w or h would make the
// scale singular, so every caller skips such rectangles first.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  // new_sub_path keeps the arc from joining a previous ellipse by a line, since FillEllipses and
  // DrawEllipses put several ellipses in one path.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// NaN or infinite coordinates are rejected before they reach cairo.
bool Finite(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The pixels of a one-pixel dotted outline drawn without anti-aliasing, as 1 x 1 squares
// added to the current path: every other pixel that the flattened outline passes through,
// counted along each figure from its start. Counting pixels, not lengths, keeps straight
// edges, corners and arcs alike alternating; dash ends measured along the outline would
// fall on pixel centres, where the rasteriser joins neighbouring dots into a solid line.
void AddDotPixels(cairo_t* cr, const cairo_path_t* flat) {
  // count is reset at each move-to, so every figure starts with a painted pixel. Trace: after
  // Stroke's half-pixel shift, a line from (0,0) to (3,0) flattens to (0.5,0.5)-(3.5,0.5). The
  // start visits pixel 0, the walk visits 1, 2 and 3, and the even counts paint pixels 0 and 2.
  long count = 0;
  bool havePixel = false;
  double lastX = 0, lastY = 0, firstX = 0, firstY = 0;  // pixel indices
  double curX = 0, curY = 0, startX = 0, startY = 0;    // outline points
  auto visit = [&](double x, double y, bool closing) {
    const double px = std::floor(x), py = std::floor(y);
    // Consecutive samples in the same pixel count once, so short or steep segments don't shift the
    // alternation.
    if (havePixel && px == lastX && py == lastY) return;
    // When the closing walk reaches the figure's first pixel, that pixel is not counted a second
    // time.
    if (closing && px == firstX && py == firstY) return;
    if (!havePixel) firstX = px, firstY = py;
    havePixel = true;
    lastX = px, lastY = py;
    if (count++ % 2 == 0) cairo_rectangle(cr, px, py, 1, 1);
  };
  auto walk = [&](double x, double y, bool closing) {
    const double dx = x - curX, dy = y - curY;
    // steps is the longer axis distance rounded up, so each sample moves at most one pixel along
    // either axis and no pixel in between is skipped.
    const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
    if (steps > 1 << 20) return;  // far beyond any surface
    for (double i = 1; i <= steps; ++i)
      visit(curX + dx * i / steps, curY + dy * i / steps, closing);
    curX = x, curY = y;
  };
  // header.length is the element's size including its points. A flattened path holds only move-to,
  // line-to and close-path elements, and the default case skips anything else.
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        count = 0, havePixel = false;
        curX = startX = d[1].point.x, curY = startY = d[1].point.y;
        break;
      case CAIRO_PATH_LINE_TO:
        // The figure's start point becomes its first pixel before the first walk.
        if (!havePixel) visit(curX, curY, false);
        walk(d[1].point.x, d[1].point.y, false);
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (!havePixel) visit(curX, curY, false);
        walk(startX, startY, true);
        break;
      default:
        break;
    }
  }
}

}  // namespace

Status TGPGraphics::Fill(const TGPBrush* brush) {
  // Only a path gradient computes its pattern for the area painted; the other brushes
  // ignore it, and measuring the fill costs about as much as the fill itself.
  cairo_pattern_t* p = nullptr;
  if (dynamic_cast<const TGPPathGradientBrush*>(brush)) {
    double x0, y0, x1, y1, cx0, cy0, cx1, cy1;
    // The gradient is built for the fill's extents cut down to the clip extents, the only part
    // that can be painted.
    cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    p = brush->NativeFor(std::max(x0, cx0), std::max(y0, cy0), std::min(x1, cx1),
                         std::min(y1, cy1));
  } else {
    p = brush->Native();
  }
  // A brush without a pattern gets its path discarded, so the next drawing call does not fill it.
  // The brush's own status is reported when it has one.
  if (!p) {
    cairo_new_path(cr_);
    return Keep(brush->lastResult != Ok ? brush->lastResult : InvalidParameter);
  }
  cairo_set_antialias(cr_, Antialias(smoothingMode_));
  cairo_set_source(cr_, p);
  // cairo_fill consumes the path, so each drawing call starts from an empty path.
  cairo_fill(cr_);
  return Ok;
}

template <class F>
Status TGPGraphics::Stroke(const TGPPen* pen, F&& buildPath) {
  cairo_pattern_t* p = pen->Native();
  if (!p) return Keep(InvalidParameter);
  // Leftover path is dropped so only buildPath's figures are stroked. The translate sits inside
  // save/restore, so it shifts the built points but not the line width or later drawing.
  cairo_new_path(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, 0.5, 0.5);
  buildPath();
  cairo_restore(cr_);
  double w = pen->GetWidth();
  // A pen of width 0 still draws one pixel wide, as GDI+ pens do.
  if (w <= 0) w = 1;
  cairo_set_antialias(cr_, Antialias(smoothingMode_));
  cairo_set_source(cr_, p);
  // A thin dotted pen without anti-aliasing is filled as separate pixel squares instead of stroked
  // with a dash; a failed flatten leaves an empty path, so nothing is drawn.
  if (pen->GetDashStyle() == DashStyleDot && w <= 1 &&
      Antialias(smoothingMode_) == CAIRO_ANTIALIAS_NONE) {
    cairo_path_t* flat = cairo_copy_path_flat(cr_);
    cairo_new_path(cr_);
    if (flat->status == CAIRO_STATUS_SUCCESS) AddDotPixels(cr_, flat);
    cairo_path_destroy(flat);
    cairo_fill(cr_);
    return Ok;
  }
  // Width, caps, joins and miter limit are set on every stroke, because the context state is
  // shared with other calls.
  cairo_set_line_width(cr_, w);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, 10);
  // Dash lengths are in pen widths: a width-2 dash pen gets 6 on and 2 off. Solid and custom
  // styles leave n at 0, and cairo_set_dash with no entries turns dashing off, so an earlier
  // stroke's pattern doesn't carry over.
  double dashes[6];
  int n = 0;
  switch (pen->GetDashStyle()) {
    case DashStyleDash:
      dashes[0] = 3, dashes[1] = 1, n = 2;
      break;
    case DashStyleDot:
      dashes[0] = 1, dashes[1] = 1, n = 2;
      break;
    case DashStyleDashDot:
      dashes[0] = 3, dashes[1] = 1, dashes[2] = 1, dashes[3] = 1, n = 4;
      break;
    case DashStyleDashDotDot:
      dashes[0] = 3, dashes[1] = 1, dashes[2] = 1, dashes[3] = 1, dashes[4] = 1, dashes[5] = 1;
      n = 6;
      break;
    default:
      break;
  }
  for (int i = 0; i < n; ++i)
    dashes[i] *= w;
  cairo_set_dash(cr_, dashes, n, 0);
  cairo_stroke(cr_);
  return Ok;
}

Status TGPGraphics::FillRectangle(const TGPBrush* brush, const TGPRectF& r) {
  return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
}

Status TGPGraphics::FillRectangle(const TGPBrush* brush, float x, float y, float w, float h) {
  if (!cr_ || !brush || !Finite(x, y, w, h)) return Keep(InvalidParameter);
  // A rectangle with zero or negative size paints nothing and succeeds.
  if (w <= 0 || h <= 0) return Ok;
  cairo_rectangle(cr_, x, y, w, h);
  return Fill(brush);
}

Status TGPGraphics::FillEllipse(const TGPBrush* brush, const TGPRectF& r) {
  return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
}

Status TGPGraphics::FillEllipse(const TGPBrush* brush, float x, float y, float w, float h) {
  if (!cr_ || !brush || !Finite(x, y, w, h)) return Keep(InvalidParameter);
  if (w <= 0 || h <= 0) return Ok;
  EllipsePath(cr_, x, y, w, h);
  return Fill(brush);
}

Status TGPGraphics::FillPath(const TGPBrush* brush, const TGPGraphicsPath* path) {
  if (!cr_ || !brush || !path) return Keep(InvalidParameter);
  cairo_new_path(cr_);
  path->AppendTo(cr_);
  // The path's own fill rule is used; it is set back to winding afterwards, because FillRectangle,
  // FillEllipse and FillEllipses fill under whatever rule is current.
  cairo_set_fill_rule(cr_, path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                  : CAIRO_FILL_RULE_EVEN_ODD);
  Status s = Fill(brush);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  return s;
}

Status TGPGraphics::DrawRectangle(const TGPPen* pen, const TGPRectF& r) {
  return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
}

Status TGPGraphics::DrawRectangle(const TGPPen* pen, float x, float y, float w, float h) {
  if (!cr_ || !pen || !Finite(x, y, w, h)) return Keep(InvalidParameter);
  return Stroke(pen, [&] { cairo_rectangle(cr_, x, y, w, h); });
}

Status TGPGraphics::DrawEllipse(const TGPPen* pen, const TGPRectF& r) {
  return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
}

Status TGPGraphics::DrawEllipse(const TGPPen* pen, float x, float y, float w, float h) {
  if (!cr_ || !pen || !Finite(x, y, w, h)) return Keep(InvalidParameter);
  if (w <= 0 || h <= 0) return Ok;
  return Stroke(pen, [&] { EllipsePath(cr_, x, y, w, h); });
}

Status TGPGraphics::FillEllipses(const TGPBrush* brush, const TGPRectF* rects, int count) {
  // Every rectangle is checked before any path is built, so a single bad rectangle draws none of
  // them.
  if (!cr_ || !brush || count < 0 || (count > 0 && !rects)) return Keep(InvalidParameter);
  for (int i = 0; i < count; ++i)
    if (!Finite(rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height))
      return Keep(InvalidParameter);
  // All ellipses share one path and one fill, so the brush pattern is set once. Rectangles with
  // non-positive size are skipped, and when none remain nothing is filled.
  cairo_new_path(cr_);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const TGPRectF& r = rects[i];
    if (r.Width <= 0 || r.Height <= 0) continue;
    EllipsePath(cr_, r.X, r.Y, r.Width, r.Height);
    any = true;
  }
  return any ? Fill(brush) : Ok;
}

Status TGPGraphics::DrawEllipses(const TGPPen* pen, const TGPRectF* rects, int count) {
  if (!cr_ || !pen || count < 0 || (count > 0 && !rects)) return Keep(InvalidParameter);
  for (int i = 0; i < count; ++i)
    if (!Finite(rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height))
      return Keep(InvalidParameter);
  bool any = false;
  // Stroke runs only when at least one ellipse would be drawn; otherwise the call succeeds without
  // using the pen.
  for (int i = 0; i < count; ++i)
    any = any || (rects[i].Width > 0 && rects[i].Height > 0);
  if (!any) return Ok;
  return Stroke(pen, [&] {
    for (int i = 0; i < count; ++i) {
      const TGPRectF& r = rects[i];
      if (r.Width > 0 && r.Height > 0) EllipsePath(cr_, r.X, r.Y, r.Width, r.Height);
    }
  });
}

Status TGPGraphics::DrawPath(const TGPPen* pen, const TGPGraphicsPath* path) {
  if (!cr_ || !pen || !path) return Keep(InvalidParameter);
  return Stroke(pen, [&] { path->AppendTo(cr_); });
}

Status TGPGraphics::DrawLine(const TGPPen* pen, float x1, float y1, float x2, float y2) {
  if (!cr_ || !pen || !Finite(x1, y1, x2, y2)) return Keep(InvalidParameter);
  return Stroke(pen, [&] {
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
  });
}

Status TGPGraphics::ResetClip() {
  if (!cr_) return Keep(InvalidParameter);
  // Pops the base state and saves it again, dropping every clip since. Inside a layer, the popped
  // state is the one BeginLayer saved, so the clip returns to the clip at BeginLayer. The popped
  // settings also include the source and the line and fill settings.
  cairo_restore(cr_);
  Begin();
  return Ok;
}

Status TGPGraphics::SetClip(const TGPRegion* region, CombineMode) {
  // The combine mode is ignored and every call replaces the clip. ResetClip first returns to the
  // base clip, and cairo_clip then intersects with it.
  if (!cr_ || !region) return Keep(InvalidParameter);
  ResetClip();
  cairo_new_path(cr_);
  if (region->IsPath()) {
    region->Path().AppendTo(cr_);
    cairo_set_fill_rule(cr_, region->Path().GetFillMode() == FillModeWinding
                                 ? CAIRO_FILL_RULE_WINDING
                                 : CAIRO_FILL_RULE_EVEN_ODD);
  } else {
    const TGPRectF& r = region->Rect();
    // A rectangle with non-positive size adds no path, and clipping to an empty path leaves
    // nothing drawable.
    if (r.Width > 0 && r.Height > 0) cairo_rectangle(cr_, r.X, r.Y, r.Width, r.Height);
  }
  // Without anti-aliasing, the clip holds exactly the pixels whose centres lie inside the shape.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  return Ok;
}

Status TGPGraphics::SetClip(const TGPRectF& rect, CombineMode mode) {
  TGPRegion region(rect);
  return SetClip(&region, mode);
}

namespace {

// Paints `src` scaled from its (sx, sy, sw, sh) part into the logical rectangle dest.
void PaintImage(cairo_t* cr, cairo_surface_t* src, const TGPRectF& dest, double sx, double sy,
                double sw, double sh) {
  // A destination wholly outside the clip shows nothing; far away, its placement would
  // not even fit the rasteriser's fixed-point transform and would put the whole surface
  // into an error state.
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  // Negative sizes are kept for the paint, where they mirror the image, but are normalised here
  // for the overlap test.
  const double x0 = std::min(double(dest.X), double(dest.X) + dest.Width);
  const double x1 = std::max(double(dest.X), double(dest.X) + dest.Width);
  const double y0 = std::min(double(dest.Y), double(dest.Y) + dest.Height);
  const double y1 = std::max(double(dest.Y), double(dest.Y) + dest.Height);
  if (x1 <= cx0 || x0 >= cx1 || y1 <= cy0 || y0 >= cy1) return;
  cairo_save(cr);
  cairo_rectangle(cr, dest.X, dest.Y, dest.Width, dest.Height);
  cairo_clip(cr);
  cairo_translate(cr, dest.X, dest.Y);
  // Maps the source part onto dest. With a dest width of 200 and sw of 100 the scale is 2, and
  // placing the surface at (-sx, -sy) in the scaled space puts source point sx at dest.X.
  cairo_scale(cr, dest.Width / sw, dest.Height / sh);
  cairo_set_source_surface(cr, src, -sx, -sy);
  cairo_pattern_t* p = cairo_get_source(cr);
  // PAD repeats edge pixels beyond the source, so filtered edges don't blend with transparency.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  bool unscaled = std::fabs(dest.Width - sw) < 1e-6 && std::fabs(dest.Height - sh) < 1e-6;
  // A 1:1 paint uses nearest sampling, so pixels are copied without blur.
  cairo_pattern_set_filter(p, unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

Status TGPGraphics::DrawImageRect(TGPImage* image, float x, float y, float w, float h) {
  if (!cr_ || !image || !Finite(x, y, w, h)) return Keep(InvalidParameter);
  if (!image->Native()) return Keep(image->lastResult != Ok ? image->lastResult : InvalidParameter);
  // A zero width or height draws nothing; negative sizes are passed on and mirror the image. The
  // whole image is the source part.
  if (w == 0 || h == 0) return Ok;
  PaintImage(cr_, image->Native(), TGPRectF{x, y, w, h}, 0, 0, image->GetWidth(),
             image->GetHeight());
  return Ok;
}

Status TGPGraphics::DrawImage(TGPImage* image, const TGPRectF& dest, float sx, float sy, float sw,
                              float sh, Unit, const TGPImageAttributes* attributes) {
  if (!cr_ || !image || !Finite(dest.X, dest.Y, dest.Width, dest.Height) || !Finite(sx, sy, sw, sh))
    return Keep(InvalidParameter);
  if (!image->Native()) return Keep(image->lastResult != Ok ? image->lastResult : InvalidParameter);
  if (sw <= 0 || sh <= 0 || dest.Width == 0 || dest.Height == 0) return Ok;
  cairo_surface_t* src = image->Native();
  cairo_surface_t* keyed = nullptr;
  if (attributes && attributes->HasColorKey()) {
    // Apply the colour key to a copy of the decoded pixels.
    int w = int(image->GetWidth()), h = int(image->GetHeight());
    // The copy has the source's size; each pixel is either copied or zeroed, so keyed pixels
    // become fully transparent.
    keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Flushing before the direct read includes pending drawing on src; mark_dirty after the writes
    // tells cairo that the copy's pixels changed.
    cairo_surface_flush(src);
    const uint8_t* in = cairo_image_surface_get_data(src);
    int inStride = cairo_image_surface_get_stride(src);
    uint8_t* out = cairo_image_surface_get_data(keyed);
    int outStride = cairo_image_surface_get_stride(keyed);
    ARGB lo = attributes->KeyLow(), hi = attributes->KeyHigh();
    // A channel matches when it lies between the key's low and high values for that channel; alpha
    // is not compared.
    auto inRange = [&](uint32_t v, int shift) {
      uint32_t c = (v >> shift) & 0xFF;
      return c >= ((lo >> shift) & 0xFF) && c <= ((hi >> shift) & 0xFF);
    };
    for (int yy = 0; yy < h; ++yy) {
      const uint32_t* a = reinterpret_cast<const uint32_t*>(in + yy * inStride);
      uint32_t* b = reinterpret_cast<uint32_t*>(out + yy * outStride);
      for (int xx = 0; xx < w; ++xx) {
        uint32_t px = a[xx];
        // The key compares unpremultiplied colours; keyed images are opaque bitmaps.
        uint32_t alpha = px >> 24;
        uint32_t plain = px;
        // Cairo stores premultiplied alpha, so partly transparent pixels are unpremultiplied with
        // rounding first: alpha 128 with stored red 64 gives (64*255 + 64) / 128 = 128.
        if (alpha && alpha < 255) {
          auto un = [&](int shift) {
            return ((((px >> shift) & 0xFF) * 255 + alpha / 2) / alpha) & 0xFF;
          };
          plain = (alpha << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
        }
        b[xx] = (inRange(plain, 16) && inRange(plain, 8) && inRange(plain, 0)) ? 0 : px;
      }
    }
    cairo_surface_mark_dirty(keyed);
    src = keyed;
  }
  PaintImage(cr_, src, dest, sx, sy, sw, sh);
  // The keyed copy is used only for this paint.
  if (keyed) cairo_surface_destroy(keyed);
  return Ok;
}
