/*
 * Keeps the field's text as a list of lines and implements caret and word movement, case
 * conversion and editing with snapshot undo. Offsets count each line break as two units, which
 * matches the CR LF that Text() joins lines with. Insertions and deletions go through Replace
 * after PushUndo has stored a full copy of the lines, caret and anchor. Undo and Redo move these
 * snapshots between two stacks. Methods that take a position clamp it first, so callers may pass
 * out-of-range values. Caret and selection setters, and every command but typing, call EndTyping,
 * so only uninterrupted typing at one spot merges into a single undo record.
 */
#include "controls/EditModel.h"

#include <algorithm>
#include <utility>

#include "platform/kernel/Unicode.h"

namespace {

// PushUndo drops the oldest snapshot from the front once the stack grows past this many.
constexpr size_t kUndoDepth = 1000;
// Takes the place of a surrogate half that arrives without its partner in TypeChar.
constexpr char16_t kReplacement = 0xFFFD;

// Word movement steps over a run of units that share one class, so "foo.bar" takes three steps:
// "foo", "." and "bar".
enum class CharClass { Space, Word, Punct };

// Space covers control units, space, the no-break spaces and U+2000 to U+200B. Word covers ASCII
// letters, digits, underscore and most units above Latin-1. For example '-' gives Punct, 'é'
// (0xE9) gives Word, and 0xD7 gives Punct.
CharClass ClassOf(char16_t c) {
  if (c <= 32 || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B)) return CharClass::Space;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
    return CharClass::Word;
  // Any ASCII unit that is neither space nor word is punctuation.
  if (c < 0x80) return CharClass::Punct;
  // Latin-1 punctuation and symbols; everything else above ASCII counts as a letter.
  if (c < 0xC0 && c != 0xAA && c != 0xB5 && c != 0xBA) return CharClass::Punct;
  // These two Latin-1 signs sit among the letters but are not letters.
  if (c == 0xD7 || c == 0xF7) return CharClass::Punct;
  // The General Punctuation block, past the spaces already taken above.
  if (c >= 0x2010 && c <= 0x206F) return CharClass::Punct;
  return CharClass::Word;
}

// ASCII and the Latin-1 lower-case letters move down by 32. In Latin Extended-A the lower-case
// letter is the odd unit in 0x100–0x137 and 0x14A–0x177 and the even unit in 0x139–0x148 and
// 0x179–0x17E, with its capital one below: 0x101 gives 0x100 and 0x13A gives 0x139. Final sigma
// (0x3C2) has no upper form here and stays as it is. Any unit outside these ranges, surrogate
// halves included, comes back unchanged.
char16_t ToUpper(char16_t c) {
  if (c >= 'a' && c <= 'z') return char16_t(c - 32);
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 32);
  // The upper case of ÿ lies outside Latin-1.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137 && (c & 1)) return char16_t(c - 1);
  if (c >= 0x139 && c <= 0x148 && !(c & 1)) return char16_t(c - 1);
  if (c >= 0x14A && c <= 0x177 && (c & 1)) return char16_t(c - 1);
  if (c >= 0x179 && c <= 0x17E && !(c & 1)) return char16_t(c - 1);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 32);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  // These Cyrillic letters map 80 below, into 0x400–0x40F.
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  return c;
}

// This mirrors ToUpper range for range: capitals move up by 32 or by one, and 0x3A2 (a gap in
// Greek) is skipped.
char16_t ToLower(char16_t c) {
  if (c >= 'A' && c <= 'Z') return char16_t(c + 32);
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x137 && !(c & 1)) return char16_t(c + 1);
  if (c >= 0x139 && c <= 0x148 && (c & 1)) return char16_t(c + 1);
  if (c >= 0x14A && c <= 0x177 && !(c & 1)) return char16_t(c + 1);
  if (c >= 0x179 && c <= 0x17E && (c & 1)) return char16_t(c + 1);
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 32);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  return c;
}

}  // namespace

