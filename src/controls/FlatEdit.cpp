/*
 * Implements TCustomFlatEdit, a window control that draws and edits its text itself on top of a
 * TEditModel (FEdit). Keys go through FCommandCenter to ExecuteCommand, characters through
 * KeyPress to FEdit.TypeChar, and clicks through CaretFromPos. Each user action saves the caret
 * and anchor, changes the model, then calls AfterEdit to scroll, move the system caret, repaint,
 * publish the primary selection, notify accessibility and fire OnChange or OnSelectionChange.
 * LayoutLine measures each line on the 1×1 FMeasure bitmap, and Paint draws into FBuffer before
 * copying it to the canvas. The frame lives in a non-client margin sized by FrameMargins, and
 * SyncFrameworkText mirrors FEdit's text into the base Text under FSyncingText.
 */
#include "controls/FlatEdit.h"

#include "controls/Accessibles.h"

#include <algorithm>
#include <cstdlib>

#include "controls/Register.h"
#include "framework/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

namespace {

// Given a name so WndProc can answer it together with WM_UNDO.
constexpr UINT kEmUndo = 0x00C7;  // EM_UNDO

// Dead key composition: the accent, the letters it takes, and the composed letters.
struct TDeadKey {
  char16_t accent;
  // Zero-terminated. The letter at index i composes to composed[i], so both strings must keep the
  // same order and length.
  const char16_t* bases;
  const char16_t* composed;
};
// Compose tries every row whose accent matches, so two accent characters can share one set of
// letters.
constexpr TDeadKey kDeadKeys[] = {
    {u'`', u"aeiouAEIOU", u"àèìòùÀÈÌÒÙ"},
    {0xB4, u"aeiouyAEIOUY", u"áéíóúýÁÉÍÓÚÝ"},
    {u'\'', u"aeiouyAEIOUY", u"áéíóúýÁÉÍÓÚÝ"},
    {u'^', u"aeiouAEIOU", u"âêîôûÂÊÎÔÛ"},
    {0xA8, u"aeiouyAEIOU", u"äëïöüÿÄËÏÖÜ"},
    {u'"', u"aeiouyAEIOU", u"äëïöüÿÄËÏÖÜ"},
    {u'~', u"anoANO", u"ãñõÃÑÕ"},
};

// Returns 0 when the pair does not compose. For example, '~' with 'n' gives 'ñ', and '^' with 'y'
// gives 0 because y is not in that row.
char16_t Compose(char16_t accent, char16_t base) {
  for (const TDeadKey& d : kDeadKeys) {
    if (d.accent != accent) continue;
    for (int i = 0; d.bases[i]; ++i)
      if (d.bases[i] == base) return d.composed[i];
  }
  return 0;
}

// The standard edit menu's entries.
// Redo follows Undo, as in the edit menus of GTK and Qt fields.
enum TStdItem {
  siUndo,
  siRedo,
  // Separators are given the caption "-".
  siLine1,
  siCut,
  siCopy,
  siPaste,
  siDelete,
  siLine2,
  siSelectAll,
  // The number of entries. It sizes both caption tables and the menu StandardMenu builds, whose
  // item order follows this enum.
  siCount
};

// item must be a TStdItem below siCount, since the tables are indexed without a check.
const char16_t* StdItemText(int item, bool german) {
  static const char16_t* const english[siCount] = {
      u"&Undo", u"&Redo", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"-", u"&Select All"};
  static const char16_t* const deutsch[siCount] = {
      u"&R\u00fcckg\u00e4ngig", u"&Wiederholen",  u"-", u"&Ausschneiden",   u"&Kopieren",
      u"&Einf\u00fcgen",        u"&L\u00f6schen", u"-", u"Alles &markieren"};
  return german ? deutsch[item] : english[item];
}

// The rectangle is clipped to the bitmap, then each pixel is mixed with the colour by alpha out of
// 255: 255 gives the pure colour and 0 keeps the pixel. For example, black over white at 128 gives
// (0·128 + 255·127) / 255 = 127 per channel. Pixels are read as 32 bits with red in bits 16–23.
void BlendRect(TBitmap* bmp, TRect r, TColor color, int alpha) {
  const COLORREF c = ColorToRGB(color);
  r.left = std::max(0L, long(r.left)), r.top = std::max(0L, long(r.top));
  r.right = std::min(long(bmp->Width()), long(r.right));
  r.bottom = std::min(long(bmp->Height()), long(r.bottom));
  const unsigned a = unsigned(std::clamp(alpha, 0, 255));
  // Drawing already queued on the bitmap must reach its memory before the pixels are read
  // directly.
  GdiFlush();
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = bmp->ScanLine(y);
    // Rows without pixel access are skipped.
    if (!row) continue;
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t p = row[x];
      const unsigned rr = (GetRValue(c) * a + ((p >> 16) & 0xFF) * (255 - a)) / 255;
      const unsigned gg = (GetGValue(c) * a + ((p >> 8) & 0xFF) * (255 - a)) / 255;
      const unsigned bb = (GetBValue(c) * a + (p & 0xFF) * (255 - a)) / 255;
      // The result is always written fully opaque.
      row[x] = 0xFF000000u | (rr << 16) | (gg << 8) | bb;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Class information

const TClassInfo* TCustomFlatEdit::StaticClass() {
  using E = TCustomFlatEdit;
  // Built once, on the first call, and shared by every instance. Color, Cursor, TabStop and
  // AutoSize have the same defaults the constructor sets.
  static const TClassInfo* info =
      TClassBuilder<E>("TCustomFlatEdit", TThemedControl::StaticClass())
          .Color("Color", &E::Color, &E::SetColor, clWindow)
          .Integer("Cursor", &E::Cursor, &E::SetCursor, crIBeam, CursorIdents())
          .Bool("TabStop", &E::TabStop, &E::SetTabStop, true)
          .Bool("AutoSize", &E::AutoSize, &E::SetAutoSize, true)
          .String("Text", &E::Text, &E::SetText, u"")
          .Bool("Flat", &E::Flat, &E::SetFlat, false)
          .Enum("BorderStyle", &E::BorderStyle, &E::SetBorderStyle, BorderStyleInfo(), bsSingle)
          .Set("BorderSides", &E::BorderSides, &E::SetBorderSides, BorderSideInfo(), allSides)
          .Enum("ActiveBorderType", &E::ActiveBorderType, &E::SetActiveBorderType,
                FlatBorderTypeInfo(), fbtSunken)
          .Enum("InactiveBorderType", &E::InactiveBorderType, &E::SetInactiveBorderType,
                FlatBorderTypeInfo(), fbtSunkenOuter)
          .Color("BorderColorDkShadow", &E::BorderColorDkShadow, &E::SetBorderColorDkShadow,
                 cl3DDkShadow)
          .Color("BorderColorFace", &E::BorderColorFace, &E::SetBorderColorFace, clBtnFace)
          .Color("BorderColorShadow", &E::BorderColorShadow, &E::SetBorderColorShadow, clBtnShadow)
          .Color("BorderColorHighlight", &E::BorderColorHighlight, &E::SetBorderColorHighlight,
                 clBtnHighlight)
          .Color("BorderColorWindow", &E::BorderColorWindow, &E::SetBorderColorWindow, clWindow)
          .Color("LineBorderActiveColor", &E::LineBorderActiveColor, &E::SetLineBorderActiveColor,
                 clBtnFace)
          .Color("LineBorderInactiveColor", &E::LineBorderInactiveColor,
                 &E::SetLineBorderInactiveColor, clBtnFace)
          .Bool("Ctl3D", &E::Ctl3D, &E::SetCtl3D, true)
          .Bool("UseCustomScrollBars", &E::UseCustomScrollBars, &E::SetUseCustomScrollBars, true)
          .Enum("ScrollBars", &E::ScrollBars, &E::SetScrollBars, ScrollStyleInfo(), ssNone)
          .Bool("Multiline", &E::Multiline, &E::SetMultiline, false)
          .Bool("WordWrap", &E::WordWrap, &E::SetWordWrap, false)
          .Bool("WantTabs", &E::WantTabs, &E::SetWantTabs, false)
          .Bool("WantReturns", &E::WantReturns, &E::SetWantReturns, false)
          .Bool("ReadOnly", &E::ReadOnly, &E::SetReadOnly, false)
          .Integer("MaxLength", &E::MaxLength, &E::SetMaxLength, 0)
          .Enum("CharCase", &E::CharCase, &E::SetCharCase, EditCharCaseInfo(), ecNormal)
          .Integer("PasswordChar", &E::PasswordChar, &E::SetPasswordChar, 0)
          .Enum("Alignment", &E::Alignment, &E::SetAlignment, AlignmentInfo(), taLeftJustify)
          .Bool("AutoSelect", &E::AutoSelect, &E::SetAutoSelect, false)
          .Integer("LeftMargin", &E::LeftMargin, &E::SetLeftMargin, 1)
          .Integer("RightMargin", &E::RightMargin, &E::SetRightMargin, 1)
          .Integer("TopMargin", &E::TopMargin, &E::SetTopMargin, 0)
          .Bool("AlignBottom", &E::AlignBottom, &E::SetAlignBottom, true)
          .Bool("HideSelection", &E::HideSelection, &E::SetHideSelection, true)
          .Color("FocusedSelectColor", &E::FocusedSelectColor, &E::SetFocusedSelectColor,
                 clHighlight)
          .Color("FocusedSelectTextColor", &E::FocusedSelectTextColor,
                 &E::SetFocusedSelectTextColor, clHighlightText)
          .Color("HideSelectColor", &E::HideSelectColor, &E::SetHideSelectColor, clBtnFace)
          .Color("HideSelectTextColor", &E::HideSelectTextColor, &E::SetHideSelectTextColor,
                 clBtnShadow)
          .Integer("HighlightAlphaLevel", &E::HighlightAlphaLevel, &E::SetHighlightAlphaLevel, 255)
          .Bool("UseDisabledColors", &E::UseDisabledColors, &E::SetUseDisabledColors, true)
          .Color("DisabledColor", &E::DisabledColor, &E::SetDisabledColor, clBtnFace)
          .Color("DisabledFontColor", &E::DisabledFontColor, &E::SetDisabledFontColor, clGrayText)
          .Integer("TabSpaces", &E::TabSpaces, &E::SetTabSpaces, 4)
          .String("CueBanner", &E::CueBanner, &E::SetCueBanner, u"")
          .Bool("Transparent", &E::Transparent, &E::SetTransparent, false)
          .Bool("UseSystemMenu", &E::UseSystemMenu, &E::SetUseSystemMenu, true)
          .Bool("LocalizedSystemMenu", &E::LocalizedSystemMenu, &E::SetLocalizedSystemMenu, false)
          .Bool("NotifyUserChangeOnly", &E::NotifyUserChangeOnly, &E::SetNotifyUserChangeOnly, true)
          .Event<TNotifyEvent>("OnChange", &E::OnChange, &E::SetOnChange)
          .Event<TNotifyEvent>("OnSelectionChange", &E::OnSelectionChange, &E::SetOnSelectionChange)
          .Event<TKeyPressExEvent>("OnKeyPressEx", &E::OnKeyPressEx, &E::SetOnKeyPressEx)
          .Event<TPasteClipboardTextEvent>("OnPasteClipboardText", &E::OnPasteClipboardText,
                                           &E::SetOnPasteClipboardText)
          .Build();
  return info;
}

const TClassInfo* TFlatEdit::StaticClass() {
  // Takes every property of TCustomFlatEdit and adds only Factory().
  static const TClassInfo* info =
      TClassBuilder<TFlatEdit>("TFlatEdit", TCustomFlatEdit::StaticClass()).Factory().Build();
  return info;
}

// ---------------------------------------------------------------------------------------
// Construction

TCustomFlatEdit::TCustomFlatEdit(TComponent* owner) : TThemedControl(owner) {
  // AdjustHeight returns while FCreating is nonzero, so the setters called here cannot resize the
  // control mid-construction.
  FCreating++;
  SetColor(clWindow);
  TControl::SetCursor(crIBeam);
  SetTabStop(true);
  TThemedControl::SetAutoSize(true);
  // A 1×1 bitmap is enough here, since only its canvas is used for measuring text.
  FMeasure = std::make_unique<TBitmap>(1, 1);
  FBuffer = std::make_unique<TBitmap>();
  // A default size is given only when no size was set.
  if (Width() == 0 && Height() == 0) SetBounds(Left(), Top(), 121, 21);
  FCreating--;
}

TCustomFlatEdit::~TCustomFlatEdit() {
  Destroying();
  // A window caret is held per thread, so the one this field created is destroyed with it.
  if (FHasCaret) {
    DestroyCaret();
    FHasCaret = false;
  }
}

// ---------------------------------------------------------------------------------------
// Metrics and layout

void TCustomFlatEdit::PrepareMeasure() {
  TCanvas* c = FMeasure->Canvas();
  // The font and metrics are taken again only after FMetricsValid is cleared, which FontChanged
  // and AdjustHeight do.
  if (!FMetricsValid) {
    c->Font()->Assign(Font());
    FMetrics = c->TextMetrics();
    FMetricsValid = true;
  }
  // This runs on every call, so the canvas handle has its font selected before any measurement.
  c->RequireState();
}

const TEXTMETRICW& TCustomFlatEdit::Metrics() {
  PrepareMeasure();
  return FMetrics;
}

int TCustomFlatEdit::LineHeight() const {
  // The font height may be negative, so its magnitude is used. The 2 pixels are line spacing, not
  // the metrics' leading.
  return std::abs(Font()->Height()) + 2;
}

TRect TCustomFlatEdit::EditRect() const {
  // The margins are applied by each caller, not here.
  return ClientRect();
}

int TCustomFlatEdit::LinesInView() const {
  const TRect e = EditRect();
  // Gives at least 1 even when the field is shorter than one line.
  return std::max(1, (RectHeight(e) - FTopMargin) / std::max(1, LineHeight()));
}

int TCustomFlatEdit::BaselineOf(int line) const {
  return EditRect().top + FTopMargin + (line - FTopLine + 1) * LineHeight();
}

TCustomFlatEdit::TLineLayout TCustomFlatEdit::LayoutLine(int line) {
  // The layout holds: shown, the text as drawn; shownStart, where each column begins in shown;
  // cum, each column's pixel offset from the line start; and firstCol..lastCol, the columns that
  // fit from FLeftChar, with their start x0. For "a\tb" with 4 tab spaces, shown is "a    b" and
  // shownStart is {0, 1, 5, 6}.
  TLineLayout L;
  line = std::clamp(line, 0, FEdit.Lines().Count() - 1);
  const TUnicodeString& s = FEdit.Lines().Strings(line);
  const int len = int(s.size());
  L.shownStart.resize(size_t(len) + 1);
  for (int c = 0; c < len; ++c) {
    L.shownStart[size_t(c)] = int(L.shown.size());
    const char16_t ch = s[size_t(c)];
    if (FPasswordChar) {
      // A password shows one mask character per code point. The second half of a pair adds
      // nothing, so its shownStart equals the next column's.
      if (!kx::IsInsidePair(s, size_t(c))) L.shown += FPasswordChar;
    } else if (ch == u'\t') {
      L.shown.append(size_t(FTabSpaces), u' ');
    } else {
      L.shown += ch;
    }
  }
  L.shownStart[size_t(len)] = int(L.shown.size());
  L.cum.assign(size_t(len) + 1, 0);
  if (!L.shown.empty()) {
    PrepareMeasure();
    std::vector<int> dx(L.shown.size());
    SIZE size{};
    // dx[k] receives the width of the first k + 1 shown characters, so cum[c] is the width of
    // everything drawn before column c.
    GetTextExtentExPointW(FMeasure->Canvas()->Handle(), L.shown.data(), int(L.shown.size()), 0,
                          nullptr, dx.data(), &size);
    for (int c = 1; c <= len; ++c) {
      const int k = L.shownStart[size_t(c)];
      L.cum[size_t(c)] = k > 0 ? dx[size_t(k - 1)] : 0;
    }
  }
  const TRect e = EditRect();
  const int avail = RectWidth(e) - FLeftMargin - FRightMargin;
  L.firstCol = std::clamp(FLeftChar, 0, len);
  L.lastCol = L.firstCol;
  // lastCol grows while the text from firstCol through the next column fits the width between the
  // margins. A character that fits only partly is left out.
  while (L.lastCol < len && L.cum[size_t(L.lastCol) + 1] - L.cum[size_t(L.firstCol)] <= avail)
    ++L.lastCol;
  const int w = L.cum[size_t(L.lastCol)] - L.cum[size_t(L.firstCol)];
  switch (FAlignment) {
    case taRightJustify:
      // Right alignment leaves 2 pixels before the right margin.
      L.x0 = e.right - FRightMargin - w - 2;
      break;
    case taCenter:
      // Centres on half of the right edge less the margin. With a right edge of 100, a margin of 1
      // and a width of 40, this gives 49 − 20 = 29.
      L.x0 = (e.right - FRightMargin) / 2 - w / 2;
      break;
    default:
      L.x0 = e.left + FLeftMargin;
      break;
  }
  // Text wider than the field starts at the left margin whatever the alignment.
  L.x0 = std::max(L.x0, int(e.left + FLeftMargin));
  return L;
}

TPoint TCustomFlatEdit::PosFromCaret(int x, int y) {
  const TEditPos p = FEdit.Clamp(TEditPos{x, y});
  const TLineLayout L = LayoutLine(p.Y);
  // Returns the top of the character cell, the baseline less the font ascent, which is where the
  // caret rectangle starts.
  return Point(L.X(p.X), BaselineOf(p.Y) - Metrics().tmAscent);
}

TEditPos TCustomFlatEdit::CaretFromPos(TPoint p) {
  const TRect e = EditRect();
  int line = FTopLine;
  if (Multiline()) {
    const int rel = p.y - e.top - FTopMargin;
    // Points above the first visible line give the line before it, and the clamp below keeps that
    // within the text. A single-line field always uses FTopLine.
    line = FTopLine + (rel < 0 ? -1 : rel / std::max(1, LineHeight()));
  }
  line = std::clamp(line, 0, FEdit.Lines().Count() - 1);
  const TLineLayout L = LayoutLine(line);
  const TUnicodeString& s = FEdit.Lines().Strings(line);
  // Converts the click's x into the cum scale: the distance from x0 plus the offset of the first
  // visible column.
  const int target = p.x - L.x0 + L.cum[size_t(L.firstCol)];
  int best = 0, bestDist = 1 << 30;
  for (int c = 0; c <= int(s.size()); ++c) {
    if (kx::IsInsidePair(s, size_t(c))) continue;
    const int d = std::abs(L.cum[size_t(c)] - target);
    // The nearest column boundary wins, and a tie goes to the earlier column. With cum {0, 7, 14}
    // and target 10, column 1 (3 away) beats column 2 (4 away). Positions inside a pair are never
    // chosen.
    if (d < bestDist) best = c, bestDist = d;
  }
  return TEditPos{best, line};
}

void TCustomFlatEdit::ScrollCaretIntoView() {
  const TEditPos caret = FEdit.Caret();
  if (Multiline()) {
    if (caret.Y < FTopLine) FTopLine = caret.Y;
    const int view = LinesInView();
    if (caret.Y >= FTopLine + view) FTopLine = caret.Y - view + 1;
    // After showing the caret's line, FTopLine is kept within the existing lines.
    FTopLine = std::clamp(FTopLine, 0, std::max(0, FEdit.Lines().Count() - 1));
  } else {
    FTopLine = 0;
  }
  const TLineLayout L = LayoutLine(caret.Y);
  const int len = int(L.cum.size()) - 1;
  const int avail = RectWidth(EditRect()) - FLeftMargin - FRightMargin;
  FLeftChar = std::clamp(FLeftChar, 0, len);
  if (caret.X < FLeftChar) FLeftChar = caret.X;
  // Scrolls right one column at a time until the caret sits within the width less one pixel, which
  // leaves room for the caret itself.
  while (FLeftChar < caret.X &&
         L.cum[size_t(caret.X)] - L.cum[size_t(FLeftChar)] > std::max(0, avail - 1))
    ++FLeftChar;
  // An open pre-edit stands at the caret, the rest of the line right of it: its cursor
  // shows too, as far as scrolling the text can make room for it.
  const int head = PreeditWidth(FPreeditCursor), all = PreeditWidth(int(FPreedit.size()));
  while (FLeftChar < caret.X &&
         L.cum[size_t(caret.X)] - L.cum[size_t(FLeftChar)] + head > std::max(0, avail - 1))
    ++FLeftChar;
  // Scroll back while the rest of the line would fit, so no space is wasted on the right.
  while (FLeftChar > 0 && L.cum[size_t(len)] - L.cum[size_t(FLeftChar - 1)] + all <= avail - 1)
    --FLeftChar;
}

int TCustomFlatEdit::PreeditWidth(int units) {
  // Returns the pixel width of the first `units` units of the pre-edit, or 0 when there is none.
  // The count is capped at the pre-edit's length.
  if (FPreedit.empty() || units <= 0) return 0;
  PrepareMeasure();
  SIZE size{};
  GetTextExtentPoint32W(FMeasure->Canvas()->Handle(), FPreedit.data(),
                        std::min(units, int(FPreedit.size())), &size);
  return int(size.cx);
}

void TCustomFlatEdit::CreateEditCaret() {
  if (!HandleAllocated()) return;
  const TEXTMETRICW& tm = Metrics();
  // The caret is one border wide, twice that for a bold font, and as tall as the font. It needs a
  // window handle, and is placed by UpdateCaret before ShowCaret makes it visible.
  int width = GetSystemMetrics(SM_CXBORDER);
  if (Font()->Style().Contains(fsBold)) width *= 2;
  CreateCaret(Handle(), nullptr, width, tm.tmHeight);
  FHasCaret = true;
  UpdateCaret();
  ShowCaret(Handle());
}

void TCustomFlatEdit::UpdateCaret() {
  // Does nothing before CreateEditCaret has run or after the caret is destroyed.
  if (!FHasCaret) return;
  const TEditPos c = FEdit.Caret();
  TPoint p = PosFromCaret(c.X, c.Y);
  // While a pre-edit shows, the hidden caret stands at its cursor: the input method puts
  // its candidate window there.
  if (!FPreedit.empty()) p.x = PreeditLeft(p.x) + PreeditWidth(FPreeditCursor);
  ::SetCaretPos(p.x, p.y);
}

int TCustomFlatEdit::PreeditLeft(int at) {
  // Drawn at the caret between the margins; one wider than the field is moved left until
  // its cursor shows (the committed text before it has scrolled out already).
  const TRect e = EditRect();
  const int left = e.left + FLeftMargin, right = e.right - FRightMargin;
  const int head = PreeditWidth(FPreeditCursor);
  // The shift is how far the pre-edit cursor would pass the right edge, capped so the cursor never
  // moves left of the left margin. With left 2, right 98, at 90 and head 20, the overflow is 13
  // and the pre-edit starts at 77.
  return at - std::clamp(at + head + 1 - right, 0, std::max(0, at - left + head));
}

// ---------------------------------------------------------------------------------------
// Text, selection, editing

void TCustomFlatEdit::SyncFrameworkText() {
  // While the flag is set, TextChanged and WM_SETTEXT leave FEdit alone, since the text comes from
  // it.
  FSyncingText = true;
  TControl::SetText(FEdit.Text());
  FSyncingText = false;
}

void TCustomFlatEdit::SetText(const TUnicodeString& v) {
  // Equal text leaves undo, caret and scroll untouched. Otherwise this is a program write: undo is
  // cleared, the caret goes to the start and the modified flag is reset.
  if (ConvertCharCase(v, CharCase()) == FEdit.Text()) return;
  FEdit.SetText(v);
  FModified = false;
  FLeftChar = 0;
  FTopLine = 0;
  SyncFrameworkText();
  ScrollCaretIntoView();
  UpdateCaret();
  Invalidate();
  AccessibleEditChanged(this);
  // A program write fires OnChange only when NotifyUserChangeOnly is off.
  if (!FNotifyUserChangeOnly && FOnChange) FOnChange(this);
}

void TCustomFlatEdit::TextChanged() {
  // A change of the framework's text from outside (the base SetText) is a program write.
  if (!FSyncingText && TControl::Text() != FEdit.Text()) SetText(TControl::Text());
  TThemedControl::TextChanged();
}

void TCustomFlatEdit::Change() {
  // Only user edits reach here (through AfterEdit), so only they set the modified flag.
  FModified = true;
  SyncFrameworkText();
  if (FOnChange) FOnChange(this);
}

void TCustomFlatEdit::SelectionChange() {
  if (FOnSelectionChange) FOnSelectionChange(this);
}

void TCustomFlatEdit::AfterEdit(bool changed, TEditPos oldCaret, TEditPos oldAnchor) {
  // Scrolling comes before UpdateCaret so the caret is placed against the new FLeftChar and
  // FTopLine.
  ScrollCaretIntoView();
  UpdateCaret();
  Invalidate();
  // A new selection becomes the primary selection (a masked text never leaves the field);
  // deselecting leaves the last one published, as X11 programs do.
  if (FEdit.Selected() && !FPasswordChar &&
      (changed || !(oldCaret == FEdit.Caret()) || !(oldAnchor == FEdit.Anchor())))
    kx::SetPrimarySelectionText(FEdit.SelText());
  AccessibleEditChanged(this);
  // Only one of the two events fires: a text change covers any caret move made with it.
  if (changed)
    Change();
  else if (!(oldCaret == FEdit.Caret()) || !(oldAnchor == FEdit.Anchor()))
    SelectionChange();
}

void TCustomFlatEdit::SetSelStart(int v) {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  // Collapses the selection at offset v. Offsets past the end land at the end of the text.
  FEdit.SetSelOffsets(v, v);
  AfterEdit(false, c, a);
}

void TCustomFlatEdit::SetSelLength(int v) {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  const int start = FEdit.SelStart();
  // The start stays and the caret goes to start + v. A negative v collapses the selection at its
  // start.
  FEdit.SetSelOffsets(start, std::max(start, start + v));
  AfterEdit(false, c, a);
}

void TCustomFlatEdit::SetSelText(const TUnicodeString& v) {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  // An empty string deletes the selection. Other text follows InsertText's rules: cut at the first
  // break in a single line, case-converted, cut to MaxLength.
  const bool changed = v.empty() ? FEdit.DeleteSelection() : FEdit.InsertText(v);
  AfterEdit(changed, c, a);
}

void TCustomFlatEdit::SelectAll() {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  FEdit.SelectAll();
  AfterEdit(false, c, a);
}

void TCustomFlatEdit::ClearSelection() {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  AfterEdit(FEdit.DeleteSelection(), c, a);
}

void TCustomFlatEdit::SetCaretPos(int x, int y) {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  FEdit.SetCaret(TEditPos{x, y});
  AfterEdit(false, c, a);
}

void TCustomFlatEdit::CopyToClipboard() {
  // A masked text never leaves the field.
  if (FPasswordChar || !FEdit.Selected()) return;
  kx::SetClipboardText(FEdit.SelText());
}

void TCustomFlatEdit::CutToClipboard() {
  // A read-only field neither copies nor deletes here. The copy comes before the deletion that
  // empties the selection.
  if (FPasswordChar || !FEdit.Selected() || ReadOnly()) return;
  kx::SetClipboardText(FEdit.SelText());
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  AfterEdit(FEdit.DeleteSelection(), c, a);
}

void TCustomFlatEdit::PasteFromClipboard() {
  if (ReadOnly()) return;
  std::optional<TUnicodeString> text = kx::GetClipboardText();
  if (!text) return;
  bool allow = true;
  // The handler can refuse the paste by clearing allow.
  if (FOnPasteClipboardText) FOnPasteClipboardText(this, *text, allow);
  if (!allow) return;
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  AfterEdit(FEdit.InsertText(*text), c, a);
}

void TCustomFlatEdit::PastePrimarySelection(TPoint p) {
  if (ReadOnly()) return;
  std::optional<TUnicodeString> text = kx::GetPrimarySelectionText();
  // An empty primary selection pastes nothing and fires no event.
  if (!text || text->empty()) return;
  bool allow = true;
  if (FOnPasteClipboardText) FOnPasteClipboardText(this, *text, allow);
  if (!allow) return;
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  // The text goes in where the button was pressed; a selection elsewhere stays untouched.
  FEdit.SetCaret(CaretFromPos(p));
  AfterEdit(FEdit.InsertText(*text), c, a);
}

void TCustomFlatEdit::Undo() {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  AfterEdit(FEdit.Undo(), c, a);
}

void TCustomFlatEdit::Redo() {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  AfterEdit(FEdit.Redo(), c, a);
}

bool TCustomFlatEdit::ExecuteCommand(TEditorCommand command) {
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  bool changed = false;
  // A page is the number of visible lines. The paging commands move the caret and FTopLine by that
  // much, and ScrollCaretIntoView in AfterEdit clamps FTopLine afterwards.
  const int page = LinesInView();
  switch (command) {
    case ecLeft:
      FEdit.MoveLeft(false);
      break;
    case ecSelLeft:
      FEdit.MoveLeft(true);
      break;
    case ecWordLeft:
      FEdit.WordLeft(false);
      break;
    case ecSelWordLeft:
      FEdit.WordLeft(true);
      break;
    case ecRight:
      FEdit.MoveRight(false);
      break;
    case ecSelRight:
      FEdit.MoveRight(true);
      break;
    case ecWordRight:
      FEdit.WordRight(false);
      break;
    case ecSelWordRight:
      FEdit.WordRight(true);
      break;
    case ecUp:
      FEdit.LineUp(false);
      break;
    case ecSelUp:
      FEdit.LineUp(true);
      break;
    case ecDown:
      FEdit.LineDown(false);
      break;
    case ecSelDown:
      FEdit.LineDown(true);
      break;
    case ecPageUp:
      FEdit.LineUp(false, page), FTopLine = std::max(0, FTopLine - page);
      break;
    case ecSelPageUp:
      FEdit.LineUp(true, page), FTopLine = std::max(0, FTopLine - page);
      break;
    case ecPageDown:
      FEdit.LineDown(false, page), FTopLine += page;
      break;
    case ecSelPageDown:
      FEdit.LineDown(true, page), FTopLine += page;
      break;
    case ecLineStart:
      FEdit.LineStart(false);
      break;
    case ecSelLineStart:
      FEdit.LineStart(true);
      break;
    case ecEditorTop:
      FEdit.TextStart(false);
      break;
    case ecSelEditorTop:
      FEdit.TextStart(true);
      break;
    case ecLineEnd:
      FEdit.LineEnd(false);
      break;
    case ecSelLineEnd:
      FEdit.LineEnd(true);
      break;
    case ecEditorBottom:
      FEdit.TextEnd(false);
      break;
    case ecSelEditorBottom:
      FEdit.TextEnd(true);
      break;
    case ecLineBreak:
      // Returns false without touching the model, so the key counts as not taken.
      if (!Multiline()) return false;
      changed = FEdit.LineBreak();
      break;
    case ecTab:
      if (!FWantTabs) return false;
      changed = FEdit.InsertTab();
      break;
    case ecDeleteLastChar:
      changed = FEdit.DeleteLastChar();
      break;
    case ecDeleteLastWord:
      changed = FEdit.DeleteLastWord();
      break;
    case ecDeleteChar:
      changed = FEdit.DeleteChar();
      break;
    case ecDeleteWord:
      changed = FEdit.DeleteWord();
      break;
    case ecUndo:
      changed = FEdit.Undo();
      break;
    case ecRedo:
      changed = FEdit.Redo();
      break;
    case ecCut:
      // Cut, copy and paste return early because these methods call AfterEdit themselves or change
      // nothing.
      CutToClipboard();
      return true;
    case ecCopy:
      CopyToClipboard();
      return true;
    case ecPaste:
      PasteFromClipboard();
      return true;
    case ecSelectAll:
      FEdit.SelectAll();
      break;
    case ecBlockIndent:
      changed = FEdit.Indent();
      break;
    case ecBlockUnindent:
      changed = FEdit.Unindent();
      break;
    default:
      // Each marker command family spans ten values, one per bookmark slot.
      if (command >= ecSetMarker0 && command < ecSetMarker0 + 10) {
        FEdit.SetBookmark(command - ecSetMarker0);
      } else if (command >= ecGotoMarker0 && command < ecGotoMarker0 + 10) {
        FEdit.GotoBookmark(command - ecGotoMarker0);
      } else {
        // Commands not listed are reported as not handled, and AfterEdit is skipped.
        return false;
      }
  }
  AfterEdit(changed, c, a);
  return true;
}

// ---------------------------------------------------------------------------------------
// Keyboard

UINT TCustomFlatEdit::DialogCode() {
  // Arrows and characters always stay in the field. Tab does only with WantTabs, and Enter (all
  // keys) only in a multi-line field with WantReturns.
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantTabs) code |= DLGC_WANTTAB;
  if (Multiline() && FWantReturns) code |= DLGC_WANTALLKEYS;
  return code;
}

void TCustomFlatEdit::KeyDown(WORD& key, TShiftState shift) {
  TThemedControl::KeyDown(key, shift);
  if (key == 0) return;
  // A modifier pressed on its own (Ctrl let go and pressed again between the two keys of a
  // binding) neither completes nor cancels anything.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return;
  // The text of an earlier binding's last key has arrived by now, or never will.
  FSuppressChar = 0;
  WORD k = key;
  // A single line has no lines to page or step through, so these keys become Home, End, Left and
  // Right. While a two-key binding awaits its second key, the key is left as pressed.
  if (!Multiline() && !FCommandCenter.PendingFirstKey()) {
    switch (k) {
      case VK_PRIOR:
        k = VK_HOME;
        break;
      case VK_NEXT:
        k = VK_END;
        break;
      case VK_UP:
        k = VK_LEFT;
        break;
      case VK_DOWN:
        k = VK_RIGHT;
        break;
      default:
        break;
    }
  }
  // Right-justified text mirrors the horizontal keys after the remap above, so Up in a single line
  // ends up as Right.
  if (FAlignment == taRightJustify) {
    switch (k) {
      case VK_HOME:
        k = VK_END;
        break;
      case VK_END:
        k = VK_HOME;
        break;
      case VK_LEFT:
        k = VK_RIGHT;
        break;
      case VK_RIGHT:
        k = VK_LEFT;
        break;
      default:
        break;
    }
  }
  // Enter and Tab that the field does not take go on to the dialog.
  if (k == VK_RETURN && !Multiline()) return;
  if (k == VK_TAB && !FWantTabs) return;
  const bool wasPending = FCommandCenter.PendingFirstKey();
  TEditorCommand command = ecNone;
  switch (FCommandCenter.Translate(k, shift, command)) {
    case TKeyCommandList::TMatch::Pending:
      // Waiting for the second key of a binding: the key is consumed and nothing runs yet.
      key = 0;
      return;
    case TKeyCommandList::TMatch::Command:
      // The second key of a two-key binding also arrives as text, unless Ctrl or Alt is held
      // (AltGr, both, gives text); only that text is not typed.
      if (wasPending && ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) &&
          HasShift(shift, ssCtrl) == HasShift(shift, ssAlt))
        FSuppressChar = char16_t(k);
      ExecuteCommand(command);
      key = 0;
      return;
    default:
      // Keys without a binding go on unhandled.
      return;
  }
}

