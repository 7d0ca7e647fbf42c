// Controls: z-order and hit-testing, painting, invalidation, focus and tab order, capture,
// enter and leave, alignment and anchors, parent colour and font.
#include <gtest/gtest.h>

#include "FrameworkTest.h"
#include "framework/controls/ExtCtrls.h"
#include "framework/controls/Menus.h"
#include "framework/controls/StdCtrls.h"

namespace kx::test {
namespace {

using ControlsTest = FrameworkTest;

// The windowed probe covers x 50..130 and y 20..80 and is added first. The graphic probe covers x
// 10..110 and y 10..70 and is added later. At (60,30), where they overlap, the windowed child
// still shows and takes the click. (20,20) is covered only by the graphic probe, so the click
// there goes to it.
TEST_F(ControlsTest, WindowedChildLiesAboveALaterGraphicSibling) {
  auto* w = Add<TWindowedProbe>(form, 50, 20, 80, 60);
  w->fill = clBlue;
  auto* g = Add<TGraphicProbe>(form, 10, 10, 100, 60);  // created later, still below
  g->fill = clRed;
  ShowForm();
  kx::Image img = Shot();
  EXPECT_EQ(img.ColorAt(60, 30), Rgb(clBlue));
  EXPECT_EQ(img.ColorAt(20, 20), Rgb(clRed));

  kx::headless::Click(60, 30);
  EXPECT_EQ(w->clicks, 1);
  EXPECT_EQ(g->clicks, 0);
  kx::headless::Click(20, 20);
  EXPECT_EQ(g->clicks, 1);
}

TEST_F(ControlsTest, HiddenAndDisabledControlsAreNotHit) {
  auto* g = Add<TGraphicProbe>(form, 10, 10, 100, 60);
  auto* w = Add<TWindowedProbe>(form, 50, 20, 80, 60);
  int formClicks = 0;
  form->SetOnClick(TNotifyEvent([&](TObject*) { ++formClicks; }));
  ShowForm();

  // Once w is hidden, a click at (60,30) falls through to the graphic probe underneath.
  w->Hide();
  kx::headless::Tick(0);
  kx::headless::Click(60, 30);
  EXPECT_EQ(w->clicks, 0);
  EXPECT_EQ(g->clicks, 1);
  EXPECT_EQ(Shot().ColorAt(60, 30), Rgb(clRed)) << "the hidden window is not painted";

  g->SetEnabled(false);
  kx::headless::Tick(GetDoubleClickTime() + 1);  // a new click, not a double-click
  kx::headless::Click(60, 30);
  // g's count stays at 1, from the click before it was disabled.
  EXPECT_EQ(g->clicks, 1);
  EXPECT_EQ(formClicks, 1) << "a press on a disabled windowless child goes to its parent";

  g->Hide();
  kx::headless::Tick(0);
  // With both probes hidden, the form's white background shows at that point.
  EXPECT_EQ(Shot().ColorAt(60, 30), Rgb(clWhite));
}

// w2 is added later, so it covers the overlap at (60,60) and takes the click. BringToFront on w1
// reverses that order.
TEST_F(ControlsTest, LaterWindowedSiblingLiesAboveEarlier) {
  auto* w1 = Add<TWindowedProbe>(form, 10, 10, 80, 80);
  w1->fill = clRed;
  auto* w2 = Add<TWindowedProbe>(form, 50, 50, 80, 80);
  w2->fill = clBlue;
  ShowForm();
  EXPECT_EQ(Shot().ColorAt(60, 60), Rgb(clBlue));
  kx::headless::Click(60, 60);
  EXPECT_EQ(w2->clicks, 1);
  EXPECT_EQ(w1->clicks, 0);

  w1->BringToFront();
  kx::headless::Tick(0);
  EXPECT_EQ(Shot().ColorAt(60, 60), Rgb(clRed));
}

// g1 paints beyond its 50x50 bounds, yet (60,10) and (10,60) must stay white. g2 is added later,
// so its blue covers g1 in the overlap at (30,30).
TEST_F(ControlsTest, GraphicChildrenPaintInCreationOrderClippedToTheirBounds) {
  auto* g1 = Add<TGraphicProbe>(form, 0, 0, 50, 50);
  g1->fill = clRed;
  g1->paintOutside = true;
  auto* g2 = Add<TGraphicProbe>(form, 25, 25, 50, 50);
  g2->fill = clBlue;
  ShowForm();
  kx::Image img = Shot();
  EXPECT_EQ(img.ColorAt(10, 10), Rgb(clRed));
  EXPECT_EQ(img.ColorAt(30, 30), Rgb(clBlue));
  EXPECT_EQ(img.ColorAt(60, 10), Rgb(clWhite)) << "painting outside the bounds is clipped";
  EXPECT_EQ(img.ColorAt(10, 60), Rgb(clWhite));
}

// The graphic child lies under the windowed one. At (60,60) only the windowed child's blue may
// show, so the parent's painting, including its graphic children, is kept out of the windowed
// child's area.
TEST_F(ControlsTest, ParentDoesNotPaintUnderAWindowedChild) {
  auto* g = Add<TGraphicProbe>(form, 0, 0, 200, 150);
  g->fill = clLime;
  auto* w = Add<TWindowedProbe>(form, 50, 50, 40, 40);
  w->fill = clBlue;
  ShowForm();
  kx::Image img = Shot();
  EXPECT_EQ(img.ColorAt(60, 60), Rgb(clBlue));
  EXPECT_EQ(img.ColorAt(10, 10), Rgb(clLime));
}

TEST_F(ControlsTest, NothingPaintsWhileNothingIsInvalid) {
  auto* w = Add<TWindowedProbe>(form, 10, 10, 50, 50);
  auto* g = Add<TGraphicProbe>(form, 100, 10, 50, 50);
  ShowForm();
  EXPECT_GE(w->paints, 1);
  EXPECT_GE(g->paints, 1);
  // The paint counters are reset after the first show. A 100 ms tick with nothing invalid must
  // paint nothing, and invalidating one probe repaints only that probe.
  w->paints = g->paints = 0;
  kx::headless::Tick(100);
  EXPECT_EQ(w->paints, 0);
  EXPECT_EQ(g->paints, 0);

  w->Invalidate();
  kx::headless::Tick(0);
  EXPECT_EQ(w->paints, 1);
  EXPECT_EQ(g->paints, 0);

  g->Invalidate();
  kx::headless::Tick(0);
  EXPECT_EQ(g->paints, 1);
  EXPECT_EQ(w->paints, 1);

  w->Hide();
  kx::headless::Tick(0);
  w->paints = 0;
  // Once w is hidden, neither Invalidate nor a direct Repaint may cause a paint.
  w->Invalidate();
  w->Repaint();
  kx::headless::Tick(0);
  EXPECT_EQ(w->paints, 0) << "an invisible window is never painted";
}

TEST_F(ControlsTest, DoubleBufferedPaintLooksTheSame) {
  auto* w = Add<TWindowedProbe>(form, 10, 10, 50, 50);
  w->fill = clNavy;
  auto* g = new TGraphicProbe(form);
  g->SetParent(w);
  // g is a child of w at (5,5) in w's client area, so in form coordinates it covers x 15..25 and y
  // 15..25. (17,17) must show its yellow through the double-buffered paint, and (30,30) must show
  // w's navy.
  g->SetBounds(5, 5, 10, 10);
  g->fill = clYellow;
  w->SetDoubleBuffered(true);
  ShowForm();
  kx::Image img = Shot();
  EXPECT_EQ(img.ColorAt(30, 30), Rgb(clNavy));
  EXPECT_EQ(img.ColorAt(17, 17), Rgb(clYellow));
}

TEST_F(ControlsTest, FirstActivationFocusesTheFirstTabStopAndTabCycles) {
  auto* e1 = Add<TEdit>(form, 10, 10, 80, 20);
  auto* e2 = Add<TEdit>(form, 10, 40, 80, 20);
  auto* b = Add<TButton>(form, 10, 70, 80, 20);
  auto* skip = Add<TEdit>(form, 10, 100, 80, 20);
  skip->SetTabStop(false);
  auto* hidden = Add<TEdit>(form, 100, 10, 80, 20);
  hidden->Hide();
  // Setting e2 to 0 and b to 1 pushes e1 to 2 and skip to 3. The Tab cycle passes over the control
  // whose TabStop is off and over the hidden one, so it wraps from e1 back to e2.
  e2->SetTabOrder(0);
  b->SetTabOrder(1);  // order: e2, b, e1, skip, hidden
  ShowForm();
  EXPECT_TRUE(e2->Focused());
  EXPECT_EQ(form->ActiveControl(), e2);

  // shift is the modifier mask passed to PressKey, and expected is the control that must hold the
  // focus after that key.
  struct Step {
    unsigned shift;
    TWinControl* expected;
  };
  // Three presses of Tab walk e2 → b → e1 → e2, then Shift+Tab walks back to e1 and then b.
  const Step steps[] = {
      {0, b}, {0, e1}, {0, e2}, {kx::headless::kShift, e1}, {kx::headless::kShift, b}};
  for (const Step& s : steps) {
    kx::headless::PressKey(VK_TAB, s.shift);
    EXPECT_TRUE(s.expected->Focused()) << "after Tab with shift " << s.shift;
    EXPECT_EQ(form->ActiveControl(), s.expected);
  }
}

TEST_F(ControlsTest, ActiveControlGetsTheFocusOnActivation) {
  Add<TEdit>(form, 10, 10, 80, 20);
  auto* e2 = Add<TEdit>(form, 10, 40, 80, 20);
  // An ActiveControl set before showing wins over the first tab stop, which would otherwise take
  // the focus.
  form->SetActiveControl(e2);
  ShowForm();
  EXPECT_TRUE(e2->Focused());
}

TEST_F(ControlsTest, AControlThatWantsTabsKeepsTheFocus) {
  auto* w = Add<TWindowedProbe>(form, 10, 10, 50, 20);
  w->SetTabStop(true);
  // While the probe reports DLGC_WANTTAB, Tab stays with it. Once dialogCode is cleared, Tab moves
  // on to the edit.
  w->dialogCode = DLGC_WANTTAB;
  auto* e = Add<TEdit>(form, 10, 40, 80, 20);
  ShowForm();
  ASSERT_TRUE(w->Focused());
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(w->Focused());
  w->dialogCode = 0;
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(e->Focused());
}

TEST_F(ControlsTest, CaptureKeepsMouseMessagesWhileDraggingOutside) {
  auto* g = Add<TGraphicProbe>(form, 10, 10, 40, 40);
  auto* w = Add<TWindowedProbe>(form, 100, 10, 40, 40);
  ShowForm();
  // Each drag waits past the double-click time and presses at client point (5,5) of c. It then
  // moves to the outside point and either returns before releasing or releases outside.
  auto drag = [](TControl* c, int outX, int outY, bool releaseInside) {
    kx::headless::Tick(GetDoubleClickTime() + 1);  // each drag starts with a single press
    TPoint in = c->ClientToParent(Point(5, 5));
    kx::headless::MouseDown(in.x, in.y);
    kx::headless::MouseMove(outX, outY);
    if (releaseInside) kx::headless::MouseMove(in.x, in.y);
    TPoint up = releaseInside ? in : Point(outX, outY);
    kx::headless::MouseUp(up.x, up.y);
  };
  // g sits at (10,10), so the outside point (180,140) arrives as (170,130) in g's coordinates
  // while g holds the capture. A release outside gives an up event but no click, and ends the
  // capture.
  drag(g, 180, 140, false);
  ASSERT_FALSE(g->moves.empty());
  EXPECT_EQ(g->moves.back().x, 170) << "moves outside arrive in the control's coordinates";
  EXPECT_EQ(g->moves.back().y, 130);
  EXPECT_EQ(g->ups, 1);
  EXPECT_EQ(g->clicks, 0) << "released outside: no click";
  EXPECT_FALSE(g->MouseCapture());
  drag(g, 180, 140, true);
  EXPECT_EQ(g->clicks, 1);

  // w sits at x 100, so x 20 arrives as 20 − 100 = −80 in its coordinates.
  drag(w, 20, 140, false);
  ASSERT_FALSE(w->moves.empty());
  EXPECT_EQ(w->moves.back().x, -80);
  EXPECT_EQ(w->clicks, 0);
  EXPECT_EQ(w->ups, 1);
  drag(w, 20, 140, true);
  EXPECT_EQ(w->clicks, 1);
}

TEST_F(ControlsTest, EnterAndLeaveFollowTheMouse) {
  auto* g = Add<TGraphicProbe>(form, 10, 10, 50, 50);
  auto* w = Add<TWindowedProbe>(form, 100, 10, 50, 50);
  int events = 0;
  // An enter adds 1 and a leave adds 10, so a final total of 11 proves exactly one of each on g.
  // Moving within g must not raise a second enter.
  g->SetOnMouseEnter(TNotifyEvent([&](TObject*) { events += 1; }));
  g->SetOnMouseLeave(TNotifyEvent([&](TObject*) { events += 10; }));
  ShowForm();
  kx::headless::MouseMove(20, 20);
  EXPECT_EQ(g->enters, 1);
  EXPECT_TRUE(g->MouseInClient());
  kx::headless::MouseMove(30, 30);
  EXPECT_EQ(g->enters, 1);
  kx::headless::MouseMove(120, 20);
  EXPECT_EQ(g->leaves, 1);
  EXPECT_EQ(w->enters, 1);
  kx::headless::MouseMove(5, 100);
  EXPECT_EQ(w->leaves, 1);
  EXPECT_EQ(events, 11);
  EXPECT_FALSE(g->MouseInClient());
}

TEST_F(ControlsTest, AlignPlacesChildrenAndFollowsAResize) {
  auto* host = Add<TPanel>(form, 0, 0, 200, 150);
  host->SetBevelOuter(bvNone);
  auto* top = new TPanel(form);
  top->SetParent(host);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* bottom = new TPanel(form);
  bottom->SetParent(host);
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  auto* client = new TPanel(form);
  client->SetParent(host);
  client->SetAlign(alClient);
  ShowForm();
  // In the 200x150 host, the top panel takes rows 0..30, the bottom panel rows 130..150, and the
  // client panel the rows between them.
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 130, 200, 150));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 200, 130));

  // After the host grows to 300x200, each panel stretches to the new width and the bottom panel
  // moves to rows 180..200.
  host->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 180, 300, 200));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 300, 180));

  // Hiding the bottom panel gives its rows to the client panel.
  bottom->Hide();
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 300, 200));

  // Bevel and border width shrink the area aligned children may use.
  host->SetBevelOuter(bvRaised);
  host->SetBorderWidth(2);
  // A raised bevel of 1 plus a border width of 2 insets the children by 3. The top panel becomes x
  // 3..297 and y 3..33, and the client panel y 33..197.
  EXPECT_EQ(top->BoundsRect(), Rect(3, 3, 297, 33));
  EXPECT_EQ(client->BoundsRect(), Rect(3, 33, 297, 197));
}

