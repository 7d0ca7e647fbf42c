// Renders every layout description of the gallery, and the field in its states, compares
// each picture with its reference image beside the description (gallery/<state>.png), and
// writes it to $KX_TEST_ARTIFACTS for looking at. The wizard's own window is rendered from
// its real layout by the wizard's tests and the framework's gallery.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ControlsFixture.h"
#include "controls/FlatEdit.h"
#include "framework/core/Streaming.h"
#include "platform/display/Headless.h"
#include "support/ReferenceImage.h"

namespace kx::test {
namespace {

namespace hl = kx::headless;

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class GalleryTest : public ControlsTest {
 protected:
  void LoadFile(const char* name) {
    const std::string text = ReadFile(std::filesystem::path(KX_CONTROLS_GALLERY_DIR) / name);
    ASSERT_FALSE(text.empty()) << name;
    TLayoutError err;
    ASSERT_TRUE(ReadComponentText(text, form, &err))
        << name << ":" << err.line << ": " << err.message;
    ShowForm();
  }
  // At least two colours: something was drawn.
  void ExpectDrawn(const kx::Image& img) {
    ASSERT_GT(img.width, 0);
    bool varied = false;
    for (size_t i = 1; i < img.pixels.size() && !varied; ++i)
      varied = img.pixels[i] != img.pixels[0];
    EXPECT_TRUE(varied);
  }
  // Writes the state's picture as gallery_<state> and compares it with gallery/<state>.png.
  void Check(const kx::Image& img, const std::string& state) {
    Save(img, "gallery_" + state);
    EXPECT_TRUE(MatchesReferenceImage(
        img, (std::filesystem::path(KX_CONTROLS_GALLERY_DIR) / (state + ".png")).string()));
  }
};

TEST_F(GalleryTest, Fields) {
  LoadFile("fields.layout");
  const kx::Image img = Shot();
  ExpectDrawn(img);
  Check(img, "fields");
  hl::MouseMove(330, 68);  // over the flat password field
  Check(Shot(), "fields_hovered");
  hl::Click(100, 28);
  hl::PressKey(VK_HOME);
  hl::PressKey(VK_RIGHT, hl::kCtrl | hl::kShift);
  Check(Shot(), "fields_focused_selection");
  hl::Click(100, 188);
  Check(Shot(), "fields_line_active");
}

TEST_F(GalleryTest, Labels) {
  LoadFile("labels.layout");
  const kx::Image img = Shot();
  ExpectDrawn(img);
  Check(img, "labels");
}

TEST_F(GalleryTest, Panels) {
  LoadFile("panels.layout");
  const kx::Image img = Shot();
  ExpectDrawn(img);
  Check(img, "panels");
}

}  // namespace
}  // namespace kx::test