// ecNormal, or any value that is not upper or lower case, returns the unit as given.
char16_t ConvertCharCase(char16_t c, TEditCharCase charCase) {
  switch (charCase) {
    case ecUpperCase:
      return ToUpper(c);
    case ecLowerCase:
      return ToLower(c);
    default:
      return c;
  }
}

// The string is taken by value and converted in place, one unit at a time. The length never
// changes, which SetCharCase relies on to keep caret and anchor in place.
TUnicodeString ConvertCharCase(TUnicodeString s, TEditCharCase charCase) {
  if (charCase == ecNormal) return s;
  for (char16_t& c : s)
    c = ConvertCharCase(c, charCase);
  return s;
}

// ---------------------------------------------------------------------------------------
TUnicodeString TEditStrings::Text() const {
  // For example, lines "a" and "b" give "a\r\nb", and a single empty line gives an empty string.
  TUnicodeString r;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) r += u"\r\n";
    r += lines_[i];
  }
  return r;
}

// In multi-line mode CR LF counts as one break, and a lone CR or LF counts as one break each. So
// "a\r\n\nb" gives "a", "", "b", and "a\n" gives "a", "". In single-line mode any breaks stay
// inside the one line.
void TEditStrings::SetText(const TUnicodeString& text, bool multiline) {
  lines_.clear();
  if (!multiline) {
    lines_.push_back(text);
    return;
  }
  TUnicodeString cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines_.push_back(std::move(cur));
      cur.clear();
      // This skips the LF of a CR LF pair so the pair makes one break instead of two.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      cur += c;
    }
  }
  // The last segment is pushed even when it is empty, so the list is never empty.
  lines_.push_back(std::move(cur));
}

// ---------------------------------------------------------------------------------------
void TEditModel::SetMultiline(bool v) {
  // The text is re-split under the new mode. Going to a single line keeps the CR LF breaks inside
  // that one line. The caret is clamped to the new layout and the selection collapses.
  if (v == multiline_) return;
  const TUnicodeString text = Text();
  multiline_ = v;
  lines_.SetText(text, multiline_);
  caret_ = anchor_ = Clamp(caret_);
  anchor_ = caret_;
}

// charCase_ is stored even when the text needs no conversion, and the call then returns false
// without an undo record.
bool TEditModel::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return false;
  charCase_ = v;
  const TUnicodeString text = Text();
  const TUnicodeString converted = ConvertCharCase(text, v);
  if (converted == text) return false;
  PushUndo();
  const TEditPos caret = caret_, anchor = anchor_;
  lines_.SetText(converted, multiline_);
  caret_ = caret, anchor_ = anchor;  // the conversion keeps every length
  return true;
}

// Undo history and caret are reset even when the converted text equals the current one. Only the
// return value reports whether the lines were replaced.
bool TEditModel::SetText(const TUnicodeString& text) {
  const TUnicodeString converted = ConvertCharCase(text, charCase_);
  ClearUndo();
  caret_ = anchor_ = TEditPos{};
  if (converted == Text()) return false;
  lines_.SetText(converted, multiline_);
  return true;
}

// For example, lines "ab" and "c" give 2 + 1 + 2 = 5, the length of "ab\r\nc".
int TEditModel::TextLength() const {
  int n = 0;
  for (int i = 0; i < lines_.Count(); ++i)
    n += int(lines_.Strings(i).size());
  return n + 2 * (lines_.Count() - 1);
}

// The line is clamped first, then the column to that line's length. For lines "ab" and "c", {-3,
// 99} becomes {0, 1}.
TEditPos TEditModel::Clamp(TEditPos p) const {
  p.Y = std::clamp(p.Y, 0, lines_.Count() - 1);
  p.X = std::clamp(p.X, 0, int(lines_.Strings(p.Y).size()));
  return p;
}

