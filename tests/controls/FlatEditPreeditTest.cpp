// The field and the input method: the pre-edit is drawn at the caret, underlined, with the
// input method's cursor, and is never part of the text, the undo history or OnChange
// until it is committed; cancelling removes it.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/FlatEdit.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace kx::test {
namespace {

namespace hl = kx::headless;

constexpr char kField[] =
    "  object FlatEdit1: TFlatEdit\n"
    "    Left = 126\n"
    "    Top = 314\n"
    "    Width = 193\n"
    "    Height = 24\n"
    "    Flat = True\n"
    "    ThemeMode = ttmNone\n"
    "    UseCustomScrollBars = False\n"
    "  end\n";
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The field's client area on the form.
constexpr RECT kFieldArea{128, 316, 317, 336};

class FlatEditPreeditTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Load(kField);
    edit = Find<TFlatEdit>("FlatEdit1");
    ASSERT_NE(edit, nullptr);
    edit->SetOnChange(TNotifyEvent([this](TObject*) { ++changes; }, this));
    ShowForm();
    hl::Click(130, 326);
    ASSERT_TRUE(edit->Focused());
    hl::TypeText(u"ab");
    changes = 0;
  }
  // The ink right of the committed text.
  RECT PreeditInk() {
    kx::Image img = Shot();
    RECT area = kFieldArea;
    area.left = committedRight + 1;
    return InkBox(img, area, kWhite);
  }
  void SetUpCommittedRight() { committedRight = InkBox(Shot(), kFieldArea, kWhite).right; }

  TFlatEdit* edit = nullptr;
  int changes = 0;
  int committedRight = 0;
};

TEST_F(FlatEditPreeditTest, ThePreeditShowsAtTheCaretAndStaysOutOfTheText) {
  SetUpCommittedRight();
  hl::Compose(u"xyz", 1);
  EXPECT_EQ(edit->Text(), u"ab") << "the pre-edit is not text";
  EXPECT_EQ(changes, 0) << "no OnChange for a pre-edit";
  RECT ink = PreeditInk();
  Save(Shot(), "flatedit_preedit");
  ASSERT_LT(ink.left, ink.right) << "the pre-edit is drawn";
  EXPECT_LE(ink.left, committedRight + 3) << "at the caret";
  // Underlined: a row of ink just below the baseline spans the pre-edit.
  kx::Image img = Shot();
  int longest = 0;
  for (int y = ink.top; y < ink.bottom; ++y) {
    int run = 0;
    for (int x = ink.left; x < ink.right; ++x)
      run = img.ColorAt(x, y) != kWhite ? run + 1 : 0, longest = std::max(longest, run);
  }
  EXPECT_GE(longest, (ink.right - ink.left) - 2) << "an underline under the whole pre-edit";
  EXPECT_FALSE(kx::CaretVisibleNow()) << "the input method's cursor stands in for the caret";

  hl::Compose(u"", 0);  // cancelled
  EXPECT_EQ(edit->Text(), u"ab");
  RECT gone = PreeditInk();
  EXPECT_GE(gone.left, gone.right) << "nothing of the pre-edit stays";
  EXPECT_EQ(changes, 0);
  // Nothing of it reached the undo history: one undo takes back the typing itself.
  SendMessageW(edit->Handle(), WM_UNDO, 0, 0);
  EXPECT_NE(edit->Text(), u"abxyz");
}

TEST_F(FlatEditPreeditTest, ACommitReplacesThePreeditWithItsText) {
  hl::Compose(u"にほ", 2);
  hl::Compose(u"日本", 2);
  EXPECT_EQ(edit->Text(), u"ab");
  hl::TypeText(u"日本");
  EXPECT_EQ(edit->Text(), u"ab日本");
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(kx::GetComposition().text.empty());
  // The caret is back after the committed text.
  hl::TypeText(u"c");
  EXPECT_EQ(edit->Text(), u"ab日本c");
}

TEST_F(FlatEditPreeditTest, TheTextAfterTheCaretMovesRightOfThePreedit) {
  hl::PressKey(VK_HOME);
  const RECT before = InkBox(Shot(), kFieldArea, kWhite);
  hl::Compose(u"xyz", 3);
  const RECT during = InkBox(Shot(), kFieldArea, kWhite);
  Save(Shot(), "flatedit_preedit_before_text");
  EXPECT_GT(during.right, before.right + 12) << "\"ab\" is drawn after the pre-edit";
  hl::Compose(u"", 0);
  EXPECT_EQ(InkBox(Shot(), kFieldArea, kWhite).right, before.right);
  EXPECT_EQ(edit->Text(), u"ab");
}

