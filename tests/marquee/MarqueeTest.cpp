// The marquee on the headless display: its defaults, the worked example's dot positions,
// the tick sequence on the virtual clock, painting, styles and layout descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/controls/ExtCtrls.h"
#include "framework/controls/Forms.h"
#include "framework/controls/Register.h"
#include "framework/controls/StdCtrls.h"
#include "framework/core/Streaming.h"
#include "framework/core/Timer.h"
#include "marquee/GPBrush.h"
#include "marquee/Marquee.h"
#include "marquee/Register.h"
#include "platform/display/Display.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"
#include "support/Artifacts.h"
#include "support/HeadlessUi.h"

namespace {

// Copies the float's bits into an integer so that tests can compare a float value exactly, bit for
// bit, rather than with a tolerance.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class MarqueeTest : public kx::test::HeadlessUiTest {
 protected:
  // Every test starts with the marquee classes registered and a red 445x417 form. Any area the
  // marquee fails to cover or to paint shows as red.
  void SetUp() override {
    HeadlessUiTest::SetUp();
    RegisterMarqueeClasses();
    form = new TForm(nullptr);
    form->SetColor(clRed);
    form->SetClientWidth(445);
    form->SetClientHeight(417);
  }
  void TearDown() override {
    // On failure, the screen is saved under the test's name for inspection.
    if (HasFailure()) Save(::testing::UnitTest::GetInstance()->current_test_info()->name());
    HeadlessUiTest::TearDown();
  }

  // The wizard's instance: 445 x 417, white fill with a white border, black dots.
  TMarquee* AddWizardMarquee() {
    // The fill uses no gradient, mirror, glow, shadow or rounding, and the border is white. The
    // control's background is therefore uniformly white, with only the black dots differing.
    TMarquee* m = new TMarquee(form);
    m->SetParent(form);
    m->SetBounds(0, 0, 445, 417);
    TBackgroundFill* f = m->Fill();
    f->SetColor(clWhite);
    f->SetColorMirror(clNone);
    f->SetColorMirrorTo(clNone);
    f->SetGradientType(gtSolid);
    f->SetGradientMirrorType(gtSolid);
    f->SetBorderColor(clWhite);
    f->SetRounding(0);
    f->SetShadowOffset(0);
    f->SetGlow(gmNone);
    m->Bullets()->SetColor(clBlack);
    return m;
  }
  static void Save(const std::string& name) {
    kx::test::SaveTestImage(kx::headless::Screenshot(), name);
  }
};

TEST_F(MarqueeTest, StartsWithItsDocumentedValues) {
  TMarquee* m = new TMarquee(form);
  EXPECT_EQ(m->Width(), 400);
  EXPECT_EQ(m->Height(), 20);
  EXPECT_EQ(m->Position(), 0.0f);
  EXPECT_EQ(m->AnimationFactor(), 3.0f);
  EXPECT_EQ(m->AnimationStep(), 10.0f);
  // The stretch factor is compared by bit pattern.
  EXPECT_EQ(Bits(m->AnimationStretchFactor()), 0x3FD9999Au);
  EXPECT_TRUE(m->Animate());
  EXPECT_FALSE(m->Transparent());
  EXPECT_TRUE(m->DoubleBuffered());
  EXPECT_TRUE(m->TabStop());
  EXPECT_EQ(m->GetComponentStyle(), tsClassicBlue);
  EXPECT_EQ(m->AnimationTimer()->Interval(), 10u);
  EXPECT_TRUE(m->AnimationTimer()->Enabled());
  const TMarqueeBullets* b = m->Bullets();
  EXPECT_EQ(b->Count(), 6);
  EXPECT_EQ(b->Width(), 10);
  EXPECT_EQ(b->Height(), 10);
  EXPECT_EQ(b->Spacing(), 3);
  EXPECT_EQ(b->BorderColor(), clNone);
  EXPECT_EQ(b->Color(), TColor(0xE16941));
  EXPECT_EQ(b->Opacity(), 255);
  EXPECT_EQ(b->Shape(), bsEllipse);
  // At run time no default style: the fill's own silver-to-grey gradient.
  EXPECT_EQ(m->Fill()->Color(), clSilver);
  EXPECT_EQ(m->Fill()->GradientType(), gtVertical);
}