void TCustomFlatEdit::HandleDeadChar(char16_t& key) {
  // The accent comes from WM_DEADCHAR and applies to this character only.
  if (!FDeadChar) return;
  const char16_t accent = FDeadChar;
  FDeadChar = 0;
  if (key == u' ') {
    // Space after a dead key types the accent itself.
    key = accent;
    return;
  }
  const char16_t composed = Compose(accent, key);
  if (composed) {
    key = composed;
    return;
  }
  // No composition: the accent stands on its own before the character.
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  if (FEdit.TypeChar(accent)) AfterEdit(true, c, a);
}

void TCustomFlatEdit::KeyPress(char16_t& key) {
  TThemedControl::KeyPress(key);
  // OnKeyPressEx may set key to 0 to drop the character.
  if (key && FOnKeyPressEx) FOnKeyPressEx(this, key, KeyShiftState());
  if (key == 0) return;
  if (FSuppressChar) {
    const char16_t s = FSuppressChar;
    FSuppressChar = 0;
    // Only the character right after a binding is checked. It is dropped if it is the key itself,
    // the lower-case form of a letter key, or a control character.
    if (key == s || (s >= 'A' && s <= 'Z' && key == s + 32) || key < 32) return;
  }
  // Backspace, Tab, Enter, Escape and Delete went through the key bindings.
  if (key == u'\b' || key == u'\t' || key == u'\r' || key == 27 || key == 127) return;
  HandleDeadChar(key);
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  // An accent that did not compose has already gone in as a separate step in HandleDeadChar.
  if (FEdit.TypeChar(key)) AfterEdit(true, c, a);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TCustomFlatEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (!Focused() && CanFocus()) {
      // The flag tells DoEnter the focus came from a click, so AutoSelect does not select all and
      // override the click.
      FMouseFocusing = true;
      SetFocus();
      FMouseFocusing = false;
    }
    const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
    const TEditPos pos = CaretFromPos(Point(x, y));
    const DWORD now = GetMessageTime();
    // The tolerance is half the system double-click rectangle in each direction, at least 1 pixel.
    const int tolX = std::max(1, GetSystemMetrics(SM_CXDOUBLECLK) / 2);
    const int tolY = std::max(1, GetSystemMetrics(SM_CYDOUBLECLK) / 2);
    if (HasShift(shift, ssDouble)) {
      // A double click selects a word and arms a triple click at this time and point.
      FEdit.SelectWordAt(pos);
      FDblClickValid = true;
      FLastDblClickTime = now;
      FLastDblClickPt = Point(x, y);
      FDragging = false;
    } else if (FDblClickValid && now - FLastDblClickTime <= GetDoubleClickTime() &&
               std::abs(x - FLastDblClickPt.x) <= tolX && std::abs(y - FLastDblClickPt.y) <= tolY) {
      // The third click of a triple click.
      FEdit.SelectAll();
      FDblClickValid = false;
      FDragging = false;
    } else {
      FDblClickValid = false;
      // Shift+click extends from the anchor. A plain click also starts a drag selection.
      FEdit.SetCaret(pos, HasShift(shift, ssShift));
      FDragging = true;
    }
    AfterEdit(false, c, a);
  } else if (button == mbMiddle) {
    if (!Focused() && CanFocus()) {
      FMouseFocusing = true;
      SetFocus();
      FMouseFocusing = false;
    }
    // The middle button pastes the primary selection at the clicked point.
    PastePrimarySelection(Point(x, y));
  }
  TThemedControl::MouseDown(button, shift, x, y);
}

void TCustomFlatEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FDragging && HasShift(shift, ssLeft)) {
    const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
    FEdit.SetCaret(CaretFromPos(Point(x, y)), true);
    // AfterEdit runs only when the caret moved, so a still drag fires no selection events.
    if (!(c == FEdit.Caret())) AfterEdit(false, c, a);
  }
  TThemedControl::MouseMove(shift, x, y);
}

void TCustomFlatEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) FDragging = false;
  TThemedControl::MouseUp(button, shift, x, y);
}

void TCustomFlatEdit::MouseEnter() {
  FMouseOver = true;
  // A focused field already shows its active frame, so only an unfocused one redraws when the
  // mouse enters or leaves.
  if (!Focused()) DrawFrame();
  TThemedControl::MouseEnter();
}

void TCustomFlatEdit::MouseLeave() {
  FMouseOver = false;
  if (!Focused()) DrawFrame();
  TThemedControl::MouseLeave();
}

// ---------------------------------------------------------------------------------------
// Focus

void TCustomFlatEdit::SetPreedit(const TUnicodeString& text, int cursor) {
  const bool was = !FPreedit.empty();
  FPreedit = text;
  FPreeditCursor = std::clamp(cursor, 0, int(FPreedit.size()));
  // The system caret gives way to the pre-edit's own cursor.
  if (FHasCaret && HandleAllocated() && was != !FPreedit.empty()) {
    if (FPreedit.empty())
      ShowCaret(Handle());
    else
      HideCaret(Handle());
  }
  if (HandleAllocated()) {
    ScrollCaretIntoView();
    UpdateCaret();  // where the input method puts its candidate window
  }
  Invalidate();
}

