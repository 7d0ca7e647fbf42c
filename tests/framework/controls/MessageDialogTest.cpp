// The message box: its text layout, its window over the owner, its icon, its buttons and
// keys, and the modal loop that keeps the owner painting while its input is dropped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FrameworkTest.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/StdCtrls.h"
#include "platform/gdi/ScaleGrid.h"
#include "platform/kernel/Kernel.h"

namespace kx::test {
namespace {

// The first line is 48 characters, then two CR LF pairs make a blank line, so the rest of the text
// starts at index 52; the failure-box test relies on that offset.
const char16_t kGermanText[] =
    u"Der Download der Vollversion ist fehlgeschlagen!\r\n\r\nBitte prüfen Sie, ob die "
    u"angegebene Kundennummer korrekt ist und stellen Sie sicher, dass Ihre Firewall den "
    u"Zugriff nicht blockiert.";

// ---------------------------------------------------------------------------------------
// Wrapping, with every character 10 pixels wide.
struct WrapCase {
  // Becomes the generated test's name through the instantiation's name generator.
  const char* name;
  std::u16string text;
  int maxWidth;
  // The expected lines in order, without their line-break characters or the blank each wrap
  // happens at.
  std::vector<std::u16string> lines;
};

class WrapMessageTextTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapMessageTextTest, BreaksAtLineEndsBlanksAndInsideLongWords) {
  const WrapCase& c = GetParam();
  // Every UTF-16 unit is 10 pixels wide, so a maxWidth of 40 holds four units and 70 holds seven.
  auto width = [](std::u16string_view s) { return int(s.size()) * 10; };
  std::vector<TUnicodeString> got = WrapMessageText(c.text, c.maxWidth, width);
  EXPECT_EQ(got, c.lines);
  // Lines of one unit are skipped because a single character wider than maxWidth still gets a line
  // of its own, as NarrowerThanOneCharacter expects.
  for (const auto& line : got) {
    if (line.size() > 1) {
      EXPECT_LE(width(line), c.maxWidth) << "line too wide: " << line.size();
    }
  }
}

// Traced at 10 pixels a unit: in WrapsAtBlanks "aaa bbb" is 70 and fits, while adding " ccc" would
// make 110, so ccc moves down; in LongWordAfterShortOne the 8-unit word can neither join "ab" nor
// fit in 40, so it is cut into two 4-unit pieces on lines of their own. CR LF, a lone LF and a
// lone CR each end a line, and empty text still yields one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapMessageTextTest,
    ::testing::Values(
        WrapCase{"OneShortLine", u"Hello", 100, {u"Hello"}},
        WrapCase{"CrLfKeptAsLineBreaks", u"a\r\n\r\nb", 100, {u"a", u"", u"b"}},
        WrapCase{"LoneLfAndCr", u"a\nb\rc", 100, {u"a", u"b", u"c"}},
        WrapCase{"WrapsAtBlanks", u"aaa bbb ccc", 70, {u"aaa bbb", u"ccc"}},
        WrapCase{"LongWordBroken", u"abcdefghij", 40, {u"abcd", u"efgh", u"ij"}},
        WrapCase{"LongWordAfterShortOne", u"ab abcdefgh c", 40, {u"ab", u"abcd", u"efgh", u"c"}},
        WrapCase{"TrailingBlanksDropped", u"ab   ", 100, {u"ab"}},
        WrapCase{"EmptyText", u"", 100, {u""}},
        WrapCase{"NarrowerThanOneCharacter", u"abc", 5, {u"a", u"b", u"c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// At 20 pixels two units fit, and "a" plus a two-unit pair would be 30, so the pair must move down
// whole instead of leaving its high surrogate at the end of the line with "a".
TEST(WrapMessageText, NeverSplitsASurrogatePair) {
  auto width = [](std::u16string_view s) { return int(s.size()) * 10; };
  std::u16string text = u"a\U0001F600\U0001F600";  // 1 + 2 + 2 units
  std::vector<TUnicodeString> got = WrapMessageText(text, 20, width);
  for (const auto& line : got) {
    ASSERT_FALSE(line.empty());
    // High surrogates lie in D800 to DBFF, which masking with FC00 maps to D800.
    EXPECT_NE(line.back() & 0xFC00, 0xD800) << "a line ends inside a pair";
  }
}

// ---------------------------------------------------------------------------------------
class MessageDialogTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    form->SetClientWidth(445);
    form->SetClientHeight(592);
  }
  // The user callback is reset so that a later box with no user takes its default answer, as
  // WithoutAUserTheBoxTakesItsDefaultAnswer expects.
  void TearDown() override {
    kx::headless::SetMessageBoxUser(nullptr);
    FrameworkTest::TearDown();
  }

  static TMessageDialog* DialogOf(HWND box) {
    // The control lookup maps the box's window to its control; the cast gives null if that control
    // is not a message dialog, which the first test asserts against.
    return dynamic_cast<TMessageDialog*>(TWinControl::FindControl(box));
  }
  static POINT CentreOf(TControl* c) {
    // Integer halves of the control's extent, added to its Left and Top in its parent's
    // coordinates.
    return POINT{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2};
  }

  // Shows a box and runs `user` on it; returns the answer.
  int Run(std::u16string_view text, UINT flags, std::function<void(HWND)> user) {
    // The user must be installed before MessageBox, which runs its modal loop and hands it the
    // open box from inside; the answer is returned once the box has ended.
    kx::headless::SetMessageBoxUser(std::move(user));
    return Application->MessageBox(TUnicodeString(text), u"Download fehlgeschlagen", flags);
  }
};

TEST_F(MessageDialogTest, TheFailureBoxIsAWindowOfItsOwnCentredOverItsOwner) {
  ShowForm();
  RECT owner;
  GetWindowRect(form->Handle(), &owner);
  // seen proves the user ran while the box existed; the check after Run shows the owner enabled
  // again once the box has ended.
  bool seen = false;
  Run(kGermanText, 0x11030, [&](HWND box) {
    seen = true;
    TMessageDialog* d = DialogOf(box);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), form->Handle());
    WCHAR title[64] = {};
    GetWindowTextW(box, title, 64);
    EXPECT_EQ(std::u16string(title), u"Download fehlgeschlagen");
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(GetActiveWindow(), box);
    EXPECT_FALSE(IsWindowEnabled(form->Handle())) << "the owner is disabled while it is open";
    RECT r;
    GetWindowRect(box, &r);
    // One pixel of tolerance covers the rounding of the two halvings.
    EXPECT_NEAR((r.left + r.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    // The box is at most 60 percent of the screen width, plus one for the truncation to int.
    EXPECT_LE(r.right - r.left, int(GetSystemMetrics(SM_CXSCREEN) * 0.6) + 1);
    // The text is wrapped, its blank line kept, nothing lost at the umlaut.
    ASSERT_GE(d->Lines().size(), 3u);
    EXPECT_EQ(d->Lines()[0], u"Der Download der Vollversion ist fehlgeschlagen!");
    EXPECT_EQ(d->Lines()[1], u"");
    // The wrapped remainder is joined with single blanks, since a wrap drops the blank it breaks
    // at; it must then equal the text from index 52, everything after the first line and its blank
    // line, so no character was lost or altered.
    TUnicodeString joined;
    for (size_t i = 2; i < d->Lines().size(); ++i)
      joined += (i > 2 ? u" " : u"") + d->Lines()[i];
    EXPECT_EQ(joined, TUnicodeString(kGermanText).substr(52));
    Artifact(kx::headless::ScreenshotOf(box), "message_box_de");
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(MessageDialogTest, TheBoxShowsItsIconAndItsTextOnWhite) {
  ShowForm();
  Run(kGermanText, 0x11030, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    kx::Image img = kx::headless::ScreenshotOf(box);
    ASSERT_GT(img.width, 0);
    TRect icon = d->IconRect();
    ASSERT_EQ(icon.right - icon.left, 32);
    // The exclamation icon: a yellow triangle with a black mark in its middle.
    int yellow = 0, black = 0;
    // The icon area is 32 pixels wide; at least 180 clearly yellow and 25 near-black pixels must
    // be found in it.
    for (int y = icon.top; y < icon.bottom; ++y)
      for (int x = icon.left; x < icon.right; ++x) {
        COLORREF c = img.ColorAt(x, y);
        if (GetRValue(c) > 230 && GetGValue(c) > 170 && GetBValue(c) < 60) ++yellow;
        if (GetRValue(c) < 40 && GetGValue(c) < 40 && GetBValue(c) < 40) ++black;
      }
    EXPECT_GT(yellow, 180);
    EXPECT_GT(black, 25);
    // Text ink inside the text rectangle only, on the white message area.
    TRect text = d->TextRect();
    // Four pixels left of the text's top-left corner must already be white message area.
    EXPECT_EQ(img.ColorAt(text.left - 4, text.top), RGB(255, 255, 255));
    // Ink is searched from just right of the icon down to 12 pixels above the first button, and
    // all of it must lie within the text rectangle, give or take a pixel.
    TRect ink = InkBox(img, TRect{icon.right + 1, 0, img.width, d->Buttons(0)->Top() - 12},
                       RGB(255, 255, 255));
    EXPECT_GE(ink.left, text.left - 1);
    EXPECT_LE(ink.right, text.right + 1);
    EXPECT_GE(ink.top, text.top - 1);
    EXPECT_LE(ink.bottom, text.bottom + 1);
    Artifact(img, "message_box_icon_text");
  });
}

struct IconCase {
  const char* name;
  UINT flags;
  COLORREF disc;  // the icon's main colour
  POINT onDisc;   // a pixel of it, in the icon
};

class MessageDialogIconTest : public MessageDialogTest,
                              public ::testing::WithParamInterface<IconCase> {};

TEST_P(MessageDialogIconTest, EachIconFlagDrawsItsIcon) {
  ShowForm();
  Run(u"Text", GetParam().flags, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    kx::Image img = kx::headless::ScreenshotOf(box);
    Artifact(img, std::string("message_box_icon_") + GetParam().name);
    TRect icon = d->IconRect();
    // The disc's colour at the edge of its middle row, the sign's white or black inside.
    COLORREF c = img.ColorAt(icon.left + GetParam().onDisc.x, icon.top + GetParam().onDisc.y);
    EXPECT_NEAR(GetRValue(c), GetRValue(GetParam().disc), 30);
    EXPECT_NEAR(GetGValue(c), GetGValue(GetParam().disc), 30);
    EXPECT_NEAR(GetBValue(c), GetBValue(GetParam().disc), 30);
    // The pixel near the icon's middle must differ from the sampled colour, so the icon is not a
    // plain fill.
    EXPECT_NE(img.ColorAt(icon.left + 16, icon.top + 17), c) << "the sign in the middle";
  });
}

// The information and question icons share both sample point and colour, so these checks do not
// tell those two apart.
INSTANTIATE_TEST_SUITE_P(
    Icons, MessageDialogIconTest,
    ::testing::Values(IconCase{"error", MB_ICONHAND, RGB(214, 32, 39), {4, 16}},
                      IconCase{"information", MB_ICONASTERISK, RGB(0, 103, 192), {4, 16}},
                      IconCase{"question", MB_ICONQUESTION, RGB(0, 103, 192), {4, 16}},
                      IconCase{"exclamation", MB_ICONEXCLAMATION, RGB(255, 197, 0), {10, 24}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageDialogTest, WithoutAnIconTheTextStartsAtTheMargin) {
  ShowForm();
  Run(u"Text", MB_OK, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    // With no icon flag the icon rectangle has zero width and the text starts left of 32, the
    // icon's width in the tests above.
    EXPECT_EQ(d->IconRect().right - d->IconRect().left, 0);
    EXPECT_LT(d->TextRect().left, 32);
  });
}

TEST_F(MessageDialogTest, AHugeTextOrOneWithoutBlanksStillFitsOnTheScreen) {
  ShowForm();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // One text has no blanks at all, the other repeats a word and a blank to at least 10000 units;
  // both must be cut instead of growing the box off the screen.
  for (std::u16string text : {std::u16string(10000, u'W'), [] {
                                std::u16string t;
                                while (t.size() < 10000)
                                  t += u"Kundennummer ";
                                return t;
                              }()}) {
    Run(text, 0x11030, [&](HWND box) {
      TMessageDialog* d = DialogOf(box);
      RECT r;
      GetWindowRect(box, &r);
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, sw);
      EXPECT_LE(r.bottom, sh - 48);
      EXPECT_LE(r.right - r.left, int(sw * 0.6) + 1);
      ASSERT_FALSE(d->Lines().empty());
      // A cut text ends its last line with U+2026, the horizontal ellipsis; the assertion before
      // guarantees there is a last line.
      EXPECT_EQ(d->Lines().back().back(), u'\u2026') << "what is cut ends in an ellipsis";
      // The button's bounds are compared with the window's width and height, so it lies on the box
      // and was not pushed off by the text.
      TRect ok = d->Buttons(0)->BoundsRect();
      EXPECT_LE(ok.right, r.right - r.left);
      EXPECT_LE(ok.bottom, r.bottom - r.top) << "the button is on the box";
    });
  }
}

// The keys and clicks that answer a box, for each kind of box.
struct AnswerCase {
  const char* name;
  UINT flags;
  std::vector<UINT> keys;  // pressed in order; VK_TAB moves to the next button
  int answer;
};

class MessageDialogAnswerTest : public MessageDialogTest,
                                public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageDialogAnswerTest, KeysPressTheDefaultCancelOrFocusedButton) {
  ShowForm();
  int answered = 0;
  // answered is read inside the user callback, before MessageBox returns, so a match shows the
  // keys themselves set the answer.
  int answer = Run(u"Question?", GetParam().flags, [&](HWND box) {
    for (UINT vk : GetParam().keys)
      kx::headless::PressKey(vk);
    answered = DialogOf(box)->Answer();
  });
  EXPECT_EQ(answered, GetParam().answer) << "the keys alone answered the box";
  EXPECT_EQ(answer, GetParam().answer);
}

// Tab moves focus from the default button to the next, so OkCancelTabSpace presses Cancel; in a
// Yes/No box Escape answers nothing, and only Tab then Space answers, with No, while Escape in an
// OK-only box answers IDOK.
INSTANTIATE_TEST_SUITE_P(
    Keys, MessageDialogAnswerTest,
    ::testing::Values(
        AnswerCase{"OkEnter", MB_OK, {VK_RETURN}, IDOK},
        AnswerCase{"OkEscape", MB_OK, {VK_ESCAPE}, IDOK},
        AnswerCase{"OkSpace", MB_OK, {VK_SPACE}, IDOK},
        AnswerCase{"OkCancelEnter", MB_OKCANCEL, {VK_RETURN}, IDOK},
        AnswerCase{"OkCancelEscape", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        AnswerCase{"OkCancelTabSpace", MB_OKCANCEL, {VK_TAB, VK_SPACE}, IDCANCEL},
        AnswerCase{"YesNoEnter", MB_YESNO, {VK_RETURN}, IDYES},
        AnswerCase{"YesNoEscapeThenTabSpace", MB_YESNO, {VK_ESCAPE, VK_TAB, VK_SPACE}, IDNO}),
    [](const auto& info) { return std::string(info.param.name); });

// On a 1.5x desktop the box keeps its logical layout, its picture is that times the scale
// in whole pixels with its text drawn at the scale, and a click on a button still answers.
TEST_F(MessageDialogTest, OnAFractionalDesktopScaleTheBoxKeepsItsLayoutAndAnswers) {
  // The grid converts between logical units and device pixels at 1.5, used below to compare the
  // two screenshots.
  const kx::gdi::ScaleGrid grid = kx::gdi::ScaleGrid::FromFactor(1.5);
  RECT atOne{};
  kx::Image one;
  ShowForm();
  Run(kGermanText, MB_OKCANCEL | MB_ICONEXCLAMATION, [&](HWND box) {
    // The first box opens at scale 1 and is ended with a click on its second button.
    GetWindowRect(box, &atOne);
    one = kx::headless::ScreenshotOf(box);
    POINT p = CentreOf(DialogOf(box)->Buttons(1));
    kx::headless::ClickIn(box, p.x, p.y);
  });
  // The destructor returns the scale to 1 even if an assertion ends the test early.
  struct Scale {  // for the boxes opened from here on
    Scale() { kx::headless::SetScale(1.5); }
    ~Scale() { kx::headless::SetScale(1); }
  } scale;
  RECT r{};
  kx::Image img;
  int answer = Run(kGermanText, MB_OKCANCEL | MB_ICONEXCLAMATION, [&](HWND box) {
    GetWindowRect(box, &r);
    img = kx::headless::ScreenshotOf(box);
    POINT p = CentreOf(DialogOf(box)->Buttons(1));
    kx::headless::ClickIn(box, p.x, p.y);
  });
  Artifact(img, "message_box_1_5x");
  EXPECT_EQ(answer, IDCANCEL);
  // The window rectangle is in logical units, so it keeps the same size at 1.5.
  EXPECT_EQ(r.right - r.left, atOne.right - atOne.left);
  EXPECT_EQ(r.bottom - r.top, atOne.bottom - atOne.top);
  ASSERT_GT(one.width, 0);
  EXPECT_EQ(img.height, grid.ToPixels(one.height));
  // Text drawn at the scale, not the 1x glyphs enlarged on the grid: far from that
  // enlargement along every glyph edge.
  ASSERT_EQ(img.width, grid.ToPixels(one.width));
  int sharp = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // e is the 1x pixel that a plain enlargement would put at (x, y).
      const uint32_t a = img.At(x, y), e = one.At(grid.ToUnits(x), grid.ToUnits(y));
      // Shifts 0, 8 and 16 take the three colour bytes; a pixel counts once if any of them differs
      // by more than 48.
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF)) > 48) {
          ++sharp;
          break;
        }
    }
  // More than 1000 such pixels means the text was drawn anew at the scale rather than enlarged.
  EXPECT_GT(sharp, 1000);
}