TEST_F(MarqueeTest, DotPositionsMatchTheWorkedExample) {
  TMarquee* m = AddWizardMarquee();
  // In this 445x417 layout the row is 77 wide and positions wrap beyond 261.
  EXPECT_EQ(m->RowWidth(), 77.0f);
  EXPECT_EQ(m->WrapBound(), 261.0f);
  // Each row gives a position and the expected left edge of each of the 6 dots. At position 0 the
  // dots are exactly 13 apart, that is width 10 plus spacing 3. At other positions the gaps grow,
  // and the far dots are spread the most.
  struct Row {
    float p;
    double x[6];
  } table[] = {
      {-261, {-1022.935, -818.731, -629.776, -456.070, -297.614, -154.407}},
      {-40, {94.977, 117.415, 137.516, 155.280, 168.550, 181.550}},
      {0, {156.550, 169.550, 182.550, 195.550, 208.550, 221.550}},
      {130, {286.550, 306.620, 334.548, 370.071, 413.190, 463.905}},
      {261, {493.856, 598.411, 718.216, 853.270, 1003.574, 1169.127}},
  };
  for (const Row& row : table) {
    m->SetPosition(row.p);
    ASSERT_EQ(m->Position(), row.p);  // 261 is the bound itself and stays
    for (int i = 0; i < 6; ++i) {
      TGPRectF r = m->BulletRect(i);
      EXPECT_NEAR(r.X, row.x[i], 0.0006) << "P " << row.p << " dot " << i;
      EXPECT_EQ(r.Y, 203.0f);
      EXPECT_EQ(r.Width, 10.0f);
    }
  }
}

// Each tick moves by step / factor = 10 / 3 = 3.3333. After 78 ticks the row is at 259.99985,
// still within 261, so tick 79 passes the bound and wraps to -261. From there the 522 units back
// to the bound take 522 / 3.3333 = 156.6, so 157 ticks between wraps.
TEST_F(MarqueeTest, TicksOnTheVirtualClockWrapAtTick79ThenEvery157) {
  TMarquee* m = AddWizardMarquee();
  ShowForm();
  std::vector<float> positions;
  int firstWrap = 0, secondWrap = 0, thirdWrap = 0;
  float beforeWrap = 0;
  // 79 + 2*157 + 1 ticks are enough to see the first three wraps.
  for (int tick = 1; tick <= 79 + 2 * 157 + 1; ++tick) {
    const float before = m->Position();
    kx::headless::Tick(10);
    positions.push_back(m->Position());
    // A drop in position can only come from a wrap, since the step here is positive.
    if (m->Position() < before) {
      if (!firstWrap) {
        firstWrap = tick;
        beforeWrap = before;
      } else if (!secondWrap) {
        secondWrap = tick;
      } else if (!thirdWrap) {
        thirdWrap = tick;
      }
    }
  }
  EXPECT_EQ(positions[0], 3.3333333f);
  EXPECT_EQ(positions[1], 6.6666665f);
  EXPECT_EQ(positions[2], 10.0f);
  EXPECT_EQ(firstWrap, 79);
  EXPECT_NEAR(beforeWrap, 259.99985f, 1e-4);
  // positions[78] holds the result of tick 79, the first wrap.
  EXPECT_EQ(positions[78], -261.0f);
  EXPECT_EQ(secondWrap - firstWrap, 157);
  EXPECT_EQ(thirdWrap - secondWrap, 157);
}

TEST_F(MarqueeTest, TheStepRules) {
  TMarquee* m = AddWizardMarquee();
  m->SetAnimate(false);
  struct Case {
    float step, factor, start, expected;
  } cases[] = {
      {0.005f, 3, 5, 5},  // below 0.01: the row stays
      {-0.005f, 3, 5, 5},
      {0.02f, 3, 5, 5.01f},         // step / factor below 0.01: at least 0.01 a tick
      {-10, 3, 0, -3.3333333f},     // a negative step moves left
      {-10, 3, -300, -303.33333f},  // and never wraps
      {10, 3, 259.99985f, -261},    // moving right past the bound wraps
  };
  for (const Case& c : cases) {
    m->SetAnimationStep(c.step);
    m->SetAnimationFactor(c.factor);
    m->SetPosition(c.start);
    m->AnimationTick();
    EXPECT_FLOAT_EQ(m->Position(), c.expected) << c.step << " from " << c.start;
  }
  // Setting the position to the bound itself keeps it. Anything above wraps to -261, while any
  // value below is taken as given, however far left.
  m->SetPosition(261.0f);
  EXPECT_EQ(m->Position(), 261.0f);
  m->SetPosition(261.0001f);
  EXPECT_EQ(m->Position(), -261.0f);
  m->SetPosition(-5000.0f);
  EXPECT_EQ(m->Position(), -5000.0f);
  m->SetPosition(10);
  // Step moves by the given amount directly, with no division by the factor.
  m->Step(2.5f);
  EXPECT_EQ(m->Position(), 12.5f);
}

TEST_F(MarqueeTest, AnimateFalseStopsTheTimerAndTheRowStays) {
  TMarquee* m = AddWizardMarquee();
  ShowForm();
  kx::headless::Tick(30);
  const float p = m->Position();
  m->SetAnimate(false);
  // Turning animation off disables the timer, so virtual time passes without moving the row.
  // Turning it back on resumes movement on the next tick.
  EXPECT_FALSE(m->AnimationTimer()->Enabled());
  kx::headless::Tick(100);
  EXPECT_EQ(m->Position(), p);
  m->SetAnimate(true);
  kx::headless::Tick(10);
  EXPECT_GT(m->Position(), p);
}