void TCustomFlatEdit::DoEnter() {
  // The caret is created on each focus gain and destroyed on each loss in DoExit.
  CreateEditCaret();
  // The composition is the window's, not the field's: a pre-edit still open when the focus
  // comes here is shown here (and its commit lands here).
  const kx::Composition open = kx::GetComposition();
  SetPreedit(open.text, open.cursor);
  // AutoSelect applies to focus gained by keyboard or program, not by a click.
  if (FAutoSelect && !FMouseFocusing) {
    const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
    FEdit.SelectAll();
    AfterEdit(false, c, a);
  }
  DrawFrame();
  Invalidate();
  TThemedControl::DoEnter();
}

void TCustomFlatEdit::DoExit() {
  // The pre-edit goes with the focus; whatever becomes of it, this field no longer shows it.
  FPreedit.clear();
  FPreeditCursor = 0;
  if (FHasCaret) {
    DestroyCaret();
    FHasCaret = false;
  }
  FDragging = false;
  // A half-entered binding and a pending suppression do not carry over to the next focus.
  FCommandCenter.CancelPending();
  FSuppressChar = 0;
  DrawFrame();
  Invalidate();
  TThemedControl::DoExit();
}

// ---------------------------------------------------------------------------------------
// Context menu

TPopupMenu* TCustomFlatEdit::StandardMenu() {
  // The menu is built once, with one item per TStdItem in enum order, so an item's index in
  // FStandardItems is its TStdItem value. It has no owner and lives in the unique_ptr.
  if (!FStandardMenu) {
    FStandardMenu = std::make_unique<TPopupMenu>(nullptr);
    for (int i = 0; i < siCount; ++i) {
      auto* item = new TMenuItem(FStandardMenu.get());
      item->SetOnClick(TNotifyEvent([this](TObject* s) { MenuItemClick(s); }, this));
      FStandardMenu->Items()->Add(item);
      FStandardItems.push_back(item);
    }
  }
  return FStandardMenu.get();
}