TEST_F(MessageDialogTest, AClickOnAButtonAnswersAndTheCloseButtonCancels) {
  ShowForm();
  int answer = Run(u"Sure?", MB_OKCANCEL | MB_ICONQUESTION, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    // Buttons(1) is Cancel here, and Buttons(0) is OK in the next box.
    POINT p = CentreOf(d->Buttons(1));
    kx::headless::ClickIn(box, p.x, p.y);
  });
  EXPECT_EQ(answer, IDCANCEL);
  answer = Run(u"Sure?", MB_OKCANCEL, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    POINT p = CentreOf(d->Buttons(0));
    kx::headless::ClickIn(box, p.x, p.y);
  });
  EXPECT_EQ(answer, IDOK);
  answer = Run(u"Sure?", MB_OKCANCEL, [&](HWND box) {
    // The posted close is only handled when Tick runs the loop; closing the box counts as Cancel.
    PostMessageW(box, WM_CLOSE, 0, 0);
    kx::headless::Tick(0);
  });
  EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(MessageDialogTest, TheOwnerKeepsPaintingWhileItsInputIsDropped) {
  // The probe covers (10, 10) to (110, 60) of the form, so the point (50, 30) used below falls on
  // it.
  auto* probe = Add<TWindowedProbe>(form, 10, 10, 100, 50);
  probe->fill = clBlue;
  ShowForm();
  Run(u"Text", 0x11030, [&](HWND) {
    // A click on the owner, behind the box, reaches nothing.
    const int downs = probe->downs;
    // Neither this click nor the key press may reach the probe while the box is open.
    kx::headless::Click(50, 30);
    kx::headless::PressKey('A');
    EXPECT_EQ(probe->downs, downs);
    // The owner repaints what becomes invalid while the box is open.
    const int paints = probe->paints;
    probe->fill = clGreen;
    // Tick(0) runs the loop once so the pending paint happens while the box is still open.
    probe->Invalidate();
    kx::headless::Tick(0);
    EXPECT_GT(probe->paints, paints);
    EXPECT_EQ(kx::headless::Screenshot().ColorAt(50, 30), Rgb(clGreen));
  });
  // Nothing was kept for later: no click arrives after the box is gone.
  const int downs = probe->downs;
  // Had the dropped input been queued, this Tick would deliver it now.
  kx::headless::Tick(0);
  EXPECT_EQ(probe->downs, downs);
  kx::headless::Click(50, 30);
  EXPECT_EQ(probe->downs, downs + 1) << "input reaches the owner again";
}

