// TGraphic, TBitmap and TPicture.
#include <algorithm>

#include "framework/graphics/Bitmap.h"

// ---------------------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool v) {
  // Setting the flag to the value it already has raises no change notification.
  if (v == FTransparent) return;
  FTransparent = v;
  Changed();
}

void TGraphic::Changed() {
  // Forwards to the handler set with SetOnChange; TPicture::Adopt installs one that re-raises the
  // picture's own Changed.
  FOnChange(this);
}

// ---------------------------------------------------------------------------------------
// TBitmap

// The canvas of a bitmap: a memory DC created on first use, with the bitmap selected.
class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  // The canvas keeps a raw back-pointer to its owner; the TBitmap destructor resets FCanvas before
  // anything else, so the owner outlives it.
  explicit TBitmapCanvas(TBitmap* owner) : FOwner(owner) {}
  ~TBitmapCanvas() override { FreeDC(); }

  // Selects the owner's current bitmap (or the DC's own default while it is empty).
  void Reselect() {
    // Before CreateHandle has run there is no DC, and CreateHandle selects the owner's current
    // bitmap itself.
    if (!FDC) return;
    HBITMAP b = FOwner->FHandle;
    // While the owner is empty, the bitmap the DC had when it was created goes back in, so the DC
    // does not keep a bitmap that SetSize or SetHandle is about to delete.
    HGDIOBJ prev = SelectObject(FDC, b ? static_cast<HGDIOBJ>(b) : FDefault);
    // If the DC was created while the owner was empty, FDefault is still null; the first selection
    // here captures the DC's own bitmap so FreeDC can put it back.
    if (!FDefault) FDefault = prev;
  }

  void FreeDC() {
    if (!FDC) return;
    HDC dc = FDC;
    // Must come before DeleteDC, because TCanvas can restore the original objects only while it
    // still holds the DC.
    SetHandle(nullptr);  // gives the DC its original font, brush and pen back
    // Deselects the owner's bitmap, which the TBitmap still owns and deletes separately.
    if (FDefault) SelectObject(dc, FDefault);
    DeleteDC(dc);
    FDC = nullptr;
    FDefault = nullptr;
  }

 protected:
  // Reached through TCanvas::Handle on first use; the DC is compatible with the screen, and
  // FDefault keeps the bitmap that the owner's bitmap replaced.
  void CreateHandle() override {
    FDC = CreateCompatibleDC(nullptr);
    FDefault = nullptr;
    if (FOwner->FHandle) FDefault = SelectObject(FDC, FOwner->FHandle);
    // Hands the DC to TCanvas, so RequireState can select the font, brush and pen into it.
    SetHandle(FDC);
  }

 private:
  TBitmap* FOwner;
  HDC FDC = nullptr;
  HGDIOBJ FDefault = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) {
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The canvas must go first: its FreeDC deselects FHandle from the memory DC before FreeImage
  // deletes the bitmap.
  FCanvas.reset();
  FreeImage();
}

void TBitmap::FreeImage() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

