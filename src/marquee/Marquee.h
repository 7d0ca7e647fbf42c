// TMarquee: an indeterminate busy indicator. A short row of dots slides across the control
// from left to right, bunched at regular spacing while it crosses a band in the middle,
// spreading out and speeding up as it leaves the band, and converging as it comes in from
// the left. A 10 ms timer moves it; each paint draws the background fill and the dots,
// anti-aliased and double-buffered.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "framework/controls/Controls.h"
#include "framework/core/TypInfo.h"
#include "marquee/BackgroundFill.h"
#include "marquee/ComponentStyle.h"
#include "marquee/GPGraphics.h"
#include "marquee/MarqueeBullets.h"
#include "marquee/SizeConstraints.h"

class TTimer;

// Draws one dot of shape bsCustom: (Sender, AGraphics, ABulletIndex, ARect).
using TMarqueeCustomBulletShape = TEvent<TObject*, TGPGraphics*, int, TGPRectF>;

// The answer to a click that would activate the window (WM_MOUSEACTIVATE); maDefault
// leaves it to the window's default handling.
enum TMouseActivate : uint8_t {
  maDefault = 0,
  maActivate,
  maActivateAndEat,
  maNoActivate,
  maNoActivateAndEat
};
// (Sender, Button, Shift, X, Y, HitTest, MouseActivate): X and Y in client coordinates.
using TMouseActivateEvent =
    TEvent<TObject*, TMouseButton, TShiftState, int, int, int, TMouseActivate&>;

enum TDragState : uint8_t { dsDragEnter = 0, dsDragLeave, dsDragMove };
// (Sender, Source, X, Y, State, Accept)
using TDragOverEvent = TEvent<TObject*, TObject*, int, int, TDragState, bool&>;
// (Sender, Source, X, Y)
using TDragDropEvent = TEvent<TObject*, TObject*, int, int>;
// (Sender, DragObject): the handler may supply the object that is dragged.
using TStartDragEvent = TEvent<TObject*, TObject*&>;
// (Sender, Target, X, Y): Target is null when the drag was cancelled.
using TEndDragEvent = TEvent<TObject*, TObject*, int, int>;

class TMarquee : public TCustomControl, public IComponentStyle, public IColorTones {
  KX_DECLARE_CLASS(TMarquee)
 public:
  explicit TMarquee(TComponent* owner);
  ~TMarquee() override;

  // Copies another marquee's bullets and fill; nothing else.
  void Assign(const TPersistent* source) override;

  TBackgroundFill* Fill() const { return FFill.get(); }
  void SetFill(const TBackgroundFill* v);
  TMarqueeBullets* Bullets() const { return FBullets.get(); }
  void SetBullets(const TMarqueeBullets* v);

  // The offset of the dot row in pixels. A value above the wrap bound (half the width plus
  // half the row) becomes minus the bound.
  float Position() const { return FPosition; }
  void SetPosition(float v);
  // Position := Position + value.
  void Step(float value);

