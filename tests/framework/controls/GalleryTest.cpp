// The gallery: every layout description in gallery/ is rendered through formshot's code,
// compared with its reference image gallery/<name>.png and written to $KX_TEST_ARTIFACTS as
// gallery_<name>.png, to look at. A <name>.args file next to a description holds formshot
// script arguments, one per line. The wizard's window is rendered from its own layout
// description, src/wizard/Form1.layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormShot.h"
#include "platform/display/Headless.h"
#include "platform/gdi/ScaleGrid.h"
#include "support/Artifacts.h"
#include "support/ReferenceImage.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ReadArgs(const fs::path& p) {
  std::vector<std::string> args;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) args.push_back(line);
  return args;
}

TEST(GalleryTest, EveryDescriptionRenders) {
  const fs::path dir = KX_GALLERY_DIR;
  int rendered = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string name = entry.path().stem().string();
    std::vector<kx::formshot::Step> steps;
    std::string error;
    fs::path argsPath = entry.path();
    argsPath.replace_extension(".args");
    if (fs::exists(argsPath)) {
      ASSERT_TRUE(kx::formshot::ParseScript(ReadArgs(argsPath), &steps, &error)) << error;
    }
    kx::Image image;
    ASSERT_TRUE(kx::formshot::Render(ReadFile(entry.path()), steps, &image, &error))
        << name << ": " << error;
    EXPECT_GT(image.width, 0) << name;
    kx::test::SaveTestImage(image, "gallery_" + name);
    EXPECT_TRUE(kx::test::MatchesReferenceImage(image, (dir / (name + ".png")).string()));
    ++rendered;
  }
  EXPECT_GE(rendered, 4);
}

TEST(GalleryTest, TheWizardWindowRendersWithTheFocusInTheField) {
  std::vector<kx::formshot::Step> steps;
  std::string error;
  ASSERT_TRUE(kx::formshot::ParseScript({"--type", "4711", "--key", "Tab"}, &steps, &error));
  kx::Image image;
  ASSERT_TRUE(kx::formshot::Render(ReadFile(KX_WIZARD_LAYOUT), steps, &image, &error)) << error;
  EXPECT_EQ(image.width, 445);
  EXPECT_EQ(image.height, 592);
  EXPECT_EQ(image.ColorAt(200, 30), RGB(0, 123, 206)) << "the header band";
  EXPECT_EQ(image.ColorAt(5, 200), RGB(255, 255, 255));
  EXPECT_EQ(image.ColorAt(5, 580), RGB(254, 249, 211)) << "the bottom note";
  kx::test::SaveTestImage(image, "gallery_wizard");
  EXPECT_TRUE(kx::test::MatchesReferenceImage(image, KX_GALLERY_DIR "/wizard_typed_then_tab.png"));
}

// The wizard's layout stores the German texts, and the program's form in German shows
// them as stored: rendered generically, without the program's form class, the layout is
// the German window's reference picture pixel for pixel.
TEST(GalleryTest, TheWizardLayoutRendersAsTheGermanWindow) {
  kx::Image image;
  std::string error;
  ASSERT_TRUE(kx::formshot::Render(ReadFile(KX_WIZARD_LAYOUT), {}, &image, &error)) << error;
  kx::test::SaveTestImage(image, "gallery_wizard_layout");
  EXPECT_TRUE(kx::test::MatchesReferenceImage(image, KX_WIZARD_REFERENCE_DE));
}

// Draws at a scale for the life of the guard; back to 1x afterwards, whatever happens.
struct ScaleGuard {
  explicit ScaleGuard(double scale) { kx::headless::SetScale(scale); }
  ~ScaleGuard() { kx::headless::SetScale(1); }
};

struct ScaleCase {
  const char* name;
  double scale;
};

class WizardAtScale : public ::testing::TestWithParam<ScaleCase> {};

