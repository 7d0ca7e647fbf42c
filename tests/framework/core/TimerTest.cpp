/*
 * Tests TTimer against the headless display's virtual clock. kx::headless::Tick advances the clock
 * by the given milliseconds and fires timers that fall due, so the results do not depend on real
 * time. The fixture starts the headless backend before each test. The tests cover periodic firing,
 * disabling and enabling, a zero interval, a timer that deletes itself and deletion through the
 * owner.
 */
#include <gtest/gtest.h>

#include "framework/core/Timer.h"
#include "platform/display/Headless.h"

namespace {
class Timers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kx::headless::Start()); }
};
}  // namespace

TEST_F(Timers, FiresEveryIntervalOfTheVirtualClock) {
  TTimer timer(nullptr);
  int fired = 0;
  timer.SetInterval(100);
  timer.SetOnTimer(TNotifyEvent([&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++fired;
  }));
  kx::headless::Tick(99);
  EXPECT_EQ(fired, 0);
  kx::headless::Tick(1);
  EXPECT_EQ(fired, 1);
  kx::headless::Tick(250);
  // Going from 100 to 350 passes 200 and 300, so two more firings bring the count to 3.
  EXPECT_EQ(fired, 3);
}

TEST_F(Timers, DisabledTimerIsSilentAndRestartsItsPeriod) {
  TTimer timer(nullptr);
  int fired = 0;
  timer.SetInterval(100);
  timer.SetOnTimer(TNotifyEvent([&](TObject*) { ++fired; }));
  kx::headless::Tick(60);
  timer.SetEnabled(false);
  kx::headless::Tick(500);
  EXPECT_EQ(fired, 0);
  timer.SetEnabled(true);
  // Enabling again starts a full new period, so the 60 ms before disabling do not count.
  kx::headless::Tick(99);
  EXPECT_EQ(fired, 0);
  kx::headless::Tick(1);
  EXPECT_EQ(fired, 1);
  // An interval of 0 stops the timer.
  timer.SetInterval(0);
  kx::headless::Tick(1000);
  EXPECT_EQ(fired, 1);
}

TEST_F(Timers, TimerMayDeleteItselfInItsHandler) {
  auto* timer = new TTimer(nullptr);
  int fired = 0;
  timer->SetInterval(10);
  timer->SetOnTimer(TNotifyEvent([&](TObject* sender) {
    ++fired;
    delete static_cast<TTimer*>(sender);
  }));
  kx::headless::Tick(100);
  EXPECT_EQ(fired, 1);
}

TEST_F(Timers, OwnerDeletesItsTimer) {
  auto* owner = new TComponent(nullptr);
  int fired = 0;
  auto* timer = new TTimer(owner);
  timer->SetInterval(10);
  timer->SetOnTimer(TNotifyEvent([&](TObject*) { ++fired; }));
  delete owner;
  kx::headless::Tick(100);
  EXPECT_EQ(fired, 0);
}
