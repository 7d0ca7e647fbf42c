// The message queue: order of retrieval, nested loops, posts from other threads, sent
// messages, synthesised paint and timer messages on the virtual clock.
#include <atomic>
#include <thread>

#include "platform/user/WindowSystem.h"
#include "support/HeadlessWindows.h"

namespace {

using kx::test::HeadlessTest;
using kx::test::ProbeWindow;

// Checks the headless message queue against the Windows rules it follows. Posted and thread
// messages come out in posting order, a quit request waits until nothing else is queued and is
// taken once, and filters by window and message range pick only what they match. Other tests cross
// threads: posting from a second thread, sending to a window owned by the test thread, and posting
// to another thread's queue. The rest cover paint and timer messages, which appear only when the
// queue is otherwise empty. Timer due times follow the virtual clock advanced by Tick, with one
// check against the real clock's tick grid.
class QueueTest : public HeadlessTest {};

TEST_F(QueueTest, PostedMessagesComeInOrderAndThreadMessagesHaveNoWindow) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  // Pump runs first so that the final empty peek sees only what this test posts.
  Pump();
  ASSERT_TRUE(PostMessageW(h, WM_USER + 1, 10, 20));
  // The thread message sits between two window posts, so the order check below shows both kinds
  // share one queue in posting order.
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessageW(h, WM_USER + 3, 0, 0));
  MSG m;
  // A null window and a 0..0 range take any message; GetMessageW returns 1 for anything but
  // WM_QUIT.
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, WPARAM(10));
  EXPECT_EQ(m.lParam, LPARAM(20));
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(DispatchMessageW(&m), 0);  // thread messages reach no procedure
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER + 3));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, PeekWithoutRemoveLeavesTheMessage) {
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 0);
  MSG m;
  // PM_NOREMOVE reports the message but leaves it, so the PM_REMOVE peek right after gets the same
  // WM_USER and the queue is then empty.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, FiltersByWindowAndRange) {
  ProbeWindow top, child;
  HWND h = MakeTopLevel(&top);
  HWND c = kx::test::CreateProbe(&child, h, RECT{0, 0, 10, 10});
  Pump();
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(c, WM_USER + 2, 0, 0);
  MSG m;
  // Filtering by the child skips the parent's earlier message and leaves it queued for the parent
  // filter below.
  ASSERT_TRUE(PeekMessageW(&m, c, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  EXPECT_FALSE(PeekMessageW(&m, c, 0, 0, PM_REMOVE));
  // No queued message lies in WM_USER+5..WM_USER+9, so the range filter finds nothing even though
  // the parent's message is still waiting.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));  // the parent's filter takes children too
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
}

TEST_F(QueueTest, GetMessageReturnsZeroForQuitAfterPostedMessages) {
  // The quit request is posted before the thread message yet comes after it, because WM_QUIT is
  // handed out only once nothing else is queued; GetMessageW then returns 0 with the exit code 3
  // in wParam.
  PostQuitMessage(3);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER));
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(3));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // taken once only
}

// A loop inside a dispatched message that takes every message (as a waiting download
// does) also takes a quit request; the outer loop never sees it.
TEST_F(QueueTest, NestedLoopTakesTheQuitRequest) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  bool sawQuitInside = false;
  // The handler posts quit before WM_USER+1, yet its PeekMessageW loop still reaches WM_USER+1,
  // because PeekMessageW returns true for WM_QUIT and does not end the loop the way GetMessageW
  // would.
  top.handlers[WM_USER] = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    PostQuitMessage(0);
    PostMessageW(h, WM_USER + 1, 0, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) sawQuitInside = true;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    return 0;
  };
  PostMessageW(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  DispatchMessageW(&m);
  EXPECT_TRUE(sawQuitInside);
  EXPECT_EQ(top.Count(WM_USER + 1), 1);
  // Nothing is left for the outer loop, because the nested loop consumed the quit request.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(QueueTest, PostsFromOtherThreadsWakeABlockedGetMessage) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  // The loop below stops after exactly kPosts user messages rather than waiting for a quit, so the
  // test ends once every post has arrived.
  constexpr int kPosts = 2000;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i)
      PostMessageW(h, WM_USER, WPARAM(i), 0);
  });
  int next = 0;
  bool inOrder = true;
  MSG m;
  while (next < kPosts && GetMessageW(&m, nullptr, 0, 0) > 0) {
    // Messages other than WM_USER are skipped without counting; wParam carries each post's index,
    // so any swapped pair clears inOrder.
    if (m.message != WM_USER) continue;
    inOrder = inOrder && m.wParam == WPARAM(next);
    ++next;
  }
  poster.join();
  EXPECT_EQ(next, kPosts);
  EXPECT_TRUE(inOrder);
}