TEST_F(FlatEditPreeditTest, TheCursorOfTheInputMethodMovesWithinThePreedit) {
  SetUpCommittedRight();
  auto cursorColumn = [&](int cursor) {
    hl::Compose(u"mmmm", cursor);
    kx::Image img = Shot();
    RECT ink = PreeditInk();
    // The cursor is the one column whose ink spans the full text height.
    int best = -1, bestRun = 0;
    for (int x = ink.left; x < ink.right; ++x) {
      int run = 0;
      for (int y = ink.top; y < ink.bottom; ++y)
        run += img.ColorAt(x, y) != kWhite;
      if (run > bestRun) bestRun = run, best = x;
    }
    return best;
  };
  const int atStart = cursorColumn(0);
  POINT caretAtStart{};
  GetCaretPos(&caretAtStart);
  const int atEnd = cursorColumn(4);
  POINT caretAtEnd{};
  GetCaretPos(&caretAtEnd);
  EXPECT_GT(atEnd, atStart + 10);
  // The hidden caret, where the input method puts its candidate window, goes with it.
  EXPECT_NEAR(caretAtEnd.x - caretAtStart.x, atEnd - atStart, 2);
}

TEST_F(FlatEditPreeditTest, ALongPreeditScrollsSoThatItsCursorStaysInTheField) {
  const std::u16string longText(40, u'm');  // far wider than the field
  auto cursorColumn = [&](const kx::Image& img) {
    // The input method's cursor: the rightmost column inked over the text's full height.
    RECT ink = InkBox(img, kFieldArea, kWhite);
    int column = -1;
    for (int x = ink.left; x < ink.right; ++x) {
      int run = 0;
      for (int y = ink.top; y < ink.bottom; ++y)
        run += img.ColorAt(x, y) != kWhite;
      if (run >= ink.bottom - ink.top - 1) column = x;
    }
    return column;
  };
  hl::Compose(longText, int(longText.size()));
  kx::Image img = Shot();
  Save(img, "flatedit_preedit_long_end");
  const int atEnd = cursorColumn(img);
  EXPECT_GE(atEnd, kFieldArea.right - 12) << "the cursor at the end of the pre-edit shows";
  EXPECT_LT(atEnd, kFieldArea.right) << "inside the field";
  // Back to the start of the pre-edit: its first characters show again.
  hl::Compose(longText, 0);
  img = Shot();
  Save(img, "flatedit_preedit_long_start");
  const int atStart = cursorColumn(img);
  EXPECT_GE(atStart, kFieldArea.left);
  EXPECT_LT(atStart, kFieldArea.left + 40) << "the cursor at the start of the pre-edit shows";
  // Cancelled: the field shows its text from the start again.
  hl::Compose(u"", 0);
  EXPECT_EQ(edit->Text(), u"ab");
  const RECT text = InkBox(Shot(), kFieldArea, kWhite);
  EXPECT_LE(text.left, kFieldArea.left + 3) << "the field scrolled back";
}

// The composition belongs to the window, not to one field: when the focus moves on while
// it is open, the field it leaves keeps nothing of it, and a field shows the pre-edit that
// is open when the focus comes to it.
class FlatEditPreeditFocusTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Load(std::string(kField) +
         "  object FlatEdit2: TFlatEdit\n"
         "    Left = 126\n"
         "    Top = 360\n"
         "    Width = 193\n"
         "    Height = 24\n"
         "    Flat = True\n"
         "    ThemeMode = ttmNone\n"
         "    UseCustomScrollBars = False\n"
         "  end\n");
    first = Find<TFlatEdit>("FlatEdit1");
    second = Find<TFlatEdit>("FlatEdit2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ShowForm();
    hl::Click(130, 326);
    ASSERT_TRUE(first->Focused());
    hl::TypeText(u"ab");
    empty = InkBox(Shot(), kSecondArea, kWhite);
    typed = InkBox(Shot(), kFieldArea, kWhite);
  }
  static constexpr RECT kSecondArea{128, 362, 317, 382};

  TFlatEdit* first = nullptr;
  TFlatEdit* second = nullptr;
  RECT empty{}, typed{};
};

TEST_F(FlatEditPreeditFocusTest, APreeditEndedElsewhereIsNotShownWhenTheFocusComesBack) {
  hl::Compose(u"xyz", 3);
  hl::Click(130, 372);
  ASSERT_TRUE(second->Focused());
  hl::Compose(u"", 0);  // ended while the other field had the focus
  hl::Click(300, 326);
  ASSERT_TRUE(first->Focused());
  const RECT back = InkBox(Shot(), kFieldArea, kWhite);
  Save(Shot(), "flatedit_preedit_after_focus");
  EXPECT_LE(back.right, typed.right + 2) << "the ended pre-edit is drawn again";
  EXPECT_EQ(first->Text(), u"ab");
}

TEST_F(FlatEditPreeditFocusTest, TheFieldTheFocusComesToShowsTheOpenPreedit) {
  hl::Compose(u"xyz", 3);
  hl::Click(130, 372);
  ASSERT_TRUE(second->Focused());
  const RECT there = InkBox(Shot(), kSecondArea, kWhite);
  EXPECT_LT(there.left, there.right) << "the open pre-edit shows in the focused field";
  EXPECT_FALSE(kx::CaretVisibleNow()) << "the input method's cursor stands in for the caret";
  const RECT left = InkBox(Shot(), kFieldArea, kWhite);
  EXPECT_LE(left.right, typed.right + 2) << "the field the focus left shows no pre-edit";
  hl::TypeText(u"xyz");  // committed where the focus is
  EXPECT_EQ(second->Text(), u"xyz");
  EXPECT_EQ(first->Text(), u"ab");
}

}  // namespace
}  // namespace kx::test