TEST_F(ControlsTest, AnchorsKeepTheirDistancesOnAResize) {
  auto* host = Add<TPanel>(form, 0, 0, 200, 150);
  // before is the child's rect in the 200x150 host, and after is where it must land once the host
  // grows to 300x200.
  struct Case {
    TAnchors anchors;
    TRect before;
    TRect after;  // host grows by 100 x 50
  };
  // Default anchors keep the rect fixed. Left plus right keeps the right gap of 10, so 190 becomes
  // 290. Right without left moves the rect by the full 100. A bottom anchor keeps the bottom gap
  // of 10, so 140 becomes 190. With no anchors the rect moves by half the growth: 100/2 = 50
  // across and 50/2 = 25 down.
  const Case cases[] = {
      {DefaultAnchors, Rect(10, 10, 60, 30), Rect(10, 10, 60, 30)},
      {AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight), Rect(10, 10, 190, 30),
       Rect(10, 10, 290, 30)},
      {AnchorBit(akTop) | AnchorBit(akRight), Rect(150, 10, 190, 30), Rect(250, 10, 290, 30)},
      {AnchorBit(akLeft) | AnchorBit(akBottom), Rect(10, 120, 60, 140), Rect(10, 170, 60, 190)},
      {AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight) | AnchorBit(akBottom),
       Rect(10, 10, 190, 140), Rect(10, 10, 290, 190)},
      {0, Rect(50, 50, 70, 70), Rect(100, 75, 120, 95)},
  };
  std::vector<TControl*> controls;
  for (const Case& c : cases) {
    auto* g = new TGraphicProbe(form);
    g->SetParent(host);
    g->SetBoundsRect(c.before);
    g->SetAnchors(c.anchors);
    controls.push_back(g);
  }
  ShowForm();
  host->SetBounds(0, 0, 300, 200);
  for (size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(controls[i]->BoundsRect(), cases[i].after) << "case " << i;
  // Shrinking the host back must restore each original rect exactly, so the anchor arithmetic must
  // not drift.
  host->SetBounds(0, 0, 200, 150);
  for (size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(controls[i]->BoundsRect(), cases[i].before) << "case " << i << " back";
}

TEST_F(ControlsTest, ParentColorAndFontFollowTheParent) {
  form->Font()->SetHeight(-20);
  auto* label = Add<TLabel>(form, 0, 0, 50, 20);
  auto* own = Add<TLabel>(form, 0, 30, 50, 20);
  own->Font()->SetName(u"Verdana");
  EXPECT_FALSE(own->ParentFont()) << "changing the font clears ParentFont";
  EXPECT_TRUE(label->ParentColor());
  EXPECT_EQ(label->Color(), clWhite);
  EXPECT_EQ(label->Font()->Height(), -20);

  // After the form's colour and font change, label follows both while own keeps its earlier height
  // of −20.
  form->SetColor(clYellow);
  form->Font()->SetHeight(-9);
  EXPECT_EQ(label->Color(), clYellow);
  EXPECT_EQ(label->Font()->Height(), -9);
  EXPECT_TRUE(label->ParentFont());
  EXPECT_EQ(own->Font()->Height(), -20);

  // Giving label its own colour clears ParentColor, so the form's next colour is ignored until
  // SetParentColor(true) picks it up again.
  label->SetColor(clRed);
  EXPECT_FALSE(label->ParentColor());
  form->SetColor(clBlue);
  EXPECT_EQ(label->Color(), clRed);
  label->SetParentColor(true);
  EXPECT_EQ(label->Color(), clBlue);
}

TEST_F(ControlsTest, RightClickOpensThePopupMenuUnlessHandled) {
  auto* g = Add<TGraphicProbe>(form, 10, 10, 50, 50);
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption(u"Item");
  menu->Items()->Add(item);
  g->SetPopupMenu(menu);
  ShowForm();
  kx::headless::Click(20, 20, kx::headless::Button::Right);
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(menu->PopupComponent(), g);
  menu->CloseMenu();

  // A context-popup handler that sets handled stops the menu from opening on the next right click.
  g->SetOnContextPopup(TContextPopupEvent([](TObject*, TPoint, bool& handled) { handled = true; }));
  kx::headless::Click(20, 20, kx::headless::Button::Right);
  EXPECT_FALSE(menu->IsOpen());

  delete menu;
  EXPECT_EQ(g->PopupMenu(), nullptr) << "the reference is cleared when the menu goes";
}

TEST_F(ControlsTest, DestroyingAChildRemovesItFromItsParent) {
  auto* panel = Add<TPanel>(form, 0, 0, 100, 100);
  auto* g = new TGraphicProbe(form);
  g->SetParent(panel);
  auto* e = new TEdit(form);
  e->SetParent(panel);
  ShowForm();
  EXPECT_EQ(panel->ControlCount(), 2);
  // Deleting g lowers the panel's ControlCount from 2 to 1.
  delete g;
  EXPECT_EQ(panel->ControlCount(), 1);
  // The edit was created with form as its constructor argument. Deleting the panel leaves it
  // alive, with no parent and no window handle.
  delete panel;  // the edit survives without a parent or a window
  EXPECT_EQ(e->Parent(), nullptr);
  EXPECT_FALSE(e->HandleAllocated());
  kx::headless::Tick(0);
}

}  // namespace
}  // namespace kx::test
