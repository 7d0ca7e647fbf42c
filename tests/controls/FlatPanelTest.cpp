/*
 * Checks how TFlatPanel draws and behaves when it is loaded from layout text on a headless
 * display. Each test loads a form description, shows the form, takes a screenshot and reads pixels
 * at chosen form coordinates. The tests cover solid header bands, an overlay shown and hidden with
 * its child, client alignment inside bevels, bevel colours, a centred caption and owner drawing,
 * flat borders over a gradient, partial repaints, mouse enter and leave, and dragging a movable
 * panel. Pixel checks compare against the constants below, so the layout colour values must keep
 * rendering as exactly those RGB triples.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/FlatPanel.h"
#include "controls/HTMLLabel.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace kx::test {
namespace {

namespace hl = kx::headless;

// The header panel's Color integer in the first test must render as exactly this triple.
constexpr COLORREF kBand = RGB(0, 123, 206);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The fill of the Note label in kOverlay, which shows at (100,155) whenever the overlay is hidden.
constexpr COLORREF kYellow = RGB(254, 249, 211);

class FlatPanelTest : public ControlsTest {};

// Every pixel of the 445x65 panel must be the band colour, so no border, bevel line or theme edge
// may be drawn. Row 65 is the first row below the panel and must show the white form.
TEST_F(FlatPanelTest, HeaderBandIsASolidFillWithoutBorderOrBevel) {
  Load(
      "  object FlatPanel1: TFlatPanel\n"
      "    Left = 0\n    Top = 0\n    Width = 445\n    Height = 65\n"
      "    Anchors = [akLeft, akTop, akRight]\n    BorderType = fbtNone\n"
      "    BevelOuter = bvNone\n    Color = 13531904\n    TabOrder = 0\n"
      "    ThemeMode = ttmNone\n    TransparentXPThemes = False\n"
      "  end\n");
  ShowForm();
  const kx::Image img = Shot();
  // ASSERT stops at the first wrong pixel instead of reporting up to 445 × 65 = 28,925 failures.
  for (int y = 0; y < 65; ++y)
    for (int x = 0; x < 445; ++x)
      ASSERT_EQ(img.ColorAt(x, y), kBand) << x << "," << y;
  EXPECT_EQ(img.ColorAt(200, 65), kWhite);
}

// Note is declared before FlatPanel2, so the panel is created later and must paint above it. The
// note covers x 16..216 and y 150..180, and the overlay covers x 0..445 and y 82..499 once it is
// visible. Inner's Left and Top are relative to FlatPanel2, which puts it at form x 20..60 and y
// 102..132.
constexpr char kOverlay[] =
    "  object Note: THTMLLabel\n"
    "    Left = 16\n    Top = 150\n    Width = 200\n    Height = 30\n    AutoSize = False\n"
    "    Color = 13892094\n    ParentColor = False\n    Transparent = False\n"
    "    Caption = 'Step'\n"
    "  end\n"
    "  object FlatPanel2: TFlatPanel\n"
    "    Left = 0\n    Top = 82\n    Width = 445\n    Height = 417\n"
    "    BorderType = fbtNone\n    BevelOuter = bvNone\n    Color = clWhite\n"
    "    TabOrder = 3\n    TransparentXPThemes = False\n    Visible = False\n"
    "    object Inner: TFlatPanel\n"
    "      Left = 20\n      Top = 20\n      Width = 40\n      Height = 30\n"
    "      BevelOuter = bvNone\n      Color = clRed\n"
    "    end\n"
    "  end\n";

// The point (100,155) lies inside both the note and the overlay. It must show the note's yellow
// while the overlay is hidden and white while the overlay is shown.
TEST_F(FlatPanelTest, OverlayCoversTheStepsWhenShownAndGivesThemBackWhenHidden) {
  Load(kOverlay);
  ShowForm();
  auto* overlay = Find<TFlatPanel>("FlatPanel2");
  EXPECT_EQ(Shot().ColorAt(100, 155), kYellow) << "hidden at start";
  overlay->SetVisible(true);
  Pump();
  kx::Image img = Shot();
  Save(img, "controls_panel_overlay");
  EXPECT_EQ(img.ColorAt(100, 155), kWhite);
  // The point (30,112) lies inside Inner's red rectangle: x 20 + 10, and y 82 + 20 + 10.
  EXPECT_EQ(img.ColorAt(30, 82 + 30), RGB(255, 0, 0)) << "its child shows with it";
  // This is the overlay's bottom-right pixel (0 + 445 − 1, 82 + 417 − 1), so the check proves the
  // panel is painted to its full size with no border.
  EXPECT_EQ(img.ColorAt(444, 498), kWhite);
  overlay->SetVisible(false);
  Pump();
  img = Shot();
  EXPECT_EQ(img.ColorAt(100, 155), kYellow);
  // With the overlay hidden again, that point falls on the bare form, so it must be white rather
  // than red.
  EXPECT_EQ(img.ColorAt(30, 82 + 30), kWhite) << "the child went with the panel";
}

// P has no bevel, so C fills all of its 200x100 area. Q has a raised outer and a lowered inner
// bevel, each 3 wide, so D is inset by 3 + 3 = 6 on every side: x 6..194 and y 6..94, relative to
// Q.
TEST_F(FlatPanelTest, ClientAlignedChildGetsTheAdjustedClientRectangle) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 0\n    Top = 0\n    Width = 200\n    Height = 100\n"
      "    BevelOuter = bvNone\n"
      "    object C: TFlatPanel\n      Align = alClient\n      BevelOuter = bvNone\n    end\n"
      "  end\n"
      "  object Q: TFlatPanel\n"
      "    Left = 0\n    Top = 200\n    Width = 200\n    Height = 100\n"
      "    BevelOuter = bvRaised\n    BevelInner = bvLowered\n    BevelWidth = 3\n"
      "    object D: TFlatPanel\n      Align = alClient\n      BevelOuter = bvNone\n    end\n"
      "  end\n");
  ShowForm();
  EXPECT_EQ(Find<TFlatPanel>("C")->BoundsRect(), Rect(0, 0, 200, 100));
  EXPECT_EQ(Find<TFlatPanel>("D")->BoundsRect(), Rect(6, 6, 194, 94));
}

TEST_F(FlatPanelTest, BevelsUseTheButtonColoursAndShrinkInward) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 100\n    Height = 50\n"
      "    BevelOuter = bvRaised\n    BevelInner = bvLowered\n    Color = clWhite\n"
      "  end\n");
  ShowForm();
  const kx::Image img = Shot();
  Save(img, "controls_panel_bevels");
  // The panel spans x 10..109 and y 10..59. The outer raised bevel lies on the first and last row
  // and column, with highlight at top and left and shadow at right and bottom. The lowered inner
  // bevel lies one pixel further in, with those colours swapped.
  const COLORREF hi = Rgb(clBtnHighlight), sh = Rgb(clBtnShadow);
  EXPECT_EQ(img.ColorAt(50, 10), hi);   // outer top
  EXPECT_EQ(img.ColorAt(10, 30), hi);   // outer left
  EXPECT_EQ(img.ColorAt(109, 30), sh);  // outer right
  EXPECT_EQ(img.ColorAt(50, 59), sh);   // outer bottom
  EXPECT_EQ(img.ColorAt(50, 11), sh);   // inner top (lowered)
  EXPECT_EQ(img.ColorAt(108, 30), hi);  // inner right
  EXPECT_EQ(img.ColorAt(50, 30), kWhite);
}

TEST_F(FlatPanelTest, CaptionIsCentredAndOwnerDrawReplacesIt) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 200\n    Height = 50\n"
      "    BevelOuter = bvNone\n    Color = clWhite\n    Caption = 'Centre'\n"
      "  end\n");
  ShowForm();
  auto* panel = Find<TFlatPanel>("P");
  // InkBox bounds the pixels that differ from white inside the panel. The caption counts as
  // centred when the left and right gaps differ by at most 3 px and the top and bottom gaps by at
  // most 4 px.
  RECT ink = InkBox(Shot(), RECT{10, 10, 210, 60}, kWhite);
  ASSERT_GT(ink.right, ink.left);
  EXPECT_LE(std::abs((ink.left - 10) - (210 - ink.right)), 3);
  EXPECT_LE(std::abs((ink.top - 10) - (60 - ink.bottom)), 4);
  int paints = 0;
  // Once OwnerDraw is set, OnPaint must run at least once and no caption may be drawn, so the ink
  // box collapses to zero width.
  panel->SetOnPaint(TNotifyEvent([&](TObject*) { ++paints; }));
  panel->SetOwnerDraw(true);
  Pump();
  EXPECT_GT(paints, 0);
  ink = InkBox(Shot(), RECT{10, 10, 210, 60}, kWhite);
  EXPECT_EQ(ink.right, ink.left) << "no caption when owner-drawn";
}

TEST_F(FlatPanelTest, FlatBorderAndGradientBackground) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 160\n    Height = 40\n"
      "    BevelOuter = bvNone\n    BorderStyle = bsSingle\n    BorderType = fbtSunken\n"
      "    BorderColorShadow = clBlue\n    BorderColorHighlight = clYellow\n"
      "    BackgroundType = bgtHorzGradient\n    GradientStartColor = clBlack\n"
      "    GradientEndColor = clWhite\n    GradientSteps = 16\n"
      "  end\n");
  ShowForm();
  const kx::Image img = Shot();
  Save(img, "controls_panel_gradient");
  // The panel spans x 10..169 and y 10..49. With BorderType fbtSunken, the top edge takes
  // BorderColorShadow (blue) and the right edge takes BorderColorHighlight (yellow). The
  // horizontal black-to-white gradient makes red rise from left to right: below 40 at x 14, above
  // 215 at x 165, and increasing between x 60 and x 120.
  EXPECT_EQ(img.ColorAt(50, 10), RGB(0, 0, 255));
  EXPECT_EQ(img.ColorAt(169, 30), RGB(255, 255, 0));
  EXPECT_LT(GetRValue(img.ColorAt(14, 30)), 40);
  EXPECT_GT(GetRValue(img.ColorAt(165, 30)), 215);
  EXPECT_LT(GetRValue(img.ColorAt(60, 30)), GetRValue(img.ColorAt(120, 30)));
}

// A paint of part of the panel (a busy child asking for a band many times a second)
// leaves exactly what painting the whole panel gives, after the panel changed in between.
TEST_F(FlatPanelTest, APartialRepaintLeavesWhatAWholeRepaintWould) {
  // Both background kinds run through the same partial-repaint checks.
  for (const char* background : {"bgtColorFill", "bgtHorzGradient"}) {
    Load(std::string("  object P: TFlatPanel\n"
                     "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 200\n"
                     "    BevelOuter = bvRaised\n    BorderStyle = bsSingle\n"
                     "    BorderType = fbtSunken\n    Caption = 'Panel caption'\n"
                     "    BackgroundType = ") +
         background +
         "\n    GradientStartColor = clBlack\n    GradientEndColor = clWhite\n"
         "    GradientSteps = 16\n    Color = clAqua\n"
         "  end\n");
    ShowForm();
    TFlatPanel* p = Find<TFlatPanel>("P");
    ASSERT_NE(p, nullptr);
    // The colour changes before each set of bands, so a partial repaint must pick up the new
    // colour instead of matching an earlier paint.
    for (TColor c : {clYellow, clLime}) {
      p->SetColor(c);
      Pump();
      // The bands are in panel client coordinates. One strip runs across the middle, where a
      // centred caption falls; one vertical strip crosses the gradient; and the 10x10 bottom-right
      // corner touches the border.
      for (RECT band : {RECT{0, 90, 300, 104}, RECT{40, 0, 60, 200}, RECT{290, 190, 300, 200}}) {
        // The first shot follows an invalidation of only the band, with erase set. The second
        // follows an invalidation of the whole panel. The two pictures must match pixel for pixel.
        InvalidateRect(p->Handle(), &band, TRUE);
        const kx::Image part = Shot();
        p->Invalidate();
        const kx::Image whole = Shot();
        ASSERT_EQ(part.pixels, whole.pixels) << background << " " << band.left << "," << band.top;
      }
    }
    // Each pass deletes its panel before loading the next one, because both passes name the panel
    // P.
    delete p;
  }
}

// Moving to (50,30) enters the panel, which spans x 10..109 and y 10..59, and moving to (300,300)
// leaves it. Each event must fire exactly once.
TEST_F(FlatPanelTest, MouseEnterAndLeave) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 100\n    Height = 50\n"
      "  end\n");
  ShowForm();
  auto* panel = Find<TFlatPanel>("P");
  int enters = 0, leaves = 0;
  panel->SetOnMouseEnter(TNotifyEvent([&](TObject*) { ++enters; }));
  panel->SetOnMouseLeave(TNotifyEvent([&](TObject*) { ++leaves; }));
  hl::MouseMove(50, 30);
  EXPECT_TRUE(panel->MouseInControl());
  hl::MouseMove(300, 300);
  EXPECT_FALSE(panel->MouseInControl());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

// The press at (30,30) and the drag by (30,20) to (60,50) move the panel from (10,10) to (40,30).
// OnMove fires only once for the whole drag.
TEST_F(FlatPanelTest, MovablePanelFollowsTheMouseAndRaisesOnMove) {
  Load(
      "  object P: TFlatPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 100\n    Height = 50\n    Movable = True\n"
      "  end\n");
  ShowForm();
  auto* panel = Find<TFlatPanel>("P");
  int moves = 0;
  panel->SetOnMove(TNotifyEvent([&](TObject*) { ++moves; }));
  hl::MouseDown(30, 30);
  hl::MouseMove(60, 50);
  hl::MouseUp(60, 50);
  EXPECT_EQ(panel->Left(), 40);
  EXPECT_EQ(panel->Top(), 30);
  EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace kx::test
