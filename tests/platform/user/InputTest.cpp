// Input: hit-testing through the z-order, mouse messages and coordinates, capture,
// double clicks, enter/leave tracking, cursors, focus and the keyboard.
#include "platform/user/WindowSystem.h"
#include "support/HeadlessWindows.h"

namespace {

using kx::test::CreateProbe;
using kx::test::HeadlessTest;
using kx::test::ProbeWindow;
namespace hl = kx::headless;

// Each test starts with a 200 x 150 top-level probe, the mouse moved to (199, 149) and the clock
// moved past the double-click time, so no earlier click can pair with a test's first click.
class InputTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    top_ = MakeTopLevel(&topProbe_, 200, 150);
    Pump();
    hl::MouseMove(199, 149);
    Tick();
  }
  // 600 ms is more than the 500 ms double-click time that DoubleClickNeedsTheTimeAndTheDistance
  // checks.
  void Tick() { hl::Tick(600); }  // past the double-click time
  // Walks the log from the newest entry back and unpacks the signed x and y of the latest msg;
  // (-999, -999) means the message was never logged, a point no test expects.
  POINT LastPoint(const ProbeWindow& p, UINT msg) {
    for (auto it = p.log.rbegin(); it != p.log.rend(); ++it)
      if (it->msg == msg) return POINT{GET_X_LPARAM(it->lParam), GET_Y_LPARAM(it->lParam)};
    return POINT{-999, -999};
  }
  ProbeWindow topProbe_;
  HWND top_ = nullptr;
};