// Each earlier line adds its length plus 2 for the break. For lines "ab" and "c", {1, 1} gives 2 +
// 2 + 1 = 5.
int TEditModel::PosToOffset(TEditPos p) const {
  p = Clamp(p);
  int n = 0;
  for (int i = 0; i < p.Y; ++i)
    n += int(lines_.Strings(i).size()) + 2;
  return n + p.X;
}

// Negative offsets go to the start, and offsets past the end go to the end of the last line. For
// lines "ab" and "c", offset 4 gives {0, 1}, and offset 3 (between CR and LF) gives 3 - 4 = -1,
// which becomes {2, 0}.
TEditPos TEditModel::OffsetToPos(int offset) const {
  if (offset < 0) offset = 0;
  for (int y = 0; y < lines_.Count(); ++y) {
    const int len = int(lines_.Strings(y).size());
    if (offset <= len || y == lines_.Count() - 1) return TEditPos{std::min(offset, len), y};
    offset -= len + 2;
    // An offset between the CR and the LF of a break lands at the end of the line.
    if (offset < 0) return TEditPos{len, y};
  }
  return TEditPos{};
}

void TEditModel::SetCaret(TEditPos p, bool extend) {
  EndTyping();
  caret_ = Clamp(p);
  if (!extend) anchor_ = caret_;
}

void TEditModel::SetSelection(TEditPos anchor, TEditPos caret) {
  EndTyping();
  anchor_ = Clamp(anchor);
  caret_ = Clamp(caret);
}

void TEditModel::SetSelOffsets(int anchor, int caret) {
  SetSelection(OffsetToPos(anchor), OffsetToPos(caret));
}

// Lines inside the range are joined with CR LF, so the result's length equals SelLength().
TUnicodeString TEditModel::SelText() const {
  const TEditPos a = SelFirst(), b = SelLast();
  if (a.Y == b.Y) return lines_.Strings(a.Y).substr(size_t(a.X), size_t(b.X - a.X));
  TUnicodeString r = lines_.Strings(a.Y).substr(size_t(a.X));
  for (int y = a.Y + 1; y < b.Y; ++y)
    r += u"\r\n" + lines_.Strings(y);
  r += u"\r\n" + lines_.Strings(b.Y).substr(0, size_t(b.X));
  return r;
}

void TEditModel::SelectAll() {
  const int last = lines_.Count() - 1;
  SetSelection(TEditPos{0, 0}, TEditPos{int(lines_.Strings(last).size()), last});
}

bool TEditModel::AllSelected() const {
  const int last = lines_.Count() - 1;
  return SelFirst() == TEditPos{0, 0} &&
         SelLast() == TEditPos{int(lines_.Strings(last).size()), last};
}

// Selects the run of the class under p plus the spaces that follow it. For "foo  bar", p at column
// 1 selects columns 0 to 5, "foo  ".
void TEditModel::SelectWordAt(TEditPos p) {
  p = Clamp(p);
  const TUnicodeString& s = lines_.Strings(p.Y);
  int x = p.X;
  // A position after the last unit takes the class of that last unit.
  if (x >= int(s.size()) && x > 0) --x;
  // An empty line has no unit to classify, so the selection collapses at p.
  if (s.empty()) {
    SetSelection(p, p);
    return;
  }
  const CharClass cls = ClassOf(s[size_t(x)]);
  int start = x;
  while (start > 0 && ClassOf(s[size_t(start - 1)]) == cls)
    --start;
  TEditPos end = NextWordStart(TEditPos{start, p.Y});
  if (end.Y != p.Y) end = TEditPos{int(s.size()), p.Y};
  SetSelection(TEditPos{start, p.Y}, end);
}

// ---------------------------------------------------------------------------------------
TEditPos TEditModel::PrevCharPos(TEditPos p) const {
  // At column 0 the position moves to the end of the previous line. If kx::IsInsidePair reports
  // the new column inside a pair, one more step back is taken so the pair is passed as one
  // character.
  p = Clamp(p);
  if (p.X == 0) return p.Y > 0 ? TEditPos{int(lines_.Strings(p.Y - 1).size()), p.Y - 1} : p;
  const TUnicodeString& s = lines_.Strings(p.Y);
  int x = p.X - 1;
  if (kx::IsInsidePair(s, size_t(x))) --x;
  return TEditPos{x, p.Y};
}