TEST_F(MarqueeTest, AFactorOfZeroOrAWidthOfZeroStaysFinite) {
  TMarquee* m = AddWizardMarquee();
  // A factor of 0 must not give infinite or NaN positions, even over many ticks.
  m->SetAnimationFactor(0);
  for (int i = 0; i < 200; ++i) {
    m->AnimationTick();
    ASSERT_TRUE(std::isfinite(m->Position()));
  }
  m->SetAnimationFactor(3);
  // A zero-width control must still give finite dot rects.
  m->SetBounds(0, 0, 0, 417);
  m->SetPosition(-30);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(std::isfinite(m->BulletRect(i).X));
  ShowForm();
  kx::headless::Tick(50);
  // The largest float step must not overflow the position into infinity, even over two ticks.
  m->SetAnimationStep(std::numeric_limits<float>::max());
  m->AnimationTick();
  m->AnimationTick();
  EXPECT_TRUE(std::isfinite(m->Position()));
}

// At position 0 every dot sits 13 further right than the previous one, for any stretch factor.
TEST_F(MarqueeTest, AtPositionZeroNoDotIsDisplacedWhateverTheStretch) {
  TMarquee* m = AddWizardMarquee();
  for (float stretch : {0.1f, 1.0f, 1.7f, 5.0f}) {
    m->SetAnimationStretchFactor(stretch);
    const TGPRectF first = m->BulletRect(0);
    for (int i = 1; i < 6; ++i)
      EXPECT_FLOAT_EQ(m->BulletRect(i).X - first.X, 13.0f * i) << stretch;
  }
}

TEST_F(MarqueeTest, PaintsTheWizardFillAndBlackDots) {
  TMarquee* m = AddWizardMarquee();
  ShowForm();
  kx::Image img = kx::headless::Screenshot();
  ASSERT_EQ(img.width, 445);
  // Dot centres at P = 0: x = 161.55 + 13 i, y = 208.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(img.ColorAt(161 + 13 * i, 208), RGB(0, 0, 0)) << i;
  // Column 168 lies between dot 0's right edge at 166.55 and dot 1's left edge at 169.55.
  EXPECT_EQ(img.ColorAt(168, 208), RGB(255, 255, 255));  // the gap between dots
  EXPECT_EQ(img.ColorAt(0, 0), RGB(255, 255, 255));      // fill and border cover the form
  EXPECT_EQ(img.ColorAt(444, 416), RGB(255, 255, 255));
  EXPECT_EQ(img.ColorAt(100, 100), RGB(255, 255, 255));
  (void)m;
}

TEST_F(MarqueeTest, PicturesAtSeveralTicks) {
  AddWizardMarquee();
  ShowForm();
  int done = 0;
  for (int tick : {0, 20, 60, 78, 79, 100, 150}) {
    // The virtual clock advances 10 ms per tick since the previous sample.
    kx::headless::Tick(uint32_t(tick - done) * 10);
    done = tick;
    Save("marquee_tick_" + std::to_string(tick));
    kx::Image img = kx::headless::Screenshot();
    int ink = 0;
    // Counts non-white pixels along the dots' centre row y = 208.
    for (int x = 0; x < 445; ++x)
      ink += img.ColorAt(x, 208) != RGB(255, 255, 255);
    // At tick 78 the row has left on the right; at 79 it wrapped to the far left.
    if (tick == 0) {
      EXPECT_GT(ink, 40);
    }
    if (tick == 78 || tick == 79) {
      EXPECT_EQ(ink, 0) << tick;
    }
  }
}

// A step invalidates only where the row was and is, in the band of rows it can touch, and
// what ticks leave on the screen (through the band, the spreading at the side and the wrap)
// is exactly what painting the whole control again gives, whatever the bullets' shape.
TEST_F(MarqueeTest, ATickRepaintsOnlyWhereTheRowWasAndIsAndLeavesWhatAWholeRepaintWould) {
  struct Case {
    TMarqueeBulletShape shape;
    int size;
    TColor border;
  };
  for (const Case& c :
       {Case{bsEllipse, 0, clNone}, Case{bsRectangle, 13, clBlue}, Case{bsTriangle, 17, clRed}}) {
    TMarquee* m = AddWizardMarquee();
    if (c.size) {
      m->Bullets()->SetWidth(c.size);
      m->Bullets()->SetHeight(c.size);
    }
    m->Bullets()->SetShape(c.shape);
    m->Bullets()->SetBorderColor(c.border);
    ShowForm();
    const TGPRectF row = m->BulletRect(0);
    const TGPRectF last = m->BulletRect(m->Bullets()->Count() - 1);
    m->Step(1.5f);
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(m->Handle(), &dirty, FALSE)) << int(c.shape);
    // After a step of 1.5, the dirty rect must cover the old row and the row 1.5 further right,
    // with small margins. It may not exceed the row's span by more than 10 pixels horizontally or
    // its height by more than 8, so only the band is repainted.
    EXPECT_LE(dirty.left, int(row.X) - 1);
    EXPECT_GE(dirty.right, int(last.X + last.Width + 1.5f) + 2);
    EXPECT_LE(dirty.right - dirty.left, int(last.X + last.Width - row.X) + 10) << int(c.shape);
    EXPECT_LE(dirty.top, int(row.Y) - 1);
    EXPECT_GE(dirty.bottom, int(row.Y + row.Height) + 2);
    EXPECT_LE(dirty.bottom - dirty.top, int(row.Height) + 8) << int(c.shape);
    // Flushes the pending repaint before the tick-by-tick comparison.
    kx::headless::Tick(0);
    // From 200 each tick adds 3.3333. 18 ticks reach 260, tick 19 reaches 263.3 and wraps to -261,
    // and the remaining ticks bring the row in from the left.
    m->SetPosition(200.0f);  // 60 ticks: out to the right, the wrap, in from the left
    for (int n = 0; n < 60; ++n) {
      kx::headless::Tick(10);
      const kx::Image ticked = kx::headless::Screenshot();
      // The whole-control repaint after each tick must give exactly the pixels the incremental
      // repaint left.
      m->Invalidate();
      kx::headless::Tick(0);
      const kx::Image whole = kx::headless::Screenshot();
      ASSERT_EQ(ticked.pixels, whole.pixels) << "shape " << int(c.shape) << ", tick " << n;
    }
    // Deleting the marquee leaves the next case's marquee alone on the form.
    delete m;
  }
}