TEST_F(InputTest, HitTestingFollowsTheZOrderAndSkipsHiddenWindows) {
  ProbeWindow lower, upper, hidden;
  CreateProbe(&lower, top_, RECT{10, 10, 100, 100});
  CreateProbe(&upper, top_, RECT{50, 50, 150, 140});
  CreateProbe(&hidden, top_, RECT{0, 0, 200, 150}, 0);  // above both, but hidden
  struct Case {
    int x, y;
    HWND expected;
  } cases[] = {{20, 20, lower.hwnd}, {60, 60, upper.hwnd}, {120, 120, upper.hwnd}, {5, 5, top_}};
  for (const Case& c : cases) {
    POINT s{c.x, c.y};
    ClientToScreen(top_, &s);
    EXPECT_EQ(WindowFromPoint(s), c.expected) << c.x << "," << c.y;
    // ChildWindowFromPoint takes top_'s client coordinates, WindowFromPoint screen ones, hence the
    // conversion above.
    EXPECT_EQ(ChildWindowFromPoint(top_, POINT{c.x, c.y}), c.expected) << c.x << "," << c.y;
  }
  // A point left of the client area hits nothing.
  EXPECT_EQ(ChildWindowFromPoint(top_, POINT{-5, 5}), nullptr);

  // Bringing the lower one to the top changes who is hit.
  SetWindowPos(lower.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  POINT s{60, 60};
  ClientToScreen(top_, &s);
  EXPECT_EQ(WindowFromPoint(s), lower.hwnd);
  EXPECT_EQ(GetWindow(top_, GW_CHILD), lower.hwnd);  // top-most child first
  // The order from the top is now lower, hidden, upper: only lower moved, and hidden was already
  // above upper.
  EXPECT_EQ(GetWindow(lower.hwnd, GW_HWNDNEXT), hidden.hwnd);

  hl::Click(60, 60);
  EXPECT_EQ(lower.Count(WM_LBUTTONDOWN), 1);
  EXPECT_EQ(upper.Count(WM_LBUTTONDOWN), 0);
  // top_'s (60, 60) is 50, 50 into lower, whose rectangle starts at (10, 10).
  EXPECT_EQ(LastPoint(lower, WM_LBUTTONDOWN), (POINT{50, 50}));  // client coordinates
}

TEST_F(InputTest, TransparentHitTestAndDisabledChildrenPassThePointOn) {
  ProbeWindow below, see, off;
  CreateProbe(&below, top_, RECT{0, 0, 100, 100});
  CreateProbe(&see, top_, RECT{0, 0, 50, 50});
  // HTTRANSPARENT sends the hit on to the window below, so below gets the click at (10, 10).
  see.handlers[WM_NCHITTEST] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return HTTRANSPARENT; };
  HWND d = CreateProbe(&off, top_, RECT{60, 60, 90, 90});
  EnableWindow(d, FALSE);
  hl::Click(10, 10);
  EXPECT_EQ(see.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(below.Count(WM_LBUTTONDOWN), 1);
  // (70, 70) is inside the disabled window, so that click also falls to below, its second.
  hl::Click(70, 70);
  EXPECT_EQ(off.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(below.Count(WM_LBUTTONDOWN), 2);
}

TEST_F(InputTest, CaptureKeepsTheMouseWhileDraggingOutside) {
  ProbeWindow a, b;
  CreateProbe(&a, top_, RECT{10, 10, 50, 50});
  CreateProbe(&b, top_, RECT{100, 10, 150, 50});
  a.handlers[WM_LBUTTONDOWN] = [](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
    SetCapture(h);
    return 0;
  };
  a.handlers[WM_LBUTTONUP] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ReleaseCapture();
    return 0;
  };
  hl::MouseDown(20, 20);
  EXPECT_EQ(GetCapture(), a.hwnd);
  hl::MouseMove(120, 20);   // over b
  hl::MouseMove(-30, 300);  // outside everything
  EXPECT_EQ(b.Count(WM_MOUSEMOVE), 0);
  // -30 - 10 = -40 and 300 - 10 = 290: under capture the point stays relative to a's client origin
  // at (10, 10), even outside every window.
  EXPECT_EQ(LastPoint(a, WM_MOUSEMOVE), (POINT{-40, 290}));
  hl::MouseUp(-30, 300);
  EXPECT_EQ(a.Count(WM_LBUTTONUP), 1);
  // Releasing capture in the button-up handler gives a exactly one WM_CAPTURECHANGED.
  EXPECT_EQ(a.Count(WM_CAPTURECHANGED), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  hl::MouseMove(120, 25);
  // With capture released, a move over b reaches b again.
  EXPECT_EQ(b.Count(WM_MOUSEMOVE), 1);
}

TEST_F(InputTest, DoubleClickNeedsTheTimeAndTheDistance) {
  ProbeWindow w;
  CreateProbe(&w, top_, RECT{0, 0, 100, 100});
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  struct Case {
    uint32_t gapMs;
    int dx, dy;
    // 500 ms still pairs and 501 ms does not; a move of 2 on both axes still pairs, while 3 on
    // either axis does not, with SM_CXDOUBLECLK at 4.
    bool isDouble;
  } cases[] = {
      {100, 0, 0, true}, {500, 0, 0, true},  {501, 0, 0, false},
      {100, 2, 2, true}, {100, 3, 0, false}, {100, 0, -3, false},
  };
  for (const Case& c : cases) {
    // The pause keeps the previous case's second click from pairing with this case's first.
    Tick();
    w.Clear();
    hl::Click(40, 40);
    hl::Tick(c.gapMs);
    hl::Click(40 + c.dx, 40 + c.dy);
    EXPECT_EQ(w.Count(WM_LBUTTONDBLCLK), c.isDouble ? 1 : 0)
        << c.gapMs << " ms, " << c.dx << "," << c.dy;
    // A double click takes the place of the second WM_LBUTTONDOWN, so one down message for a pair
    // and two otherwise.
    EXPECT_EQ(w.Count(WM_LBUTTONDOWN), c.isDouble ? 1 : 2);
  }
  // A third quick press is a plain press again.
  Tick();
  w.Clear();
  hl::Click(40, 40);
  hl::Click(40, 40);
  hl::Click(40, 40);
  // down, double click, down: the pair is used up, so the third click starts afresh.
  EXPECT_EQ(w.Count(WM_LBUTTONDBLCLK), 1);
  EXPECT_EQ(w.Count(WM_LBUTTONDOWN), 2);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceWhenTheMouseLeavesATrackedWindow) {
  ProbeWindow a, b;
  CreateProbe(&a, top_, RECT{0, 0, 50, 50});
  CreateProbe(&b, top_, RECT{60, 0, 110, 50});
  auto track = [](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = h;
    TrackMouseEvent(&t);
    return 0;
  };
  // a arms tracking again on each of its own moves, so only one leave follows each stay.
  a.handlers[WM_MOUSEMOVE] = track;
  hl::MouseMove(10, 10);
  hl::MouseMove(20, 20);
  EXPECT_EQ(a.Count(WM_MOUSELEAVE), 0);
  hl::MouseMove(70, 10);
  EXPECT_EQ(a.Count(WM_MOUSELEAVE), 1);
  hl::MouseMove(80, 10);
  // Tracking was not armed again outside a, so the further move posts no second leave.
  EXPECT_EQ(a.Count(WM_MOUSELEAVE), 1);
  // Back in, and then out of the display window altogether.
  hl::MouseMove(10, 10);
  hl::MouseOut();
  EXPECT_EQ(a.Count(WM_MOUSELEAVE), 2);
  // Tracking a window the mouse is not over reports the leave at once.
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = b.hwnd;
  TrackMouseEvent(&t);
  // The leave is posted, not sent, so it is only counted after a pump.
  Pump();
  EXPECT_EQ(b.Count(WM_MOUSELEAVE), 1);
}

TEST_F(InputTest, SetCursorAsksTheParentFirstAndDefaultsToTheArrow) {
  ProbeWindow edit, link, plain;
  CreateProbe(&edit, top_, RECT{0, 0, 50, 50});
  CreateProbe(&link, top_, RECT{60, 0, 110, 50});
  CreateProbe(&plain, top_, RECT{120, 0, 170, 50});
  auto cursor = [](int id) {
    return [id](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
      // Outside the client area the handler answers FALSE so the default handling goes on.
      if (LOWORD(uintptr_t(l)) != HTCLIENT) return FALSE;
      SetCursor(LoadCursorW(nullptr, id));
      return TRUE;
    };
  };
  edit.handlers[WM_SETCURSOR] = cursor(IDC_IBEAM);
  link.handlers[WM_SETCURSOR] = cursor(IDC_HAND);
  hl::MouseMove(10, 10);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_IBEAM);
  hl::MouseMove(70, 10);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_HAND);
  hl::MouseMove(130, 10);
  // plain has no handler, so its default asks top_ and, with no answer there either, the arrow is
  // used.
  EXPECT_EQ(hl::CurrentCursorId(), IDC_ARROW);
  EXPECT_GE(plain.Count(WM_SETCURSOR), 1);
  EXPECT_GE(topProbe_.Count(WM_SETCURSOR), 1);  // asked by the child's default

  // A parent that answers TRUE decides for its children.
  topProbe_.handlers[WM_SETCURSOR] = cursor(IDC_HAND);
  // Now top_ answers TRUE before plain's own handling matters, so the hand wins over the arrow.
  hl::MouseMove(135, 10);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_HAND);
}