// At a desktop scale the window is its logical size times the scale in whole pixels,
// everything stands where it stands at 1x, and text is drawn at the higher resolution
// instead of enlarged. Logical pixel u covers the device pixels of its cell in the grid
// (k x k at a whole scale k; one or two at 1.5x): a 1x picture enlarged has uniform cells
// everywhere, the scaled one differs from it along every glyph edge.
TEST_P(WizardAtScale, IsDrawnSharpAtTheSameLayout) {
  const ScaleCase& c = GetParam();
  const kx::gdi::ScaleGrid grid = kx::gdi::ScaleGrid::FromFactor(c.scale);
  kx::Image one, scaled;
  std::string error;
  const std::string layout = ReadFile(KX_WIZARD_LAYOUT);
  ASSERT_TRUE(kx::formshot::Render(layout, {}, &one, &error)) << error;
  {
    ScaleGuard guard(c.scale);
    ASSERT_TRUE(kx::formshot::Render(layout, {}, &scaled, &error)) << error;
  }
  kx::test::SaveTestImage(scaled, std::string("gallery_wizard_") + c.name);
  ASSERT_EQ(scaled.width, grid.ToPixels(one.width));
  ASSERT_EQ(scaled.height, grid.ToPixels(one.height));
  EXPECT_EQ(scaled.ColorAt(grid.ToPixels(200), grid.ToPixels(30)), RGB(0, 123, 206))
      << "the header band";
  EXPECT_EQ(scaled.ColorAt(grid.ToPixels(5), grid.ToPixels(580)), RGB(254, 249, 211))
      << "the bottom note";

  // The 1x picture enlarged on the grid.
  kx::Image enlarged = scaled;
  for (int y = 0; y < scaled.height; ++y)
    for (int x = 0; x < scaled.width; ++x)
      enlarged.pixels[size_t(y) * size_t(scaled.width) + size_t(x)] =
          one.At(grid.ToUnits(x), grid.ToUnits(y));

  // Where the 1x picture is flat (a pixel like its 8 neighbours), its whole cell is that
  // colour: backgrounds, bands, frames and fields keep their logical places.
  int flat = 0, misplaced = 0;
  for (int y = 1; y + 1 < one.height; ++y) {
    for (int x = 1; x + 1 < one.width; ++x) {
      const uint32_t p = one.At(x, y);
      bool same = true;
      for (int dy = -1; dy <= 1 && same; ++dy)
        for (int dx = -1; dx <= 1 && same; ++dx)
          same = one.At(x + dx, y + dy) == p;
      if (!same) continue;
      ++flat;
      for (int py = grid.ToPixels(y); py < grid.ToPixels(y + 1); ++py)
        for (int px = grid.ToPixels(x); px < grid.ToPixels(x + 1); ++px)
          if (scaled.At(px, py) != p) ++misplaced;
    }
  }
  EXPECT_GT(flat, one.width * one.height / 2);
  EXPECT_EQ(misplaced, 0);

  // Pixels far from the enlarged picture's: none if the text were enlarged, thousands
  // along the anti-aliased edges of text drawn at the scale.
  int sharp = 0;
  for (size_t i = 0; i < scaled.pixels.size(); ++i) {
    const uint32_t a = scaled.pixels[i], b = enlarged.pixels[i];
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) {
        ++sharp;
        break;
      }
  }
  EXPECT_GT(sharp, 2000);
  if (HasFailure())
    kx::test::SaveTestImage(enlarged, std::string("gallery_wizard_enlarged_") + c.name);

  // The same layout at 1x afterwards is pixel for pixel what it was.
  kx::Image again;
  ASSERT_TRUE(kx::formshot::Render(layout, {}, &again, &error)) << error;
  EXPECT_TRUE(again.pixels == one.pixels);
}

