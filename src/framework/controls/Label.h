// The plain text label.
#pragma once

#include "framework/controls/Controls.h"

// A windowless label that draws its caption with DrawTextW: alignment, vertical layout,
// word wrap, auto size, transparency and the accelerator character ("&x" underlines x,
// "&&" is one "&").
class TCustomLabel : public TGraphicControl {
 public:
  KX_DECLARE_CLASS(TCustomLabel)

 public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return FWordWrap; }
  virtual void SetWordWrap(bool v);
  // Transparent: the parent's background shows; otherwise the label fills with Color.
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool v);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  // The control an accelerator focuses. Not owned.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* v);
  void SetAutoSize(bool v) override;

 protected:
  // The text DoDrawText draws and measures (the caption by default).
  virtual TUnicodeString GetLabelText() const;
  // Draws (or, with DT_CALCRECT, measures into rect) the label text on Canvas() in the
  // label's font; disabled text is engraved (clBtnHighlight offset by one, then
  // clBtnShadow).
  virtual void DoDrawText(TRect& rect, UINT flags);
  // Fits the bounds to the text when AutoSize is on (not while loading); a right-aligned
  // label keeps its right edge.
  virtual void AdjustBounds();
  void AdjustSize() override { AdjustBounds(); }
  void Paint() override;

 public:
  void Loaded() override;

 protected:
  void TextChanged() override;
  void FontChanged() override;

 public:
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // The DrawTextW flags of a paint: alignment, word break, expand tabs, no-prefix.
  UINT TextFlags() const;

 private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  KX_DECLARE_CLASS(TLabel)

 public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};