TEST_F(InputTest, FocusMovesWithKillAndSetFocusAndKeysGoToIt) {
  ProbeWindow a, b;
  CreateProbe(&a, top_, RECT{0, 0, 50, 50});
  CreateProbe(&b, top_, RECT{60, 0, 110, 50});
  b.handlers[WM_GETDLGCODE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    return DLGC_WANTCHARS;  // takes text
  };
  // SetFocus returns the window that had the focus, none at first.
  EXPECT_EQ(SetFocus(a.hwnd), nullptr);
  EXPECT_EQ(a.Count(WM_SETFOCUS), 1);
  EXPECT_EQ(SetFocus(b.hwnd), a.hwnd);
  EXPECT_EQ(a.Count(WM_KILLFOCUS), 1);
  ASSERT_EQ(b.Count(WM_SETFOCUS), 1);
  for (auto& r : b.log) {
    if (r.msg == WM_SETFOCUS) {
      // WM_SETFOCUS carries the window that lost the focus in wParam.
      EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(a.hwnd));
    }
  }
  EXPECT_EQ(GetFocus(), b.hwnd);
  SetFocus(b.hwnd);  // no change, no messages
  EXPECT_EQ(b.Count(WM_SETFOCUS), 1);

  bool shiftSeen = false;
  b.handlers[WM_KEYDOWN] = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    // GetKeyState is negative while the key is down.
    shiftSeen = GetKeyState(VK_SHIFT) < 0;
    return 0;
  };
  hl::PressKey(VK_TAB, hl::kShift);
  EXPECT_TRUE(shiftSeen);
  EXPECT_EQ(b.Count(WM_KEYUP), 1);
  EXPECT_EQ(a.Count(WM_KEYDOWN), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // released again
  hl::TypeText(u"\u00e4x");
  EXPECT_EQ(b.Count(WM_CHAR), 3);  // Tab's character, then the two typed ones

  DestroyWindow(b.hwnd);
  // Destroying the focused window leaves no focus at all.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, TextInputIsOnOnlyWhileTheFocusedWindowTakesCharacters) {
  ProbeWindow text, button;
  CreateProbe(&text, top_, RECT{0, 0, 50, 50});
  HWND t = text.hwnd;
  text.handlers[WM_GETDLGCODE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  };
  CreateProbe(&button, top_, RECT{60, 0, 110, 50});
  HWND b = button.hwnd;

  SetFocus(b);
  EXPECT_FALSE(hl::TextInputOn());
  SetFocus(t);
  EXPECT_TRUE(hl::TextInputOn());
  hl::Compose(u"\u304B", 1);
  EXPECT_EQ(kx::GetComposition().text, u"\u304B");

  // Focus on a window that takes no characters: the composition is cancelled and the
  // keys stay keys.
  SetFocus(b);
  EXPECT_FALSE(hl::TextInputOn());
  EXPECT_TRUE(kx::GetComposition().text.empty());
  button.Clear();
  hl::PressKey('K');
  hl::PressKey(VK_SPACE);
  hl::TypeText(u"ka");
  hl::Compose(u"k", 1);
  // Only the two PressKey calls arrive, as key down and up pairs; the typed text and the
  // composition reach the button neither as characters nor as composition messages.
  EXPECT_EQ(button.Count(WM_KEYDOWN), 2);
  EXPECT_EQ(button.Count(WM_KEYUP), 2);
  EXPECT_EQ(button.Count(WM_CHAR), 0);
  EXPECT_EQ(button.Count(WM_IME_STARTCOMPOSITION), 0);

  // Back to the text window: on again, with no stale pre-edit.
  SetFocus(t);
  EXPECT_TRUE(hl::TextInputOn());
  EXPECT_TRUE(kx::GetComposition().text.empty());
  text.Clear();
  hl::TypeText(u"ka");
  EXPECT_EQ(text.Count(WM_CHAR), 2);

  // A disabled focus takes nothing; nor does a focus that is gone.
  EnableWindow(t, FALSE);
  EXPECT_FALSE(hl::TextInputOn());
  EnableWindow(t, TRUE);
  EXPECT_TRUE(hl::TextInputOn());
  DestroyWindow(t);
  EXPECT_FALSE(hl::TextInputOn());
}

