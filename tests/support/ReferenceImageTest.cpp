// The reference-image comparison: tolerances, the pictures written on a mismatch, the
// update switch, and the compact PNG writer read back through the platform's decoder.
#include "support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Artifacts.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Every pixel gets the same value, alpha included.
kx::Image Solid(int w, int h, uint32_t argb) {
  kx::Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(size_t(w) * size_t(h), argb);
  return img;
}

// A picture of more than 256 colours: a gradient over both axes.
kx::Image Gradient(int w, int h) {
  kx::Image img = Solid(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels[size_t(y) * size_t(w) + size_t(x)] =
          0xFF000000u | uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 | 0x40;
  return img;
}

class ReferenceImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works in its own folder under the artifacts folder, named after the test.
    dir_ = fs::path(ArtifactsDir()) / ("reference-test-" + CurrentTestName());
    ASSERT_FALSE(ArtifactsDir().empty());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Cleared so that a switch set in the calling environment cannot turn the comparisons into
    // rewrites.
    unsetenv("KX_UPDATE_REFERENCES");
  }
  void TearDown() override {
    unsetenv("KX_UPDATE_REFERENCES");
    fs::remove_all(dir_);
    // The -actual and -diff pictures a mismatch writes go into the artifacts folder itself, not
    // dir_. They are removed for both the test's reference and its missing one.
    for (const std::string& stem : {Stem(), Stem() + "-none"})
      for (const char* suffix : {"-actual.png", "-diff.png"})
        fs::remove(ArtifactPath(stem + suffix));
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The pictures a mismatch leaves are named after the reference, and the artifacts folder
  // is shared by tests running side by side: each test's reference carries its own name.
  static std::string Stem() { return "reference-" + CurrentTestName(); }
  std::string Reference() const { return Path(Stem() + ".png"); }
  std::string Missing() const { return Path(Stem() + "-none.png"); }

  fs::path dir_;
};

struct CompactCase {
  const char* name;
  kx::Image image;
};

TEST_F(ReferenceImageTest, CompactPngReadsBackPixelForPixel) {
  kx::Image few = Solid(40, 30, 0xFFFFFFFFu);
  // Two odd pixels on white make three colours in all, so this case takes the palette path.
  few.pixels[17] = 0xFF0080C0u;
  few.pixels[1000] = 0xFF000000u;
  const CompactCase cases[] = {{"palette", few}, {"rgb", Gradient(300, 20)}};
  for (const CompactCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteCompactPng(c.image, Path(std::string(c.name) + ".png")));
    const std::optional<kx::Image> back = LoadImage(Path(std::string(c.name) + ".png"));
    ASSERT_TRUE(back.has_value());
    const ImageDifference d = CompareImages(c.image, *back);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.pixels, 0);
  }
  // An Image with no size is refused rather than written.
  EXPECT_FALSE(WriteCompactPng(kx::Image{}, Path("empty.png")));
}

TEST_F(ReferenceImageTest, DifferencesAreMeasuredByLargestAndSumOfChannels) {
  const kx::Image a = Solid(10, 10, 0xFF808080u);
  kx::Image b = a;
  // Each pixel's largest channel difference counts toward maxChannel, while every difference adds
  // to cumulative: 16 + (16 + 8) = 40, over two differing pixels.
  b.pixels[5] = 0xFF808090u;   // blue +16
  b.pixels[50] = 0xFF708088u;  // red -16, blue +8
  const ImageDifference d = CompareImages(a, b);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.pixels, 2);
  EXPECT_EQ(d.maxChannel, 16);
  EXPECT_EQ(d.cumulative, 40u);
  EXPECT_FALSE(CompareImages(a, Solid(10, 11, 0xFF808080u)).sameSize);
}

TEST_F(ReferenceImageTest, AntiAliasingPassesAWrongPictureFailsAndIsWrittenOut) {
  const kx::Image reference = Gradient(64, 32);
  ASSERT_TRUE(WriteCompactPng(reference, Reference()));

  kx::Image edge = reference;  // a few edge pixels a little off
  for (int i = 0; i < 6; ++i)
    edge.pixels[size_t(i) * 97] ^= 0x0000000Fu;
  EXPECT_TRUE(MatchesReferenceImage(edge, Reference()));
  // A pass removes the actual picture it saved.
  EXPECT_FALSE(fs::exists(ArtifactPath(Stem() + "-actual.png"))) << "nothing left for a pass";

  kx::Image wrong = reference;  // a line of another colour
  // Row 10 turned red: its green and blue move far past 48, so the check fails on the largest
  // difference alone.
  for (int x = 0; x < 64; ++x)
    wrong.pixels[size_t(10) * 64 + size_t(x)] = 0xFFFF0000u;
  const ::testing::AssertionResult r = MatchesReferenceImage(wrong, Reference());
  ASSERT_FALSE(r);
  const std::string message = r.message();
  for (const char* suffix : {"-actual.png", "-diff.png"}) {
    SCOPED_TRACE(suffix);
    const std::string written = ArtifactPath(Stem() + suffix);
    EXPECT_NE(message.find(written), std::string::npos) << message;
    EXPECT_TRUE(fs::exists(written)) << written;
    fs::remove(written);
  }

  // A height one pixel off fails on size alone.
  EXPECT_FALSE(MatchesReferenceImage(Solid(64, 33, 0xFF000000u), Reference()));
  // A reference that does not exist fails with the hint to run the update.
  const ::testing::AssertionResult missing = MatchesReferenceImage(wrong, Missing());
  ASSERT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("KX_UPDATE_REFERENCES=1"), std::string::npos);
}

TEST_F(ReferenceImageTest, UpdateSwitchRewritesTheReference) {
  const kx::Image now = Gradient(20, 20);
  ASSERT_TRUE(WriteCompactPng(Solid(20, 20, 0xFFFFFFFFu), Reference()));
  // The gradient fails against the white reference, so the pass that follows with the switch set
  // comes from the rewrite.
  ASSERT_FALSE(MatchesReferenceImage(now, Reference()));
  setenv("KX_UPDATE_REFERENCES", "1", 1);
  EXPECT_TRUE(MatchesReferenceImage(now, Reference()));
  unsetenv("KX_UPDATE_REFERENCES");
  // With the switch cleared, the rewritten reference now matches.
  EXPECT_TRUE(MatchesReferenceImage(now, Reference()));
}

}  // namespace
}  // namespace kx::test
