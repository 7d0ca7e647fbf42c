// The caret's blinking as the user sees it and as it wakes the program: it blinks for ten
// seconds after the last key, click or text and then stays shown; in a window without the
// focus it is not shown. The message loop wakes for the caret at NextCaretToggle() only.
#include <ostream>
#include <string>

#include "platform/user/WindowSystem.h"
#include "support/HeadlessWindows.h"

namespace {

using kx::test::HeadlessTest;
using kx::test::ProbeWindow;
namespace hl = kx::headless;

constexpr uint64_t kBlinkForMs = 10000;

class CaretTest : public HeadlessTest {
 protected:
  void TearDown() override {
    SetCaretBlinkTime(530);
    HeadlessTest::TearDown();
  }

  // A white form that takes text, with a shown caret, 1 x 12 at (10, 5); returns the form.
  HWND FormWithCaret() {
    form_.fill = RGB(255, 255, 255);
    form_.handlers[WM_GETDLGCODE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
      return DLGC_WANTCHARS;
    };
    HWND f = MakeTopLevel(&form_, 50, 50);
    SetFocus(f);
    Pump();
    EXPECT_TRUE(CreateCaret(f, nullptr, 1, 12));
    SetCaretPos(10, 5);
    ShowCaret(f);
    return f;
  }

  // Whether the caret is in the picture (it inverts the white under it).
  static bool Drawn() { return hl::Screenshot().ColorAt(10, 8) == RGB(0, 0, 0); }
  static uint64_t NextWake() { return kx::ws::NextCaretToggle(); }
  static void AdvanceTo(uint64_t when) {
    const uint64_t now = GetTickCount64();
    if (when > now) hl::Tick(uint32_t(when - now));
  }

  // Follows the caret from now through every wake-up it asks for until it asks for none:
  // the picture changes at each wake-up and never between two. Returns the number of
  // changes and leaves the clock at the last one.
  int FollowTheBlinking() {
    int changes = 0;
    bool drawn = Drawn();
    for (uint64_t next = NextWake(); next != 0; next = NextWake()) {
      EXPECT_GT(next, GetTickCount64());
      AdvanceTo(next - 1);
      EXPECT_EQ(Drawn(), drawn) << "changed before its wake-up at " << next;
      AdvanceTo(next);
      EXPECT_NE(Drawn(), drawn) << "no change at its wake-up at " << next;
      drawn = !drawn;
      if (++changes > 1000) {
        ADD_FAILURE() << "blinks without end";
        break;
      }
    }
    return changes;
  }

  // The caret is shown now and for the next minute, and nothing wakes the program for it.
  void ExpectShownForGood(const std::string& when) {
    EXPECT_EQ(NextWake(), 0u) << when;
    EXPECT_EQ(kx::ws::NextTimerDue(kx::ws::CurrentQueue()), 0u) << when;
    for (int step = 0; step < 6; ++step) {
      EXPECT_TRUE(Drawn()) << when << ", " << step * 10 << " s on";
      hl::Tick(10000);
    }
  }

  ProbeWindow form_;
};

// The ten seconds can end in an "on" phase (530 ms: the 19th, from 9540 ms) or in an
// "off" one (470 ms: the 22nd, from 9870 ms), which then ends early.
class CaretTimeoutTest : public CaretTest, public ::testing::WithParamInterface<UINT> {};

TEST_P(CaretTimeoutTest, BlinksForTenSecondsAfterItIsMadeThenStaysShown) {
  const UINT blink = GetParam();
  SetCaretBlinkTime(blink);
  const uint64_t start = GetTickCount64();
  FormWithCaret();
  EXPECT_TRUE(Drawn());
  const int changes = FollowTheBlinking();
  const int phase = int(kBlinkForMs / blink);  // the phase the ten seconds end in
  const bool endsOn = phase % 2 == 0;
  EXPECT_EQ(changes, endsOn ? phase : phase + 1);
  EXPECT_EQ(GetTickCount64(), start + (endsOn ? uint64_t(phase) * blink : kBlinkForMs))
      << "the last change";
  ExpectShownForGood("after ten seconds");
}

INSTANTIATE_TEST_SUITE_P(Phases, CaretTimeoutTest, ::testing::Values(530u, 470u),
                         [](const auto& info) {
                           return info.param == 530u ? std::string("EndingInAnOnPhase")
                                                     : std::string("EndingInAnOffPhase");
                         });

// What the user does to the window makes a caret that stopped blink again.
struct Input {
  const char* name;
  void (*act)();
};
void PrintTo(const Input& input, std::ostream* os) {
  *os << input.name;
}

class CaretInputTest : public CaretTest, public ::testing::WithParamInterface<Input> {};

TEST_P(CaretInputTest, RestartsTheBlinkingForTenSeconds) {
  FormWithCaret();
  hl::Tick(20000);
  ASSERT_EQ(NextWake(), 0u) << "stopped";
  const uint64_t input = GetTickCount64();
  GetParam().act();
  EXPECT_TRUE(Drawn()) << "shown at once";
  EXPECT_EQ(NextWake(), input + 530) << "and blinks from there";
  hl::Tick(530);
  EXPECT_FALSE(Drawn());
  FollowTheBlinking();
  EXPECT_LE(GetTickCount64(), input + kBlinkForMs);
  ExpectShownForGood("ten seconds after the input");
}

INSTANTIATE_TEST_SUITE_P(Inputs, CaretInputTest,
                         ::testing::Values(Input{"Key", [] { hl::PressKey(VK_RIGHT); }},
                                           Input{"Click", [] { hl::Click(30, 30); }},
                                           Input{"Text", [] { hl::TypeText(u"a"); }},
                                           Input{"Activation",
                                                 [] {
                                                   hl::Activate(false);
                                                   hl::Activate(true);
                                                 }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key during the blinking keeps it going: the ten seconds count from the last input.
TEST_F(CaretTest, EachInputExtendsTheBlinking) {
  FormWithCaret();
  hl::Tick(8000);
  hl::PressKey(VK_SHIFT);
  hl::Tick(8000);
  EXPECT_NE(NextWake(), 0u) << "sixteen seconds after it was made, eight after the key";
  FollowTheBlinking();
  ExpectShownForGood("ten seconds after the key");
}

TEST_F(CaretTest, AWindowWithoutTheFocusShowsNoCaretAndNothingWakesForIt) {
  FormWithCaret();
  ASSERT_TRUE(Drawn());
  hl::Activate(false);
  EXPECT_FALSE(Drawn());
  EXPECT_FALSE(kx::CaretVisibleNow());
  EXPECT_EQ(NextWake(), 0u);
  for (uint32_t t : {265u, 530u, 11000u}) {
    hl::Tick(t);
    EXPECT_FALSE(Drawn()) << t << " ms on";
    EXPECT_EQ(NextWake(), 0u);
  }
  // The focus back: shown at once and blinking again.
  const uint64_t back = GetTickCount64();
  hl::Activate(true);
  EXPECT_TRUE(Drawn());
  EXPECT_EQ(NextWake(), back + 530);
}

}  // namespace
