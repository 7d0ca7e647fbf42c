// The size limits of a control: a minimum and a maximum width and height in pixels, 0 for
// no limit. The control applies them to every size it is given.
#pragma once

#include "framework/core/Classes.h"
#include "framework/core/TypInfo.h"

class TSizeConstraints : public TPersistent {
  KX_DECLARE_CLASS(TSizeConstraints)
 public:
  TSizeConstraints() = default;

  void Assign(const TPersistent* source) override;

  // Negative values count as 0. A maximum set below the minimum lowers the minimum to it,
  // and a minimum set above the maximum raises the maximum.
  int MaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(int v);
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int v);
  int MinHeight() const { return FMinHeight; }
  void SetMinHeight(int v);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int v);

  // The width and height within the limits.
  int ConstrainWidth(int width) const { return Constrain(width, FMinWidth, FMaxWidth); }
  int ConstrainHeight(int height) const { return Constrain(height, FMinHeight, FMaxHeight); }

  // Raised after every change (not streamed; the owning control binds it).
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 private:
  static int Constrain(int v, int lo, int hi) {
    if (hi > 0 && v > hi) v = hi;
    if (lo > 0 && v < lo) v = lo;
    return v;
  }
  void Change();

  int FMaxHeight = 0;
  int FMaxWidth = 0;
  int FMinHeight = 0;
  int FMinWidth = 0;
  TNotifyEvent FOnChange;
};