TEST_F(QueueTest, PostThreadMessageToAnotherThreadsQueue) {
  // workerId and ready are atomics because the worker writes them while the main thread spins on
  // ready.
  std::atomic<DWORD> workerId{0};
  std::atomic<bool> ready{false};
  UINT got = 0;
  std::thread worker([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // creates the queue, as on Windows
    workerId = GetCurrentThreadId();
    // ready is set only after the queue exists and workerId is stored, so the post below cannot
    // target a thread without a queue.
    ready = true;
    if (GetMessageW(&m, nullptr, 0, 0) > 0) got = m.message;
  });
  while (!ready)
    std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessageW(workerId, WM_APP + 7, 0, 0));
  worker.join();
  EXPECT_EQ(got, UINT(WM_APP + 7));
  EXPECT_FALSE(PostThreadMessageW(workerId, WM_APP, 0, 0));  // its queue is gone
}

TEST_F(QueueTest, SendMessageFromAnotherThreadRunsOnTheOwnerThread) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  DWORD ranOn = 0;
  // The handler doubles wParam, so the send of 21 expects 42, and it records which thread ran it.
  top.handlers[WM_USER] = [&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    ranOn = GetCurrentThreadId();
    return LRESULT(w * 2);
  };
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  const DWORD uiThread = GetCurrentThreadId();
  std::thread sender([&] {
    result = SendMessageW(h, WM_USER, 21, 0);
    done = true;
    // done is set before the wake, so the waiting loop finds its condition true when woken;
    // without the wake, the unbounded wait below could stay blocked after the reply.
    kx::WakeMessageQueue(uiThread);
  });
  // The test thread keeps waiting and pumping until the send has returned; the sent message is
  // handled during this loop on this thread, which ranOn confirms.
  while (!done) {
    kx::WaitForMessageOr([&] { return done.load(); }, 0xFFFFFFFF);
    Pump();
  }
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(QueueTest, PaintAndTimerComeOnlyWhenNothingElseIsWaiting) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  SetTimer(h, 5, 50, nullptr);
  // The clock passes the 50 ms interval before anything is posted, so the timer is already due
  // while the posts are queued.
  kx::AdvanceVirtualClock(60);
  InvalidateRect(h, nullptr, FALSE);
  PostMessageW(h, WM_USER, 0, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG m;
  // The cap of five bounds the loop. Collecting exactly four shows that paint and timer each come
  // once, after both posts, with paint before the timer.
  while (order.size() < 5 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
  KillTimer(h, 5);
}

TEST_F(QueueTest, TimersFireOnTheVirtualClockOnly) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  // With a window, SetTimer returns the id it was given.
  ASSERT_EQ(SetTimer(h, 1, 100, nullptr), UINT_PTR(1));
  // Nothing fires at 99 ms. The 100th millisecond brings the first WM_TIMER, and a single Tick
  // spanning several due times fires once for each.
  kx::headless::Tick(99);
  EXPECT_EQ(top.Count(WM_TIMER), 0);
  kx::headless::Tick(1);
  EXPECT_EQ(top.Count(WM_TIMER), 1);
  kx::headless::Tick(250);  // due at 200 and 300
  EXPECT_EQ(top.Count(WM_TIMER), 3);
  // After KillTimer the timer no longer fires, and a second KillTimer for the same id fails.
  EXPECT_TRUE(KillTimer(h, 1));
  kx::headless::Tick(1000);
  EXPECT_EQ(top.Count(WM_TIMER), 3);
  EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(QueueTest, ResettingATimerRestartsItsInterval) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  // Resetting at 80 ms moves the due time from 100 to 180: the next Tick(80) reaches 160 with
  // nothing fired, and Tick(20) reaches 180 and fires once.
  SetTimer(h, 1, 100, nullptr);
  kx::headless::Tick(80);
  SetTimer(h, 1, 100, nullptr);
  kx::headless::Tick(80);
  EXPECT_EQ(top.Count(WM_TIMER), 0);
  kx::headless::Tick(20);
  EXPECT_EQ(top.Count(WM_TIMER), 1);
  KillTimer(h, 1);
}

void CALLBACK_TimerProc(HWND, UINT, UINT_PTR id, DWORD);
std::vector<UINT_PTR> gTimerProcCalls;
// Records each call's timer id so the test can check how often the procedure ran and with which
// id.
void CALLBACK_TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  gTimerProcCalls.push_back(id);
}

TEST_F(QueueTest, ThreadTimerWithProcedureIsCalledByDispatch) {
  gTimerProcCalls.clear();
  // A thread timer with no window is identified by SetTimer's return value, which must be nonzero.
  UINT_PTR id = SetTimer(nullptr, 0, 10, &CALLBACK_TimerProc);
  ASSERT_NE(id, UINT_PTR(0));
  // A 10 ms interval over 30 ms is due at 10, 20 and 30, so the procedure runs three times with
  // that id.
  kx::headless::Tick(30);
  EXPECT_EQ(gTimerProcCalls, (std::vector<UINT_PTR>{id, id, id}));
  EXPECT_TRUE(KillTimer(nullptr, id));
}