INSTANTIATE_TEST_SUITE_P(DesktopScales, WizardAtScale,
                         ::testing::Values(ScaleCase{"1_25x", 1.25}, ScaleCase{"1_5x", 1.5},
                                           ScaleCase{"2x", 2}, ScaleCase{"3x", 3}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(GalleryTest, BadLayoutsAndArgumentsAreRefusedWithAMessage) {
  struct Case {
    const char* layout;
    const char* expect;
  };
  const Case cases[] = {
      {"", "line 1"},
      {"garbage\n", "line 1"},
      {"object F: TForm\n  NoSuchProperty = 1\nend\n", "line 2"},
      {"object F: TForm\n  object X: TNoSuchClass\n  end\nend\n", "line 2"},
      {"object F: TForm\n  ClientWidth = 'text'\nend\n", "line 2"},
  };
  for (const Case& c : cases) {
    kx::Image image;
    std::string error;
    EXPECT_FALSE(kx::formshot::Render(c.layout, {}, &image, &error)) << c.layout;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.layout << " -> " << error;
  }

  kx::formshot::Options o;
  std::string error;
  EXPECT_FALSE(kx::formshot::ParseArguments({"only-one"}, &o, &error));
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--ticks"}, &o, &error));
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--ticks", "x"}, &o, &error));
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--key", "NoKey"}, &o, &error));
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--click", "3"}, &o, &error));
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--bogus", "1"}, &o, &error));
  for (const char* bad : {"0", "5", "1.3", "0.75", "4.25", "1.5x", "1,5", "-2", "x", "22", "nan"}) {
    EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--scale", bad}, &o, &error))
        << bad;
    EXPECT_NE(error.find("--scale"), std::string::npos) << bad;
  }
  EXPECT_FALSE(kx::formshot::ParseArguments({"a.txt", "b.png", "--scale"}, &o, &error));
  {
    kx::formshot::Options scaled;
    ASSERT_TRUE(kx::formshot::ParseArguments(
        {"a.txt", "b.png", "--type", "--scale", "--scale", "3", "--ticks", "2"}, &scaled, &error))
        << error;
    EXPECT_EQ(scaled.scale, 3);
    ASSERT_EQ(scaled.steps.size(), 2u);
    EXPECT_EQ(scaled.steps[0].text, u"--scale") << "a step's value is not an option";
  }
  for (const auto& [text, value] :
       {std::pair{"1", 1.0}, {"1.25", 1.25}, {"1.5", 1.5}, {"1.75", 1.75}, {"4", 4.0}}) {
    kx::formshot::Options scaled;
    ASSERT_TRUE(kx::formshot::ParseArguments({"a.txt", "b.png", "--scale", text}, &scaled, &error))
        << text;
    EXPECT_EQ(scaled.scale, value) << text;
  }
  ASSERT_TRUE(kx::formshot::ParseArguments({"a.txt", "b.png", "--ticks", "3", "--key", "Shift+Tab",
                                            "--click", "10,20", "--focus", "Edit1", "--type", "ab"},
                                           &o, &error))
      << error;
  ASSERT_EQ(o.steps.size(), 5u);
  EXPECT_EQ(o.steps[0].count, 3);
  EXPECT_EQ(o.steps[2].x, 10);
  EXPECT_EQ(o.steps[2].y, 20);
  EXPECT_EQ(o.steps[4].text, u"ab");

  const char* form = "object F: TForm\n  ClientWidth = 50\n  ClientHeight = 40\nend\n";
  kx::Image image;
  std::vector<kx::formshot::Step> focus(1);
  focus[0].kind = kx::formshot::Step::Kind::Focus;
  focus[0].name = "Missing";
  EXPECT_FALSE(kx::formshot::Render(form, focus, &image, &error));
  EXPECT_NE(error.find("Missing"), std::string::npos);
  ASSERT_TRUE(kx::formshot::Render(form, {}, &image, &error)) << error;
  EXPECT_EQ(image.width, 50);
  EXPECT_EQ(image.height, 40);
}

TEST(GalleryTest, EventBindingsOfAnUnknownFormClassAreDropped) {
  const char* layout =
      "object Form1: TForm1\n"
      "  ClientWidth = 60\n"
      "  ClientHeight = 40\n"
      "  OnCreate = FormCreate\n"
      "  object Button1: TButton\n"
      "    Caption = 'x'\n"
      "    OnClick = Button1Click\n"
      "  end\n"
      "end\n";
  kx::Image image;
  std::string error;
  EXPECT_TRUE(kx::formshot::Render(layout, {}, &image, &error)) << error;
}

}  // namespace