  float AnimationFactor() const { return FAnimationFactor; }
  void SetAnimationFactor(float v) { FAnimationFactor = v; }
  float AnimationStep() const { return FAnimationStep; }
  void SetAnimationStep(float v) { FAnimationStep = v; }
  float AnimationStretchFactor() const { return FAnimationStretchFactor; }
  void SetAnimationStretchFactor(float v);
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);

  const TMarqueeCustomBulletShape& OnCustomBulletShape() const { return FOnCustomBulletShape; }
  void SetOnCustomBulletShape(TMarqueeCustomBulletShape e) { FOnCustomBulletShape = std::move(e); }

  void ApplyDefaultStyle();
  void SetComponentStyle(TComponentStyle style) override;
  TComponentStyle GetComponentStyle() const override { return TComponentStyle(FComponentStyle); }
  void SetColorTones(const TColorTones& tones) override;

  // Geometry of the current state: the row width Count·Width + Count·Spacing − 1, the wrap
  // bound, and the box of dot i (0-based) as painted.
  float RowWidth() const;
  float WrapBound() const;
  TGPRectF BulletRect(int index) const;

  // The timer's tick: one step of the animation (the timer calls it every 10 ms).
  void AnimationTick();

  // Paints the background and the dots on a drawing surface of the control's size.
  void PaintTo(TGPGraphics* graphics);

  TTimer* AnimationTimer() const { return FAnimationTimer.get(); }

  // Size limits, applied to every size the control is given and again when they change.
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  void SetConstraints(const TSizeConstraints* v);
  void SetBounds(int left, int top, int width, int height) override;

  const TMouseActivateEvent& OnMouseActivate() const { return FOnMouseActivate; }
  void SetOnMouseActivate(TMouseActivateEvent e) { FOnMouseActivate = std::move(e); }

  // Drag and drop with this control as the target (DragOver, DragDrop) or the source
  // (DoStartDrag, DoEndDrag); each raises its event. DragOver answers whether a drop
  // would be accepted: never without an OnDragOver handler, else what the handler says
  // (it starts out true).
  bool DragOver(TObject* source, int x, int y, TDragState state);
  void DragDrop(TObject* source, int x, int y);
  void DoStartDrag(TObject*& dragObject);
  void DoEndDrag(TObject* target, int x, int y);
  const TDragOverEvent& OnDragOver() const { return FOnDragOver; }
  void SetOnDragOver(TDragOverEvent e) { FOnDragOver = std::move(e); }
  const TDragDropEvent& OnDragDrop() const { return FOnDragDrop; }
  void SetOnDragDrop(TDragDropEvent e) { FOnDragDrop = std::move(e); }
  const TStartDragEvent& OnStartDrag() const { return FOnStartDrag; }
  void SetOnStartDrag(TStartDragEvent e) { FOnStartDrag = std::move(e); }
  const TEndDragEvent& OnEndDrag() const { return FOnEndDrag; }
  void SetOnEndDrag(TEndDragEvent e) { FOnEndDrag = std::move(e); }

  void WndProc(TMessage& message) override;
  // Also forgets the kept background: whatever asks for a whole repaint may have changed it.
  void Invalidate() override;

 protected:
  void Paint() override;
  // Accessibility: an indeterminate progress bar, busy while it can be seen.
  TAccessible* CreateAccessible() override;

 private:
  void TimerTick(TObject* sender);
  void SuspendAnimation();
  void ResumeAnimation();
  void FillChanged(TObject* sender);
  void PaintMessage(TMessage& message);
  void MouseActivateMessage(TMessage& message);
  void ConstraintsChanged(TObject* sender);
  // Repaints where the row was (from `before`, its horizontal extent then) and is now.
  void RequestRepaint(std::pair<float, float> before);
  // The horizontal extent of the row's boxes: from the leftmost's left edge to the
  // rightmost's right edge; empty (first > second) without bullets.
  std::pair<float, float> RowExtent() const;
  // Whether a double-buffered paint of a `w` x `h` client keeps its background (see
  // FBackground), making the kept bitmap ready when it does.
  bool KeepsBackground(HDC windowDC, int w, int h);
  // Draws the dots alone on `dc`, over a background already there.
  void PaintRow(HDC dc);
  bool PaintSeparateEllipses(TGPGraphics* g, const TGPBrush* brush, const TGPPen* pen);
  uint8_t ComponentStyleValue() const { return FComponentStyle; }
  // The persisted number is stored without applying the style: the stored properties
  // already carry its colours.
  void ReadComponentStyle(uint8_t v) { FComponentStyle = v; }

  uint8_t FComponentStyle = 0;
  bool FDesignTime = false;
  bool FSuspended = false;    // the timer rests while nothing can be seen
  bool FCatchingUp = false;   // moving the row on by the ticks it rested, unpainted
  uint64_t FSuspendedAt = 0;  // GetTickCount64 when it began to rest
  std::unique_ptr<TTimer> FAnimationTimer;
  std::unique_ptr<TBackgroundFill> FFill;
  std::unique_ptr<TMarqueeBullets> FBullets;
  float FPosition = 0.0f;
  float FAnimationFactor = 3.0f;
  float FAnimationStep = 10.0f;
  bool FAnimate = true;
  bool FTransparent = false;
  TMarqueeCustomBulletShape FOnCustomBulletShape;
  float FAnimationStretchFactor = 1.7f;
  // The usual control properties the framework's base classes do not carry.
  std::unique_ptr<TSizeConstraints> FConstraints;
  TMouseActivateEvent FOnMouseActivate;
  TDragOverEvent FOnDragOver;
  TDragDropEvent FOnDragDrop;
  TStartDragEvent FOnStartDrag;
  TEndDragEvent FOnEndDrag;
  // The off-screen bitmap of the double-buffered paint, kept between paints: a new one
  // each tick would cost more than the few rows a tick draws.
  HBITMAP FBuffer = nullptr;
  int FBufferWidth = 0, FBufferHeight = 0;
  // What lies under the row (the parent's background and the fill), kept from the last
  // paint that drew it: a paint of nothing but where the row was and is copies it from
  // here and draws the dots, instead of painting the parent and the fill again. Only for
  // an opaque control without windowless children and with a shape of its own, whose
  // background nothing but a whole repaint (Invalidate) changes.
  HBITMAP FBackground = nullptr;
  bool FBackgroundValid = false;  // the whole client has been kept since it last changed
  RECT FRowArea{};                // asked for by the row's moves since the last paint
  // Which part PaintTo draws: a paint that keeps its background draws it and the dots apart.
  enum class TLayers : uint8_t { All, Background, Row };
  TLayers FLayers = TLayers::All;
  std::vector<TGPRectF> FRowRects;  // the dots' boxes of the paint under way
};
