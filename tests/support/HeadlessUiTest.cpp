// The headless UI fixture itself: a form from a layout description, a faulty description
// refused with its line, and a control's screenshot cut at its bounds.
#include "support/HeadlessUi.h"

#include <gtest/gtest.h>

#include "framework/controls/ExtCtrls.h"

namespace kx::test {
namespace {

class HeadlessUiFixtureTest : public HeadlessUiTest {};

constexpr const char* kLayout =
    "object Form1: TForm\n"
    "  ClientWidth = 120\n"
    "  ClientHeight = 90\n"
    "  Color = clWhite\n"
    "  object Panel1: TPanel\n"
    "    Left = 30\n"
    "    Top = 20\n"
    "    Width = 40\n"
    "    Height = 25\n"
    "    BevelOuter = bvNone\n"
    "    Color = clRed\n"
    "  end\n"
    "end\n";

// Panel1 sits at (30, 20) in the form's client area, so (29, 19) is the form's white just outside
// its top-left corner.
TEST_F(HeadlessUiFixtureTest, FormFromALayoutAndAControlsShotAtItsBounds) {
  ASSERT_TRUE(LoadLayout(kLayout));
  ShowForm();
  const kx::Image all = Shot();
  ASSERT_EQ(all.width, 120);
  ASSERT_EQ(all.height, 90);
  EXPECT_EQ(all.ColorAt(29, 19), RGB(255, 255, 255));

  TPanel* panel = Find<TPanel>("Panel1");
  ASSERT_NE(panel, nullptr);
  const kx::Image part = ShotOf(panel);
  ASSERT_EQ(part.width, 40);
  ASSERT_EQ(part.height, 25);
  // The four corners and the middle of the 40 x 25 cut must all be red, so the crop neither starts
  // early nor runs a pixel too far.
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 24}, {39, 24}, {20, 12}})
    EXPECT_EQ(part.ColorAt(x, y), RGB(255, 0, 0)) << x << "," << y;
  // The form has no parent, so ShotOf returns the whole shot for it.
  EXPECT_EQ(ShotOf(form).width, 120) << "the form is the whole shot";
}

TEST_F(HeadlessUiFixtureTest, AFaultyLayoutIsRefusedWithItsLine) {
  const ::testing::AssertionResult r =
      LoadLayout("object Form1: TForm\n  ClientWidth = 'wide'\nend\n");
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("line 2"), std::string::npos) << r.message();
}

TEST(Crop, ClipsToThePicture) {
  kx::Image img;
  img.width = 4;
  img.height = 3;
  // Each pixel holds its own index, so row y, column x holds y * 4 + x. The expected crop values
  // 6, 7, 10 and 11 are rows 1 and 2, columns 2 and 3.
  for (uint32_t i = 0; i < 12; ++i)
    img.pixels.push_back(i);
  const kx::Image c = Crop(img, 2, 1, 5, 5);
  ASSERT_EQ(c.width, 2);
  ASSERT_EQ(c.height, 2);
  EXPECT_EQ(c.pixels, (std::vector<uint32_t>{6, 7, 10, 11}));
  EXPECT_EQ(Crop(img, 10, 10, 2, 2).pixels.size(), 0u);
}

}  // namespace
}  // namespace kx::test
