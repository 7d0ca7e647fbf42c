// Internal to framework/controls: small painting helpers shared by the standard controls.
#pragma once

#include "framework/graphics/Graphics.h"

namespace kx::controlpaint {

inline void FillWith(TCanvas* canvas, const TRect& r, TColor color) {
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(r);
}

inline TRect Inset(TRect r, int d) {
  return Rect(r.left + d, r.top + d, r.right - d, r.bottom - d);
}

}  // namespace kx::controlpaint
