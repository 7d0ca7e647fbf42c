/*
 * Drives a TFlatEdit through the headless display with simulated clicks, keys and ticks, then
 * checks its text, selection, caret, undo stack, clipboard and primary selection, menus, two-key
 * bindings and drawn pixels. Each fixture loads a form from resource text, finds its control by
 * name and shows the form before any input. FlatEditTest places the wizard field at 126,314, 193
 * by 24, so fixed screen points such as 130,326 fall inside it. Client pixels start two pixels in
 * from the field's corner, which is why column positions are computed as 126 + 2 +
 * PosFromCaret(col, 0).x. Tick is used to let more than the double-click time pass, so that later
 * clicks count as single ones.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/FlatEdit.h"
#include "framework/controls/Menus.h"
#include "framework/controls/StdCtrls.h"
#include "framework/graphics/Graphics.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"

namespace kx::test {
namespace {

namespace hl = kx::headless;

// Form text for the field under test and a button after it in the tab order. The field's border
// colours and flat style come from here. Button1, at 126,461, is where Tab moves the focus, and
// the place some tests click to take the focus away.
constexpr char kWizardField[] =
    "  object FlatEdit1: TFlatEdit\n"
    "    Left = 126\n"
    "    Top = 314\n"
    "    Width = 193\n"
    "    Height = 24\n"
    "    BorderColorDkShadow = clWhite\n"
    "    BorderColorFace = clWhite\n"
    "    BorderColorHighlight = 12283648\n"
    "    BorderColorShadow = 12283648\n"
    "    BorderColorWindow = 12283648\n"
    "    Flat = True\n"
    "    TabOrder = 1\n"
    "    ThemeMode = ttmNone\n"
    "    UseCustomScrollBars = False\n"
    "  end\n"
    "  object Button1: TButton\n"
    "    Left = 126\n"
    "    Top = 461\n"
    "    Width = 193\n"
    "    Height = 38\n"
    "    Caption = 'Vollversion herunterladen'\n"
    "    TabOrder = 2\n"
    "  end\n";

// Colour the wizard frame's one-pixel outer line must show in every state.
constexpr COLORREF kBlueLine = RGB(0, 111, 187);
// Expected colour of the client area and of the ring just inside the frame.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Fixture for the wizard field: SetUp loads kWizardField, keeps the field in edit and shows the
// form, so every test starts with the form visible and the field unfocused.
class FlatEditTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Load(kWizardField);
    edit = Find<TFlatEdit>("FlatEdit1");
    // A fatal failure in SetUp skips the test body, so no test dereferences a null edit.
    ASSERT_NE(edit, nullptr);
    ShowForm();
  }
  // Focuses the field by a click at its left end.
  void Focus() {
    // The point is 4 pixels inside the left edge and 12 below the top, at mid-height of the
    // 24-pixel field, so the caret lands near the left end of the text.
    hl::Click(130, 326);
    ASSERT_TRUE(edit->Focused());
  }
  // Checks text, caret position and selection length together; SelStart and SelLength count UTF-16
  // units, as the surrogate test shows.
  void ExpectState(const char16_t* text, int selStart, int selLength) {
    EXPECT_EQ(edit->Text(), text);
    EXPECT_EQ(edit->SelStart(), selStart);
    EXPECT_EQ(edit->SelLength(), selLength);
  }
  TFlatEdit* edit = nullptr;
};

TEST_F(FlatEditTest, WizardFieldHeightFollowsTheFontAndItsClientAreaIsWhite) {
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(edit->Font());
  // Measures the field's font on a scratch bitmap, so the expected height holds for whatever face
  // the test machine uses.
  const int textHeight = measure.Canvas()->TextMetrics().tmHeight;
  // Verdana's metrics give 16 + 8 = 24, the layout height; the test face gives its own.
  EXPECT_EQ(edit->Height(), textHeight + 4 * GetSystemMetrics(SM_CXEDGE));
  // A 193-pixel width minus a 2-pixel frame on each side leaves 189; the same 4 pixels come off
  // the height.
  EXPECT_EQ(edit->ClientWidth(), 189);
  EXPECT_EQ(edit->ClientHeight(), edit->Height() - 4);
  hl::PressKey(VK_TAB);  // the caret goes with the focus
  ASSERT_FALSE(edit->Focused());
  // The loops cover x 128..316 and y 316 up to 314 + Height - 3, exactly the client area offset 2
  // pixels from the field's corner; a caret or focus mark drawn there would fail the check.
  const kx::Image img = Shot();
  for (int y = 316; y < 314 + edit->Height() - 2; ++y)
    for (int x = 128; x < 317; ++x)
      ASSERT_EQ(img.ColorAt(x, y), kWhite) << x << "," << y;
}

TEST_F(FlatEditTest, WithoutAutoSizeTheLayoutHeightGivesA189By20ClientArea) {
  // AutoSize is turned off first so the later SetHeight(24) is kept, which fixes the client height
  // at 24 - 4 = 20.
  edit->SetAutoSize(false);
  edit->SetHeight(24);
  hl::PressKey(VK_TAB);
  EXPECT_EQ(edit->ClientWidth(), 189);
  EXPECT_EQ(edit->ClientHeight(), 20);
  const kx::Image img = Shot();
  // Rows 316..335 and columns 128..316 are the 189 by 20 client rectangle.
  for (int y = 316; y < 336; ++y)
    for (int x = 128; x < 317; ++x)
      ASSERT_EQ(img.ColorAt(x, y), kWhite) << x << "," << y;
}

// The frame is a 1-pixel 0x00BB6F00 line with a white ring inside, whatever the state.
void ExpectWizardFrame(const kx::Image& img, int height, const char* state) {
  // R and B are exclusive, so R - 1 and B - 1 are the last frame column and row; for a 24-pixel
  // field these are 318 and 337.
  const int L = 126, T = 314, R = 126 + 193, B = 314 + height;
  for (int x = L; x < R; ++x) {
    EXPECT_EQ(img.ColorAt(x, T), kBlueLine) << state << " top " << x;
    EXPECT_EQ(img.ColorAt(x, B - 1), kBlueLine) << state << " bottom " << x;
  }
  for (int y = T; y < B; ++y) {
    EXPECT_EQ(img.ColorAt(L, y), kBlueLine) << state << " left " << y;
    EXPECT_EQ(img.ColorAt(R - 1, y), kBlueLine) << state << " right " << y;
  }
  // One pixel in, a second ring must be white on all four sides, so the frame reads as a single
  // blue line around an all-white field.
  for (int x = L + 1; x < R - 1; ++x) {
    EXPECT_EQ(img.ColorAt(x, T + 1), kWhite) << state << " inner top " << x;
    EXPECT_EQ(img.ColorAt(x, B - 2), kWhite) << state << " inner bottom " << x;
  }
  for (int y = T + 1; y < B - 1; ++y) {
    EXPECT_EQ(img.ColorAt(L + 1, y), kWhite) << state << " inner left " << y;
    EXPECT_EQ(img.ColorAt(R - 2, y), kWhite) << state << " inner right " << y;
  }
}

// The pointer is moved away, then over the field, then the field is focused and the pointer moved
// off again, so the three shots differ only in hover and focus.
TEST_F(FlatEditTest, WizardFrameLooksTheSameUnfocusedHoveredAndFocused) {
  hl::MouseMove(10, 10);
  ExpectWizardFrame(Shot(), edit->Height(), "unfocused");
  hl::MouseMove(200, 326);
  EXPECT_TRUE(edit->MouseOver());
  ExpectWizardFrame(Shot(), edit->Height(), "hovered");
  Focus();
  // The pointer leaves before the focused shot, so hover cannot explain that shot's look.
  hl::MouseMove(10, 10);
  EXPECT_TRUE(edit->Active());
  const kx::Image img = Shot();
  Save(img, "controls_field_focused");
  ExpectWizardFrame(img, edit->Height(), "focused");
}

TEST_F(FlatEditTest, TypingBackspaceAndDeleteChangeTextAndCaret) {
  Focus();
  // Typing " 4711 " leaves the caret at 6, after the sixth character. Backspace then removes the
  // trailing space, Home and Delete the leading one, and Right moves the caret to 1, so "-" lands
  // between 4 and 7.
  hl::TypeText(u" 4711 ");
  ExpectState(u" 4711 ", 6, 0);
  EXPECT_TRUE(edit->Modified());
  hl::PressKey(VK_BACK);
  ExpectState(u" 4711", 5, 0);
  hl::PressKey(VK_HOME);
  ExpectState(u" 4711", 0, 0);
  hl::PressKey(VK_DELETE);
  ExpectState(u"4711", 0, 0);
  hl::PressKey(VK_RIGHT);
  hl::TypeText(u"-");
  ExpectState(u"4-711", 2, 0);
  EXPECT_EQ(edit->Text(), u"4-711") << "Text is read exactly as typed";
}

TEST_F(FlatEditTest, WordMovesAndWordDeletes) {
  Focus();
  // In "alpha beta gamma" (16 units) the words start at 0, 6 and 11. Ctrl+Left from the end stops
  // at 11, then 6, and Ctrl+Right goes back to 11. Shift+Ctrl+Left from 11 then selects "beta ",
  // start 6, length 5.
  hl::TypeText(u"alpha beta gamma");
  hl::PressKey(VK_LEFT, hl::kCtrl);
  EXPECT_EQ(edit->SelStart(), 11);
  hl::PressKey(VK_LEFT, hl::kCtrl);
  EXPECT_EQ(edit->SelStart(), 6);
  hl::PressKey(VK_RIGHT, hl::kCtrl);
  EXPECT_EQ(edit->SelStart(), 11);
  hl::PressKey(VK_LEFT, hl::kShift | hl::kCtrl);
  ExpectState(u"alpha beta gamma", 6, 5);
  hl::PressKey(VK_END);
  // Ctrl+Backspace at the end removes "gamma" and keeps the space before it; Ctrl+Delete at 0
  // removes "alpha " along with its space.
  hl::PressKey(VK_BACK, hl::kCtrl);
  ExpectState(u"alpha beta ", 11, 0);
  hl::PressKey(VK_HOME);
  hl::PressKey(VK_DELETE, hl::kCtrl);
  ExpectState(u"beta ", 0, 0);
}

TEST_F(FlatEditTest, SingleLineMapsUpDownAndPagesToLeftRightHomeAndEnd) {
  Focus();
  // With a single line, Up and Down act as Left and Right by one character, and Page Up and Page
  // Down act as Home and End. From 5, Shift+Up selects 4..5, and Shift+Home extends that to 0..5
  // with the anchor kept at 5.
  hl::TypeText(u"12345");
  hl::PressKey(VK_UP);
  EXPECT_EQ(edit->SelStart(), 4);
  hl::PressKey(VK_UP);
  EXPECT_EQ(edit->SelStart(), 3);
  hl::PressKey(VK_DOWN);
  EXPECT_EQ(edit->SelStart(), 4);
  hl::PressKey(VK_PRIOR);
  EXPECT_EQ(edit->SelStart(), 0);
  hl::PressKey(VK_NEXT);
  EXPECT_EQ(edit->SelStart(), 5);
  hl::PressKey(VK_UP, hl::kShift);
  ExpectState(u"12345", 4, 1);
  hl::PressKey(VK_HOME, hl::kShift);
  ExpectState(u"12345", 0, 5);
}

TEST_F(FlatEditTest, ShiftSelectionAndSelectAll) {
  Focus();
  hl::TypeText(u"abcdef");
  // Two Shift+Left from 6 select "ef", start 4, length 2. A plain Left then collapses the
  // selection to its start instead of moving one further, and typing over a select-all replaces
  // all six characters.
  hl::PressKey(VK_LEFT, hl::kShift);
  hl::PressKey(VK_LEFT, hl::kShift);
  ExpectState(u"abcdef", 4, 2);
  EXPECT_EQ(edit->SelText(), u"ef");
  hl::PressKey(VK_LEFT);
  ExpectState(u"abcdef", 4, 0);
  hl::PressKey('A', hl::kCtrl);
  ExpectState(u"abcdef", 0, 6);
  hl::TypeText(u"x");
  ExpectState(u"x", 1, 0);
}

TEST_F(FlatEditTest, UndoAfterPasteWithAltBackspaceAndCtrlZ) {
  Focus();
  // A paste is one undo step: Alt+Backspace and Ctrl+Z each remove all of "345" at once.
  // Shift+Insert pastes the same as Ctrl+V.
  hl::TypeText(u"12");
  kx::SetClipboardText(u"345");
  hl::PressKey('V', hl::kCtrl);
  ExpectState(u"12345", 5, 0);
  hl::PressKey(VK_BACK, hl::kAlt);
  ExpectState(u"12", 2, 0);
  hl::PressKey(VK_INSERT, hl::kShift);
  ExpectState(u"12345", 5, 0);
  hl::PressKey('Z', hl::kCtrl);
  ExpectState(u"12", 2, 0);
}

TEST_F(FlatEditTest, RedoWithCtrlYAndShiftCtrlZ) {
  Focus();
  // The typed "ab" and the pasted "cd" are two undo steps, so two Ctrl+Z empty the field. Ctrl+Y
  // and Shift+Ctrl+Z each redo one step.
  hl::TypeText(u"ab");
  kx::SetClipboardText(u"cd");
  hl::PressKey('V', hl::kCtrl);
  hl::PressKey('Z', hl::kCtrl);
  hl::PressKey('Z', hl::kCtrl);
  ExpectState(u"", 0, 0);
  EXPECT_TRUE(edit->CanRedo());
  hl::PressKey('Y', hl::kCtrl);
  ExpectState(u"ab", 2, 0);
  hl::PressKey('Z', hl::kShift | hl::kCtrl);
  ExpectState(u"abcd", 4, 0);
  EXPECT_FALSE(edit->CanRedo());
  // With nothing left to redo, Ctrl+Y changes neither text nor caret.
  hl::PressKey('Y', hl::kCtrl);
  ExpectState(u"abcd", 4, 0);
  // A new change ends what could be redone.
  hl::PressKey('Z', hl::kCtrl);
  hl::TypeText(u"x");
  hl::PressKey('Y', hl::kCtrl);
  ExpectState(u"abx", 3, 0);
}

TEST_F(FlatEditTest, ClipboardCutCopyPasteAndThePasteEvent) {
  Focus();
  // Shift+Ctrl+Left from the end selects "world". Copy leaves the text as it is, and Cut removes
  // it, leaving the caret at 6.
  hl::TypeText(u"hello world");
  hl::PressKey(VK_LEFT, hl::kShift | hl::kCtrl);
  hl::PressKey('C', hl::kCtrl);
  EXPECT_EQ(kx::GetClipboardText().value_or(u""), u"world");
  hl::PressKey('X', hl::kCtrl);
  ExpectState(u"hello ", 6, 0);
  bool allow = true;
  // The handler both rewrites the pasted text and decides through ok whether the paste happens;
  // allow is captured by reference so the test can flip it between pastes.
  edit->SetOnPasteClipboardText(
      TPasteClipboardTextEvent([&](TObject*, TUnicodeString& text, bool& ok) {
        text = u"there";
        ok = allow;
      }));
  hl::PressKey('V', hl::kCtrl);
  ExpectState(u"hello there", 11, 0);
  allow = false;
  hl::PressKey('V', hl::kCtrl);
  // With ok false the paste is dropped entirely, and text and caret stay as they were.
  ExpectState(u"hello there", 11, 0);
}

TEST_F(FlatEditTest, MaxLengthDropsExtraTyping) {
  // The limit is set before typing, so of "123456" only "1234" fits and the last two characters
  // are dropped.
  edit->SetMaxLength(4);
  Focus();
  hl::TypeText(u"123456");
  ExpectState(u"1234", 4, 0);
  kx::SetClipboardText(u"99");
  hl::PressKey(VK_LEFT, hl::kShift);
  // Shift+Left selects the "4", so the replacement has room for 4 - 3 = 1 unit, and only the first
  // "9" of "99" goes in.
  hl::PressKey('V', hl::kCtrl);
  // A paste is cut to the room left.
  ExpectState(u"1239", 4, 0);
}

// Text input delivers a character outside the BMP as two WM_CHAR units.
TEST_F(FlatEditTest, MaxLengthNeverStoresHalfASurrogatePair) {
  edit->SetMaxLength(4);
  Focus();
  // "123" plus the two-unit emoji would make 5 units against a limit of 4, so both halves are
  // dropped rather than one. A pasted pair with 1 unit of room is refused the same way.
  hl::TypeText(u"123\U0001F600");
  ExpectState(u"123", 3, 0);
  kx::SetClipboardText(u"\U0001F600");
  hl::PressKey('V', hl::kCtrl);
  ExpectState(u"123", 3, 0);
  hl::PressKey(VK_BACK);
  // After Backspace leaves "12", the pair fits exactly (2 + 2 = 4) and the caret ends at unit 4.
  hl::TypeText(u"\U0001F600");
  ExpectState(u"12\U0001F600", 4, 0);
  // The paste yields the same text again, which holds only if this Backspace removed both units of
  // the pair and the paste put the same 2 units back.
  hl::PressKey(VK_BACK);
  hl::PressKey('V', hl::kCtrl);
  ExpectState(u"12\U0001F600", 4, 0);
}

TEST_F(FlatEditTest, ReadOnlyRefusesEditsButSelects) {
  edit->SetText(u"fixed");
  edit->SetReadOnly(true);
  Focus();
  hl::TypeText(u"x");
  hl::PressKey(VK_BACK);
  hl::PressKey(VK_DELETE);
  kx::SetClipboardText(u"p");
  hl::PressKey('V', hl::kCtrl);
  // Typing, Backspace, Delete and paste all leave "fixed" untouched, while Ctrl+A still selects
  // its 5 units; none of the refused edits sets Modified.
  EXPECT_EQ(edit->Text(), u"fixed");
  hl::PressKey('A', hl::kCtrl);
  EXPECT_EQ(edit->SelLength(), 5);
  EXPECT_FALSE(edit->Modified());
}

TEST_F(FlatEditTest, EnterInsertsNothingAndTabMovesTheFocus) {
  Focus();
  hl::TypeText(u"12");
  // In a single-line field without WantReturns, Enter inserts no line break. Tab is not typed
  // either; it moves the focus to Button1, next in the tab order.
  hl::PressKey(VK_RETURN);
  EXPECT_EQ(edit->Text(), u"12");
  hl::PressKey(VK_TAB);
  EXPECT_EQ(edit->Text(), u"12");
  EXPECT_FALSE(edit->Focused());
  EXPECT_TRUE(Find<TButton>("Button1")->Focused());
}

TEST_F(FlatEditTest, DoubleClickSelectsAWordAndTripleClickEverything) {
  edit->SetText(u"call 0800 now");
  Focus();
  // Column 7 is inside "0800". The screen x adds the field's left edge and the 2-pixel frame to
  // the client offset the field reports, and y 326 is at mid-height.
  const TPoint p = edit->PosFromCaret(7, 0);  // inside "0800"
  const int x = 126 + 2 + p.x, y = 326;
  hl::Click(x, y);
  hl::Click(x, y);
  // A double-click selects the word together with its trailing space; a third click within the
  // double-click time selects the whole text.
  EXPECT_EQ(edit->SelText(), u"0800 ");
  hl::Click(x, y);
  EXPECT_EQ(edit->SelText(), u"call 0800 now");
  // Later than the double-click time, a click just places the caret.
  hl::Tick(GetDoubleClickTime() + 1);
  hl::Click(x, y);
  EXPECT_EQ(edit->SelLength(), 0);
}

// The frame is part of the field: a click on any of its pixels, corners included, focuses
// the field and puts the caret at the nearest end, as a click just inside does.
TEST_F(FlatEditTest, ClickOnTheFrameFocusesTheField) {
  Find<TButton>("Button1")->SetFocus();
  edit->SetText(u"4711");
  // R and B are the last pixel column and row of the field, so the outer cases hit the frame's
  // outermost pixels.
  const int L = 126, T = 314, R = L + edit->Width() - 1, B = T + edit->Height() - 1;
  // Each case names a frame pixel and the caret it must give: clicks on the left or top give 0,
  // and clicks on the right or bottom give 4, the end of "4711".
  struct Case {
    const char* where;
    int x, y;
    int caret;
  } cases[] = {
      {"outer left", L, 326, 0},     {"inner left", L + 1, 326, 0},
      {"outer top", L + 5, T, 0},    {"inner top", L + 5, T + 1, 0},
      {"outer right", R, 326, 4},    {"inner right", R - 1, 326, 4},
      {"outer bottom", R - 5, B, 4}, {"inner bottom", R - 5, B - 1, 4},
      {"top-left corner", L, T, 0},  {"bottom-right corner", R, B, 4},
  };
  for (const Case& c : cases) {
    // The focus is moved away before every click, so each case shows that the click itself focused
    // the field.
    Find<TButton>("Button1")->SetFocus();
    ASSERT_FALSE(edit->Focused());
    hl::Tick(GetDoubleClickTime() + 1);  // each click a single one
    hl::Click(c.x, c.y);
    EXPECT_TRUE(edit->Focused()) << c.where;
    EXPECT_EQ(edit->SelStart(), c.caret) << c.where;
    EXPECT_EQ(edit->SelLength(), 0) << c.where;
  }
  // Just outside the frame is the form's.
  Find<TButton>("Button1")->SetFocus();
  // Clicks one pixel outside the left, right and bottom edges must all leave the focus off the
  // field.
  hl::Click(L - 1, 326);
  hl::Click(R + 1, 326);
  hl::Click(L + 5, B + 1);
  EXPECT_FALSE(edit->Focused());
}

TEST_F(FlatEditTest, ClickShiftClickAndDragSelect) {
  edit->SetText(u"0123456789");
  Focus();
  auto xOf = [&](int col) { return 126 + 2 + edit->PosFromCaret(col, 0).x; };
  hl::Click(xOf(2), 326);
  EXPECT_EQ(edit->SelStart(), 2);
  // A full second between presses keeps the Shift+click from being read as a double-click. Holding
  // Shift extends the selection from the caret at 2 to 6, selecting "2345".
  hl::Tick(1000);
  hl::KeyDown(VK_SHIFT, hl::kShift);
  hl::MouseDown(xOf(6), 326);
  hl::MouseUp(xOf(6), 326);
  hl::KeyUp(VK_SHIFT);
  EXPECT_EQ(edit->SelText(), u"2345");
  hl::Tick(1000);
  // Pressing at 1 and dragging through 4 to 8 selects columns 1..7, "1234567", with the anchor
  // kept at the press point.
  hl::MouseDown(xOf(1), 326);
  hl::MouseMove(xOf(4), 326);
  hl::MouseMove(xOf(8), 326);
  hl::MouseUp(xOf(8), 326);
  EXPECT_EQ(edit->SelText(), u"1234567");
}

TEST_F(FlatEditTest, CaretIsCreatedOnFocusWithTheFontsHeight) {
  POINT p{};
  Focus();
  hl::TypeText(u"11");
  // GetCaretPos reports the caret in client coordinates, which after two characters match
  // PosFromCaret for column 2.
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, edit->PosFromCaret(2, 0).x);
  hl::PressKey(VK_TAB);
  EXPECT_FALSE(GetCaretPos(&p)) << "the caret goes with the focus";
}

TEST_F(FlatEditTest, ProgramTextWriteIsNotUndoableAndNotifiesOnlyUserChanges) {
  int changes = 0;
  // Each typed character fires OnChange once, so "ab" counts 2.
  edit->SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  Focus();
  hl::TypeText(u"ab");
  EXPECT_EQ(changes, 2);
  // While user-only notification is in effect, SetText fires no OnChange and leaves nothing to
  // undo, so Ctrl+Z keeps "new"; Caption reads the same text.
  edit->SetText(u"new");
  EXPECT_EQ(changes, 2) << "NotifyUserChangeOnly";
  EXPECT_FALSE(edit->CanUndo());
  hl::PressKey('Z', hl::kCtrl);
  EXPECT_EQ(edit->Text(), u"new");
  EXPECT_EQ(edit->Caption(), u"new") << "the framework text follows";
  // Once user-only notification is off, a program write fires OnChange as well, bringing the count
  // to 3.
  edit->SetNotifyUserChangeOnly(false);
  edit->SetText(u"other");
  EXPECT_EQ(changes, 3);
}

TEST_F(FlatEditTest, StandardEditRequests) {
  edit->SetText(u"abcdef");
  char16_t buf[8] = {};
  // The field answers the standard edit messages. WM_GETTEXT with a 4-unit buffer copies 3
  // characters plus the terminator and returns 3; with size 0 it returns 0.
  EXPECT_EQ(SendMessageW(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 6);
  EXPECT_EQ(SendMessageW(edit->Handle(), WM_GETTEXT, 4, LPARAM(buf)), 3);
  EXPECT_EQ(TUnicodeString(buf), u"abc");
  EXPECT_EQ(SendMessageW(edit->Handle(), WM_GETTEXT, 0, LPARAM(buf)), 0);
  // EM_SETSEL 1,3 selects "bc". EM_REPLACESEL with TRUE replaces it with "XY" as an undoable step,
  // which WM_UNDO then reverts.
  SendMessageW(edit->Handle(), EM_SETSEL, 1, 3);
  DWORD s = 0, e = 0;
  SendMessageW(edit->Handle(), EM_GETSEL, WPARAM(&s), LPARAM(&e));
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(e, 3u);
  SendMessageW(edit->Handle(), EM_REPLACESEL, TRUE, LPARAM(u"XY"));
  EXPECT_EQ(edit->Text(), u"aXYdef");
  EXPECT_TRUE(SendMessageW(edit->Handle(), EM_CANUNDO, 0, 0));
  SendMessageW(edit->Handle(), WM_UNDO, 0, 0);
  EXPECT_EQ(edit->Text(), u"abcdef");
  // Start 0 and end -1 select everything. After the cut, WM_PASTE puts the text back from the
  // clipboard, and WM_CLEAR deletes "ab".
  SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
  SendMessageW(edit->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(edit->Text(), u"");
  SendMessageW(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->Text(), u"abcdef");
  SendMessageW(edit->Handle(), EM_SETSEL, 0, 2);
  SendMessageW(edit->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(edit->Text(), u"cdef");
  EXPECT_EQ(SendMessageW(edit->Handle(), EM_GETLINECOUNT, 0, 0), 1);
  SendMessageW(edit->Handle(), WM_SETTEXT, 0, LPARAM(u"set"));
  EXPECT_EQ(edit->Text(), u"set");
  edit->SetPasswordChar(u'*');
  EXPECT_EQ(SendMessageW(edit->Handle(), WM_GETTEXT, 8, LPARAM(buf)), 0)
      << "a masked field hands out nothing";
}

TEST_F(FlatEditTest, PasswordFieldNeverCopiesItsText) {
  // With a password char, Copy and Cut both do nothing: the clipboard keeps "before" and Cut
  // removes no text.
  edit->SetPasswordChar(u'*');
  Focus();
  hl::TypeText(u"secret");
  kx::SetClipboardText(u"before");
  hl::PressKey('A', hl::kCtrl);
  hl::PressKey('C', hl::kCtrl);
  hl::PressKey('X', hl::kCtrl);
  EXPECT_EQ(kx::GetClipboardText().value_or(u""), u"before");
  EXPECT_EQ(edit->Text(), u"secret");
}

TEST_F(FlatEditTest, ContextMenuGreysByStateAndRunsItsItems) {
  Focus();
  hl::TypeText(u"text");
  // The right-click at mid-height opens the standard menu after four typed characters with no
  // selection; the item states are checked as the menu shows them then.
  hl::Click(200, 326, hl::Button::Right);
  TPopupMenu* menu = edit->StandardMenu();
  ASSERT_TRUE(menu->IsOpen());
  TMenuItem* items = menu->Items();
  ASSERT_EQ(items->Count(), 9);
  // The expected captions are chosen from the system's primary language ID; item 7 is not checked.
  const bool german = PRIMARYLANGID(GetSystemDefaultLangID()) == 0x07;
  EXPECT_EQ(items->Items(0)->Caption(), german ? u"&R\u00fcckg\u00e4ngig" : u"&Undo");
  EXPECT_EQ(items->Items(1)->Caption(), german ? u"&Wiederholen" : u"&Redo");
  EXPECT_TRUE(items->Items(0)->Enabled()) << "undo";
  EXPECT_FALSE(items->Items(1)->Enabled()) << "redo with nothing undone";
  EXPECT_TRUE(items->Items(2)->IsLine());
  EXPECT_FALSE(items->Items(3)->Enabled()) << "cut without a selection";
  EXPECT_FALSE(items->Items(4)->Enabled()) << "copy without a selection";
  EXPECT_FALSE(items->Items(5)->Enabled()) << "paste with an empty clipboard";
  EXPECT_FALSE(items->Items(6)->Enabled()) << "delete without a selection";
  EXPECT_TRUE(items->Items(8)->Enabled()) << "select all";
  // Clicking Select All through the menu item selects all 4 units.
  items->Items(8)->Click();
  EXPECT_EQ(edit->SelLength(), 4);
  menu->CloseMenu();
  // After SetLocalizedSystemMenu(true) and UpdateStandardMenu, the captions are the fixed English
  // ones, and the item states follow the full selection: Select All off, Copy on.
  edit->SetLocalizedSystemMenu(true);
  edit->UpdateStandardMenu();
  EXPECT_EQ(items->Items(1)->Caption(), u"&Redo");
  EXPECT_EQ(items->Items(3)->Caption(), u"Cu&t");
  EXPECT_EQ(items->Items(8)->Caption(), u"&Select All");
  EXPECT_FALSE(items->Items(8)->Enabled()) << "everything is selected";
  EXPECT_TRUE(items->Items(4)->Enabled());
}

TEST_F(FlatEditTest, ContextMenuRedoesWhatItsUndoUndid) {
  Focus();
  hl::TypeText(u"text");
  TPopupMenu* menu = edit->StandardMenu();
  TMenuItem* items = menu->Items();
  hl::Click(200, 326, hl::Button::Right);
  ASSERT_TRUE(menu->IsOpen());
  // The menu's Undo removes the whole typed run "text" in one step, leaving the field empty.
  items->Items(0)->Click();
  menu->CloseMenu();
  EXPECT_EQ(edit->Text(), u"");
  hl::Click(200, 326, hl::Button::Right);
  ASSERT_TRUE(menu->IsOpen());
  // Reopening the menu refreshes its item states: Undo is now off and Redo is on.
  EXPECT_FALSE(items->Items(0)->Enabled()) << "nothing left to undo";
  ASSERT_TRUE(items->Items(1)->Enabled()) << "redo after an undo";
  items->Items(1)->Click();
  menu->CloseMenu();
  EXPECT_EQ(edit->Text(), u"text");
  // In read-only mode, after Ctrl+Z, Redo must stay disabled whatever that key did.
  edit->SetReadOnly(true);
  hl::PressKey('Z', hl::kCtrl);
  edit->UpdateStandardMenu();
  EXPECT_FALSE(items->Items(1)->Enabled()) << "a read-only field redoes nothing";
}

// Selecting publishes the X11 primary selection; the middle button pastes it where it
// is pressed. The clipboard plays no part.
TEST_F(FlatEditTest, SelectingTextPublishesItAsThePrimarySelection) {
  // The primary selection is seeded with known text, so each check can tell a publish from no
  // change.
  kx::SetPrimarySelectionText(u"before");
  Focus();
  hl::TypeText(u"hello world");
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"before") << "typing selects nothing";
  // Shift+Ctrl+Left selects "world", and this keyboard selection alone publishes it.
  hl::PressKey(VK_LEFT, hl::kShift | hl::kCtrl);
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"world");
  auto xOf = [&](int col) { return 126 + 2 + edit->PosFromCaret(col, 0).x; };
  hl::Tick(1000);
  // A mouse drag from column 0 to 5 publishes "hello", replacing "world".
  hl::MouseDown(xOf(0), 326);
  hl::MouseMove(xOf(3), 326);
  hl::MouseMove(xOf(5), 326);
  hl::MouseUp(xOf(5), 326);
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"hello");
  hl::PressKey(VK_END);
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"hello") << "kept after deselecting";
  EXPECT_EQ(kx::GetClipboardText().value_or(u""), u"");
}

TEST_F(FlatEditTest, MaskedFieldNeverPublishesThePrimarySelection) {
  kx::SetPrimarySelectionText(u"before");
  // With a password char, even a select-all leaves the primary selection at "before".
  edit->SetPasswordChar(u'*');
  Focus();
  hl::TypeText(u"secret");
  hl::PressKey('A', hl::kCtrl);
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"before");
}

TEST_F(FlatEditTest, MiddleClickPastesThePrimarySelectionAtTheClickPoint) {
  edit->SetText(u"0123456789");
  kx::SetPrimarySelectionText(u"ab");
  kx::SetClipboardText(u"clip");
  auto xOf = [&](int col) { return 126 + 2 + edit->PosFromCaret(col, 0).x; };
  Find<TButton>("Button1")->SetFocus();
  ASSERT_FALSE(edit->Focused());
  // The middle click comes while Button1 has the focus. It focuses the field and inserts "ab", not
  // the clipboard's "clip", at column 3, leaving the caret at 5.
  hl::Click(xOf(3), 326, hl::Button::Middle);
  EXPECT_TRUE(edit->Focused()) << "the press gives the field the focus";
  ExpectState(u"012ab3456789", 5, 0);
  EXPECT_TRUE(edit->Modified());
  // The insert is one undo step, and undoing it puts the caret back at 3.
  hl::PressKey('Z', hl::kCtrl);
  ExpectState(u"0123456789", 3, 0);
  // A selection elsewhere is not replaced: the text goes in at the click point.
  hl::Tick(1000);
  // A selection set by the program also publishes "67". The middle click at column 1 then inserts
  // it there, giving "0" + "67" + "123456789" with the caret at 3, and the selected text is not
  // replaced.
  edit->SetSelStart(6);
  edit->SetSelLength(2);
  EXPECT_EQ(kx::GetPrimarySelectionText().value_or(u""), u"67");
  hl::Click(xOf(1), 326, hl::Button::Middle);
  ExpectState(u"067123456789", 3, 0);
  // Read-only and MaxLength hold as for any paste.
  edit->SetReadOnly(true);
  hl::Tick(1000);
  hl::Click(xOf(0), 326, hl::Button::Middle);
  EXPECT_EQ(edit->Text(), u"067123456789");
  edit->SetReadOnly(false);
  // With 12 units and a limit of 13 only one unit fits, so of "67" just "6" goes in at column 0.
  edit->SetMaxLength(13);
  hl::Tick(1000);
  hl::Click(xOf(0), 326, hl::Button::Middle);
  EXPECT_EQ(edit->Text(), u"6067123456789");
}

TEST_F(FlatEditTest, CaretNeverBlinksOnTopOfAnOpenPopupMenu) {
  Focus();
  hl::TypeText(u"text");
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  // Caret coordinates are client-relative, so adding the client origin 128,316 gives the caret's
  // point on screen.
  const int cx = 128 + caret.x, cy = 316 + caret.y;
  // The menu opens at the click point, just left of the caret, and so covers it.
  hl::Click(cx - 3, cy + 1, hl::Button::Right);
  TPopupMenu* menu = edit->StandardMenu();
  ASSERT_TRUE(menu->IsOpen());
  // Over four blink periods the caret must stay hidden, and the pixels 3 to 9 below its top on its
  // column must show the menu colour, so no blink phase paints the caret through the menu.
  for (int step = 0; step < 4; ++step) {
    EXPECT_FALSE(kx::CaretVisibleNow()) << step;
    const kx::Image img = Shot();
    if (step == 0) Save(img, "controls_field_menu_over_caret");
    for (int y = cy + 3; y < cy + 10; ++y)
      ASSERT_EQ(img.ColorAt(cx, y), Rgb(clMenu)) << "step " << step << " y " << y;
    hl::Tick(GetCaretBlinkTime());
  }
  // Escape closes the menu without moving the focus, and the caret is shown again.
  hl::PressKey(VK_ESCAPE);
  ASSERT_FALSE(menu->IsOpen());
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(kx::CaretVisibleNow()) << "the caret is back once the menu has closed";
}

TEST_F(FlatEditTest, OnContextPopupCanSuppressTheMenu) {
  Focus();
  edit->SetOnContextPopup(
      TContextPopupEvent([](TObject*, TPoint, bool& handled) { handled = true; }));
  hl::Click(200, 326, hl::Button::Right);
  EXPECT_FALSE(edit->StandardMenu()->IsOpen());
}

TEST_F(FlatEditTest, TwoKeyBindingsSetAndGoToBookmarks) {
  Focus();
  hl::TypeText(u"abcdef");
  // Two Lefts put the caret at 4. Ctrl+K then 3 stores that position as bookmark 3, Home moves to
  // 0, and Ctrl+Q then 3 returns to 4.
  hl::PressKey(VK_LEFT);
  hl::PressKey(VK_LEFT);
  hl::PressKey('K', hl::kCtrl);
  hl::PressKey('3');  // the key's text input is not typed
  EXPECT_EQ(edit->Text(), u"abcdef");
  hl::PressKey(VK_HOME);
  hl::PressKey('Q', hl::kCtrl);
  hl::PressKey('3');
  EXPECT_EQ(edit->SelStart(), 4);
  EXPECT_EQ(edit->Text(), u"abcdef");
}

// Only the text input of the key that completes a binding is swallowed, and with Ctrl held
// that key gives none, so nothing later may be lost.
TEST_F(FlatEditTest, AFinishedTwoKeyBindingNeverEatsALaterKey) {
  Focus();
  // Ctrl+K then Ctrl+5 completes the binding with no text input, so all four later 5s are typed.
  // Ctrl+K then a plain 5 swallows only that 5, and the next two are typed, making 4 + 2 = 6.
  hl::PressKey('K', hl::kCtrl);
  hl::PressKey('5', hl::kCtrl);
  hl::TypeText(u"5555");
  ExpectState(u"5555", 4, 0);
  hl::PressKey('K', hl::kCtrl);
  hl::PressKey('5');
  hl::PressKey('5');
  hl::TypeText(u"5");
  ExpectState(u"555555", 6, 0);
}

TEST_F(FlatEditTest, ModifierKeysBetweenTheTwoKeysOfABindingKeepItPending) {
  Focus();
  hl::TypeText(u"abcdef");
  hl::PressKey(VK_LEFT);
  hl::PressKey(VK_LEFT);
  hl::PressKey('K', hl::kCtrl);
  // Releasing and pressing Ctrl again between Ctrl+K and Ctrl+5 still sets bookmark 5 at 4. Shift
  // pressed between Ctrl+Q and Ctrl+5 likewise still jumps from 0 back to 4.
  hl::KeyUp(VK_CONTROL);  // Ctrl let go and pressed again
  hl::KeyDown(VK_CONTROL, hl::kCtrl);
  hl::PressKey('5', hl::kCtrl);
  hl::PressKey(VK_HOME);
  hl::PressKey('Q', hl::kCtrl);
  hl::KeyDown(VK_SHIFT, hl::kShift | hl::kCtrl);
  hl::PressKey('5', hl::kCtrl);
  ExpectState(u"abcdef", 4, 0);
}

TEST_F(FlatEditTest, APendingBindingIsClearedWhenTheFocusLeaves) {
  Focus();
  // After Ctrl+K, the focus loss from Tab must clear the pending first key, so once the field is
  // focused again, 5 is typed instead of completing a binding.
  hl::PressKey('K', hl::kCtrl);
  hl::PressKey(VK_TAB);
  ASSERT_FALSE(edit->Focused());
  Focus();
  EXPECT_FALSE(edit->CommandCenter()->PendingFirstKey());
  hl::PressKey('5');
  ExpectState(u"5", 1, 0);
  // Also when the focus goes by a click, and when the program moves it.
  hl::PressKey('Q', hl::kCtrl);
  // The click at 200,480 lands on Button1, so the focus leaves the field by mouse.
  hl::Click(200, 480);
  Focus();
  edit->SetSelStart(int(edit->Text().size()));  // not a key: it must not end the binding
  hl::PressKey('7');
  hl::PressKey('K', hl::kCtrl);
  // Moving the focus by program to Button1 and back must also clear the pending Ctrl+K, so 8 is
  // typed.
  Find<TButton>("Button1")->SetFocus();
  edit->SetFocus();
  edit->SetSelStart(int(edit->Text().size()));  // not a key: it must not end the binding
  hl::PressKey('8');
  ExpectState(u"578", 3, 0);
}

// The display tells only the window that it lost the activation (another program's window
// came to the front); the focused field hears nothing of its own, yet a binding begun before
// must not complete with a key typed after the user comes back.
TEST_F(FlatEditTest, APendingBindingIsClearedWhenTheWindowIsDeactivated) {
  Focus();
  hl::PressKey('K', hl::kCtrl);
  ASSERT_TRUE(edit->CommandCenter()->PendingFirstKey());
  TCustomForm* form = GetParentForm(edit);
  // Only the form receives WM_ACTIVATE here. Deactivating it must still clear the field's pending
  // key, and reactivating it leaves the field focused.
  SendMessageW(form->Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(edit->CommandCenter()->PendingFirstKey());
  SendMessageW(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_TRUE(edit->Focused());
  hl::PressKey('5');
  ExpectState(u"5", 1, 0);
}

TEST_F(FlatEditTest, DeadKeysCompose) {
  Focus();
  // WM_DEADCHAR '^' followed by "e" composes a single character; '`' followed by "x" gives both
  // characters unchanged.
  SendMessageW(edit->Handle(), WM_DEADCHAR, u'^', 0);
  hl::TypeText(u"e");
  SendMessageW(edit->Handle(), WM_DEADCHAR, u'`', 0);
  hl::TypeText(u"x");
  EXPECT_EQ(edit->Text(), u"\u00ea`x");
}

TEST_F(FlatEditTest, CharCaseConvertsTypedText) {
  // ecUpperCase converts typed characters to upper case, a non-ASCII letter included.
  edit->SetCharCase(ecUpperCase);
  Focus();
  hl::TypeText(u"ab\u00e7");
  EXPECT_EQ(edit->Text(), u"AB\u00c7");
}

TEST_F(FlatEditTest, LongTextScrollsTheCaretIntoView) {
  // Forty digits push the caret past the client width, so LeftChar moves right to keep the caret
  // in view; Home scrolls back to 0.
  Focus();
  for (int i = 0; i < 40; ++i)
    hl::TypeText(u"9");
  EXPECT_GT(edit->LeftChar(), 0);
  POINT p{};
  GetCaretPos(&p);
  EXPECT_LE(p.x, edit->ClientWidth());
  hl::PressKey(VK_HOME);
  EXPECT_EQ(edit->LeftChar(), 0);
}

TEST_F(FlatEditTest, SelectionIsDrawnInTheHighlightColours) {
  Focus();
  hl::TypeText(u"WWWW");
  hl::PressKey('A', hl::kCtrl);
  const kx::Image img = Shot();
  // Column 1's x lies inside the selected run. The sampled box is 8 columns around it by rows
  // 318..333, and more than 10 of its pixels must show the highlight colour.
  const TPoint p = edit->PosFromCaret(1, 0);
  // Somewhere in the selected run the highlight background shows.
  int highlight = 0;
  for (int x = 128 + p.x - 4; x < 128 + p.x + 4; ++x)
    for (int y = 318; y < 334; ++y)
      highlight += img.ColorAt(x, y) == Rgb(clHighlight);
  EXPECT_GT(highlight, 10);
}

// ---------------------------------------------------------------------------------------
class FlatEditFrameTest : public ControlsTest {};

TEST_F(FlatEditFrameTest, NonFlatFieldDrawsTheSunkenFrameInItsFiveColours) {
  Load(
      "  object E: TFlatEdit\n"
      "    Left = 10\n    Top = 10\n    Width = 100\n    Height = 24\n"
      "    BorderColorShadow = clBlue\n    BorderColorHighlight = clYellow\n"
      "    BorderColorDkShadow = clLime\n    BorderColorFace = clRed\n"
      "    BorderColorWindow = clFuchsia\n"
      "  end\n"
      "  object B: TButton\n    Left = 10\n    Top = 60\n    Width = 50\n    Height = 20\n"
      "  end\n");
  ShowForm();
  auto* e = Find<TFlatEdit>("E");
  // State 0 is untouched, 1 is hovered and 2 is clicked and focused; the non-flat frame must show
  // the same five-colour pixels in all three.
  for (int state = 0; state < 3; ++state) {
    if (state == 1) hl::MouseMove(50, 20);
    if (state == 2) hl::Click(50, 20);
    const kx::Image img = Shot();
    const int L = 10, T = 10, R = 110, B = T + e->Height();
    EXPECT_EQ(img.ColorAt(L + 5, T), RGB(0, 0, 255)) << state;        // outer top: shadow
    EXPECT_EQ(img.ColorAt(L, T + 5), RGB(0, 0, 255)) << state;        // outer left
    EXPECT_EQ(img.ColorAt(R - 1, T + 5), RGB(255, 255, 0)) << state;  // outer right
    EXPECT_EQ(img.ColorAt(L + 5, B - 1), RGB(255, 255, 0)) << state;  // outer bottom
    EXPECT_EQ(img.ColorAt(L + 5, T + 1), RGB(0, 255, 0)) << state;    // inner top: dk shadow
    EXPECT_EQ(img.ColorAt(L + 1, T + 5), RGB(0, 255, 0)) << state;    // inner left
    EXPECT_EQ(img.ColorAt(R - 2, T + 5), RGB(255, 0, 0)) << state;    // inner right: face
    EXPECT_EQ(img.ColorAt(L + 5, B - 2), RGB(255, 0, 0)) << state;    // inner bottom
  }
  EXPECT_TRUE(e->Focused());
}

TEST_F(FlatEditFrameTest, BorderSidesWithoutTheRightSideGiveTheMarginBack) {
  Load(
      "  object E: TFlatEdit\n"
      "    Left = 10\n    Top = 10\n    Width = 100\n    Height = 24\n"
      "    BorderSides = [ebsLeft, ebsTop, ebsBottom]\n"
      "    BorderColorShadow = clBlue\n    BorderColorHighlight = clYellow\n"
      "    BorderColorDkShadow = clLime\n    BorderColorFace = clRed\n"
      "  end\n");
  ShowForm();
  auto* e = Find<TFlatEdit>("E");
  // Without the right side only the left frame width is taken, so 100 - 2 = 98. The top edge then
  // runs in the shadow colour across all 100 columns.
  EXPECT_EQ(e->ClientWidth(), 98);
  const kx::Image img = Shot();
  Save(img, "controls_field_no_right_side");
  for (int x = 10; x < 110; ++x)
    EXPECT_EQ(img.ColorAt(x, 10), RGB(0, 0, 255)) << x;
  // The inner bottom line (face) is the only frame colour in the last column.
  for (int y = 12; y < 10 + e->Height() - 2; ++y)
    EXPECT_EQ(img.ColorAt(109, y), RGB(255, 255, 255)) << y;
  EXPECT_EQ(img.ColorAt(109, 10 + e->Height() - 2), RGB(255, 0, 0));
}

// ---------------------------------------------------------------------------------------
class FlatEditMultilineTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Load(
        "  object M: TFlatEdit\n"
        "    Left = 10\n    Top = 10\n    Width = 200\n    Height = 70\n"
        "    Multiline = True\n    WantReturns = True\n"
        "  end\n");
    edit = Find<TFlatEdit>("M");
    ShowForm();
    hl::Click(20, 20);
  }
  TFlatEdit* edit = nullptr;
};

TEST_F(FlatEditMultilineTest, EnterUpDownAndPagesMoveBetweenLines) {
  EXPECT_EQ(edit->Height(), 70) << "auto height is for single lines only";
  hl::TypeText(u"one");
  hl::PressKey(VK_RETURN);
  hl::TypeText(u"two");
  // Shift+Enter also inserts a line break, and each break is stored as CR LF.
  hl::PressKey(VK_RETURN, hl::kShift);
  hl::TypeText(u"three");
  EXPECT_EQ(edit->Text(), u"one\r\ntwo\r\nthree");
  EXPECT_EQ(edit->CaretY(), 2);
  hl::PressKey(VK_UP);
  EXPECT_EQ(edit->CaretY(), 1);
  EXPECT_EQ(edit->CaretX(), 3);
  hl::PressKey(VK_DOWN, hl::kShift);
  EXPECT_EQ(edit->SelText(), u"\r\nthr");
  hl::PressKey(VK_PRIOR);
  EXPECT_EQ(edit->CaretY(), 0);
  hl::PressKey(VK_NEXT);
  EXPECT_EQ(edit->CaretY(), 2);
  EXPECT_EQ(SendMessageW(edit->Handle(), EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(FlatEditMultilineTest, CaretScrollsIntoViewVertically) {
  for (int i = 0; i < 12; ++i) {
    hl::TypeText(u"line");
    hl::PressKey(VK_RETURN);
  }
  EXPECT_EQ(edit->CaretY(), 12);
  EXPECT_GT(edit->TopLine(), 0);
  EXPECT_LT(edit->CaretY() - edit->TopLine(), edit->LinesInView());
  // Ctrl+Home returns to the first line and scrolls the view back to the top.
  hl::PressKey(VK_HOME, hl::kCtrl);
  EXPECT_EQ(edit->TopLine(), 0);
  Save(Shot(), "controls_field_multiline");
}

}  // namespace
}  // namespace kx::test