// At the end of a line the position moves to the start of the next line, and at the end of the
// text it stays. Otherwise it advances by the units of one code point.
TEditPos TEditModel::NextCharPos(TEditPos p) const {
  p = Clamp(p);
  const TUnicodeString& s = lines_.Strings(p.Y);
  if (p.X >= int(s.size())) return p.Y + 1 < lines_.Count() ? TEditPos{0, p.Y + 1} : p;
  return TEditPos{p.X + int(kx::CodePointUnits(s, size_t(p.X))), p.Y};
}

// Spaces to the left are skipped, then the run of the class before them. In "foo bar", from column
// 7 this gives 4 and from column 4 it gives 0. At column 0 it falls back to PrevCharPos and so
// crosses to the previous line.
TEditPos TEditModel::PrevWordStart(TEditPos p) const {
  p = Clamp(p);
  if (p.X == 0) return PrevCharPos(p);
  const TUnicodeString& s = lines_.Strings(p.Y);
  int x = p.X;
  while (x > 0 && ClassOf(s[size_t(x - 1)]) == CharClass::Space)
    --x;
  if (x == 0) return TEditPos{0, p.Y};
  const CharClass cls = ClassOf(s[size_t(x - 1)]);
  while (x > 0 && ClassOf(s[size_t(x - 1)]) == cls)
    --x;
  return TEditPos{x, p.Y};
}

// The current run is skipped (unless it is spaces), then any spaces after it. In "foo bar", from 0
// this gives 4. At the end of a line it falls back to NextCharPos.
TEditPos TEditModel::NextWordStart(TEditPos p) const {
  p = Clamp(p);
  const TUnicodeString& s = lines_.Strings(p.Y);
  if (p.X >= int(s.size())) return NextCharPos(p);
  int x = p.X;
  const CharClass cls = ClassOf(s[size_t(x)]);
  if (cls != CharClass::Space)
    while (x < int(s.size()) && ClassOf(s[size_t(x)]) == cls)
      ++x;
  while (x < int(s.size()) && ClassOf(s[size_t(x)]) == CharClass::Space)
    ++x;
  return TEditPos{x, p.Y};
}

// ---------------------------------------------------------------------------------------
void TEditModel::PushUndo() {
  // The snapshot copies the whole line list, not a difference.
  undo_.push_back(TSnapshot{lines_, caret_, anchor_});
  if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  // A new change makes the undone states unreachable, so redo is cleared.
  redo_.clear();
}

void TEditModel::Replace(TEditPos first, TEditPos last, const TUnicodeString& s) {
  first = Clamp(first), last = Clamp(last);
  const TUnicodeString head = lines_.Strings(first.Y).substr(0, size_t(first.X));
  const TUnicodeString tail = lines_.Strings(last.Y).substr(size_t(last.X));
  // Lines are deleted from the bottom so the indexes still to be deleted do not shift.
  for (int y = last.Y; y > first.Y; --y)
    lines_.Delete(y);
  TEditStrings ins;
  ins.SetText(s, multiline_);
  if (ins.Count() == 1) {
    lines_.Line(first.Y) = head + ins.Strings(0) + tail;
    caret_ = TEditPos{first.X + int(ins.Strings(0).size()), first.Y};
  } else {
    lines_.Line(first.Y) = head + ins.Strings(0);
    for (int i = 1; i < ins.Count() - 1; ++i)
      lines_.Insert(first.Y + i, ins.Strings(i));
    const TUnicodeString& lastIns = ins.Strings(ins.Count() - 1);
    lines_.Insert(first.Y + ins.Count() - 1, lastIns + tail);
    caret_ = TEditPos{int(lastIns.size()), first.Y + ins.Count() - 1};
  }
  anchor_ = caret_;
}