// A control no taller than its row's band and narrower than the row: every tick asks for
// the whole control again. A new fill in the same frame as a tick still shows at once, and
// not what was kept under the row before.
TEST_F(MarqueeTest, AFillChangedBetweenTwoTicksShowsEvenWhereTheRowMoved) {
  TMarquee* m = AddWizardMarquee();
  // A 30x12 control is narrower than the 77-wide row and no taller than its band. After 3 ticks
  // the fill turns red, and the next tick's repaint must show red everywhere the row is not,
  // matching a full repaint.
  m->SetBounds(10, 10, 30, 12);
  ShowForm();
  kx::headless::Tick(30);
  m->Fill()->SetColor(clRed);
  kx::headless::Tick(10);
  const kx::Image ticked = kx::headless::Screenshot();
  m->Invalidate();
  kx::headless::Tick(0);
  EXPECT_EQ(ticked.pixels, kx::headless::Screenshot().pixels);
  int red = 0;
  for (int y = 10; y < 22; ++y)
    for (int x = 10; x < 40; ++x)
      red += ticked.ColorAt(x, y) == RGB(255, 0, 0);
  EXPECT_GT(red, 30);
}

TEST_F(MarqueeTest, TransparentShowsTheParentBetweenTheDots) {
  TMarquee* m = AddWizardMarquee();
  m->SetTransparent(true);
  ShowForm();
  kx::Image img = kx::headless::Screenshot();
  // With transparency on, the red form shows both away from the dots and in the gap at 168, while
  // the dot at 161 stays black. Turning transparency off brings the white fill back.
  EXPECT_EQ(img.ColorAt(100, 100), RGB(255, 0, 0));
  EXPECT_EQ(img.ColorAt(168, 208), RGB(255, 0, 0));
  EXPECT_EQ(img.ColorAt(161, 208), RGB(0, 0, 0));
  m->SetTransparent(false);
  kx::headless::Tick(0);
  EXPECT_EQ(kx::headless::Screenshot().ColorAt(100, 100), RGB(255, 255, 255));
}

TEST_F(MarqueeTest, TransparentShowsTheParentsWindowlessChildrenAtTheRightPlace) {
  TLabel* label = new TLabel(form);
  label->SetParent(form);
  label->SetAutoSize(false);
  label->SetColor(clBlue);
  // The label covers 40..89 by 40..59 and the marquee 20..219 by 30..129. A point inside the label
  // must show blue, and points outside it must show the form's red. The parent's windowless
  // children are thus drawn offset into the marquee's coordinates.
  label->SetBounds(40, 40, 50, 20);
  TMarquee* m = new TMarquee(form);
  m->SetParent(form);
  m->SetBounds(20, 30, 200, 100);
  m->SetTransparent(true);
  m->SetAnimate(false);
  ShowForm();
  kx::Image img = kx::headless::Screenshot();
  EXPECT_EQ(img.ColorAt(45, 45), RGB(0, 0, 255));  // the label, through the marquee
  EXPECT_EQ(img.ColorAt(95, 45), RGB(255, 0, 0));  // right of it: the form's colour
  EXPECT_EQ(img.ColorAt(25, 35), RGB(255, 0, 0));
}

