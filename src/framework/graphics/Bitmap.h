// Graphics that draw themselves on a canvas: bitmaps, and pictures that hold one.
#pragma once

#include "framework/graphics/Graphics.h"

class TCanvas;

class TGraphic : public TPersistent {
 public:
  ~TGraphic() override = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int w) = 0;
  virtual void SetHeight(int h) = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  // Draws the graphic scaled into rect on the canvas.
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual bool LoadFromFile(const std::string& path) = 0;
  virtual bool SaveToFile(const std::string& path) = 0;

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 protected:
  void Changed();

 private:
  bool FTransparent = false;
  TNotifyEvent FOnChange;
};

enum TTransparentMode : uint8_t { tmAuto = 0, tmFixed = 1 };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;

  void Assign(const TPersistent* source) override;  // copies the pixels

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int w) override { SetSize(w, FHeight); }
  void SetHeight(int h) override { SetSize(FWidth, h); }
  // Keeps the overlapping top-left part of the picture; new pixels are black.
  void SetSize(int w, int h);

  // A canvas on a memory DC with this bitmap selected.
  TCanvas* Canvas();
  // The bitmap (owned; nullptr while empty).
  HBITMAP Handle() const { return FHandle; }
  // Takes ownership of a bitmap; the size follows it.
  void SetHandle(HBITMAP bitmap);
  // Gives up ownership; the TBitmap becomes empty.
  HBITMAP ReleaseHandle();

  // Row y of the pixels (premultiplied ARGB32), or nullptr outside.
  uint32_t* ScanLine(int y);

  // Auto: the bottom-left pixel's colour; fixed: the colour set.
  TColor TransparentColor();
  void SetTransparentColor(TColor c);  // also switches to tmFixed
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode m);

  void Draw(TCanvas* canvas, const TRect& rect) override;
  bool LoadFromFile(const std::string& path) override;  // PNG
  bool SaveToFile(const std::string& path) override { return SaveToPngFile(path); }
  bool SaveToPngFile(const std::string& path);

 private:
  class TBitmapCanvas;
  void FreeImage();
  int FWidth = 0;
  int FHeight = 0;
  HBITMAP FHandle = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
};

class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  void Assign(const TPersistent* source) override;  // a picture, a bitmap or nullptr

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(const TGraphic* g);  // copies it; nullptr clears
  // The graphic as a bitmap; replaces any other graphic by an empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  bool LoadFromFile(const std::string& path);  // PNG
  bool SaveToFile(const std::string& path);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 private:
  void Changed();
  void Adopt(std::unique_ptr<TGraphic> g);
  std::unique_ptr<TGraphic> FGraphic;
  TNotifyEvent FOnChange;
};