bool TEditModel::DeleteRange(TEditPos first, TEditPos last) {
  if (readOnly_) return false;
  // Reversed ranges are swapped. An empty range returns false before any undo record is made.
  if (last < first) std::swap(first, last);
  if (first == last) return false;
  EndTyping();
  PushUndo();
  Replace(first, last, TUnicodeString());
  return true;
}

bool TEditModel::TypeChar(char16_t c) {
  // Text input hands over a character above U+FFFF as two units in a row. The first half
  // waits for the second so that the pair is inserted, or refused, as one character; a
  // half without its partner is malformed and becomes U+FFFD.
  const char16_t high = std::exchange(pendingHigh_, char16_t(0));
  // This becomes true when a dropped half has already been inserted as U+FFFD, so the call reports
  // the change even if c itself is refused.
  bool changed = false;
  if (kx::IsLowSurrogate(c)) {
    if (!high) return TypeUnits(TUnicodeString(1, kReplacement));
    const char16_t pair[2] = {high, c};
    return TypeUnits(TUnicodeString(pair, 2));
  }
  // A pending high half followed by anything but a low half is flushed as U+FFFD before c is
  // handled.
  if (high) changed = TypeUnits(TUnicodeString(1, kReplacement));
  if (kx::IsHighSurrogate(c)) {
    // Only an editable field waits; elsewhere the pair is refused anyway.
    if (!readOnly_) pendingHigh_ = c;
    return changed;
  }
  // Control units and DEL are not typed, but a flush just above still counts as a change.
  if (c < 32 || c == 127) return changed;
  return TypeUnits(TUnicodeString(1, ConvertCharCase(c, charCase_))) || changed;
}

bool TEditModel::TypeUnits(const TUnicodeString& s) {
  if (readOnly_) return false;
  // Typing never makes the text grow beyond MaxLength: with nothing selected a full text
  // takes nothing more, and a pair never replaces a single selected unit at the limit.
  const int grown = TextLength() - SelLength() + int(s.size());
  // For example, with a limit of 5 and 5 units present, typing one unit with nothing selected
  // gives 6 > 5 and is refused. A text already at 8 (set by SetText) with 2 selected takes one
  // unit, because 7 does not exceed 8.
  if (maxLength_ >= 1 && grown > maxLength_ && grown > TextLength()) return false;
  const TEditPos first = SelFirst(), last = SelLast();
  // Consecutive typing at the caret is one undo record.
  const bool merge = typing_ && !Selected() && caret_ == typingCaret_;
  // Merged typing reuses the open record but still clears redo, like any new change.
  if (!merge)
    PushUndo();
  else
    redo_.clear();
  Replace(first, last, s);
  typing_ = true;
  // The next typed unit merges only if it lands here. Moving the caret ends the merge anyway
  // through EndTyping.
  typingCaret_ = caret_;
  return true;
}

bool TEditModel::InsertText(const TUnicodeString& text) {
  if (readOnly_) return false;
  TUnicodeString s = text;
  // In a single line only the text before the first CR or LF is kept.
  if (!multiline_) {
    const size_t brk = s.find_first_of(u"\r\n");
    if (brk != TUnicodeString::npos) s.resize(brk);
  }
  s = ConvertCharCase(std::move(s), charCase_);
  if (maxLength_ >= 1) {
    // room is the limit minus what stays after the selection is removed. With a limit of 10, 8
    // units present and nothing selected, "abc" is cut to "ab".
    const int room = maxLength_ - (TextLength() - SelLength());
    if (room <= 0) {
      s.clear();
    } else if (int(s.size()) > room) {
      size_t n = size_t(room);
      if (kx::IsHighSurrogate(s[n - 1])) --n;  // never split a surrogate pair
      // A CR LF pair counts two; never keep half of it.
      if (n > 0 && s[n - 1] == u'\r' && n < s.size() && s[n] == u'\n') --n;
      s.resize(n);
    }
  }
  // An empty result with a selection still deletes the selection. With neither, nothing changes
  // and no undo record is made.
  if (s.empty() && !Selected()) return false;
  EndTyping();
  PushUndo();
  Replace(SelFirst(), SelLast(), s);
  return true;
}

