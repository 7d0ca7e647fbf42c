// Pop-up menus: opening, mouse and keyboard selection, greyed items, closing.
#include <gtest/gtest.h>

#include "FrameworkTest.h"
#include "framework/controls/Menus.h"
#include "framework/controls/StdCtrls.h"

namespace kx::test {
namespace {

// Builds a popup menu of four entries, "&One", "&Two", a separator and "T&hree", and greys "&Two".
// Each entry's click appends its index to chosen, and an edit on the form holds the focus so tests
// can see that the menu never takes it.
class MenusTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    menu = new TPopupMenu(form);
    const char16_t* captions[] = {u"&One", u"&Two", u"-", u"T&hree"};
    for (int i = 0; i < 4; ++i) {
      auto* item = new TMenuItem(form);
      item->SetCaption(captions[i]);
      // i is captured by value so each entry records its own index.
      item->SetOnClick(TNotifyEvent([this, i](TObject*) { chosen.push_back(i); }));
      menu->Items()->Add(item);
    }
    menu->Items()->Items(1)->SetEnabled(false);
    edit = Add<TEdit>(form, 120, 120, 60, 20);
    ShowForm();
  }
  // Opens the menu at a client point of the form.
  void Open(int x, int y) {
    // Popup expects screen coordinates, so the client point is converted first; Tick(0) lets the
    // headless display handle the opening before the test looks at it.
    TPoint s = form->ClientToScreen(Point(x, y));
    menu->Popup(s.x, s.y);
    kx::headless::Tick(0);
  }
  // The centre of an entry in the form's client coordinates.
  TPoint Centre(int index) {
    // ItemRect is in the menu window's coordinates. Mapping its centre into the form's client area
    // gives points that headless Click and MouseMove accept.
    TRect r = menu->ItemRect(index);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    MapWindowPoints(menu->WindowHandle(), form->Handle(), &p, 1);
    return p;
  }

  TPopupMenu* menu = nullptr;
  TEdit* edit = nullptr;
  std::vector<int> chosen;
};

TEST_F(MenusTest, OpensAtThePointAndShowsItsEntries) {
  Open(20, 20);
  ASSERT_TRUE(menu->IsOpen());
  EXPECT_EQ(TPopupMenu::ActiveMenu(), menu);
  kx::Image img = Shot();
  Artifact(img, "popup_menu");
  EXPECT_EQ(img.ColorAt(25, 25), Rgb(clMenu));
  EXPECT_EQ(img.ColorAt(20, 20), Rgb(clBtnShadow)) << "frame at the given point";
  TRect one = menu->ItemRect(0), three = menu->ItemRect(3);
  EXPECT_GT(three.top, one.bottom);
  EXPECT_TRUE(edit->Focused()) << "the menu does not take the focus";
}

TEST_F(MenusTest, StaysInsideTheWindow) {
  // Opens near the bottom-right corner of the 200 x 150 client area, so the menu has to be shifted
  // to stay within the form's window.
  Open(190, 140);
  RECT r;
  GetWindowRect(menu->WindowHandle(), &r);
  RECT top;
  GetWindowRect(form->Handle(), &top);
  EXPECT_LE(r.right, top.right);
  EXPECT_LE(r.bottom, top.bottom);
}

TEST_F(MenusTest, MouseChoosesEnabledEntriesOnly) {
  Open(20, 20);
  TPoint two = Centre(1), three = Centre(3);
  kx::headless::Click(two.x, two.y);
  EXPECT_TRUE(menu->IsOpen()) << "a greyed entry cannot be chosen";
  EXPECT_TRUE(chosen.empty());
  kx::headless::MouseMove(three.x, three.y);
  EXPECT_EQ(menu->HighlightIndex(), 3);
  kx::headless::Click(three.x, three.y);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_TRUE(edit->Focused());
}

TEST_F(MenusTest, KeyboardSkipsSeparatorsAndGreyedEntries) {
  Open(20, 20);
  // Down from no highlight goes to entry 0; the next Down skips the greyed entry 1 and the
  // separator 2, landing on 3, and a further Down wraps back to 0.
  kx::headless::PressKey(VK_DOWN);
  EXPECT_EQ(menu->HighlightIndex(), 0);
  kx::headless::PressKey(VK_DOWN);
  EXPECT_EQ(menu->HighlightIndex(), 3);
  kx::headless::PressKey(VK_DOWN);
  EXPECT_EQ(menu->HighlightIndex(), 0) << "wraps around";
  kx::headless::PressKey(VK_UP);
  EXPECT_EQ(menu->HighlightIndex(), 3);
  kx::headless::PressKey(VK_RETURN);
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(edit->Text(), u"") << "the keys went to the menu, not to the field";

  Open(20, 20);
  // "h" is the accelerator of "T&hree" and chooses entry 3 directly; "t" belongs to the greyed
  // "&Two" and must leave the menu open.
  kx::headless::TypeText(u"h");
  EXPECT_EQ(chosen, (std::vector<int>{3, 3})) << "accelerator character";
  Open(20, 20);
  kx::headless::TypeText(u"t");
  EXPECT_TRUE(menu->IsOpen()) << "the greyed entry's accelerator does nothing";
}

TEST_F(MenusTest, EscapeAndAnOutsidePressClose) {
  int clicks = 0;
  auto* b = Add<TButton>(form, 120, 10, 60, 25);
  b->SetOnClick(TNotifyEvent([&](TObject*) { ++clicks; }));
  // Lets the new button be created and shown before the first click arrives.
  kx::headless::Tick(0);
  Open(20, 20);
  kx::headless::PressKey(VK_ESCAPE);
  EXPECT_FALSE(menu->IsOpen());
  Open(20, 20);
  // (150, 20) lies on the button, but this press only closes the menu; the second identical press
  // reaches the button.
  kx::headless::Click(150, 20);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(clicks, 0) << "the press that closes the menu goes nowhere else";
  EXPECT_TRUE(chosen.empty());
  kx::headless::Click(150, 20);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MenusTest, DestroyingTheMenuWhileOpenClosesIt) {
  Open(20, 20);
  // Deleting the menu while it is open must close it and clear the active menu, so the later click
  // chooses nothing.
  delete menu;
  menu = nullptr;
  EXPECT_EQ(TPopupMenu::ActiveMenu(), nullptr);
  kx::headless::Click(30, 30);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace kx::test
