/*
 * Tests TEditModel without any window, and tests TKeyCommandList's default key bindings. Most
 * tests build a model by typing or by SetText, move the caret or the selection, edit, and then
 * compare Text, Caret and the selection. Table-driven suites cover word starts, the MaxLength
 * limit with surrogate pairs, and translating keys to commands. A TEditPos {X, Y} is a UTF-16
 * offset X within line Y.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "controls/EditModel.h"
#include "controls/KeyCommandList.h"

namespace {

// These single-modifier shift states are combined with | in the binding table.
constexpr TShiftState kS = ShiftBit(ssShift);
constexpr TShiftState kC = ShiftBit(ssCtrl);
constexpr TShiftState kA = ShiftBit(ssAlt);

// Feeds the text one unit at a time through TypeChar, so the model gets the caret and undo record
// that typing leaves, not what SetText leaves.
TEditModel Typed(const char16_t* text) {
  TEditModel m;
  for (const char16_t* p = text; *p; ++p)
    m.TypeChar(*p);
  return m;
}

TEST(EditModel, TypingInsertsAtTheCaretAndKeepsBlanks) {
  TEditModel m = Typed(u"  12345 ");
  EXPECT_EQ(m.Text(), u"  12345 ");
  // X is 8, after all eight units, with the leading and trailing blanks counted.
  EXPECT_EQ(m.Caret(), (TEditPos{8, 0}));
  m.SetCaret({2, 0});
  m.TypeChar(u'x');
  EXPECT_EQ(m.Text(), u"  x12345 ");
  EXPECT_EQ(m.Caret().X, 3);
}

TEST(EditModel, ControlCharactersAreNotTyped) {
  TEditModel m;
  // Each one is refused, tab and line breaks included.
  for (char16_t c : {u'\b', u'\t', u'\r', u'\n', char16_t(27), char16_t(127), char16_t(1)})
    EXPECT_FALSE(m.TypeChar(c)) << int(c);
  EXPECT_EQ(m.Text(), u"");
}

TEST(EditModel, TypingReplacesTheSelection) {
  TEditModel m = Typed(u"hello world");
  m.SetSelection({0, 0}, {5, 0});
  m.TypeChar(u'J');
  EXPECT_EQ(m.Text(), u"J world");
  EXPECT_FALSE(m.Selected());
}

TEST(EditModel, BackspaceAndDelete) {
  TEditModel m = Typed(u"abcd");
  EXPECT_TRUE(m.DeleteLastChar());
  EXPECT_EQ(m.Text(), u"abc");
  // After the backspace the text is "abc"; with the caret at 1, DeleteChar removes the 'b' and the
  // caret stays at 1.
  m.SetCaret({1, 0});
  EXPECT_TRUE(m.DeleteChar());
  EXPECT_EQ(m.Text(), u"ac");
  EXPECT_EQ(m.Caret().X, 1);
  m.SetCaret({0, 0});
  // Both deletes return false at their end of the text and change nothing.
  EXPECT_FALSE(m.DeleteLastChar());
  m.SetCaret({2, 0});
  EXPECT_FALSE(m.DeleteChar());
  EXPECT_EQ(m.Text(), u"ac");
}

TEST(EditModel, SurrogatePairsMoveAndDeleteAsOneCharacter) {
  TEditModel m;
  m.InsertText(u"a\U0001F600b");
  // The emoji takes units 1 and 2 and 'b' is at 3, so one MoveLeft jumps to 1, one MoveRight jumps
  // back, and DeleteLastChar removes both units.
  m.SetCaret({3, 0});
  m.MoveLeft(false);
  EXPECT_EQ(m.Caret().X, 1);
  m.MoveRight(false);
  EXPECT_EQ(m.Caret().X, 3);
  m.DeleteLastChar();
  EXPECT_EQ(m.Text(), u"ab");
}

// from is the caret X; prev and next are the X expected from PrevWordStart and NextWordStart.
struct WordCase {
  const char16_t* text;
  int from;
  int prev;
  int next;
};

class WordMoves : public testing::TestWithParam<WordCase> {};

TEST_P(WordMoves, FindPreviousAndNextWordStarts) {
  const WordCase& c = GetParam();
  TEditModel m;
  m.SetText(c.text);
  EXPECT_EQ(m.PrevWordStart({c.from, 0}).X, c.prev);
  EXPECT_EQ(m.NextWordStart({c.from, 0}).X, c.next);
}

// In "a.b  c" the '.' at 1 is never a start, so from 1 the starts are 0 and 2, and from 5 they are
// 2 and 6. In "Grüße an" the letters ü and ß count as word letters, so from 0 the next start is 6.
// At 13, the end of "one two three", the next start stays 13.
INSTANTIATE_TEST_SUITE_P(
    Table, WordMoves,
    testing::Values(WordCase{u"one two three", 0, 0, 4}, WordCase{u"one two three", 5, 4, 8},
                    WordCase{u"one two three", 4, 0, 8}, WordCase{u"one two three", 13, 8, 13},
                    WordCase{u"a.b  c", 1, 0, 2}, WordCase{u"a.b  c", 5, 2, 6},
                    WordCase{u"  lead", 2, 0, 6}, WordCase{u"Grüße an", 0, 0, 6}));

TEST(EditModel, WordDeletes) {
  TEditModel m = Typed(u"alpha beta gamma");
  // From the end, DeleteLastWord removes "gamma" but keeps the space before it. At 0, DeleteWord
  // removes "alpha " along with the space after it.
  EXPECT_TRUE(m.DeleteLastWord());
  EXPECT_EQ(m.Text(), u"alpha beta ");
  m.SetCaret({0, 0});
  EXPECT_TRUE(m.DeleteWord());
  EXPECT_EQ(m.Text(), u"beta ");
}

TEST(EditModel, ShiftMovesExtendAndPlainMovesCollapse) {
  TEditModel m = Typed(u"abcdef");
  m.SetCaret({1, 0});
  m.MoveRight(true);
  m.MoveRight(true);
  EXPECT_EQ(m.SelText(), u"bc");
  EXPECT_EQ(m.SelStart(), 1);
  EXPECT_EQ(m.SelLength(), 2);
  m.LineStart(true);
  EXPECT_EQ(m.SelText(), u"a");  // the anchor stays at 1
  // LineEnd(true) keeps the same anchor, so the selection now runs from 1 to 6.
  m.LineEnd(true);
  EXPECT_EQ(m.SelText(), u"bcdef");
  // A plain move with a selection collapses it to its left edge, 1, and does not step one unit
  // left of the caret at 6.
  m.MoveLeft(false);
  EXPECT_FALSE(m.Selected());
  EXPECT_EQ(m.Caret().X, 1);
  m.SelectAll();
  EXPECT_TRUE(m.AllSelected());
  EXPECT_EQ(m.SelText(), u"abcdef");
}

TEST(EditModel, UndoRestoresTextAndCaretAndRedoReappliesIt) {
  TEditModel m = Typed(u"abc");
  m.InsertText(u"XYZ");
  EXPECT_EQ(m.Text(), u"abcXYZ");
  // The whole InsertText is one record, and undoing it puts the caret back at 3.
  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(m.Text(), u"abc");
  EXPECT_EQ(m.Caret().X, 3);
  ASSERT_TRUE(m.Redo());
  EXPECT_EQ(m.Text(), u"abcXYZ");
  // Consecutive typing is one record.
  ASSERT_TRUE(m.Undo());
  // A second Undo takes back all of "abc" at once.
  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(m.Text(), u"");
  EXPECT_FALSE(m.CanUndo());
  EXPECT_TRUE(m.CanRedo());
  m.TypeChar(u'q');
  EXPECT_FALSE(m.CanRedo()) << "a new change drops the redo history";
}

TEST(EditModel, TypingAfterACaretMoveStartsANewUndoRecord) {
  // Moving the caret from 2 to 1 ends the typing record, so the one Undo removes only the X.
  TEditModel m = Typed(u"ab");
  m.MoveLeft(false);
  m.TypeChar(u'X');
  EXPECT_EQ(m.Text(), u"aXb");
  m.Undo();
  EXPECT_EQ(m.Text(), u"ab");
}

TEST(EditModel, SetTextClearsHistoryAndIsNotUndoable) {
  TEditModel m = Typed(u"abc");
  // SetText returns whether the text changed, so setting the same text again returns false.
  EXPECT_TRUE(m.SetText(u"new"));
  EXPECT_FALSE(m.CanUndo());
  EXPECT_FALSE(m.CanRedo());
  EXPECT_FALSE(m.Undo());
  EXPECT_EQ(m.Text(), u"new");
  EXPECT_FALSE(m.SetText(u"new"));
}

TEST(EditModel, MaxLengthStopsTypingAndCutsPastes) {
  TEditModel m;
  // The limit counts UTF-16 units, so 6 and 7 are dropped once five units are in.
  m.SetMaxLength(5);
  for (char16_t c : std::u16string(u"1234567"))
    m.TypeChar(c);
  EXPECT_EQ(m.Text(), u"12345");
  m.SetSelection({1, 0}, {3, 0});
  // The selected "23" gives way to x, leaving four units.
  EXPECT_TRUE(m.TypeChar(u'x')) << "a selection makes room";
  EXPECT_EQ(m.Text(), u"1x45");
  m.SetCaret({4, 0});
  // Only 'a' of "abcdef" fits, so the paste is cut at the limit, and the next InsertText returns
  // false.
  m.InsertText(u"abcdef");
  EXPECT_EQ(m.Text(), u"1x45a");
  EXPECT_FALSE(m.InsertText(u"z"));
}

// A character outside the BMP arrives as two UTF-16 units; at the MaxLength limit the pair
// goes in whole or not at all, never as a lone half.
struct PairAtLimitCase {
  const char* name;
  // The limit is set only after before has been inserted.
  int maxLength;
  const char16_t* before;
  int selFrom, selTo;  // offsets; equal: no selection
  bool paste;          // InsertText instead of typing unit by unit
  const char16_t* input;
  const char16_t* after;
  // gtest prints a failing parameter through PrintTo, so each case shows as its name.
  friend void PrintTo(const PairAtLimitCase& c, std::ostream* os) { *os << c.name; }
};

class PairAtLimit : public testing::TestWithParam<PairAtLimitCase> {};

TEST_P(PairAtLimit, GoesInWholeOrNotAtAll) {
  const PairAtLimitCase& c = GetParam();
  TEditModel m;
  m.InsertText(c.before);
  m.SetMaxLength(c.maxLength);
  m.SetSelOffsets(c.selFrom, c.selTo);
  if (c.paste) {
    m.InsertText(c.input);
  } else {
    for (const char16_t* p = c.input; *p; ++p)
      m.TypeChar(*p);
  }
  EXPECT_EQ(m.Text(), c.after);
  // The bound is the larger of the limit and before's length, because before goes in while no
  // limit is set.
  EXPECT_LE(m.TextLength(), std::max(c.maxLength, int(std::u16string(c.before).size())));
}

// TypedOverOneUnit: with limit 4, the pair replaces the selected "3", giving 2 + 2 = 4 units; with
// limit 3 it is refused and "123" stays. PastedAfterAUnit: 'a' makes 3 units, the pair would make
// 5, so the paste stops there and 'b' is dropped too. TypedThenMore: the pair fills the 5 units,
// so the x after it is dropped. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, PairAtLimit,
    testing::Values(
        PairAtLimitCase{"TypedOneShort", 4, u"123", 3, 3, false, u"\U0001F600", u"123"},
        PairAtLimitCase{"TypedWithRoom", 5, u"123", 3, 3, false, u"\U0001F600", u"123\U0001F600"},
        PairAtLimitCase{"TypedThenMore", 5, u"123", 3, 3, false, u"\U0001F600x", u"123\U0001F600"},
        PairAtLimitCase{"TypedOverOneUnit", 4, u"123", 2, 3, false, u"\U0001F600", u"12\U0001F600"},
        PairAtLimitCase{"TypedOverOneUnitAtTheLimit", 3, u"123", 2, 3, false, u"\U0001F600",
                        u"123"},
        PairAtLimitCase{"PastedOneShort", 4, u"123", 3, 3, true, u"\U0001F600", u"123"},
        PairAtLimitCase{"PastedAfterAUnit", 4, u"12", 2, 2, true, u"a\U0001F600b", u"12a"},
        PairAtLimitCase{"PastedWithRoom", 5, u"12", 2, 2, true, u"a\U0001F600b", u"12a\U0001F600"}),
    [](const testing::TestParamInfo<PairAtLimitCase>& info) { return info.param.name; });

TEST(EditModel, TypedSurrogatePairIsOneCharacterAndLoneHalvesAreReplaced) {
  TEditModel m = Typed(u"a\U0001F600b");
  EXPECT_EQ(m.Text(), u"a\U0001F600b");
  // X is 4: 'a', the two units of the pair, then 'b'.
  EXPECT_EQ(m.Caret().X, 4);
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(m.Text(), u"") << "consecutive typing stays one undo record";
  // A half without its partner is malformed input: it becomes U+FFFD, nothing is lost.
  TEditModel lone;
  // A high half and a low half are typed, kept apart by the x, so neither one forms a pair.
  lone.TypeChar(char16_t(0xD83D));
  lone.TypeChar(u'x');
  lone.TypeChar(char16_t(0xDE00));
  EXPECT_EQ(lone.Text(), u"\uFFFDx\uFFFD");
}

TEST(EditModel, ReadOnlyRefusesEveryChange) {
  TEditModel m = Typed(u"abc");
  m.SetReadOnly(true);
  m.SelectAll();
  EXPECT_FALSE(m.TypeChar(u'x'));
  EXPECT_FALSE(m.InsertText(u"x"));
  EXPECT_FALSE(m.DeleteLastChar());
  EXPECT_FALSE(m.DeleteChar());
  // Undo is refused as well, even though the typing left an undo record.
  EXPECT_FALSE(m.Undo());
  EXPECT_EQ(m.Text(), u"abc");
  EXPECT_EQ(m.SelText(), u"abc") << "selecting still works";
}

TEST(EditModel, CharCaseConvertsTypedPastedAndStoredText) {
  TEditModel m;
  m.SetCharCase(ecUpperCase);
  m.TypeChar(u'a');
  m.InsertText(u"bçß");
  // ß stays lower case under ecUpperCase, while ç becomes Ç.
  EXPECT_EQ(m.Text(), u"ABÇß");
  m.SetText(u"grün");
  EXPECT_EQ(m.Text(), u"GRÜN");
  // Changing the case converts the stored text, and the call returns true because the text
  // changed.
  EXPECT_TRUE(m.SetCharCase(ecLowerCase));
  EXPECT_EQ(m.Text(), u"grün");
}

TEST(EditModel, SingleLinePasteStopsAtTheFirstLineBreak) {
  TEditModel m;
  // Everything from the first break on is dropped, "second" included.
  m.InsertText(u"first\r\nsecond");
  EXPECT_EQ(m.Text(), u"first");
  // A single-line model refuses LineBreak.
  EXPECT_FALSE(m.LineBreak());
}

TEST(EditModel, SingleLineTextKeepsWhatTheProgramStores) {
  TEditModel m;
  // SetText stores the CR LF as it is, while the model still reports one line.
  m.SetText(u"a\r\nb");
  EXPECT_EQ(m.Text(), u"a\r\nb");
  EXPECT_EQ(m.Lines().Count(), 1);
}

TEST(EditModel, MultilineBreaksJoinsAndOffsets) {
  TEditModel m;
  m.SetMultiline(true);
  // LF and CR LF both split lines, and Text joins the lines with CR LF; six letters and two 2-unit
  // breaks make a length of 10.
  m.SetText(u"ab\ncd\r\nef");
  EXPECT_EQ(m.Lines().Count(), 3);
  EXPECT_EQ(m.Text(), u"ab\r\ncd\r\nef");
  EXPECT_EQ(m.TextLength(), 10);
  EXPECT_EQ(m.PosToOffset({1, 1}), 5);
  EXPECT_EQ(m.OffsetToPos(5), (TEditPos{1, 1}));
  EXPECT_EQ(m.OffsetToPos(3), (TEditPos{2, 0})) << "inside a CR LF";
  m.SetCaret({0, 1});
  m.DeleteLastChar();
  EXPECT_EQ(m.Text(), u"abcd\r\nef");
  EXPECT_EQ(m.Caret(), (TEditPos{2, 0}));
  m.LineBreak();
  EXPECT_EQ(m.Text(), u"ab\r\ncd\r\nef");
  m.SetSelection({1, 0}, {1, 2});
  EXPECT_EQ(m.SelText(), u"b\r\ncd\r\ne");
  // The inserted text brings its own break, so the caret ends after Y at {1,1}.
  m.InsertText(u"X\r\nY");
  EXPECT_EQ(m.Text(), u"aX\r\nYf");
  EXPECT_EQ(m.Caret(), (TEditPos{1, 1}));
}

TEST(EditModel, LineUpAndDownKeepTheColumnAndStopAtTheEnds) {
  TEditModel m;
  m.SetMultiline(true);
  m.SetText(u"long line\nab\nthird line");
  m.SetCaret({5, 0});
  // "ab" is shorter than column 5, so the caret is clamped to {2,1}.
  m.LineDown(false);
  EXPECT_EQ(m.Caret(), (TEditPos{2, 1}));
  m.LineDown(true, 5);
  EXPECT_EQ(m.Caret(), (TEditPos{2, 2}));
  // On the last line, LineDown goes to the line's end, 10.
  m.LineDown(false);
  EXPECT_EQ(m.Caret(), (TEditPos{10, 2}));
  m.LineUp(false, 10);
  EXPECT_EQ(m.Caret(), (TEditPos{9, 0})) << "clamped to the shorter line";
  // On the first line, LineUp goes to the line's start.
  m.LineUp(false);
  EXPECT_EQ(m.Caret(), (TEditPos{0, 0}));
}

TEST(EditModel, IndentAndUnindentTheSelectedLines) {
  TEditModel m;
  m.SetMultiline(true);
  m.SetText(u"a\nb\nc");
  m.SetSelection({0, 0}, {1, 1});
  ASSERT_TRUE(m.Indent());
  EXPECT_EQ(m.Text(), u"    a\r\n    b\r\nc");
  ASSERT_TRUE(m.Unindent());
  EXPECT_EQ(m.Text(), u"a\r\nb\r\nc");
}

TEST(EditModel, DoubleClickWordSelection) {
  TEditModel m;
  m.SetText(u"call 0800-123 now");
  // Inside "call" the word comes with its trailing space. The '-' ends "0800". At 17, the end of
  // the text, "now" has no space after it.
  m.SelectWordAt({2, 0});
  EXPECT_EQ(m.SelText(), u"call ");
  m.SelectWordAt({6, 0});
  EXPECT_EQ(m.SelText(), u"0800");
  m.SelectWordAt({17, 0});
  EXPECT_EQ(m.SelText(), u"now");
}

TEST(EditModel, Bookmarks) {
  TEditModel m = Typed(u"abcdef");
  m.SetCaret({2, 0});
  // Bookmark 3 keeps X 2 while the caret moves to the end at 6.
  m.SetBookmark(3);
  m.TextEnd(false);
  m.GotoBookmark(3);
  EXPECT_EQ(m.Caret().X, 2);
  m.GotoBookmark(4);
  EXPECT_EQ(m.Caret().X, 2) << "an unset bookmark goes nowhere";
}

struct BindingCase {
  WORD key;
  TShiftState shift;
  TEditorCommand command;
};

class DefaultBindings : public testing::TestWithParam<BindingCase> {};

TEST_P(DefaultBindings, MapKeysToCommands) {
  // For each row, Translate returns Command and writes the bound command into cmd.
  TKeyCommandList list;
  TEditorCommand cmd;
  EXPECT_EQ(list.Translate(GetParam().key, GetParam().shift, cmd),
            TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, GetParam().command);
}

// Some commands have two bindings: Alt+Backspace and Ctrl+Z undo, Shift+Delete and Ctrl+X cut,
// Ctrl+Insert and Ctrl+C copy, Shift+Insert and Ctrl+V paste, Ctrl+Y and Ctrl+Shift+Z redo.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultBindings,
    testing::Values(BindingCase{VK_LEFT, 0, ecLeft}, BindingCase{VK_LEFT, kS, ecSelLeft},
                    BindingCase{VK_LEFT, kC, ecWordLeft},
                    BindingCase{VK_LEFT, kS | kC, ecSelWordLeft},
                    BindingCase{VK_RIGHT, kS | kC, ecSelWordRight}, BindingCase{VK_UP, kS, ecSelUp},
                    BindingCase{VK_DOWN, 0, ecDown}, BindingCase{VK_PRIOR, kS, ecSelPageUp},
                    BindingCase{VK_NEXT, 0, ecPageDown}, BindingCase{VK_HOME, kC, ecEditorTop},
                    BindingCase{VK_HOME, kS | kC, ecSelEditorTop},
                    BindingCase{VK_END, kS, ecSelLineEnd}, BindingCase{VK_END, kC, ecEditorBottom},
                    BindingCase{VK_RETURN, kC, ecLineBreak}, BindingCase{VK_TAB, 0, ecTab},
                    BindingCase{VK_BACK, kS, ecDeleteLastChar},
                    BindingCase{VK_BACK, kC, ecDeleteLastWord}, BindingCase{VK_BACK, kA, ecUndo},
                    BindingCase{'Z', kC, ecUndo}, BindingCase{VK_DELETE, 0, ecDeleteChar},
                    BindingCase{VK_DELETE, kC, ecDeleteWord}, BindingCase{VK_DELETE, kS, ecCut},
                    BindingCase{'X', kC, ecCut}, BindingCase{VK_INSERT, kC, ecCopy},
                    BindingCase{'C', kC, ecCopy}, BindingCase{VK_INSERT, kS, ecPaste},
                    BindingCase{'V', kC, ecPaste}, BindingCase{'A', kC, ecSelectAll},
                    BindingCase{'Y', kC, ecRedo}, BindingCase{'Z', kS | kC, ecRedo}));

TEST(KeyCommandList, TwoKeyBindingsCompleteOnTheSecondKey) {
  TKeyCommandList list;
  TEditorCommand cmd;
  EXPECT_EQ(list.Translate('K', kC, cmd), TKeyCommandList::TMatch::Pending);
  EXPECT_EQ(list.Translate('I', 0, cmd), TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, ecBlockIndent);
  EXPECT_EQ(list.Translate('K', kC, cmd), TKeyCommandList::TMatch::Pending);
  EXPECT_EQ(list.Translate('7', kC, cmd), TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, TEditorCommand(ecSetMarker0 + 7));
  EXPECT_EQ(list.Translate('Q', kC, cmd), TKeyCommandList::TMatch::Pending);
  EXPECT_EQ(list.Translate('2', 0, cmd), TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, TEditorCommand(ecGotoMarker0 + 2));
}

TEST(KeyCommandList, AnUnmatchedSecondKeyCancelsAndRunsOnItsOwn) {
  TKeyCommandList list;
  TEditorCommand cmd;
  list.Translate('K', kC, cmd);
  EXPECT_EQ(list.Translate(VK_LEFT, 0, cmd), TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, ecLeft);
  EXPECT_FALSE(list.PendingFirstKey());
  EXPECT_EQ(list.Translate('I', 0, cmd), TKeyCommandList::TMatch::None);
}

TEST(KeyCommandList, MouseButtonsInTheShiftStateDoNotMatter) {
  TKeyCommandList list;
  TEditorCommand cmd;
  // The ssLeft mouse bit is ignored, so Ctrl+A still selects all.
  EXPECT_EQ(list.Translate('A', kC | ShiftBit(ssLeft), cmd), TKeyCommandList::TMatch::Command);
  EXPECT_EQ(cmd, ecSelectAll);
}

}  // namespace
