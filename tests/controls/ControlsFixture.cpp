/*
 * Implements the controls' test fixture and its pixel helpers. SetUp starts the headless UI,
 * registers the controls' classes, empties the clipboard and primary selection and makes a form
 * with no owner; Load wraps a block of children in a fixed dialog form before handing it to
 * LoadLayout. InkBox builds on Near to find where anything was drawn.
 */
#include "ControlsFixture.h"

#include <cstdlib>

#include "controls/Register.h"
#include "framework/controls/Register.h"
#include "framework/core/Streaming.h"
#include "framework/graphics/Graphics.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"
#include "support/Artifacts.h"

namespace kx::test {

void ControlsTest::SetUp() {
  HeadlessUiTest::SetUp();
  RegisterControlsClasses();
  // Both are emptied so that text copied in an earlier test cannot turn up in a paste in this one.
  kx::SetClipboardText(u"");
  kx::SetPrimarySelectionText(u"");
  form = new TForm(nullptr);
}

void ControlsTest::Load(std::string_view children) {
  std::string text =
      "object Form1: TForm\n"
      "  BorderStyle = bsDialog\n"
      "  ClientHeight = 592\n"
      "  ClientWidth = 445\n"
      "  Color = clWhite\n"
      "  Font.Charset = DEFAULT_CHARSET\n"
      "  Font.Color = clWindowText\n"
      "  Font.Height = -13\n"
      "  Font.Name = 'Verdana'\n"
      "  Font.Style = []\n";
  text += children;
  text += "end\n";
  // ASSERT_TRUE returns only from Load, so its caller keeps running after a layout that failed to
  // load.
  ASSERT_TRUE(LoadLayout(text));
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

COLORREF Rgb(int color) {
  // The mask keeps only the low three bytes, the blue, green and red channels.
  return ColorToRGB(TColor(color)) & 0xFFFFFF;
}

RECT InkBox(const kx::Image& image, RECT area, COLORREF background, int tolerance) {
  // The box starts inverted, with left at area.right and top at area.bottom, so the first pixel
  // with ink sets every edge; in the area {0,0,10,10} one such pixel at (3,4) gives {3,4,4,5}.
  RECT box{area.right, area.bottom, area.left, area.top};
  bool any = false;
  // The loops also stop at the image's edges, so an area larger than the image is clipped to it.
  for (int y = area.top; y < area.bottom && y < image.height; ++y)
    for (int x = area.left; x < area.right && x < image.width; ++x)
      if (!Near(image.ColorAt(x, y), background, tolerance)) {
        any = true;
        box.left = std::min(box.left, LONG(x));
        box.top = std::min(box.top, LONG(y));
        box.right = std::max(box.right, LONG(x + 1));
        box.bottom = std::max(box.bottom, LONG(y + 1));
      }
  // With no ink the result is an all-zero RECT, whose left is not less than its right.
  return any ? box : RECT{};
}

}  // namespace kx::test