TEST_F(InputTest, AltKeysAreSystemKeysWithTheirAcceleratorCharacter) {
  SetFocus(top_);
  topProbe_.Clear();
  hl::PressKey('R', hl::kAlt);
  EXPECT_EQ(topProbe_.Count(WM_SYSKEYDOWN), 1);
  EXPECT_EQ(topProbe_.Count(WM_KEYDOWN), 0);
  ASSERT_EQ(topProbe_.Count(WM_SYSCHAR), 1);
  for (auto& r : topProbe_.log) {
    if (r.msg == WM_SYSCHAR) {
      // The character is the lower-case 'r' although the key pressed was 'R'.
      EXPECT_EQ(r.wParam, WPARAM('r'));
    }
  }
}

TEST_F(InputTest, WheelGoesToTheFocusAndThenUpToItsParent) {
  ProbeWindow child;
  CreateProbe(&child, top_, RECT{0, 0, 50, 50});
  SetFocus(child.hwnd);
  // The point (150, 100) is outside child, yet the wheel goes to the focus; one notch down is
  // -WHEEL_DELTA.
  hl::MouseWheel(150, 100, -1);
  ASSERT_EQ(child.Count(WM_MOUSEWHEEL), 1);
  EXPECT_EQ(topProbe_.Count(WM_MOUSEWHEEL), 1);  // passed on by the default procedure
  for (auto& r : child.log) {
    if (r.msg == WM_MOUSEWHEEL) {
      EXPECT_EQ(SHORT(HIWORD(r.wParam)), -WHEEL_DELTA);
    }
  }
}

