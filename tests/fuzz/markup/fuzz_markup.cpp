// The markup parser with layout, drawing and the readers of the result. The first two
// bytes give the wrapping width (0 = no wrapping), the rest is the markup in UTF-8.
#include <string>

#include "FuzzTargets.h"
#include "framework/graphics/Graphics.h"
#include "htmltext/HTMLRender.h"
#include "platform/kernel/Unicode.h"

int kx::fuzz::Markup(const uint8_t* data, size_t size) {
  static THTMLRender* render = new THTMLRender();  // one engine, as a label keeps one
  if (size < 2) return 0;
  const int width = data[0] | (data[1] << 8);
  const std::string markup(reinterpret_cast<const char*>(data + 2), size - 2);
  THTMLData* doc = render->Data();
  doc->SetDefaultFont(u"Verdana");
  doc->SetDefaultHeight(-13);
  render->PrepareText(kx::Utf8ToUtf16(markup), width, width != 0);
  (void)render->AsText();
  (void)doc->GenerateHTML();
  const TSize extent = doc->TextSize();
  TBitmap bitmap(64, 32);
  render->DrawText(bitmap.Canvas(), Point(0, 0), Rect(0, 0, 63, 31), clNone);
  TUnicodeString href;
  render->IsCursorOverLink(Point(extent.cx / 2, extent.cy / 2), Point(0, 0), Rect(0, 0, 64, 32),
                           href);
  WORD tab = VK_TAB;
  render->KeyDownTransfer(tab, 0);
  render->ClickTransfer(5, 5, Rect(0, 0, 64, 32));
  return 0;
}