void TCustomFlatEdit::UpdateStandardMenu() {
  // Captions and enabled states are refreshed before every popup, so they follow the current
  // settings, selection, undo state and clipboard.
  StandardMenu();
  // The program's own texts replace the platform's, which follow the system language.
  const bool german = !FLocalizedSystemMenu && PRIMARYLANGID(GetSystemDefaultLangID()) == 0x07;
  for (int i = 0; i < siCount; ++i)
    FStandardItems[size_t(i)]->SetCaption(StdItemText(i, german));
  const bool selected = FEdit.Selected();
  const bool canCopy = selected && !FPasswordChar;
  FStandardItems[siUndo]->SetEnabled(CanUndo());
  FStandardItems[siRedo]->SetEnabled(CanRedo());
  FStandardItems[siCut]->SetEnabled(canCopy && !ReadOnly());
  FStandardItems[siCopy]->SetEnabled(canCopy);
  const std::optional<TUnicodeString> clip = kx::GetClipboardText();
  FStandardItems[siPaste]->SetEnabled(!ReadOnly() && clip && !clip->empty());
  FStandardItems[siDelete]->SetEnabled(selected && !ReadOnly());
  // Select All is disabled when everything is already selected.
  FStandardItems[siSelectAll]->SetEnabled(!FEdit.AllSelected());
}