TCanvas* TBitmap::Canvas() {
  // Only the canvas object is made here; its memory DC is created on its first Handle call.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::SetSize(int w, int h) {
  // Negative sizes clamp to 0, and a zero in either dimension empties the bitmap entirely, e.g.
  // SetSize(0, 50) leaves 0 x 0.
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == FWidth && h == FHeight) return;
  HBITMAP next = nullptr;
  if (w > 0 && h > 0) {
    next = CreateBitmap32(w, h);
    if (!next) return;  // too large: the bitmap stays as it was
    if (FHandle) {
      HDC from = CreateCompatibleDC(nullptr);
      HDC to = CreateCompatibleDC(nullptr);
      HGDIOBJ o1 = SelectObject(from, FHandle);
      HGDIOBJ o2 = SelectObject(to, next);
      // Only the overlap is copied: resizing 100x50 to 80x120 copies the top-left 80x50.
      BitBlt(to, 0, 0, std::min(w, FWidth), std::min(h, FHeight), from, 0, 0, SRCCOPY);
      // The original objects go back into both temporary DCs before they are deleted.
      SelectObject(from, o1);
      SelectObject(to, o2);
      DeleteDC(from);
      DeleteDC(to);
    }
  }
  HBITMAP old = FHandle;
  FHandle = next;
  FWidth = next ? w : 0;
  FHeight = next ? h : 0;
  // Reselect must run before DeleteObject, so the canvas DC is not holding the old bitmap when it
  // is deleted.
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->Reselect();
  if (old) DeleteObject(old);
  Changed();
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  // Passing the current handle again is a no-op, so it is not deleted under the caller.
  if (bitmap == FHandle) return;
  HBITMAP old = FHandle;
  FHandle = bitmap;
  BITMAP bm;
  // A handle that GetObject cannot read leaves the TBitmap empty; that handle is then neither
  // stored nor deleted here.
  if (bitmap && GetObject(bitmap, sizeof bm, &bm)) {
    FWidth = bm.bmWidth;
    FHeight = bm.bmHeight;
  } else {
    FHandle = nullptr;
    FWidth = FHeight = 0;
  }
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->Reselect();
  if (old) DeleteObject(old);
  Changed();
}

// Ownership passes to the caller and nothing is deleted; Reselect takes the bitmap out of the
// canvas DC so the caller can select it elsewhere.
HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FWidth = FHeight = 0;
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->Reselect();
  Changed();
  return h;
}

uint32_t* TBitmap::ScanLine(int y) {
  if (!FHandle || y < 0 || y >= FHeight) return nullptr;
  BITMAP bm;
  if (!GetObject(FHandle, sizeof bm, &bm)) return nullptr;
  // GetObject reports bmBits only for DIB sections; the row starts y * bmWidthBytes bytes in, e.g.
  // width 10 at 32 bits gives 40 bytes per row, so row 3 starts at byte 120.
  return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(bm.bmBits) +
                                     size_t(y) * size_t(bm.bmWidthBytes));
}

TColor TBitmap::TransparentColor() {
  // A fixed colour is returned even when the bitmap is empty.
  if (FTransparentMode == tmFixed) return FTransparentColor;
  if (Empty()) return clDefault;
  // Reading the pixel creates the canvas and its DC if they do not exist yet.
  return Canvas()->Pixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor c) {
  // Passing clDefault switches back to tmAuto.
  if (c == FTransparentColor && FTransparentMode == tmFixed) return;
  FTransparentColor = c;
  FTransparentMode = c == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode m) {
  if (m == FTransparentMode) return;
  FTransparentMode = m;
  // Switching to auto drops the fixed colour, so a later switch to tmFixed without
  // SetTransparentColor uses clDefault.
  if (m == tmAuto) FTransparentColor = clDefault;
  Changed();
}

