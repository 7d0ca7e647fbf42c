// A fill's ini section from arbitrary text: loaded (with its hex pictures) and painted,
// then saved, loaded into a fresh fill and saved again, which must give the same text.
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "framework/core/IniFiles.h"
#include "marquee/BackgroundFill.h"
#include "marquee/GPGraphics.h"

namespace {

void Paint(TBackgroundFill& fill) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 40);
  {
    TGPGraphics graphics(surface);
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    fill.Fill(&graphics, TGPRectF{2, 3, 40, 30});
  }
  cairo_surface_destroy(surface);
}

std::string Saved(TBackgroundFill& fill) {
  TMemIniFile ini(u"");
  fill.SaveToFile(&ini, "Fill");
  return ini.Text();
}

}  // namespace

int kx::fuzz::Fill(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TMemIniFile ini(u"");
  ini.SetText(text);
  TBackgroundFill fill;
  const bool loaded = fill.LoadFromFile(&ini, "Fill");
  Paint(fill);
  if (!loaded) return 0;

  const std::string saved = Saved(fill);
  TMemIniFile copy(u"");
  copy.SetText(saved);
  TBackgroundFill again;
  if (!again.LoadFromFile(&copy, "Fill")) std::abort();
  if (Saved(again) != saved) std::abort();
  return 0;
}