void TCustomFlatEdit::MenuItemClick(TObject* sender) {
  const auto it = std::find(FStandardItems.begin(), FStandardItems.end(), sender);
  // Clicks from items not in this menu are ignored.
  if (it == FStandardItems.end()) return;
  switch (int(it - FStandardItems.begin())) {
    case siUndo:
      Undo();
      break;
    case siRedo:
      Redo();
      break;
    case siCut:
      CutToClipboard();
      break;
    case siCopy:
      CopyToClipboard();
      break;
    case siPaste:
      PasteFromClipboard();
      break;
    case siDelete:
      ClearSelection();
      break;
    case siSelectAll:
      SelectAll();
      break;
    default:
      break;
  }
}

void TCustomFlatEdit::DoContextPopup(TPoint mousePos, bool& handled) {
  TThemedControl::DoContextPopup(mousePos, handled);
  // The standard menu opens only when no base handler took the request, no PopupMenu is set and
  // UseSystemMenu is on.
  if (handled || PopupMenu() || !FUseSystemMenu) return;
  UpdateStandardMenu();
  // A negative x, with no mouse position, opens the menu at the client origin.
  const TPoint screen = ClientToScreen(mousePos.x < 0 ? Point(0, 0) : mousePos);
  FStandardMenu->SetPopupComponent(this);
  FStandardMenu->Popup(screen.x, screen.y);
  handled = true;
}

// ---------------------------------------------------------------------------------------
// Frame

bool TCustomFlatEdit::Active() const {
  // The frame looks active while the field is focused or under the mouse.
  return Focused() || FMouseOver;
}

TRect TCustomFlatEdit::FrameMargins() const {
  TRect m;
  // Other border styles and themed drawing get no non-client margin at all.
  if (FBorderStyle != bsSingle || Themed()) return m;
  // Each enabled side gets the system edge width with Ctl3D, else the border width.
  const int edge = GetSystemMetrics(FCtl3D ? SM_CXEDGE : SM_CXBORDER);
  if (HasSide(FBorderSides, ebsLeft)) m.left = edge;
  if (HasSide(FBorderSides, ebsTop)) m.top = edge;
  if (HasSide(FBorderSides, ebsRight)) m.right = edge;
  if (HasSide(FBorderSides, ebsBottom)) m.bottom = edge;
  return m;
}

void TCustomFlatEdit::DrawFrame() {
  if (Themed() || FBorderStyle != bsSingle || !HandleAllocated() || IsDestroying()) return;
  // The window DC reaches the non-client area where the frame lives.
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  const bool active = Active();
  const TFlatBorderType type =
      FFlat ? (active ? FActiveBorderType : FInactiveBorderType) : fbtSunken;
  const TColor line = active ? FLineBorderActiveColor : FLineBorderInactiveColor;
  DrawFlatFrame(dc, Rect(0, 0, Width(), Height()), line, Color(), active, Enabled(), FBorderSides,
                type, FColors);
  ReleaseDC(Handle(), dc);
}

void TCustomFlatEdit::FrameChanged() {
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ScrollCaretIntoView();
  UpdateCaret();
  DrawFrame();
  Invalidate();
}

void TCustomFlatEdit::SetFrameColor(TColor& field, TColor v) {
  if (field == v) return;
  field = v;
  if (FFlat) DrawFrame();
  if (!FFlat) DrawFrame();
}

void TCustomFlatEdit::SetFlat(bool v) {
  if (v == FFlat) return;
  FFlat = v;
  FrameChanged();
}
void TCustomFlatEdit::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  FrameChanged();
  AdjustHeight();
}
void TCustomFlatEdit::SetBorderSides(TBorderSides v) {
  v &= allSides;
  if (v == FBorderSides) return;
  FBorderSides = v;
  FrameChanged();
}
void TCustomFlatEdit::SetActiveBorderType(TFlatBorderType v) {
  if (v == FActiveBorderType) return;
  FActiveBorderType = v;
  // The frame is redrawn only when the changed type is the one currently shown.
  if (FFlat && Active()) DrawFrame();
}
void TCustomFlatEdit::SetInactiveBorderType(TFlatBorderType v) {
  if (v == FInactiveBorderType) return;
  FInactiveBorderType = v;
  if (FFlat && !Active()) DrawFrame();
}
void TCustomFlatEdit::SetLineBorderActiveColor(TColor v) {
  if (v == FLineBorderActiveColor) return;
  FLineBorderActiveColor = v;
  if (FFlat) DrawFrame();
}
void TCustomFlatEdit::SetLineBorderInactiveColor(TColor v) {
  if (v == FLineBorderInactiveColor) return;
  FLineBorderInactiveColor = v;
  if (FFlat) DrawFrame();
}
void TCustomFlatEdit::SetCtl3D(bool v) {
  if (v == FCtl3D) return;
  FCtl3D = v;
  FrameChanged();
  AdjustHeight();
}

void TCustomFlatEdit::ThemeChanged() {
  FrameChanged();
}

void TCustomFlatEdit::CreateParams(TCreateParams& params) {
  TThemedControl::CreateParams(params);
  // The frame lives in the field's own non-client margin (WM_NCCALCSIZE), flat or not.
  params.Style &= ~DWORD(WS_BORDER);
  params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  if (Multiline() && (FScrollBars == ssVertical || FScrollBars == ssBoth) && !FUseCustomScrollBars)
    params.Style |= 0;  // scroll bars are not drawn; the caret scrolls into view instead
}

void TCustomFlatEdit::CreateWnd() {
  TThemedControl::CreateWnd();
  // The margin is asked for at creation; make sure it matches the settings now.
  FrameChanged();
  // The caret belongs to the window handle, so a new window needs a new caret if the field has
  // focus.
  if (Focused()) CreateEditCaret();
}

// ---------------------------------------------------------------------------------------
// Settings