TEST_F(MessageDialogTest, AQuitRequestEndsTheBoxAndStaysPending) {
  ShowForm();
  // PostQuitMessage(3) ends the box with IDCANCEL; WM_QUIT stays queued with exit code 3, and
  // PM_REMOVE takes it out so it cannot end a later loop.
  int answer = Run(u"Text", MB_OKCANCEL, [&](HWND) { PostQuitMessage(3); });
  EXPECT_EQ(answer, IDCANCEL);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageDialogTest, WithoutAUserTheBoxTakesItsDefaultAnswer) {
  ShowForm();
  // With no user installed each box ends with its default answer, Yes and OK here, and both boxes
  // are still recorded.
  EXPECT_EQ(Application->MessageBox(u"Text", u"Title", MB_YESNO), IDYES);
  EXPECT_EQ(Application->MessageBox(u"Text", u"Title", MB_OKCANCEL), IDOK);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 2u);
}

TEST_F(MessageDialogTest, ButtonTextsFollowTheSystemLanguage) {
  ShowForm();
  std::vector<TUnicodeString> captions;
  Run(u"?", MB_YESNO, [&](HWND box) {
    TMessageDialog* d = DialogOf(box);
    for (int i = 0; i < d->ButtonCount(); ++i)
      captions.push_back(d->Buttons(i)->Caption());
  });
  // The low ten bits of a language ID are its primary language; German captions are expected when
  // that is 7, English ones otherwise.
  const bool de = (GetSystemDefaultLangID() & 0x3FF) == 7;
  EXPECT_EQ(captions, (std::vector<TUnicodeString>{de ? u"Ja" : u"Yes", de ? u"Nein" : u"No"}));
}

}  // namespace
}  // namespace kx::test