// A transparent marquee without dots over a panel: what shows is what the panel painted
// there, its bevel and its caption, pixel for pixel.
TEST_F(MarqueeTest, TransparentShowsTheParentsPaintBevelAndCaption) {
  TPanel* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(40, 50, 300, 120);
  panel->SetBevelWidth(2);
  panel->SetCaption(u"Busy downloading");
  ShowForm();
  const kx::Image alone = kx::headless::Screenshot();

  TMarquee* m = new TMarquee(form);
  m->SetParent(panel);
  m->SetBounds(0, 0, 300, 120);
  m->SetTransparent(true);
  m->SetAnimate(false);
  // With neither dot colour set, the marquee draws nothing of its own. The covered screen must
  // therefore equal the panel alone in every pixel.
  m->Bullets()->SetColor(clNone);
  m->Bullets()->SetBorderColor(clNone);
  kx::headless::Tick(0);
  const kx::Image covered = kx::headless::Screenshot();
  int differing = 0, ink = 0;
  for (int y = 50; y < 170; ++y)
    for (int x = 40; x < 340; ++x) {
      differing += covered.At(x, y) != alone.At(x, y);
      // Counts dark pixels in the panel's area to confirm that the caption was drawn and that the
      // comparison is not trivially between blank areas.
      ink += GetRValue(alone.ColorAt(x, y)) < 100;
    }
  EXPECT_GT(ink, 30);  // the caption is there to be seen
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(covered.ColorAt(100, 50), alone.ColorAt(100, 50));  // the bevel's top edge
}

TEST_F(MarqueeTest, ShapesAndCustomDots) {
  TMarquee* m = AddWizardMarquee();
  m->SetAnimate(false);
  std::vector<int> calls;
  m->SetOnCustomBulletShape(
      TMarqueeCustomBulletShape([&](TObject* sender, TGPGraphics* g, int index, TGPRectF r) {
        EXPECT_EQ(sender, m);
        calls.push_back(index);
        TGPSolidBrush green(0xFF00FF00);
        g->FillRectangle(&green, r);
      }));
  // With the custom shape, the handler is called once for each of the 6 dots in index order, with
  // the marquee as sender. The green it paints at 157,204 lies inside dot 0's rect.
  m->Bullets()->SetShape(bsCustom);
  ShowForm();
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(kx::headless::Screenshot().ColorAt(157, 204), RGB(0, 255, 0));
  // Neither colour: nothing at all, not even the custom dots.
  calls.clear();
  // The border colour is clNone here, since AddWizardMarquee leaves the default. Setting the fill
  // colour to clNone too skips the dots completely, handler included.
  m->Bullets()->SetColor(clNone);
  kx::headless::Tick(0);
  EXPECT_TRUE(calls.empty());
  // Without a handler a custom shape draws nothing.
  m->Bullets()->SetColor(clBlack);
  m->SetOnCustomBulletShape(TMarqueeCustomBulletShape());
  m->Invalidate();
  kx::headless::Tick(0);
  EXPECT_EQ(kx::headless::Screenshot().ColorAt(161, 208), RGB(255, 255, 255));
  // Rectangles and triangles with an outline.
  m->Bullets()->SetShape(bsRectangle);
  m->Bullets()->SetBorderColor(clRed);
  kx::headless::Tick(0);
  kx::Image img = kx::headless::Screenshot();
  // 160,207 is inside the first rectangle. 157,203 is on its outline at the top-left, so it is
  // mostly red there.
  EXPECT_EQ(img.ColorAt(160, 207), RGB(0, 0, 0));
  EXPECT_GT(GetRValue(img.ColorAt(157, 203)), 100);  // the red outline
  EXPECT_LT(GetGValue(img.ColorAt(157, 203)), 100);
  m->Bullets()->SetShape(bsTriangle);
  kx::headless::Tick(0);
  img = kx::headless::Screenshot();
  Save("marquee_triangles");
  // The triangle is narrow near the top: its top-left corner 157,205 lies outside it, while
  // 161,211, low in the middle, lies inside.
  EXPECT_EQ(img.ColorAt(161, 211), RGB(0, 0, 0));        // low in the middle: inside
  EXPECT_EQ(img.ColorAt(157, 205), RGB(255, 255, 255));  // top-left corner: outside
  // With 0 bullets the row paints nothing.
  m->Bullets()->SetCount(0);
  kx::headless::Tick(0);
  EXPECT_EQ(kx::headless::Screenshot().ColorAt(161, 211), RGB(255, 255, 255));
}

TEST_F(MarqueeTest, AHiddenMarqueeRestsAndItsRowCatchesUpWhenShownAgain) {
  TMarquee* m = AddWizardMarquee();
  int paints = 0;
  m->Bullets()->SetShape(bsCustom);
  m->SetOnCustomBulletShape(TMarqueeCustomBulletShape(
      [&](TObject*, TGPGraphics*, int i, TGPRectF) { paints += i == 0; }));
  // A twin that is never hidden shows where the row would have been.
  TMarquee* twin = AddWizardMarquee();
  // The twin sits below m and is never hidden, so its position shows where m would be if it had
  // kept ticking.
  twin->SetTop(430);
  twin->SetHeight(20);
  ShowForm();
  EXPECT_EQ(paints, 1);
  m->SetVisible(false);
  kx::headless::Tick(10);  // the first tick finds it hidden: its timer rests from here
  const float rested = m->Position();
  kx::headless::Tick(500);
  EXPECT_EQ(m->Position(), rested) << "a hidden row does not tick";
  EXPECT_EQ(paints, 1);
  m->SetVisible(true);
  // Showing m again sets its position to the twin's at once, before any tick. Its next paint then
  // draws the row once, and later ticks keep the two equal.
  EXPECT_EQ(m->Position(), twin->Position()) << "shown again, it stands where it would have";
  kx::headless::Tick(0);
  EXPECT_EQ(paints, 2);
  kx::headless::Tick(100);
  EXPECT_EQ(m->Position(), twin->Position()) << "and moves on in step";
}

