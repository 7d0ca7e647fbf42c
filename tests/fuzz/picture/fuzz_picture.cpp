// Encoded picture bytes through the picture and the decoders behind it: decoded, drawn
// scaled and as a texture; and the same bytes read as a picture's hex text, which must
// either be refused or give back what it stored.
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "marquee/GPGraphics.h"
#include "marquee/GPPicture.h"

int kx::fuzz::Picture(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TGPPicture picture;
  picture.LoadFromStream(bytes);
  if (picture.Data() != bytes) std::abort();

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
  {
    TGPGraphics graphics(surface);
    picture.GPDraw(&graphics, TRect{1, 2, 37, 27});
    picture.SetBitmapTransparentMode(tmFixed);
    picture.GPDraw(&graphics, TRect{0, 0, 40, 30});
    picture.FillRect(&graphics, TGPRectF{3, 3, 30, 20});
  }
  cairo_surface_destroy(surface);

  // The hex text round trip.
  TGPPicture copy;
  copy.SetHexData(picture.HexData());
  if (copy.Data() != picture.Data()) std::abort();
  TGPPicture fromText;
  fromText.SetHexData(std::string(bytes));
  if (!fromText.Data().empty() && fromText.HexData().size() != (size & ~size_t(1))) std::abort();
  return 0;
}