// On the real clock timers fall due on the 64-per-second system tick, as on Windows: never
// before their interval, and at most one tick after it. The virtual clock is exact.
TEST_F(QueueTest, RealClockTimersFallDueOnTheSystemTick) {
  for (UINT interval : {10u, 16u, 100u, 530u}) {
    SCOPED_TRACE(interval);
    // The real clock is used only while the timer is set and its due time read. The timer is
    // killed and the virtual clock restored before any check, so a failed expectation leaves
    // neither behind.
    kx::UseVirtualClock(false);
    // before and after bracket SetTimer because the real clock may move during the call; due must
    // lie between before+interval and after+interval plus up to one tick, rounded up to 16 ms.
    const uint64_t before = GetTickCount64();
    UINT_PTR id = SetTimer(nullptr, 0, interval, nullptr);
    const uint64_t after = GetTickCount64();
    const uint64_t due = kx::ws::NextTimerDue(kx::ws::CurrentQueue());
    KillTimer(nullptr, id);
    kx::UseVirtualClock(true);
    EXPECT_GE(due, before + interval);
    EXPECT_LE(due, after + interval + 16);
    // Tick k falls at millisecond ceil(k * 1000 / 64).
    const uint64_t tick = due * 64 / 1000;
    EXPECT_EQ(due, (tick * 1000 + 63) / 64) << "not on a tick";
    // If after+interval were 1010, tick 64 at 1000 lies before it and 1016 is the first tick
    // allowed. A due of 1032 would fail here, since tick 65 at 1016 already follows 1010.
    EXPECT_LT(((tick - 1) * 1000 + 63) / 64, after + interval) << "a tick was skipped";
  }
  UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
  // Back on the virtual clock the due time is exact, now plus 10, with no rounding to a tick.
  EXPECT_EQ(kx::ws::NextTimerDue(kx::ws::CurrentQueue()), GetTickCount64() + 10);
  KillTimer(nullptr, id);
}

TEST_F(QueueTest, TimersOfADestroyedWindowStop) {
  ProbeWindow top, child;
  HWND h = MakeTopLevel(&top);
  HWND c = kx::test::CreateProbe(&child, h, RECT{0, 0, 5, 5});
  SetTimer(c, 1, 10, nullptr);
  // The timer is set on the child and the child destroyed before any time passes, so no WM_TIMER
  // reaches the child's log over the next 100 ms.
  DestroyWindow(c);
  kx::headless::Tick(100);
  EXPECT_EQ(child.Count(WM_TIMER), 0);
}

TEST_F(QueueTest, WaitForMessageOrReturnsWhenTheConditionHolds) {
  std::atomic<bool> flag{false};
  std::thread t([&] {
    flag = true;
    kx::WakeMessageQueue(0);  // unknown thread: ignored
  });
  t.join();
  // The condition already holds, so the wait returns true at once even with an unbounded timeout.
  EXPECT_TRUE(kx::WaitForMessageOr([&] { return flag.load(); }, 0xFFFFFFFF));
  // A message that is already waiting ends the wait with false.
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_FALSE(kx::WaitForMessageOr([] { return false; }, 0xFFFFFFFF));
}

TEST_F(QueueTest, TranslateMessageAddsCharactersOnlyForKeysWithoutTextInput) {
  ProbeWindow top;
  // A window that takes characters, so that text input is on.
  top.handlers[WM_GETDLGCODE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    return DLGC_WANTCHARS;
  };
  HWND h = MakeTopLevel(&top);
  Pump();
  SetFocus(h);
  // Each case presses one key with the given shift state. It expects one WM_KEYDOWN and chars
  // WM_CHAR messages, each carrying ch as its wParam.
  struct Case {
    UINT vk;
    unsigned shift;
    int chars;
    WPARAM ch;
  } cases[] = {
      {VK_RETURN, 0, 1, 13},
      {VK_BACK, 0, 1, 8},
      {VK_ESCAPE, 0, 1, 27},
      {VK_TAB, 0, 1, 9},
      {'C', kx::headless::kCtrl, 1, 3},
      {VK_LEFT, 0, 0, 0},
      {'A', 0, 1, 'a'},  // from the text input, not from TranslateMessage
      {VK_SPACE, 0, 1, ' '},
  };
  for (const Case& c : cases) {
    // Clearing the log for each case keeps counts from earlier keys out.
    top.Clear();
    kx::headless::PressKey(c.vk, c.shift);
    EXPECT_EQ(top.Count(WM_KEYDOWN), 1) << c.vk;
    EXPECT_EQ(top.Count(WM_CHAR), c.chars) << c.vk;
    for (auto& r : top.log) {
      if (r.msg == WM_CHAR) {
        EXPECT_EQ(r.wParam, c.ch) << c.vk;
      }
    }
  }
}

TEST_F(QueueTest, ProcessPendingStopsAtAQuitRequestAndLeavesIt) {
  ProbeWindow top;
  HWND h = MakeTopLevel(&top);
  Pump();
  PostMessageW(h, WM_USER, 0, 0);
  PostQuitMessage(0);
  // ProcessPendingMessages dispatches the WM_USER post, then returns false on reaching the quit
  // request without removing it, so GetMessageW still returns 0 for it afterwards.
  EXPECT_FALSE(kx::ProcessPendingMessages());
  EXPECT_EQ(top.Count(WM_USER), 1);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
}

}  // namespace