TEST_F(InputTest, RightButtonUpRaisesContextMenuInScreenCoordinates) {
  ProbeWindow child;
  CreateProbe(&child, top_, RECT{10, 10, 50, 50});
  hl::Click(20, 30, hl::Button::Right);
  ASSERT_EQ(child.Count(WM_CONTEXTMENU), 1);
  POINT expected{20, 30};
  // The expected point is the click converted through top_, i.e. screen coordinates, not child's
  // client (10, 20).
  ClientToScreen(top_, &expected);
  for (auto& r : child.log) {
    if (r.msg == WM_CONTEXTMENU) {
      EXPECT_EQ(GET_X_LPARAM(r.lParam), expected.x);
      EXPECT_EQ(GET_Y_LPARAM(r.lParam), expected.y);
    }
  }
  EXPECT_EQ(topProbe_.Count(WM_CONTEXTMENU), 1);  // the child's default passes it on
}

TEST_F(InputTest, CursorPositionAndScreenClientConversion) {
  ProbeWindow child;
  HWND c = CreateProbe(&child, top_, RECT{30, 40, 80, 90});
  hl::MouseMove(35, 47);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  ScreenToClient(c, &p);
  // The mouse at top_'s (35, 47) less child's origin (30, 40) gives (5, 7).
  EXPECT_EQ(p, (POINT{5, 7}));
  RECT wr;
  GetWindowRect(c, &wr);
  POINT origin{0, 0};
  ClientToScreen(top_, &origin);
  EXPECT_EQ(wr, (RECT{origin.x + 30, origin.y + 40, origin.x + 80, origin.y + 90}));
  // The top-level window is centred on the screen.
  RECT tr;
  GetWindowRect(top_, &tr);
  // A 200-wide window is placed at half of the width left over, and likewise for the height.
  EXPECT_EQ(tr.left, (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
  EXPECT_EQ(tr.top, (GetSystemMetrics(SM_CYSCREEN) - 150) / 2);
}

}  // namespace

TEST_F(InputTest, MenuKeyAndShiftF10OpenTheContextMenuOfTheFocus) {
  ProbeWindow child;
  CreateProbe(&child, top_, RECT{10, 10, 50, 50});
  SetFocus(child.hwnd);
  struct Case {
    UINT vk;
    unsigned shift;
    int menus;
  } cases[] = {{VK_APPS, 0, 1}, {VK_F10, hl::kShift, 1}, {VK_F10, 0, 0}, {'A', hl::kShift, 0}};
  for (const Case& c : cases) {
    child.Clear();
    hl::PressKey(c.vk, c.shift);
    EXPECT_EQ(child.Count(WM_CONTEXTMENU), c.menus) << "key " << c.vk << " shift " << c.shift;
    for (auto& r : child.log) {
      if (r.msg == WM_CONTEXTMENU) {
        // An lParam of -1 marks a context menu from the keyboard rather than a mouse point.
        EXPECT_EQ(r.lParam, LPARAM(-1)) << "from the keyboard";
      }
    }
  }
}

// A dialog window of its own: its input is its own, and a disabled owner gets none.
TEST_F(InputTest, ADialogWindowTakesItsOwnInputWhileItsDisabledOwnerGetsNone) {
  ProbeWindow ownerChild, dialog, button;
  CreateProbe(&ownerChild, top_, RECT{0, 0, 200, 150});
  RECT tr;
  GetWindowRect(top_, &tr);
  // Over the owner's middle, on the screen.
  HWND box =
      CreateProbe(&dialog, top_, RECT{tr.left + 50, tr.top + 40, tr.left + 150, tr.top + 110},
                  WS_VISIBLE, WS_EX_OWNDISPLAY);
  ASSERT_NE(box, nullptr);
  CreateProbe(&button, box, RECT{10, 10, 60, 40});
  EXPECT_EQ(GetParent(box), top_) << "its owner";
  EXPECT_EQ(GetAncestor(button.hwnd, GA_ROOT), box);
  Pump();
  // Queued for the owner, then the owner is disabled: the click is dropped, not kept.
  kx::ws::InputMouseButton(100, 75, kx::ws::MouseButton::Left, true);
  kx::ws::InputMouseButton(100, 75, kx::ws::MouseButton::Left, false);
  EnableWindow(top_, FALSE);
  Pump();
  EXPECT_EQ(ownerChild.Count(WM_LBUTTONDOWN), 0);
  // A click on the owner's display window at a point the box covers on the screen stays
  // with the owner's window (where it is disabled): nothing receives it.
  hl::Click(100, 75);
  EXPECT_EQ(ownerChild.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(button.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(dialog.Count(WM_LBUTTONDOWN), 0);
  // The box's own clicks, in its client coordinates.
  hl::ClickIn(box, 20, 20);
  ASSERT_EQ(button.Count(WM_LBUTTONDOWN), 1);
  hl::ClickIn(box, 80, 60);
  EXPECT_EQ(dialog.Count(WM_LBUTTONDOWN), 1);
  EnableWindow(top_, TRUE);
  hl::Click(100, 75);
  EXPECT_EQ(ownerChild.Count(WM_LBUTTONDOWN), 1) << "the owner takes input again";
}

TEST_F(InputTest, ADialogWindowIsNotPartOfTheTopLevelPicture) {
  ProbeWindow dialog;
  RECT tr;
  GetWindowRect(top_, &tr);
  dialog.fill = RGB(255, 0, 0);
  topProbe_.fill = RGB(0, 0, 255);
  InvalidateRect(top_, nullptr, TRUE);
  HWND box =
      CreateProbe(&dialog, top_, RECT{tr.left + 50, tr.top + 40, tr.left + 150, tr.top + 110},
                  WS_VISIBLE, WS_EX_OWNDISPLAY);
  Pump();
  kx::Image topImage = hl::Screenshot();
  // The box covers this point on the screen, yet top_'s picture shows its own blue there, not the
  // box's red.
  EXPECT_EQ(topImage.ColorAt(100, 75), RGB(0, 0, 255));
  kx::Image boxImage = hl::ScreenshotOf(box);
  // The rectangle given at creation is 150 - 50 = 100 wide and 110 - 40 = 70 high.
  ASSERT_EQ(boxImage.width, 100);
  ASSERT_EQ(boxImage.height, 70);
  EXPECT_EQ(boxImage.ColorAt(50, 35), RGB(255, 0, 0));
  EXPECT_EQ(hl::ScreenshotOf(top_).width, 0) << "only dialog windows";
}