void TBitmap::Assign(const TPersistent* source) {
  if (!source) {
    // Only the image is cleared; the transparency settings stay as they were.
    if (FHandle) SetHandle(nullptr);
    return;
  }
  const auto* b = dynamic_cast<const TBitmap*>(source);
  if (!b) {
    TGraphic::Assign(source);
    return;
  }
  if (b == this) return;
  HBITMAP copy = nullptr;
  if (b->FHandle) {
    // A deep copy: the pixels are blitted into a new bitmap, so source and target each own their
    // handle.
    copy = CreateBitmap32(b->FWidth, b->FHeight);
    if (copy) {
      HDC from = CreateCompatibleDC(nullptr);
      HDC to = CreateCompatibleDC(nullptr);
      HGDIOBJ o1 = SelectObject(from, b->FHandle);
      HGDIOBJ o2 = SelectObject(to, copy);
      BitBlt(to, 0, 0, b->FWidth, b->FHeight, from, 0, 0, SRCCOPY);
      SelectObject(from, o1);
      SelectObject(to, o2);
      DeleteDC(from);
      DeleteDC(to);
    }
  }
  FTransparentColor = b->FTransparentColor;
  FTransparentMode = b->FTransparentMode;
  // SetTransparent raises Changed itself only when the flag differs; another notification follows
  // below.
  SetTransparent(b->Transparent());
  // When both bitmaps are empty, SetHandle(nullptr) would return early, so Changed is raised
  // directly to report the copied transparency settings.
  if (copy || FHandle) {
    SetHandle(copy);
  } else {
    Changed();
  }
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!canvas || Empty()) return;
  HDC dst = canvas->Handle();
  // The source DC is this bitmap's own canvas, created on the first draw.
  HDC src = Canvas()->Handle();
  if (!dst || !src) return;
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (Transparent()) {
    TColor key = TransparentColor();
    // Transparent drawing always stretches the whole bitmap into rect and skips pixels that match
    // the key colour.
    TransparentBlt(dst, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, ColorToRGB(key));
  } else if (w == FWidth && h == FHeight) {
    BitBlt(dst, rect.left, rect.top, w, h, src, 0, 0, SRCCOPY);
  } else {
    StretchBlt(dst, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, SRCCOPY);
  }
}

bool TBitmap::LoadFromFile(const std::string& path) {
  // SetHandle adopts the loaded bitmap and takes its size from it; a failed load keeps the current
  // image.
  HBITMAP b = kx::LoadPng(path);
  if (!b) return false;
  SetHandle(b);
  return true;
}

bool TBitmap::SaveToPngFile(const std::string& path) {
  // An empty bitmap saves nothing and reports false.
  return FHandle && kx::WritePng(FHandle, path);
}

// ---------------------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  FOnChange(this);
}

void TPicture::Adopt(std::unique_ptr<TGraphic> g) {
  FGraphic = std::move(g);
  if (FGraphic) {
    // Changes the graphic reports are re-raised as the picture's OnChange; the lambda captures
    // this, and the picture owns the graphic, so the graphic cannot outlive it.
    FGraphic->SetOnChange(TNotifyEvent([this](TObject*) { Changed(); }, this));
  }
  // This also fires when the graphic is cleared.
  Changed();
}

void TPicture::SetGraphic(const TGraphic* g) {
  if (!g) {
    // Clearing a picture that is already empty raises nothing.
    if (FGraphic) Adopt(nullptr);
    return;
  }
  if (g == FGraphic.get()) return;
  // A TBitmap source is copied into a new bitmap through TBitmap::Assign, so the picture never
  // shares the caller's object.
  if (const auto* b = dynamic_cast<const TBitmap*>(g)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(b);
    Adopt(std::move(copy));
  }
}

TBitmap* TPicture::Bitmap() {
  auto* b = dynamic_cast<TBitmap*>(FGraphic.get());
  if (!b) {
    // Any other graphic, or none, is replaced by an empty bitmap, and OnChange fires.
    Adopt(std::make_unique<TBitmap>());
    b = static_cast<TBitmap*>(FGraphic.get());
  }
  return b;
}

void TPicture::Assign(const TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (const auto* p = dynamic_cast<const TPicture*>(source)) {
    // If the other picture has no graphic, SetGraphic(nullptr) clears this one.
    if (p != this) SetGraphic(p->Graphic());
  } else if (const auto* g = dynamic_cast<const TGraphic*>(source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(source);
  }
}

bool TPicture::LoadFromFile(const std::string& path) {
  auto b = std::make_unique<TBitmap>();
  // Loading goes into a fresh bitmap first, so a failed load leaves the current graphic untouched.
  if (!b->LoadFromFile(path)) return false;
  Adopt(std::move(b));
  return true;
}

bool TPicture::SaveToFile(const std::string& path) {
  return FGraphic && FGraphic->SaveToFile(path);
}