TEST_F(MarqueeTest, ARowUnderAHiddenParentRestsUntilTheParentShows) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 445, 417);
  // The marquee itself is visible, but its panel is hidden, so it rests just as a hidden marquee
  // does. Showing the panel brings it level with the twin.
  panel->SetVisible(false);
  TMarquee* m = new TMarquee(form);
  m->SetParent(panel);
  m->SetBounds(0, 0, 445, 417);
  TMarquee* twin = AddWizardMarquee();
  twin->SetTop(430);
  twin->SetHeight(20);
  ShowForm();
  kx::headless::Tick(10);
  const float rested = m->Position();
  kx::headless::Tick(300);
  EXPECT_EQ(m->Position(), rested);
  panel->SetVisible(true);
  EXPECT_EQ(m->Position(), twin->Position());
  kx::headless::Tick(50);
  EXPECT_EQ(m->Position(), twin->Position());
}

TEST_F(MarqueeTest, StylesAndColourTones) {
  TMarquee* m = new TMarquee(form);
  // The default style gives a white solid fill with a 0x908070 border and dots.
  m->ApplyDefaultStyle();
  EXPECT_EQ(m->Fill()->Color(), TColor(0xFFFFFF));
  EXPECT_EQ(m->Fill()->GradientType(), gtSolid);
  EXPECT_EQ(m->Fill()->BorderColor(), TColor(0x908070));
  EXPECT_EQ(m->Bullets()->Color(), TColor(0x908070));

  m->SetComponentStyle(tsRibbonBlue);
  EXPECT_EQ(m->GetComponentStyle(), tsRibbonBlue);
  EXPECT_EQ(m->Fill()->Color(), TColor(0xFAF1E9));
  EXPECT_EQ(m->Fill()->ColorTo(), TColor(0xEDD8C7));
  EXPECT_EQ(m->Fill()->ColorMirror(), TColor(0xEDD8C7));
  EXPECT_EQ(m->Fill()->ColorMirrorTo(), TColor(0xFFF2E7));
  EXPECT_EQ(m->Fill()->GradientType(), gtVertical);
  EXPECT_EQ(m->Fill()->GradientMirrorType(), gtVertical);
  EXPECT_EQ(m->Bullets()->Color(), TColor(0xAAD9FF));

  // Styles set only the properties they list. The horizontal gradient chosen here survives
  // tsModernWhite, and tsCustom changes nothing.
  m->Fill()->SetGradientType(gtHorizontal);
  m->SetComponentStyle(tsModernWhite);
  EXPECT_EQ(m->Fill()->ColorMirror(), clNone);
  EXPECT_EQ(m->Fill()->GradientType(), gtHorizontal);  // not listed: kept
  EXPECT_EQ(m->Fill()->BorderColor(), TColor(0xD4D4D4));
  EXPECT_EQ(m->Bullets()->BorderColor(), TColor(0xF2E1D5));

  m->SetComponentStyle(tsCustom);
  EXPECT_EQ(m->GetComponentStyle(), tsCustom);
  EXPECT_EQ(m->Fill()->BorderColor(), TColor(0xD4D4D4));

  m->SetComponentStyle(tsSystem);
  EXPECT_EQ(m->Fill()->Color(), clBtnFace);
  EXPECT_EQ(m->Bullets()->Color(), clInactiveCaption);

  // Colour tones map as follows. Background's first colour sets the fill colour and mirror end
  // colour. Its second sets both the fill and bullet borders. Selected's first sets the dot
  // colour.
  TColorTones tones;
  tones.Background = {TColor(0x111111), TColor(0x222222), clNone};
  tones.Selected = {TColor(0x333333), clNone, clNone};
  m->SetColorTones(tones);
  EXPECT_EQ(m->Fill()->Color(), TColor(0x111111));
  EXPECT_EQ(m->Fill()->ColorMirrorTo(), TColor(0x111111));
  EXPECT_EQ(m->Fill()->BorderColor(), TColor(0x222222));
  EXPECT_EQ(m->Bullets()->BorderColor(), TColor(0x222222));
  EXPECT_EQ(m->Bullets()->Color(), TColor(0x333333));
}

TEST_F(MarqueeTest, AssignCopiesBulletsAndFillOnly) {
  TMarquee* a = new TMarquee(form);
  TMarquee* b = new TMarquee(form);
  a->Bullets()->SetCount(3);
  a->Fill()->SetColor(clLime);
  a->SetAnimationStep(99);
  // Assign copies the bullets and fill settings. The animation step keeps b's default of 10.
  b->Assign(a);
  EXPECT_EQ(b->Bullets()->Count(), 3);
  EXPECT_EQ(b->Fill()->Color(), clLime);
  EXPECT_EQ(b->AnimationStep(), 10.0f);
  TMarqueeBullets bullets(nullptr);
  bullets.SetWidth(4);
  // SetBullets copies the settings of a separate bullets object.
  b->SetBullets(&bullets);
  EXPECT_EQ(b->Bullets()->Width(), 4);
}

