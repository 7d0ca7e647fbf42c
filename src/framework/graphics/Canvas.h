// The canvas: draws on a device context with its own font, brush and pen.
#pragma once

#include "framework/graphics/Graphics.h"

class TGraphic;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context (not owned by the base class). Reading it lets a derived canvas
  // create one on demand. Setting another one restores the previous DC's original objects.
  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* Font() { return FFont.get(); }
  TBrush* Brush() { return FBrush.get(); }
  TPen* Pen() { return FPen.get(); }
  void SetFont(const TFont* f) { FFont->Assign(f); }
  void SetBrush(const TBrush* b) { FBrush->Assign(b); }
  void SetPen(const TPen* p) { FPen->Assign(p); }

  // Text, with Font; the cell background is painted in Brush.Color unless Brush is clear.
  // The position is interpreted by the DC's text alignment (top-left by default).
  void TextOut(int x, int y, const TUnicodeString& text);
  // Like TextOut, clipped to rect.
  void TextRect(const TRect& rect, int x, int y, const TUnicodeString& text);
  // DrawText with DT_* flags; returns the text height, updates rect with DT_CALCRECT.
  int DrawText(TRect& rect, const TUnicodeString& text, UINT flags);
  TSize TextExtent(const TUnicodeString& text);
  int TextWidth(const TUnicodeString& text) { return TextExtent(text).cx; }
  int TextHeight(const TUnicodeString& text) { return TextExtent(text).cy; }
  TEXTMETRICW TextMetrics();

  // Shapes: FillRect and FrameRect with Brush; Rectangle and Ellipse outlined with Pen and
  // filled with Brush; lines with Pen, their last point excluded.
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Polyline(const TPoint* points, int count);
  void Polygon(const TPoint* points, int count);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos();
  void DrawFocusRect(const TRect& rect);

  TColor Pixels(int x, int y);  // clNone outside the surface or the clip
  void SetPixels(int x, int y, TColor color);

  // Images: Draw at its own size, StretchDraw into rect, CopyRect from another canvas with
  // CopyMode (a raster operation, SRCCOPY by default).
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  DWORD CopyMode() const { return FCopyMode; }
  void SetCopyMode(DWORD rop) { FCopyMode = rop; }

  // The clip box in logical units.
  TRect ClipRect();

  // Selects the current font, brush and pen into the DC; every drawing call does this.
  void RequireState();

 protected:
  virtual void CreateHandle() {}

 private:
  void RestoreOriginals();
  HDC FHandle = nullptr;
  HGDIOBJ FOrigFont = nullptr;
  HGDIOBJ FOrigBrush = nullptr;
  HGDIOBJ FOrigPen = nullptr;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  DWORD FCopyMode = SRCCOPY;
};