void TCustomFlatEdit::SetMultiline(bool v) {
  if (v == Multiline()) return;
  FEdit.SetMultiline(v);
  // Scrolling is reset because the line layout changed. AdjustHeight applies the single-line auto
  // height.
  FLeftChar = FTopLine = 0;
  SyncFrameworkText();
  AdjustHeight();
  Invalidate();
}
void TCustomFlatEdit::SetWordWrap(bool v) {
  SetLook(FWordWrap, v);
}
void TCustomFlatEdit::SetReadOnly(bool v) {
  if (v == ReadOnly()) return;
  FEdit.SetReadOnly(v);
  Invalidate();
}
void TCustomFlatEdit::SetCharCase(TEditCharCase v) {
  if (v == CharCase()) return;
  const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
  // The model makes the conversion one undoable change, and the framework text is synced only when
  // the text changed.
  const bool changed = FEdit.SetCharCase(v);
  if (changed) {
    SyncFrameworkText();
    Invalidate();
  }
  (void)c, (void)a;
}
void TCustomFlatEdit::SetPasswordChar(char16_t v) {
  if (v == FPasswordChar) return;
  FPasswordChar = v;
  // Masking changes the widths, so scroll position and caret are recomputed.
  ScrollCaretIntoView();
  UpdateCaret();
  Invalidate();
}
void TCustomFlatEdit::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  UpdateCaret();
  Invalidate();
}
void TCustomFlatEdit::SetAutoSize(bool v) {
  if (v == FAutoSizeHeight) return;
  FAutoSizeHeight = v;
  FAutoHeight = 0;
  TThemedControl::SetAutoSize(v);
  AdjustHeight();
}
void TCustomFlatEdit::SetLeftMargin(int v) {
  SetLook(FLeftMargin, std::max(0, v));
}
void TCustomFlatEdit::SetRightMargin(int v) {
  SetLook(FRightMargin, std::max(0, v));
}
void TCustomFlatEdit::SetTopMargin(int v) {
  // While AlignBottom is on, the top margin stays 0 whatever is set.
  if (FAlignBottom) v = 0;
  SetLook(FTopMargin, std::max(0, v));
}
void TCustomFlatEdit::SetAlignBottom(bool v) {
  if (v == FAlignBottom) return;
  FAlignBottom = v;
  if (v) SetLook(FTopMargin, 0);
}
void TCustomFlatEdit::SetHideSelection(bool v) {
  SetLook(FHideSelection, v);
}
void TCustomFlatEdit::SetHighlightAlphaLevel(int v) {
  SetLook(FHighlightAlphaLevel, std::clamp(v, 0, 255));
}
void TCustomFlatEdit::SetUseDisabledColors(bool v) {
  SetLook(FUseDisabledColors, v);
}
void TCustomFlatEdit::SetTabSpaces(int v) {
  v = std::max(1, v);
  if (v == FTabSpaces) return;
  FTabSpaces = v;
  // The model uses the same width for Indent and Unindent.
  FEdit.SetTabSpaces(v);
  UpdateCaret();
  Invalidate();
}
void TCustomFlatEdit::SetCueBanner(const TUnicodeString& v) {
  SetLook(FCueBanner, v);
}
void TCustomFlatEdit::SetTransparent(bool v) {
  SetLook(FTransparent, v);
}

TColor TCustomFlatEdit::EffectiveColor() const {
  // The disabled colour applies only when UseDisabledColors is on. Otherwise a disabled field
  // keeps its colour.
  if (!Enabled() && FUseDisabledColors) return FDisabledColor;
  return Color();
}

TColor TCustomFlatEdit::EffectiveTextColor() const {
  if (Enabled()) return Font()->Color();
  return FUseDisabledColors ? FDisabledFontColor : clGrayText;
}

void TCustomFlatEdit::AdjustHeight() {
  // Applies only to a single-line field with auto size, after loading and construction.
  if (Multiline() || !FAutoSizeHeight || IsLoading() || FCreating) return;
  FMetricsValid = false;
  const TEXTMETRICW& tm = Metrics();
  const int h =
      tm.tmHeight + (FCtl3D ? 4 * GetSystemMetrics(SM_CXEDGE) : 6 * GetSystemMetrics(SM_CXBORDER));
  FAutoHeight = h;
  if (Height() != h) SetBounds(Left(), Top(), Width(), h);
}

void TCustomFlatEdit::SetBounds(int left, int top, int width, int height) {
  // While the auto height is set, any requested height is replaced by it.
  if (FAutoSizeHeight && FAutoHeight > 0 && !Multiline()) height = FAutoHeight;
  TThemedControl::SetBounds(left, top, width, height);
}

void TCustomFlatEdit::Loaded() {
  TThemedControl::Loaded();
  // Scroll bars are dropped for a single line. AdjustHeight, skipped while loading, runs now.
  if (!Multiline()) FScrollBars = ssNone;
  AdjustHeight();
  FLeftChar = FTopLine = 0;
  ScrollCaretIntoView();
  Invalidate();
}

void TCustomFlatEdit::FontChanged() {
  TThemedControl::FontChanged();
  FMetricsValid = false;
  AdjustHeight();
  // The caret's size follows the font, so an existing caret is recreated.
  if (FHasCaret) {
    DestroyCaret();
    FHasCaret = false;
    CreateEditCaret();
  }
  Invalidate();
}

void TCustomFlatEdit::EnabledChanged() {
  TThemedControl::EnabledChanged();
  DrawFrame();
  Invalidate();
}

void TCustomFlatEdit::ColorChanged() {
  TThemedControl::ColorChanged();
  DrawFrame();
  Invalidate();
}

void TCustomFlatEdit::Resize() {
  TThemedControl::Resize();
  ScrollCaretIntoView();
  UpdateCaret();
  DrawFrame();
}

// ---------------------------------------------------------------------------------------
// Painting