TEST_F(MarqueeTest, ReadsTheWizardsLayoutWithoutApplyingTheStoredStyle) {
  const char* layout =
      "object Form1: TForm\n"
      "  object MarqueeUserSynchronization: TMarquee\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 445\n"
      "    Height = 417\n"
      "    Align = alClient\n"
      "    AnimationFactor = 3.000000000000000000\n"
      "    AnimationStep = 10.000000000000000000\n"
      "    AnimationStretchFactor = 1.700000047683716000\n"
      "    Bullets.Color = clBlack\n"
      "    ComponentStyle = 0\n"
      "    Fill.BorderColor = clWhite\n"
      "    Fill.Color = clWhite\n"
      "    Fill.ColorMirror = clNone\n"
      "    Fill.ColorMirrorTo = clNone\n"
      "    Fill.GradientMirrorType = gtSolid\n"
      "    Fill.GradientType = gtSolid\n"
      "    Fill.Glow = gmNone\n"
      "    Fill.Rounding = 0\n"
      "    Fill.ShadowOffset = 0\n"
      "  end\n"
      "end\n";
  TLayoutError err;
  // Reading the layout must keep the stored white fill rather than applying the style's colours.
  // The stretch factor read as text matches the default's bits exactly.
  ASSERT_TRUE(ReadComponentText(layout, form, &err)) << err.line << ": " << err.message;
  auto* m = dynamic_cast<TMarquee*>(form->FindComponent("MarqueeUserSynchronization"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Parent(), form);
  EXPECT_EQ(Bits(m->AnimationStretchFactor()), 0x3FD9999Au);
  EXPECT_EQ(m->Fill()->Color(), clWhite);
  EXPECT_EQ(m->Fill()->BorderColor(), clWhite);
  EXPECT_EQ(m->Fill()->GradientType(), gtSolid);
  EXPECT_EQ(m->Bullets()->Color(), clBlack);
  EXPECT_EQ(m->GetComponentStyle(), tsClassicBlue);
  // Writing back must round-trip the stored values. Neither the running position nor the internal
  // timer may be written.
  const std::string written = WriteComponentText(form);
  EXPECT_NE(written.find("AnimationStretchFactor = 1.7"), std::string::npos) << written;
  EXPECT_NE(written.find("AnimationFactor = 3"), std::string::npos);
  EXPECT_NE(written.find("ComponentStyle = 0"), std::string::npos);
  EXPECT_NE(written.find("Fill.GradientType = gtSolid"), std::string::npos);
  EXPECT_NE(written.find("Bullets.Color = clBlack"), std::string::npos);
  EXPECT_EQ(written.find("Position"), std::string::npos);
  EXPECT_EQ(written.find("TTimer"), std::string::npos);
}

TEST_F(MarqueeTest, ConstraintsLimitEverySizeAndAreStreamed) {
  const char* layout =
      "object Form1: TForm\n"
      "  object Busy: TMarquee\n"
      "    Width = 445\n"
      "    Height = 20\n"
      "    Constraints.MaxWidth = 300\n"
      "    Constraints.MinHeight = 50\n"
      "  end\n"
      "end\n";
  TLayoutError err;
  ASSERT_TRUE(ReadComponentText(layout, form, &err)) << err.line << ": " << err.message;
  auto* m = dynamic_cast<TMarquee*>(form->FindComponent("Busy"));
  ASSERT_NE(m, nullptr);
  // MaxWidth 300 cuts the stored width 445, and MinHeight 50 raises the stored height 20.
  EXPECT_EQ(m->Width(), 300);
  EXPECT_EQ(m->Height(), 50);
  const std::string written = WriteComponentText(form);
  EXPECT_NE(written.find("Constraints.MaxWidth = 300"), std::string::npos) << written;
  EXPECT_NE(written.find("Constraints.MinHeight = 50"), std::string::npos);
  EXPECT_EQ(written.find("Constraints.MinWidth"), std::string::npos);  // 0 is the default

  // A requested height of 10 is raised to the 50 minimum.
  m->SetBounds(0, 0, 100, 10);
  EXPECT_EQ(m->Width(), 100);
  EXPECT_EQ(m->Height(), 50);
  m->Constraints()->SetMinWidth(120);  // applies to the current size at once
  EXPECT_EQ(m->Width(), 120);
  m->Constraints()->SetMaxWidth(110);  // a maximum below the minimum lowers it
  EXPECT_EQ(m->Constraints()->MinWidth(), 110);
  EXPECT_EQ(m->Width(), 110);
  m->Constraints()->SetMaxHeight(200);
  m->SetParent(form);
  // Client alignment would give the full 445x417 client area, but the limits cut that to 110 by
  // 200.
  m->SetAlign(alClient);  // alignment goes through the limits too
  EXPECT_EQ(m->Width(), 110);
  EXPECT_EQ(m->Height(), 200);
  // A negative minimum is stored as 0.
  m->Constraints()->SetMinHeight(-5);
  EXPECT_EQ(m->Constraints()->MinHeight(), 0);
}

// A form with handlers for the marquee's mouse-activation and drag events.
class TEventForm : public TForm {
 public:
  // Registers each handler under a name, so that layout text such as OnDragDrop = Drop can bind to
  // it when read.
  explicit TEventForm(TComponent* owner) : TForm(owner) {
    RegisterMethod("Activate", TMouseActivateEvent::Bind(this, &TEventForm::Activate, "Activate"));
    RegisterMethod("Drop", TDragDropEvent::Bind(this, &TEventForm::Drop, "Drop"));
    RegisterMethod("Over", TDragOverEvent::Bind(this, &TEventForm::Over, "Over"));
    RegisterMethod("Start", TStartDragEvent::Bind(this, &TEventForm::Start, "Start"));
    RegisterMethod("End", TEndDragEvent::Bind(this, &TEventForm::End, "End"));
  }
  void Activate(TObject*, TMouseButton button, TShiftState, int, int, int hitTest,
                TMouseActivate& answer) {
    log.push_back("activate " + std::to_string(int(button)) + " " + std::to_string(hitTest));
    // Answers the activation query with no activation, and logs the button and hit-test code it
    // received.
    answer = maNoActivate;
  }
  void Drop(TObject*, TObject* source, int x, int y) {
    log.push_back("drop " + std::to_string(source == this) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  }
  void Over(TObject*, TObject*, int, int, TDragState state, bool& accept) {
    log.push_back("over " + std::to_string(int(state)) + " " + std::to_string(accept));
    // Accepts a drag unless it is leaving, and logs the state together with the incoming accept
    // flag.
    accept = state != dsDragLeave;
  }
  void Start(TObject*, TObject*& dragObject) {
    log.push_back("start");
    // Makes the form itself the drag object, which the test then checks.
    dragObject = this;
  }
  void End(TObject*, TObject* target, int, int) {
    // A null target means that the drag ended without a drop.
    log.push_back(std::string("end ") + (target ? "dropped" : "cancelled"));
  }
  std::vector<std::string> log;
};

TEST_F(MarqueeTest, MouseActivateAndDragEventsAreStreamedAndRaised) {
  TEventForm* root = new TEventForm(form);
  const char* layout =
      "object Form2: TForm\n"
      "  object Busy: TMarquee\n"
      "    OnMouseActivate = Activate\n"
      "    OnDragDrop = Drop\n"
      "    OnDragOver = Over\n"
      "    OnStartDrag = Start\n"
      "    OnEndDrag = End\n"
      "  end\n"
      "end\n";
  TLayoutError err;
  ASSERT_TRUE(ReadComponentText(layout, root, &err)) << err.line << ": " << err.message;
  auto* m = dynamic_cast<TMarquee*>(root->FindComponent("Busy"));
  ASSERT_NE(m, nullptr);
  const std::string written = WriteComponentText(root);
  for (const char* line : {"OnMouseActivate = Activate", "OnDragDrop = Drop", "OnDragOver = Over",
                           "OnStartDrag = Start", "OnEndDrag = End"})
    EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;

  m->SetParent(form);
  ShowForm();
  // The message's lParam carries the hit-test code 1 in its low word and the mouse message in its
  // high word. The log shows the right button as 1 and hit test 1.
  const LRESULT answer = m->Perform(WM_MOUSEACTIVATE, 0, LPARAM(WM_RBUTTONDOWN) << 16 | 1);
  EXPECT_EQ(answer, LRESULT(3));  // MA_NOACTIVATE
  EXPECT_TRUE(m->DragOver(root, 5, 6, dsDragEnter));
  EXPECT_FALSE(m->DragOver(root, 5, 6, dsDragLeave));
  m->DragDrop(root, 7, 8);
  TObject* dragged = nullptr;
  m->DoStartDrag(dragged);
  EXPECT_EQ(dragged, root);
  m->DoEndDrag(nullptr, 0, 0);
  // The log shows dsDragEnter as state 0 and dsDragLeave as 1, each arriving with accept already
  // true. The drop reports the form as the source, at 7,8.
  EXPECT_EQ(root->log, (std::vector<std::string>{"activate 1 1", "over 0 1", "over 1 1",
                                                 "drop 1 7,8", "start", "end cancelled"}));

  // Without handlers: the default answer, and no drop is accepted.
  TMarquee* plain = new TMarquee(form);
  plain->SetParent(form);
  kx::headless::Tick(0);
  // With no handler, a left click gets the default activation answer, and no drag is accepted.
  EXPECT_EQ(plain->Perform(WM_MOUSEACTIVATE, 0, LPARAM(WM_LBUTTONDOWN) << 16 | 1),
            LRESULT(1));  // MA_ACTIVATE
  EXPECT_FALSE(plain->DragOver(root, 1, 1, dsDragMove));
}

}  // namespace
