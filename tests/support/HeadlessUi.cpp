/*
 * Implements the fixture that runs a form on the headless display. SetUp starts the display and
 * registers the framework classes; a test then loads a layout into the fixture's form or its own
 * root, shows it, pumps, and takes screenshots of the whole client area or of one control cut out
 * by Crop. Pump only ticks the headless display by zero. TearDown frees the forms, destroys
 * leftover windows and drains the queue, so that no test sees another's windows or messages.
 */
#include "support/HeadlessUi.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "framework/controls/Register.h"
#include "framework/core/Streaming.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace kx::test {

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void HeadlessUiTest::SetUp() {
  ASSERT_TRUE(kx::headless::Start());
  kx::headless::ClearRecords();
  RegisterFrameworkClasses();
}

void HeadlessUiTest::TearDown() {
  delete form;
  form = nullptr;
  // Forms made through the application, and its run state, go with the test.
  Application->Reset();
  // Whatever the reset left waiting is processed before the remaining top-level windows are
  // destroyed.
  Pump();
  while (HWND top = kx::GetTopLevelWindow())
    DestroyWindow(top);
  // Leftover posted messages or a quit request must not reach the next test.
  MSG m;
  // Bounded at 10000 so the drain ends even if messages keep coming; a WM_PAINT is validated
  // because a window with an invalid region would otherwise go on yielding it.
  for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
}

::testing::AssertionResult HeadlessUiTest::LoadLayout(std::string_view text, TComponent* root) {
  if (!root) {
    // Created on first use and kept in `form`, so a later LoadLayout without a root reads into the
    // same form.
    if (!form) form = new TForm(nullptr);
    root = form;
  }
  TLayoutError err;
  if (!ReadComponentText(text, root, &err))
    return ::testing::AssertionFailure() << "line " << err.line << ": " << err.message;
  return ::testing::AssertionSuccess();
}

void HeadlessUiTest::ShowForm() {
  if (form) form->Show();
  Pump();
}

void HeadlessUiTest::Pump() {
  kx::headless::Tick(0);
}

kx::Image HeadlessUiTest::Shot() {
  return kx::headless::Screenshot();
}

kx::Image HeadlessUiTest::ShotOf(const TControl* control) {
  kx::Image all = Shot();
  if (!control || !control->Parent()) return all;
  POINT origin{0, 0};
  ClientToScreen(kx::GetTopLevelWindow(), &origin);
  // Left and Top are in the parent's client coordinates, so they go through the parent to the
  // screen and are then made relative to the top-level client origin, where Shot() starts.
  const TPoint at = control->Parent()->ClientToScreen(TPoint{control->Left(), control->Top()});
  return Crop(all, at.x - origin.x, at.y - origin.y, control->Width(), control->Height());
}

kx::Image Crop(const kx::Image& image, int left, int top, int width, int height) {
  // Each edge is clamped into the image, and each far edge is kept no lower than its near edge. A
  // rectangle partly or wholly outside the image therefore gives a smaller or 0 x 0 picture. For a
  // 4 x 3 image, Crop(2, 1, 5, 5) keeps x 2..4 and y 1..3, a 2 x 2 result.
  const int x0 = std::clamp(left, 0, image.width), y0 = std::clamp(top, 0, image.height);
  const int x1 = std::clamp(left + width, x0, image.width);
  const int y1 = std::clamp(top + height, y0, image.height);
  kx::Image out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.pixels.reserve(size_t(out.width) * size_t(out.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      out.pixels.push_back(image.At(x, y));
  return out;
}

}  // namespace kx::test