bool TEditModel::DeleteSelection() {
  if (!Selected()) return false;
  return DeleteRange(SelFirst(), SelLast());
}

bool TEditModel::DeleteLastChar() {
  if (Selected()) return DeleteSelection();
  // With no selection these delete one character before or after the caret, or up to the word
  // start, through DeleteRange.
  return DeleteRange(PrevCharPos(caret_), caret_);
}

bool TEditModel::DeleteChar() {
  if (Selected()) return DeleteSelection();
  return DeleteRange(caret_, NextCharPos(caret_));
}

bool TEditModel::DeleteLastWord() {
  if (Selected()) return DeleteSelection();
  return DeleteRange(PrevWordStart(caret_), caret_);
}

bool TEditModel::DeleteWord() {
  if (Selected()) return DeleteSelection();
  return DeleteRange(caret_, NextWordStart(caret_));
}

bool TEditModel::LineBreak() {
  if (!multiline_ || readOnly_) return false;
  // A line break counts two units against MaxLength, the CR and the LF.
  if (maxLength_ >= 1 && TextLength() - SelLength() + 2 > maxLength_) return false;
  EndTyping();
  PushUndo();
  Replace(SelFirst(), SelLast(), u"\r\n");
  return true;
}

bool TEditModel::InsertTab() {
  if (readOnly_) return false;
  // A tab replacing a selection is always allowed. Only a tab into a full text with no selection
  // is refused.
  if (maxLength_ >= 1 && !Selected() && TextLength() >= maxLength_) return false;
  EndTyping();
  PushUndo();
  Replace(SelFirst(), SelLast(), u"\t");
  return true;
}

bool TEditModel::Indent() {
  if (!multiline_ || readOnly_) return false;
  EndTyping();
  const TEditPos a = SelFirst(), b = SelLast();
  const int lastY = (b.Y > a.Y && b.X == 0) ? b.Y - 1 : b.Y;
  PushUndo();
  const TUnicodeString pad(size_t(tabSpaces_), u' ');
  // Every line in the range gets the padding, empty ones too, so Indent returns true whenever the
  // field is multi-line and editable.
  for (int y = a.Y; y <= lastY; ++y)
    lines_.Line(y).insert(0, pad);
  auto shift = [&](TEditPos& p) {
    if (p.Y >= a.Y && p.Y <= lastY) p.X += tabSpaces_;
  };
  shift(caret_), shift(anchor_);
  return true;
}

// Each line loses one leading tab or up to TabSpaces leading spaces. When no line has any to lose,
// the call returns false before an undo record is made.
bool TEditModel::Unindent() {
  if (!multiline_ || readOnly_) return false;
  EndTyping();
  const TEditPos a = SelFirst(), b = SelLast();
  const int lastY = (b.Y > a.Y && b.X == 0) ? b.Y - 1 : b.Y;
  std::vector<int> removed;
  bool any = false;
  for (int y = a.Y; y <= lastY; ++y) {
    const TUnicodeString& s = lines_.Strings(y);
    int n = 0;
    if (!s.empty() && s[0] == u'\t')
      n = 1;
    else
      while (n < tabSpaces_ && n < int(s.size()) && s[size_t(n)] == u' ')
        ++n;
    // removed is indexed by y - a.Y and says how far caret and anchor on that line must move left.
    removed.push_back(n);
    any = any || n > 0;
  }
  if (!any) return false;
  PushUndo();
  for (int y = a.Y; y <= lastY; ++y)
    lines_.Line(y).erase(0, size_t(removed[size_t(y - a.Y)]));
  auto shift = [&](TEditPos& p) {
    // A caret inside the removed indent goes to column 0 instead of a negative column.
    if (p.Y >= a.Y && p.Y <= lastY) p.X = std::max(0, p.X - removed[size_t(p.Y - a.Y)]);
  };
  shift(caret_), shift(anchor_);
  return true;
}