void TCustomFlatEdit::Paint() {
  // Everything is drawn into FBuffer and copied to the canvas in one step at the end.
  if (!Themed()) DrawFrame();
  const TRect client = ClientRect();
  const int w = RectWidth(client), h = RectHeight(client);
  if (w <= 0 || h <= 0) return;
  if (FBuffer->Width() != w || FBuffer->Height() != h) FBuffer->SetSize(w, h);
  TCanvas* target = Canvas();
  TCanvas* c = FBuffer->Canvas();
  HDC dc = c->Handle();
  if (FTransparent) {
    // A transparent field starts from what the canvas already holds.
    BitBlt(dc, 0, 0, w, h, target->Handle(), 0, 0, SRCCOPY);
  } else {
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(Rect(0, 0, w, h));
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  c->RequireState();
  const TEXTMETRICW& tm = Metrics();
  const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF textColor = ColorToRGB(EffectiveTextColor());

  const bool showSel = FEdit.Selected() && (Focused() || !FHideSelection);
  const TEditPos selA = FEdit.SelFirst(), selB = FEdit.SelLast();
  const bool focused = Focused();
  const int lastLine =
      std::min(FEdit.Lines().Count() - 1, FTopLine + (Multiline() ? LinesInView() : 0));
  for (int line = FTopLine; line <= lastLine; ++line) {
    const TLineLayout L = LayoutLine(line);
    const int base = BaselineOf(line);
    auto run = [&](int c0, int c1, COLORREF color) {
      if (c1 <= c0) return;
      SetTextColor(dc, color);
      const int s0 = L.shownStart[size_t(c0)], s1 = L.shownStart[size_t(c1)];
      TextOutW(dc, L.X(c0), base, L.shown.data() + s0, s1 - s0);
    };
    // With no selection on a line, both bounds sit at lastCol, so the first run draws the whole
    // visible text.
    int s0 = L.lastCol, s1 = L.lastCol;
    if (showSel && line >= selA.Y && line <= selB.Y) {
      const int len = int(L.cum.size()) - 1;
      s0 = std::clamp(line == selA.Y ? selA.X : 0, L.firstCol, L.lastCol);
      s1 = std::clamp(line == selB.Y ? selB.X : len, L.firstCol, L.lastCol);
    }
    run(L.firstCol, s0, textColor);
    if (s1 > s0) {
      const TColor bk = focused ? FFocusedSelectColor : FHideSelectColor;
      const TColor fg = focused ? FFocusedSelectTextColor : FHideSelectTextColor;
      const TRect sr = Rect(L.X(s0), base - tm.tmAscent, L.X(s1), base + tm.tmDescent);
      // At full alpha the selection is filled and its text drawn in the selection text colour.
      // Otherwise the text is drawn normally and the colour blended over it.
      if (FHighlightAlphaLevel >= 255) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(bk));
        FillRect(dc, &sr, brush);
        DeleteObject(brush);
        run(s0, s1, ColorToRGB(fg));
      } else {
        run(s0, s1, textColor);
        BlendRect(FBuffer.get(), sr, bk, FHighlightAlphaLevel);
      }
    }
    run(s1, L.lastCol, textColor);
  }
  // The cue banner shows only in an empty, unfocused field, in the disabled font colour.
  if (!focused && FEdit.TextLength() == 0 && !FCueBanner.empty()) {
    SetTextColor(dc, ColorToRGB(FDisabledFontColor));
    const TRect e = EditRect();
    TextOutW(dc, e.left + FLeftMargin, BaselineOf(0), FCueBanner.data(), int(FCueBanner.size()));
  }
  if (focused && !FPreedit.empty()) {
    // The pre-edit at the caret, the rest of the line moved right of it: underlined as
    // input methods show it, with the input method's cursor as a thin bar.
    const TEditPos caret = FEdit.Caret();
    const int base = BaselineOf(caret.Y);
    SIZE all{}, head{};
    GetTextExtentPoint32W(dc, FPreedit.data(), int(FPreedit.size()), &all);
    GetTextExtentPoint32W(dc, FPreedit.data(), FPreeditCursor, &head);
    const TRect er = EditRect();
    const int left = er.left + FLeftMargin, right = er.right - FRightMargin;
    const int x = PreeditLeft(PosFromCaret(caret.X, caret.Y).x);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, left, er.top, right, er.bottom);
    // The background is cleared from the pre-edit's start to the right margin, so the committed
    // rest of the line can be redrawn further right.
    const RECT back{x, base - tm.tmAscent, right, base + tm.tmDescent};
    HBRUSH field = CreateSolidBrush(ColorToRGB(EffectiveColor()));
    FillRect(dc, &back, field);
    DeleteObject(field);
    SetTextColor(dc, textColor);
    TextOutW(dc, x, base, FPreedit.data(), int(FPreedit.size()));
    const TLineLayout L = LayoutLine(caret.Y);
    const int from = std::clamp(caret.X, L.firstCol, L.lastCol);
    if (from < L.lastCol) {
      const int s0 = L.shownStart[size_t(from)], s1 = L.shownStart[size_t(L.lastCol)];
      // The text after the caret is drawn right after the pre-edit's full width.
      TextOutW(dc, x + all.cx, base, L.shown.data() + s0, s1 - s0);
    }
    HBRUSH ink = CreateSolidBrush(textColor);
    const RECT underline{x, base + 1, x + all.cx, base + 2};
    FillRect(dc, &underline, ink);
    const RECT cursor{x + head.cx, base - tm.tmAscent, x + head.cx + 1, base + tm.tmDescent};
    FillRect(dc, &cursor, ink);
    DeleteObject(ink);
    // This removes the clip set above before the buffer is copied.
    RestoreDC(dc, saved);
  }
  SetTextAlign(dc, oldAlign);
  BitBlt(target->Handle(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------
// Messages: the non-client margin and the standard edit-control requests.

void TCustomFlatEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_DEACTIVATE:
      // The window went to the back: a key after the user's return begins anew.
      FCommandCenter.CancelPending();
      break;
    case WM_NCCALCSIZE: {
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
      if (p) {
        const TRect margin = FrameMargins();
        RECT& r = p->rgrc[0];
        r.left += margin.left, r.top += margin.top;
        // The client rectangle shrinks by the frame margins, and the frame is drawn in the space
        // left over.
        r.right -= margin.right, r.bottom -= margin.bottom;
        // Never a negative client size.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
      }
      // Returning 0 keeps the window's client area at the adjusted first rectangle.
      m.Result = 0;
      return;
    }
    case WM_NCPAINT:
      DrawFrame();
      m.Result = 0;
      return;
    case WM_NCHITTEST:
      // The frame in the non-client margin is the field's own: for the mouse it is part of
      // the field, so a click on it focuses the field and places the caret like a click
      // just inside (and the pointer is the I-beam there too).
      TThemedControl::WndProc(m);
      if (m.Result == HTBORDER) m.Result = HTCLIENT;
      return;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(m.LParam);
      const size_t size = size_t(m.WParam);
      // A masked field hands out nothing; a zero-sized buffer takes nothing.
      if (FPasswordChar || size == 0 || !buffer) {
        if (buffer && size) buffer[0] = 0;
        m.Result = 0;
        return;
      }
      const TUnicodeString text = Text();
      // The copy is cut to leave room for the terminator, and the result counts units without it.
      // With a buffer of 4 and "hello", "hel" is copied and 3 returned.
      const size_t n = std::min(text.size(), size - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = 0;
      m.Result = LRESULT(n);
      return;
    }
    case WM_GETTEXTLENGTH:
      // Counts line breaks as two units, the same as Text().
      m.Result = FEdit.TextLength();
      return;
    case WM_SETTEXT:
      // While FSyncingText is set the text comes from FEdit already, so it is not applied again.
      if (!FSyncingText) {
        const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
        SetText(text ? TUnicodeString(text) : TUnicodeString());
      }
      m.Result = TRUE;
      return;
    case EM_GETSEL: {
      const DWORD start = DWORD(FEdit.SelStart()), end = DWORD(start + FEdit.SelLength());
      if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = start;
      if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = end;
      // The return value packs both offsets capped at 0xFFFF. The pointers receive the full
      // values.
      m.Result = LRESULT(
          MAKELPARAM(int(std::min<DWORD>(start, 0xFFFF)), int(std::min<DWORD>(end, 0xFFFF))));
      return;
    }
    case EM_SETSEL: {
      const TEditPos c = FEdit.Caret(), a = FEdit.Anchor();
      const int start = int(intptr_t(m.WParam)), end = int(m.LParam);
      // A negative start collapses the selection at the caret. A negative end means the text end,
      // and the caret goes to the end offset.
      if (start < 0) {
        FEdit.SetCaret(FEdit.Caret());
      } else {
        const int len = FEdit.TextLength();
        const int e = end < 0 ? len : std::min(end, len);
        FEdit.SetSelOffsets(std::min(start, len), e);
      }
      AfterEdit(false, c, a);
      m.Result = 0;
      return;
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
      SetSelText(text ? TUnicodeString(text) : TUnicodeString());
      m.Result = 0;
      return;
    }
    case WM_UNDO:
    case kEmUndo: {
      const bool could = CanUndo();
      Undo();
      // The result says whether there was anything to undo.
      m.Result = could;
      return;
    }
    case EM_CANUNDO:
      m.Result = CanUndo();
      return;
    case EM_EMPTYUNDOBUFFER:
      ClearUndo();
      return;
    case EM_SETREADONLY:
      SetReadOnly(m.WParam != 0);
      m.Result = TRUE;
      return;
    case WM_CUT:
      CutToClipboard();
      return;
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_PASTE:
      PasteFromClipboard();
      return;
    case WM_CLEAR:
      ClearSelection();
      return;
    case EM_GETLINECOUNT:
      m.Result = LineCount();
      return;
    case EM_LINELENGTH: {
      const int index = int(intptr_t(m.WParam));
      // A negative index means the caret's line. The length never includes the line break.
      const TEditPos p = index < 0 ? FEdit.Caret() : FEdit.OffsetToPos(index);
      m.Result = LRESULT(FEdit.Lines().Strings(p.Y).size());
      return;
    }
    case WM_DEADCHAR:
      // The accent waits for the next KeyPress and is not passed to the base.
      FDeadChar = char16_t(m.WParam);
      return;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION: {
      // Only the picture changes: the text, undo and OnChange see the committed characters.
      const kx::Composition c = kx::GetComposition();
      if (m.Msg == WM_IME_ENDCOMPOSITION)
        SetPreedit(TUnicodeString(), 0);
      else
        SetPreedit(c.text, c.cursor);
      return;
    }
    case WM_MOUSEWHEEL:
      if (Multiline()) {
        const int delta = int(SHORT(HIWORD(m.WParam)));
        // Each notch of 120 scrolls 3 lines, and rolling away from the user moves toward the
        // start. The caret is not scrolled back into view, so it may leave the visible lines.
        FTopLine = std::clamp(FTopLine - 3 * delta / WHEEL_DELTA, 0,
                              std::max(0, FEdit.Lines().Count() - LinesInView()));
        UpdateCaret();
        Invalidate();
        return;
      }
      // In a single line the wheel goes on to the base.
      break;
    default:
      break;
  }
  TThemedControl::WndProc(m);
}
