// The desktop scale a window is drawn at, from GDK_SCALE and the X resource database.
#include "platform/display/DesktopScale.h"

#include <gtest/gtest.h>

#include <string>

namespace kx::display {
namespace {

// One row of the table: the GDK_SCALE text, the X resource database text and the scale ChooseScale
// must return for them; name becomes the test's name.
struct ScaleCase {
  const char* name;
  const char* gdkScale;  // nullptr: unset
  std::string resources;
  double expected;
};

class DesktopScaleChoice : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DesktopScaleChoice, FollowsTheSettingsInTheirOrder) {
  const ScaleCase& c = GetParam();
  // EXPECT_DOUBLE_EQ allows a few units of rounding, so quotients such as 120 / 96 = 1.25 compare
  // equal.
  EXPECT_DOUBLE_EQ(ChooseScale(c.gdkScale, c.resources), c.expected);
}

// A database with other entries around Xft.dpi; 192 is twice the 96 dpi that the XftDpi96IsOne
// case maps to scale 1.
const std::string kXrdb192 = "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\n";

// The expectations: a positive whole GDK_SCALE is used and capped at kMaxScale, while an unset,
// empty, fractional, zero, negative, non-numeric or overflowing one gives way to Xft.dpi / 96
// rounded to a quarter; the last Xft.dpi line counts, a result below 1 becomes 1, and with nothing
// usable the scale is 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, DesktopScaleChoice,
    ::testing::Values(
        ScaleCase{"NothingSetIsOne", nullptr, "", 1.0},
        ScaleCase{"XftDpi96IsOne", nullptr, "Xft.dpi:\t96\n", 1.0},
        ScaleCase{"XftDpi192IsTwo", nullptr, kXrdb192, 2.0},
        ScaleCase{"XftDpi144IsOneAndAHalf", nullptr, "Xft.dpi: 144", 1.5},
        ScaleCase{"XftDpiRoundsToAQuarter", nullptr, "Xft.dpi:\t120\n", 1.25},
        ScaleCase{"XftDpiWithAFractionAndCr", nullptr, "Xft.dpi:\t192.0\r\n", 2.0},
        ScaleCase{"LastXftDpiWins", nullptr, "Xft.dpi:\t96\nXft.dpi:\t288\n", 3.0},
        ScaleCase{"GdkScaleWinsOverXftDpi", "2", kXrdb192, 2.0},
        ScaleCase{"GdkScaleAlone", "3", "", 3.0},
        ScaleCase{"GdkScaleOneKeepsOneOnA2xDpi", "1", kXrdb192, 1.0},
        ScaleCase{"BadGdkScaleFallsBackToXftDpi", "two", kXrdb192, 2.0},
        ScaleCase{"FractionalGdkScaleIsIgnored", "1.5", "", 1.0},
        ScaleCase{"ZeroGdkScaleIsIgnored", "0", "", 1.0},
        ScaleCase{"NegativeGdkScaleIsIgnored", "-2", "", 1.0},
        ScaleCase{"EmptyGdkScaleIsIgnored", "", kXrdb192, 2.0},
        ScaleCase{"LowDpiNeverShrinks", nullptr, "Xft.dpi:\t48\n", 1.0},
        ScaleCase{"HugeDpiIsClamped", nullptr, "Xft.dpi:\t9600\n", kMaxScale},
        ScaleCase{"HugeGdkScaleIsClamped", "1000000", "", kMaxScale},
        ScaleCase{"OverflowingGdkScaleIsIgnored", "99999999999999999999", "", 1.0},
        ScaleCase{"GarbageDpiIsIgnored", nullptr, "Xft.dpi:\tlots\nXft.dpi:\tnan\n", 1.0},
        ScaleCase{"OtherResourcesAreIgnored", nullptr, "Xft.dpix:\t192\n*dpi:\t192\n", 1.0},
        ScaleCase{"LineWithoutColonIsIgnored", nullptr, "Xft.dpi 192\n", 1.0}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Each source alone returns something that tests false when it has no value; 168 / 96 gives 1.75.
TEST(DesktopScaleParts, EachSourceSaysNothingWhenItHasNoValue) {
  EXPECT_FALSE(ScaleFromGdkScale(nullptr));
  EXPECT_FALSE(ScaleFromGdkScale(" "));
  EXPECT_FALSE(ScaleFromXResources(""));
  EXPECT_FALSE(ScaleFromXResources("Xft.antialias:\t1\n"));
  ASSERT_TRUE(ScaleFromXResources("Xft.dpi:\t168\n"));
  EXPECT_DOUBLE_EQ(*ScaleFromXResources("Xft.dpi:\t168\n"), 1.75);
}

}  // namespace
}  // namespace kx::display