// The current state goes to redo before the snapshot is restored. The caret and anchor are clamped
// against the restored lines.
bool TEditModel::Undo() {
  if (readOnly_ || undo_.empty()) return false;
  EndTyping();
  redo_.push_back(TSnapshot{lines_, caret_, anchor_});
  TSnapshot s = std::move(undo_.back());
  undo_.pop_back();
  lines_ = std::move(s.lines);
  caret_ = Clamp(s.caret), anchor_ = Clamp(s.anchor);
  return true;
}

bool TEditModel::Redo() {
  if (readOnly_ || redo_.empty()) return false;
  EndTyping();
  // The current state is pushed directly, not through PushUndo, so the remaining redo records stay
  // available.
  undo_.push_back(TSnapshot{lines_, caret_, anchor_});
  TSnapshot s = std::move(redo_.back());
  redo_.pop_back();
  lines_ = std::move(s.lines);
  caret_ = Clamp(s.caret), anchor_ = Clamp(s.anchor);
  return true;
}

// ---------------------------------------------------------------------------------------
void TEditModel::MoveLeft(bool extend) {
  // With a selection, a plain Left collapses to its start without moving further. Right does the
  // same at the end.
  if (!extend && Selected()) return SetCaret(SelFirst());
  SetCaret(PrevCharPos(caret_), extend);
}

void TEditModel::MoveRight(bool extend) {
  if (!extend && Selected()) return SetCaret(SelLast());
  SetCaret(NextCharPos(caret_), extend);
}

void TEditModel::WordLeft(bool extend) {
  SetCaret(PrevWordStart(caret_), extend);
}
void TEditModel::WordRight(bool extend) {
  SetCaret(NextWordStart(caret_), extend);
}
void TEditModel::LineStart(bool extend) {
  SetCaret(TEditPos{0, caret_.Y}, extend);
}
void TEditModel::LineEnd(bool extend) {
  SetCaret(TEditPos{int(lines_.Strings(caret_.Y).size()), caret_.Y}, extend);
}
void TEditModel::TextStart(bool extend) {
  SetCaret(TEditPos{0, 0}, extend);
}
void TEditModel::TextEnd(bool extend) {
  const int last = lines_.Count() - 1;
  SetCaret(TEditPos{int(lines_.Strings(last).size()), last}, extend);
}

// On the first line the caret goes to the text start. Otherwise the column is kept and SetCaret
// clamps it to the shorter line. lines counts at least 1.
void TEditModel::LineUp(bool extend, int lines) {
  if (caret_.Y == 0) return SetCaret(TEditPos{0, 0}, extend);
  SetCaret(TEditPos{caret_.X, std::max(0, caret_.Y - std::max(1, lines))}, extend);
}

// On the last line the caret goes to the end of the text.
void TEditModel::LineDown(bool extend, int lines) {
  const int last = lines_.Count() - 1;
  if (caret_.Y == last) return SetCaret(TEditPos{int(lines_.Strings(last).size()), last}, extend);
  SetCaret(TEditPos{caret_.X, std::min(last, caret_.Y + std::max(1, lines))}, extend);
}

void TEditModel::SetBookmark(int n) {
  // Only slots 0 to 9 exist and other numbers are ignored. A stored position is not moved by later
  // edits; GotoBookmark clamps it through SetCaret.
  if (n >= 0 && n < 10) bookmarks_[size_t(n)] = caret_;
}

void TEditModel::GotoBookmark(int n) {
  if (HasBookmark(n)) SetCaret(bookmarks_[size_t(n)]);
}
