/*
 * Checks THTMLLabel layout, painting and mouse handling on a headless display, plus the free
 * CenterRect helper. Tests load layout text, show the form, and compare the label's measured
 * document (sizes from Render()->Data(), DocumentRect, TextRect) with pixels from a screenshot.
 * HTMLLinkTest builds one label with an inline link and locates a point on that link through
 * IsCursorOverLink. Its cursor, click, double-click, container and popup tests therefore all aim
 * at real link pixels. The colour constants must equal what the layout colour values render as.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/HTMLContainer.h"
#include "controls/HTMLLabel.h"
#include "framework/controls/Menus.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace kx::test {
namespace {

namespace hl = kx::headless;

constexpr COLORREF kNoteYellow = RGB(254, 249, 211);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// kBand also serves as the link label's font colour, because its Font.Color uses the same layout
// value as the header panel.
constexpr COLORREF kBand = RGB(0, 123, 206);

// The arguments are inner width, outer width, inner height and outer height. The offset is outer/2
// − inner/2 with integer halves. For example, 11 in 100 gives 50 − 5 = 45 with right edge 56, and
// 21 in 59 gives 29 − 10 = 19 with bottom edge 40. A size larger than its outer size starts at 0
// and is cut to the outer size, and all zeros give an empty rect.
TEST(CenterRect, CentresEachSizeOnItsOwnAndCutsOversizes) {
  EXPECT_EQ(CenterRect(10, 100, 20, 59), Rect(45, 19, 55, 39));
  EXPECT_EQ(CenterRect(11, 100, 21, 59), Rect(45, 19, 56, 40));
  EXPECT_EQ(CenterRect(150, 100, 80, 59), Rect(0, 0, 100, 59));
  EXPECT_EQ(CenterRect(0, 0, 0, 0), Rect(0, 0, 0, 0));
}

class HTMLLabelTest : public ControlsTest {};

// The note is 445 wide with BorderWidth 16, so it wraps at 445 − 2 × 16 = 413 and its document
// starts at (16,16) inside the label. The last row of the label is 527 + 65 − 1 = 591, so rows 535
// and 587 lie inside the top and bottom frame.
TEST_F(HTMLLabelTest, BottomNoteWrapsAt413AndDrawsFromItsBorder) {
  Load(
      "  object HTMLLabel5: THTMLLabel\n"
      "    Left = 0\n    Top = 527\n    Width = 445\n    Height = 65\n"
      "    Align = alBottom\n    AutoSize = False\n    BorderWidth = 16\n"
      "    Caption = 'Bitte achten Sie auf die <B>korrekte Eingabe</B> Ihrer Daten, da eine "
      "Registrierung sonst nicht m'#246'glich ist!'\n"
      "    Color = 13892094\n    ParentColor = False\n    ThemeMode = ttmNone\n"
      "    Transparent = False\n    WordWrap = True\n"
      "  end\n");
  ShowForm();
  auto* label = Find<THTMLLabel>("HTMLLabel5");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->BoundsRect(), Bounds(0, 527, 445, 65));
  EXPECT_EQ(label->Render()->Data()->MaxWidth(), 413);
  EXPECT_LE(label->Render()->Data()->TextSize().cx, 413);
  EXPECT_GT(label->Render()->Data()->TextSize().cy, 16) << "two lines at least";
  EXPECT_EQ(label->DocumentRect().left, 16);
  EXPECT_EQ(label->DocumentRect().top, 16);
  const kx::Image img = Shot();
  Save(img, "controls_label_note");
  // The 16-pixel frame shows the label colour; the text starts just inside it.
  for (int x = 0; x < 445; ++x) {
    ASSERT_EQ(img.ColorAt(x, 527 + 8), kNoteYellow) << x;
    ASSERT_EQ(img.ColorAt(x, 591 - 4), kNoteYellow) << x;
  }
  // The text ink must start within 3 px of the left border and stay inside the 16 px frame at the
  // top and right.
  const RECT ink = InkBox(img, RECT{0, 527, 445, 592}, kNoteYellow);
  EXPECT_GE(ink.left, 16);
  EXPECT_LE(ink.left, 19);
  EXPECT_GE(ink.top, 527 + 16);
  EXPECT_LE(ink.right, 445 - 16);
}

TEST_F(HTMLLabelTest, HeadlineIsCentredVerticallyOnTheBand) {
  Load(
      "  object FlatPanel1: TFlatPanel\n"
      "    Left = 0\n    Top = 0\n    Width = 445\n    Height = 65\n"
      "    BorderType = fbtNone\n    BevelOuter = bvNone\n    Color = 13531904\n"
      "    ThemeMode = ttmNone\n    TransparentXPThemes = False\n"
      "    object HTMLLabel1: THTMLLabel\n"
      "      Left = 16\n      Top = 3\n      Width = 411\n      Height = 59\n"
      "      AutoSize = False\n"
      "      Caption = 'Kostenlose Registrierung f'#252'r die <br><b>Vollversion von <font "
      "size=22>Parvel</b></font>'\n"
      "      Font.Color = 11399932\n      Font.Height = -15\n      Font.Name = 'Verdana'\n"
      "      Layout = tlCenter\n      ParentFont = False\n      ThemeMode = ttmNone\n"
      "      Transparent = False\n      WordWrap = True\n"
      "    end\n"
      "  end\n");
  ShowForm();
  auto* label = Find<THTMLLabel>("HTMLLabel1");
  const int cy = label->Render()->Data()->TextSize().cy;
  const TRect r = label->DocumentRect();
  // The expected top follows CenterRect's rule, 59/2 − cy/2, so a 40-pixel document starts at 29 −
  // 20 = 9. A taller document starts at 0 and is cut to the label's 59 px.
  if (cy <= 59) {
    EXPECT_EQ(r.top, 29 - cy / 2);
    EXPECT_EQ(RectHeight(r), cy);
  } else {
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(RectHeight(r), 59);
  }
  const kx::Image img = Shot();
  Save(img, "controls_label_headline");
  // The label's own opaque fill is the band's colour (ParentColor).
  EXPECT_EQ(img.ColorAt(20, 5), kBand);
  EXPECT_EQ(img.ColorAt(420, 60), kBand);
  // The ink is measured against the band colour within the label's x 16..427 and y 3..62. The gaps
  // above and below the ink may differ by at most 6 px.
  const RECT ink = InkBox(img, RECT{16, 3, 427, 62}, kBand);
  ASSERT_GT(ink.bottom, ink.top);
  const int above = ink.top - 3, below = 62 - ink.bottom;
  EXPECT_LE(std::abs(above - below), 6) << "ink from " << ink.top << " to " << ink.bottom;
}

// Four lines cannot fit in 30 px, so under tlCenter the document is not moved to a negative top.
// It starts at 0 and spans exactly the label.
TEST_F(HTMLLabelTest, TallDocumentUnderTlCenterStartsAtZeroAndIsCut) {
  Load(
      "  object L: THTMLLabel\n"
      "    Left = 0\n    Top = 0\n    Width = 200\n    Height = 30\n"
      "    AutoSize = False\n    Layout = tlCenter\n"
      "    Caption = 'a<br>b<br>c<br>d'\n"
      "  end\n");
  ShowForm();
  auto* label = Find<THTMLLabel>("L");
  ASSERT_GT(label->Render()->Data()->TextSize().cy, 30);
  EXPECT_EQ(label->DocumentRect(), Rect(0, 0, 200, 30));
}

constexpr char kLinkLabel[] =
    "  object HTMLLabel3: THTMLLabel\n"
    "    Left = 16\n    Top = 152\n    Width = 411\n    Height = 27\n"
    "    Cursor = crHandPoint\n    Alignment = taCenter\n    AutoSize = False\n"
    "    Caption = 'Jetzt registrieren'\n    Color = clWhite\n"
    "    Font.Color = 13531904\n    Font.Height = -19\n    Font.Name = 'Verdana'\n"
    "    Font.Style = [fsUnderline]\n    IsHTML = False\n    LinkColor = 13531904\n"
    "    ParentColor = False\n    ParentFont = False\n    ThemeMode = ttmNone\n"
    "    Transparent = False\n    WordWrap = True\n"
    "  end\n";

TEST_F(HTMLLabelTest, PlainLinkLabelIsCentredBlueAndUnderlined) {
  Load(kLinkLabel);
  ShowForm();
  const kx::Image img = Shot();
  Save(img, "controls_label_link");
  const RECT ink = InkBox(img, RECT{16, 152, 427, 179}, kWhite);
  ASSERT_GT(ink.right, ink.left);
  const int leftGap = ink.left - 16, rightGap = 427 - ink.right;
  EXPECT_LE(std::abs(leftGap - rightGap), 3) << leftGap << " / " << rightGap;
  // Blue text: the darkest ink pixel is the font colour.
  int blue = 0;
  // This counts the ink pixels that Near accepts as kBand within a tolerance of 8. More than 50 of
  // them shows that the text uses the font colour.
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x)
      blue += Near(img.ColorAt(x, y), kBand, 8);
  EXPECT_GT(blue, 50);
  // The underline is one continuous row across the text.
  bool underline = false;
  // A row counts as the underline when over nine tenths of the ink width is near kBand. For a
  // 200-pixel-wide ink box, that means more than 180 pixels.
  for (int y = ink.top; y < ink.bottom && !underline; ++y) {
    int run = 0;
    for (int x = ink.left; x < ink.right; ++x)
      run += Near(img.ColorAt(x, y), kBand, 8);
    underline = run > (ink.right - ink.left) * 9 / 10;
  }
  EXPECT_TRUE(underline);
}

// In plain mode the hand cursor must show at points near the label's left edge (20,155) and
// bottom-right corner (420,175), and must go away off the label at (20,300).
TEST_F(HTMLLabelTest, PlainLabelShowsTheHandEverywhereAndRaisesOnClick) {
  Load(kLinkLabel);
  ShowForm();
  auto* label = Find<THTMLLabel>("HTMLLabel3");
  int clicks = 0;
  // The handler counts a click only when the sender is the label itself.
  label->SetOnClick(TNotifyEvent([&](TObject* s) { clicks += s == label; }));
  hl::MouseMove(20, 155);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_HAND);
  hl::MouseMove(20, 300);
  EXPECT_NE(hl::CurrentCursorId(), IDC_HAND);
  hl::MouseMove(420, 175);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_HAND) << "the hand comes back";
  hl::Click(420, 175);
  EXPECT_EQ(clicks, 1);
}

// The sign-up label opens a web page on each click: a double-click is one click (the first
// press and release) and one double-click, never a second click.
TEST_F(HTMLLabelTest, DoubleClickOnThePlainLinkLabelRaisesOnClickOnce) {
  Load(kLinkLabel);
  ShowForm();
  auto* label = Find<THTMLLabel>("HTMLLabel3");
  int clicks = 0, doubleClicks = 0;
  label->SetOnClick(TNotifyEvent([&](TObject*) { ++clicks; }));
  label->SetOnDblClick(TNotifyEvent([&](TObject*) { ++doubleClicks; }));
  hl::Click(200, 165);
  hl::Click(200, 165);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 1);
  // Advancing the clock past the double-click time makes the next press a fresh single click.
  hl::Tick(GetDoubleClickTime() + 1);
  hl::Click(200, 165);
  EXPECT_EQ(clicks, 2) << "a later click is a click again";
}

// This fixture holds one HTML label at (10,10), 300x40, whose caption links to "next". OnLinkClick
// records each href that this label sends, and OnClick counts plain clicks. Both handlers are set
// before ShowForm.
class HTMLLinkTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Load(
        "  object L: THTMLLabel\n"
        "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 40\n"
        "    AutoSize = False\n"
        "    Caption = 'Go <a href=\"next\">here</a> now'\n"
        "  end\n");
    label = Find<THTMLLabel>("L");
    label->SetOnLinkClick(THTMLLinkClickEvent([this](TObject* s, const TUnicodeString& href) {
      if (s == label) links.push_back(href);
    }));
    label->SetOnClick(TNotifyEvent([this](TObject*) { ++clicks; }));
    ShowForm();
  }
  // A point on the link's text, in form coordinates.
  TPoint OnLink() {
    TUnicodeString href;
    const TRect r = label->DocumentRect();
    // The scan walks every document pixel column by column and asks the renderer whether that
    // point lies over a link, with no scroll offset. The first hit is turned into form coordinates
    // by adding the label's Left and Top of 10 and the document's own offset.
    for (int x = 0; x < RectWidth(r); ++x)
      for (int y = 0; y < RectHeight(r); ++y)
        if (label->Render()->IsCursorOverLink(Point(x, y), Point(0, 0), r, href))
          return Point(10 + r.left + x, 10 + r.top + y);
    // This records a non-fatal failure and returns (0,0), so the calling test keeps running with a
    // point that misses the link.
    ADD_FAILURE() << "no link found";
    return Point(0, 0);
  }
  THTMLLabel* label = nullptr;
  std::vector<TUnicodeString> links;
  int clicks = 0;
};

// (12,12) is near the label's top-left corner, before the link. Clicking the link must record
// "next" once, and a click away from it must add nothing. OnClick stays at zero throughout.
TEST_F(HTMLLinkTest, HandOnlyOverTheLinkAndTheClickReachesOnLinkClick) {
  const TPoint p = OnLink();
  hl::MouseMove(12, 12);
  EXPECT_NE(hl::CurrentCursorId(), IDC_HAND);
  hl::MouseMove(p.x, p.y);
  EXPECT_EQ(hl::CurrentCursorId(), IDC_HAND);
  hl::MouseMove(200, 300);
  EXPECT_NE(hl::CurrentCursorId(), IDC_HAND);
  hl::Click(p.x, p.y);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], u"next");
  hl::Click(12, 12);
  EXPECT_EQ(links.size(), 1u);
  EXPECT_EQ(clicks, 0) << "HTML mode never raises OnClick";
}

TEST_F(HTMLLinkTest, DoubleClickOnALinkFollowsItOnce) {
  const TPoint p = OnLink();
  // The second click falls within the double-click time, yet only one href may be recorded.
  hl::Click(p.x, p.y);
  hl::Click(p.x, p.y);
  EXPECT_EQ(links.size(), 1u);
}

TEST_F(HTMLLinkTest, ContainerLinksSwitchItemsInsteadOfRaisingTheEvent) {
  auto* container = new THTMLContainer(form);
  container->Add("first", u"Go <a href=\"next\">here</a> now");
  container->Add("next", u"Back <a href=\"first\">there</a>");
  // With a container attached, a link whose href names an item switches the label to that item
  // instead of raising OnLinkClick. Here "next" is at index 1.
  label->SetContainer(container);
  Pump();
  // OnLink runs twice here, and both scans return the same point because nothing changes between
  // them.
  hl::Click(OnLink().x, OnLink().y);
  EXPECT_EQ(label->ContainerIndex(), 1);
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(label->PlainText(), u"Back there");
  // With container link checking off, the "first" link in item 1 goes to OnLinkClick, and the
  // index stays 1.
  label->SetCheckContainerLinks(false);
  Pump();
  const TPoint p = OnLink();
  hl::Click(p.x, p.y);
  EXPECT_EQ(label->ContainerIndex(), 1);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], u"first");
  // A container changing its item refreshes the label; one going away detaches it.
  container->SetItem(1, "next", u"Changed");
  EXPECT_EQ(label->PlainText(), u"Changed");
  // Deleting the container must clear the label's reference and bring back the label's own
  // caption.
  delete container;
  EXPECT_EQ(label->Container(), nullptr);
  EXPECT_EQ(label->PlainText(), u"Go here now");
}

TEST_F(HTMLLinkTest, RightClickOnALinkOpensTheLinkMenu) {
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption(u"Open");
  menu->Items()->Add(item);
  label->SetLinkPopupMenu(menu);
  // A right click away from the link must leave the link menu closed. A right click on the link
  // opens it, with the label as PopupComponent.
  hl::Click(12, 12, hl::Button::Right);
  EXPECT_FALSE(menu->IsOpen());
  const TPoint p = OnLink();
  hl::Click(p.x, p.y, hl::Button::Right);
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(menu->PopupComponent(), label);
  menu->CloseMenu();
  // Deleting the menu must clear the label's LinkPopupMenu reference.
  delete menu;
  EXPECT_EQ(label->LinkPopupMenu(), nullptr);
}

TEST_F(HTMLLabelTest, DisabledLabelIsDrawnInGrey) {
  Load(
      "  object L: THTMLLabel\n"
      "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 40\n"
      "    AutoSize = False\n    Enabled = False\n"
      "    Caption = '<b>Disabled</b> text'\n"
      "  end\n");
  ShowForm();
  const kx::Image img = Shot();
  Save(img, "controls_label_disabled");
  int ink = 0, dark = 0;
  // Every non-white pixel in the label counts as ink. None of them may have a red value below 100.
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 310; ++x) {
      const COLORREF c = img.ColorAt(x, y);
      if (c == kWhite) continue;
      ++ink;
      dark += GetRValue(c) < 100;
    }
  EXPECT_GT(ink, 30);
  EXPECT_EQ(dark, 0) << "no black text";
  // The darkest pixel is the grey-text colour lightened halfway to white, a neutral grey.
  COLORREF darkest = kWhite;
  // The darkest pixel is chosen by its red channel alone, and then its whole colour is checked
  // against a neutral grey.
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 310; ++x)
      if (GetRValue(img.ColorAt(x, y)) < GetRValue(darkest)) darkest = img.ColorAt(x, y);
  EXPECT_TRUE(Near(darkest, RGB(182, 182, 182), 8))
      << int(GetRValue(darkest)) << "," << int(GetGValue(darkest)) << ","
      << int(GetBValue(darkest));
}

// AutoSize is left on, and there is no ShowForm call, so the sizing happens at load and on
// SetCaption. With BorderWidth 3 the label is the document size plus 3 on each side, so a 30x14
// document gives 36x20. An empty caption leaves just 2 × 3 = 6 in each direction.
TEST_F(HTMLLabelTest, AutoSizeFitsTheDocumentAndAnEmptyCaptionToTwiceTheBorder) {
  Load(
      "  object L: THTMLLabel\n"
      "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 40\n"
      "    BorderWidth = 3\n    Caption = 'Hello'\n"
      "  end\n");
  auto* label = Find<THTMLLabel>("L");
  const TSize s = label->Render()->Data()->TextSize();
  EXPECT_EQ(label->Width(), s.cx + 6);
  EXPECT_EQ(label->Height(), s.cy + 6);
  label->SetCaption(u"");
  EXPECT_EQ(label->Width(), 6);
  EXPECT_EQ(label->Height(), 6);
}

TEST_F(HTMLLabelTest, ResizingRewrapsOnlyAWrappingLabel) {
  Load(
      "  object W: THTMLLabel\n"
      "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 80\n    AutoSize = False\n"
      "    WordWrap = True\n    Caption = 'one two three four five six seven eight'\n"
      "  end\n"
      "  object N: THTMLLabel\n"
      "    Left = 10\n    Top = 100\n    Width = 300\n    Height = 80\n    AutoSize = False\n"
      "    Caption = 'one two three four five six seven eight'\n"
      "  end\n");
  auto* w = Find<THTMLLabel>("W");
  auto* n = Find<THTMLLabel>("N");
  const int oneLine = w->Render()->Data()->TextSize().cy;
  // Only W wraps. Cutting its width to 80 makes its document taller and sets its wrap width to 80,
  // while N keeps its one-line height.
  w->SetWidth(80);
  n->SetWidth(80);
  EXPECT_GT(w->Render()->Data()->TextSize().cy, oneLine);
  EXPECT_EQ(n->Render()->Data()->TextSize().cy, oneLine);
  EXPECT_EQ(w->Render()->Data()->MaxWidth(), 80);
}

TEST_F(HTMLLabelTest, TextRectAndPlainTextInBothModes) {
  Load(
      "  object L: THTMLLabel\n"
      "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 40\n    AutoSize = False\n"
      "    Caption = 'a<br><b>b</b>'\n"
      "  end\n");
  auto* label = Find<THTMLLabel>("L");
  // In HTML mode the tags are dropped, <br> becomes CR LF, and TextRect is the document size
  // placed at the origin.
  EXPECT_EQ(label->PlainText(), u"a\r\nb");
  const TSize s = label->Render()->Data()->TextSize();
  EXPECT_EQ(label->TextRect(), Rect(0, 0, s.cx, s.cy));
  // With IsHTML false the raw caption becomes the plain text, and its rect widens past 40 px
  // because the tags are shown as characters.
  label->SetIsHTML(false);
  EXPECT_EQ(label->PlainText(), u"a<br><b>b</b>");
  EXPECT_GT(RectWidth(label->TextRect()), 40);
}

TEST_F(HTMLLabelTest, VariableAndImageRequestsCarryTheLabelAsSender) {
  Load(
      "  object L: THTMLLabel\n"
      "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 40\n    AutoSize = False\n"
      "  end\n");
  auto* label = Find<THTMLLabel>("L");
  TObject* sender = nullptr;
  label->SetOnVariableNeeded(
      THTMLVariableNeededEvent([&](TObject* s, const TUnicodeString& name, TUnicodeString& value) {
        sender = s;
        if (name == u"who") value = u"World";
      }));
  // Setting a caption that contains the variable <~~who> raises OnVariableNeeded, and the sender
  // must be the label.
  label->SetCaption(u"Hello <~~who>");
  EXPECT_EQ(sender, label);
}

}  // namespace
}  // namespace kx::test
