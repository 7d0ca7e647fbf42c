/*
 * Turns markup captions into laid-out documents and draws them. The engine owns a memory DC with a
 * 1×1 bitmap, used only for measuring, and a cache of fonts keyed by face, height, style and
 * charset. PrepareToData runs the parser and then Layout, which fill a document's flat item list
 * and set each item's and each line's width and height. DrawTextEx reads those sizes through
 * TDocumentPainter, possibly through a double buffer, and records the rectangle it drew into.
 * ItemAt and the hooked control's message handlers hit-test against that recorded rectangle, so a
 * document must be prepared and drawn before clicks or mouse moves find anything.
 */
#include "htmltext/HTMLRender.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "framework/controls/Controls.h"
#include "framework/graphics/Graphics.h"
#include "htmltext/HTMLParser.h"
#include "htmltext/Register.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

namespace {

// The engine's font cache never holds more fonts than this; a caption that asks for more
// starts the cache afresh.
constexpr size_t kMaxCachedFonts = 512;
// Both signs are clamped, since a LOGFONT height may be negative (character height) or positive
// (cell height).
constexpr int kMaxFontHeight = 1000;

// Round half to even of num / den (den > 0, num >= 0).
int64_t RoundHalfEven(int64_t num, int64_t den) {
  // Example: 5 / 2 gives q 2 and r 1; the tie leaves even 2. 7 / 2 gives q 3 and r 1; the tie
  // rounds odd 3 up to 4.
  int64_t q = num / den;
  const int64_t r = num % den;
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return q;
}

// Makes a text colour readable against `background`: darkened halfway toward black on a
// light background, lightened halfway toward white on a dark one.
COLORREF AdjustColor(TColor text, TColor background) {
  const COLORREF b = ColorToRGB(background);
  const int br = GetRValue(b), bg = GetGValue(b), bb = GetBValue(b);
  const int mx = std::max({br, bg, bb}), mn = std::min({br, bg, bb});
  // The lightness ranges over 0..252. White gives 510 * 252 + 255 = 128775, and 128775 / 510 is
  // 252.5, which rounds to even 252. Black gives 255 / 510, which rounds to 0.
  const int64_t lightness = RoundHalfEven(int64_t(mx + mn) * 252 + 255, 510);
  const COLORREF t = ColorToRGB(text);
  int ch[3] = {GetRValue(t), GetGValue(t), GetBValue(t)};
  // A lightness above 160 takes the first branch. On the second branch a channel of 100 becomes
  // 100 + 156 / 2 = 178, and 255 stays 255.
  for (int& v : ch) {
    if (lightness > 160)
      v = std::max<int>(0, v - int(RoundHalfEven(255 - v, 2)));
    else
      v = v + (255 - v + 1) / 2;  // (255 - v) * 50 / 100, halves away from zero
  }
  return RGB(ch[0], ch[1], ch[2]);
}

// Mouse key flags carry no Alt bit, so Alt is read from the keyboard state; a negative GetKeyState
// means the key is down.
TShiftState MouseKeysToShift(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ShiftBit(ssShift);
  if (keys & MK_CONTROL) s |= ShiftBit(ssCtrl);
  if (keys & MK_LBUTTON) s |= ShiftBit(ssLeft);
  if (keys & MK_RBUTTON) s |= ShiftBit(ssRight);
  if (keys & MK_MBUTTON) s |= ShiftBit(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s |= ShiftBit(ssAlt);
  return s;
}

// Bit 29 of a keystroke's lParam is the context code, which is set while Alt is held.
TShiftState KeyDataToShift(LPARAM keyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ShiftBit(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s |= ShiftBit(ssCtrl);
  if (keyData & (LPARAM(1) << 29)) s |= ShiftBit(ssAlt);
  return s;
}

// Selects an object for the lifetime of the guard.
class TSelectGuard {
 public:
  // A null object selects nothing, and then nothing is restored at destruction.
  TSelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~TSelectGuard() {
    if (old_) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Life cycle and documents

THTMLRender::THTMLRender() {
  // The function-local static makes class registration run once per process, on the first engine
  // constructed.
  static const bool registered = (RegisterHTMLTextClasses(), true);
  (void)registered;
  // The hook forwards the attached control's messages to HookMessage; it has no control until
  // SetControl is called.
  FHook = std::make_unique<THTMLMessageHook>(
      [this](UINT msg, WPARAM w, LPARAM l) { HookMessage(msg, w, l); });
  // The internal document is the default current document; SetData(nullptr) returns to it.
  FIntData = std::make_unique<THTMLData>();
  FIntData->FRender = this;
  FData = FIntData.get();
  FDoubleBuffered = true;
  FBitmap = std::make_unique<TBitmap>();
  FMemDC = CreateCompatibleDC(nullptr);
  FMeasureBitmap = CreateCompatibleBitmap(FMemDC, 1, 1);
  // FSaveObj keeps the DC's original bitmap so it can be put back before the DC is deleted.
  FSaveObj = SelectObject(FMemDC, FMeasureBitmap);
  FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetHandle(FMemDC);
  FLinkSelect = false;
}

THTMLRender::~THTMLRender() {
  // The hook goes first so no message reaches HookMessage while the engine is being torn down.
  FHook.reset();
  FControl = nullptr;
  // The documents go first: their items may still ask the engine about fonts.
  FIntData.reset();
  FData = nullptr;
  // The canvas lets go of the handle before the DC it wraps is deleted.
  FCanvas->SetHandle(nullptr);
  FCanvas.reset();
  FMeasureFont = nullptr;
  if (FMemDC) {
    // The original bitmap is reselected so FMeasureBitmap is no longer selected when it is deleted
    // just below.
    SelectObject(FMemDC, FSaveObj);
    DeleteDC(FMemDC);
  }
  if (FMeasureBitmap) DeleteObject(FMeasureBitmap);
  // The cached fonts are deleted only after the measuring DC, which may have had one of them
  // selected, is gone.
  for (auto& [key, entry] : FFonts)
    if (entry->font) DeleteObject(entry->font);
  FFonts.clear();
  FBitmap.reset();
}

void THTMLRender::SetData(THTMLData* data) {
  // A null argument makes the internal document current again. The document is bound to this
  // engine either way.
  FData = data ? data : FIntData.get();
  FData->FRender = this;
}

// The caller owns the returned document and gives it back through DestroyData.
THTMLData* THTMLRender::CreateData() {
  auto* d = new THTMLData();
  d->FRender = this;
  return d;
}

void THTMLRender::DestroyData(THTMLData* data) {
  if (!data) return;
  // Destroying the current document leaves FData null, so preparing, drawing and message handling
  // do nothing until SetData is called.
  if (data == FData) FData = nullptr;
  if (data == FIntData.get()) {
    FIntData.reset();
    return;
  }
  delete data;
}

// The measuring DC is rebuilt to be compatible with `dc`. A null `dc` keeps the old one.
void THTMLRender::SetDC(HDC dc) {
  if (!dc) return;
  FCanvas->SetHandle(nullptr);
  SelectObject(FMemDC, FSaveObj);
  DeleteDC(FMemDC);
  if (FMeasureBitmap) DeleteObject(FMeasureBitmap);
  FMemDC = CreateCompatibleDC(dc);
  FMeasureBitmap = CreateCompatibleBitmap(dc, 1, 1);
  FSaveObj = SelectObject(FMemDC, FMeasureBitmap);
  FCanvas->SetHandle(FMemDC);
  // The new DC has no cached font selected, so the next SelectMeasureFont must select one again.
  // Cached metrics stay as they were measured.
  FMeasureFont = nullptr;
}

void THTMLRender::SetControl(TControl* control) {
  // The hook leaves the old control first, so only one control feeds messages at a time.
  FHook->Detach();
  FControl = control;
  if (control) FHook->Attach(control);
}

void THTMLRender::Change() {
  FOnChange(this);
}

void THTMLRender::ImageNeeded(const TUnicodeString& name, TPicture* picture) {
  // The bitmap handler comes first. When it supplies a bitmap, the extended handler is not asked.
  if (FOnImageNeeded) {
    TBitmap* bitmap = nullptr;
    FOnImageNeeded(this, name, bitmap);
    if (bitmap) {
      picture->Assign(bitmap);
      return;
    }
  }
  if (FOnImageNeededEx) {
    try {
      FOnImageNeededEx(this, name, picture);
    } catch (...) {
      // A failing image source leaves the picture as it is.
    }
  }
}

void THTMLRender::ImageNeededBitmap(const TUnicodeString& name, TBitmap*& bitmap) {
  // `bitmap` stays null when there is no handler or the handler throws before setting it.
  bitmap = nullptr;
  if (!FOnImageNeeded) return;
  try {
    FOnImageNeeded(this, name, bitmap);
  } catch (...) {
  }
}

void THTMLRender::VariableNeeded(const TUnicodeString& name, TUnicodeString& value) {
  FOnVariableNeeded(this, name, value);
}

// ---------------------------------------------------------------------------------------
// Measuring

size_t THTMLRender::FontKeyHash::operator()(const FontKey& k) const {
  // Face, height, style and charset are spread over different bit ranges before XOR, so equal
  // fields of different keys rarely cancel.
  return std::hash<std::u16string>()(k.face) ^
         (size_t(uint32_t(k.height)) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.style) << 40) ^
         (size_t(k.charset) << 48);
}

THTMLRender::FontEntry* THTMLRender::Font(const TUnicodeString& face, int height, TFontStyles style,
                                          BYTE charset) {
  // Heights beyond any screen are measured and drawn at the largest sensible size, so a
  // hostile caption cannot make the font engine rasterise giant glyphs.
  height = std::clamp(height, -kMaxFontHeight, kMaxFontHeight);
  // The key uses the clamped height, so heights of 1000 and 5000 share one entry.
  FontKey key{face, height, style.ToByte(), charset};
  auto it = FFonts.find(key);
  if (it != FFonts.end()) return it->second.get();
  // When the cache is full it is emptied rather than trimmed. Every FontEntry pointer returned
  // earlier is freed, and FFontGeneration changes to mark this.
  if (FFonts.size() >= kMaxCachedFonts) {
    // The stock font is selected first, so none of the fonts being deleted is still selected in
    // the measuring DC.
    SelectObject(FMemDC, GetStockObject(DEFAULT_GUI_FONT));
    FMeasureFont = nullptr;
    for (auto& [k, entry] : FFonts)
      if (entry->font) DeleteObject(entry->font);
    FFonts.clear();
    ++FFontGeneration;
  }
  auto entry = std::make_unique<FontEntry>();
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style.Contains(fsItalic);
  lf.lfUnderline = style.Contains(fsUnderline);
  lf.lfStrikeOut = style.Contains(fsStrikeOut);
  lf.lfCharSet = charset;
  // The face is cut to LF_FACESIZE - 1 characters, leaving room for the terminator.
  const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  entry->font = CreateFontIndirectW(&lf);
  // -1 marks an ASCII advance that has not been measured yet.
  std::fill(std::begin(entry->ascii), std::end(entry->ascii), -1);
  HGDIOBJ old = SelectObject(FMemDC, entry->font);
  GetTextMetricsW(FMemDC, &entry->tm);
  // The new font is selected only to read its metrics. The tracked measure font is then
  // reselected, so FMeasureFont keeps matching the DC.
  if (FMeasureFont) {
    SelectObject(FMemDC, FMeasureFont->font);
  } else if (old) {
    SelectObject(FMemDC, old);
  }
  FontEntry* raw = entry.get();
  FFonts.emplace(std::move(key), std::move(entry));
  return raw;
}

// The DC is touched only when the font changes. This relies on FMeasureFont being exactly what is
// selected, which is why SetDC and the cache flush reset it.
const TEXTMETRICW& THTMLRender::SelectMeasureFont(FontEntry* font) {
  if (font != FMeasureFont) {
    SelectObject(FMemDC, font->font);
    FMeasureFont = font;
  }
  return font->tm;
}

int THTMLRender::MeasureText(FontEntry* font, const char16_t* text, size_t count) {
  if (count == 0) return 0;
  SelectMeasureFont(font);
  SIZE sz{};
  // Long texts are measured in pieces: the extent is the sum of the advances.
  int64_t total = 0;
  // Text is measured in pieces of 1 << 20 characters. The total is clamped to INT_MAX.
  constexpr size_t kPiece = 1 << 20;
  size_t off = 0;
  while (off < count) {
    size_t len = std::min(kPiece, count - off);
    // Never split a surrogate pair.
    if (off + len < count && len > 1 && kx::IsHighSurrogate(text[off + len - 1])) --len;
    GetTextExtentPoint32W(FMemDC, text + off, int(len), &sz);
    total += sz.cx;
    off += len;
  }
  return int(std::min<int64_t>(total, 0x7FFFFFFF));
}

int THTMLRender::CharAdvance(FontEntry* font, char16_t c) {
  int* slot = nullptr;
  // ASCII advances go into a fixed array. Other characters go into a map, which stops growing at
  // 4096 entries; past that, they are measured on every call.
  if (c < 128) {
    slot = &font->ascii[c];
    if (*slot >= 0) return *slot;
  } else {
    auto it = font->other.find(c);
    if (it != font->other.end()) return it->second;
  }
  SelectMeasureFont(font);
  SIZE sz{};
  GetTextExtentPoint32W(FMemDC, &c, 1, &sz);
  if (slot)
    *slot = sz.cx;
  else if (font->other.size() < 4096)
    font->other.emplace(c, sz.cx);
  return sz.cx;
}

// ---------------------------------------------------------------------------------------
// Parsing and layout

void THTMLRender::PrepareText(const TUnicodeString& text, int maxWidth, bool autoWrap) {
  THTMLData* data = FData;
  // A copy of the pointer is passed, because PrepareToData takes a reference to one.
  PrepareToData(text, maxWidth, autoWrap, data);
}

void THTMLRender::PrepareToData(const TUnicodeString& text, int maxWidth, bool autoWrap,
                                THTMLData*& curData) {
  if (!curData) return;
  THTMLData* previous = FData;
  // The target document is made current for the parse, so that items asking the engine during
  // parsing find it. The previous document is restored afterwards, even when the parse fails.
  FData = curData;
  curData->FRender = this;
  try {
    curData->FMaxWidth = maxWidth;
    curData->ClearArray();
    curData->FSelectedItem = nullptr;
    THTMLParser::Parse(this, text, maxWidth, autoWrap, curData);
    // Layout fills the FWidth and FHeight values that drawing and hit-testing read. An exception
    // here also empties the document.
    Layout(curData);
  } catch (...) {
    // Internal errors end the parse with an empty document; the caller never sees them.
    try {
      curData->ClearArray();
    } catch (...) {
    }
  }
  FData = previous;
}

// A rule as wide as its line (FWidth 0) has no width of its own: it is drawn across the
// rectangle. So that a document of a lone rule still shows it, the line counts it as ten
// average characters of its font, no more than the wrapping width leaves after the indent.
// The item keeps FWidth 0.
int THTMLRender::FullRuleWidth(const THTMLItem* rule, int64_t indent, int maxWidth) {
  // Example: an average width of 7 gives 70. With maxWidth 50 and an indent of 20 this becomes
  // min(70, 30) = 30. With maxWidth 0 there is no limit.
  const int64_t ave =
      Font(rule->FFontRef, rule->FontHeight, rule->FontStyle, rule->Owner()->Charset())
          ->tm.tmAveCharWidth;
  int64_t w = std::max<int64_t>(0, 10 * ave);
  if (maxWidth > 0) w = std::min(w, std::max<int64_t>(0, int64_t(maxWidth) - indent));
  return int(w);
}

// Each line is a break item followed by the non-break items up to the next break item. The list
// must start with a break item; otherwise logic_error is thrown, and PrepareToData turns it into
// an empty document.
void THTMLRender::Layout(THTMLData* data) {
  auto& items = data->FArray;
  if (items.empty()) {
    data->FTextSize = TSize{0, 0};
    return;
  }
  int64_t cx = 0, cy = 0;
  size_t i = 0;
  while (i < items.size()) {
    auto* line = dynamic_cast<THTMLBreakItem*>(items[i].get());
    if (!line) throw std::logic_error("Assertion failure");
    int64_t sum = 0;
    int maxHeight = 0, maxDescent = 0;
    size_t j = i;
    do {
      THTMLItem* item = items[j].get();
      item->FWidth = uint16_t(item->GetWidth());
      sum += item->FWidth;
      int d = 0;
      item->FHeight = uint16_t(item->GetHeight(d));
      // An absolute indent restarts the line's sum at its own width. For example, a sum of 120
      // before an absolute indent of 40 becomes 40; the line's FIndent is still added at the end.
      if (item->FItemType == hitIndent && (item->FBoolState & hbsAbsolute)) sum = item->FWidth;
      if (item->FItemType == hitHR && item->FWidth == 0)
        sum += FullRuleWidth(item, int64_t(line->FIndent), data->FMaxWidth);
      if (item->FItemType == hitChar) {
        const int h = item->FHeight;
        // With h = 16, a subscript adds 4 to the descent and gets height 20. A superscript
        // subtracts 8 from the descent and gets height 16 + 10 = 26.
        if (item->IsSub()) {
          d += h / 4;
          item->FHeight = uint16_t(h + h / 4);
        } else if (item->IsSuper()) {
          d -= h / 2;
          item->FHeight = uint16_t(h + (2 * h) / 3);
        }
      }
      maxDescent = std::max(maxDescent, d);
      maxHeight = std::max<int>(maxHeight, item->FHeight);
      ++j;
    } while (j < items.size() && !items[j]->IsBreakItem());
    line->FHeight = uint16_t(maxHeight);
    line->FWidth = uint16_t(int64_t(line->FIndent) + sum);
    // The line's descent is packed into the high 16 bits of FParams; the low 16 bits are kept.
    line->FParams = (uint32_t(uint16_t(maxDescent)) << 16) | (line->FParams & 0xFFFF);
    cx = std::max<int64_t>(cx, line->FWidth);
    // Each line adds its height plus FLineGap. For example, lines of height 16 and 20 with a gap
    // of 2 give a height of 40.
    cy += int64_t(line->FHeight) + data->FLineGap;
    i = j;
  }
  data->FTextSize = TSize{LONG(cx), LONG(uint32_t(uint64_t(cy)))};
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {

// The colours a drawing is asked for: the override colours of a disabled or selected look,
// and the background every text colour is made readable against (clNone: none).
struct TDrawColors {
  bool useOver = false;
  TColor color = clNone, bkColor = clNone, selColor = clNone, selBkColor = clNone;
  TColor adjustFrom = clNone;
};

// One drawing of a document onto a canvas. The items are drawn line by line; each kind of
// item has its own routine, and they share the running position and the metrics of the
// current line. Layout results are only read, never changed (FRect aside, set by the caller).
class TDocumentPainter {
 public:
  // `origin` is added to every position (the target rectangle's top-left when drawing
  // straight onto the target, 0, 0 in the double buffer); `src` is the scroll offset.
  TDocumentPainter(THTMLRender& engine, THTMLData& data, TCanvas* draw, TPoint origin, TPoint src,
                   int width, const TDrawColors& colors)
      : engine_(engine),
        data_(data),
        draw_(draw),
        dc_(draw->Handle()),
        dx_(origin.x),
        dy_(origin.y),
        src_(src),
        W_(width),
        colors_(colors),
        startBrush_(draw->Brush()->Color()),
        startBrushSolid_(draw->Brush()->Style() == bsSolid) {}

  // Draws every line whose top lies within `height` pixels of the scroll offset.
  void Paint(int height) {
    // A break item starts a line. A list item both starts a line and is drawn as its mark. The
    // loop stops at the first line that starts below the visible part.
    for (const auto& p : data_.FArray) {
      THTMLItem* item = p.get();
      if (item->IsBreakItem()) {
        auto* b = static_cast<THTMLBreakItem*>(item);
        if (!StartLine(b, height)) break;
        if (b->FItemType != hitLI) continue;
      }
      if (!line_) continue;  // items before the first line are not drawn
      DrawItem(item);
    }
  }

 private:
  // Moves down to the line that `b` starts; false when it lies below the visible part.
  bool StartLine(THTMLBreakItem* b, int height) {
    // y_ is the top of the current line in document coordinates: the sum of the heights of the
    // lines before it.
    if (line_) y_ += line_->FHeight;
    // Example: height 100 and a scroll of 50 stop at a line whose top is at 160.
    if (height + src_.y < y_) return false;
    const int L = b->FWidth;
    // Case 1 centres the line and case 2 right-aligns it against W_ - 1. For example, W_ 201 and L
    // 100 give x 50 for case 1 and x 100 for case 2. Any other value starts at the line's indent.
    switch (b->Alignment()) {
      case 1:
        x_ = (W_ - 1 - L) / 2;
        break;
      case 2:
        x_ = W_ - 1 - L;
        break;
      default:
        x_ = b->FIndent;
        break;
    }
    line_ = b;
    return true;
  }

  void DrawItem(THTMLItem* item) {
    switch (item->FItemType) {
      case hitLI:
        DrawListMark(static_cast<THTMLBreakItem*>(item));
        break;
      case hitChar:
      case hitVar:
        DrawRun(item);
        break;
      case hitIndent:
        MoveByIndent(item);
        break;
      case hitBitmap:
        DrawImage(item);
        break;
      case hitHR:
        DrawRule(item);
        break;
      case hitInput:
        DrawInput(static_cast<THTMLInputItem*>(item));
        break;
      case hitControl:
        PlaceControl(static_cast<THTMLControlItem*>(item));
        break;
      default:
        break;
    }
  }

  // Metrics of the current line, in document coordinates less the scroll offset.
  int LineTop() const { return y_ - src_.y; }
  int LineHeight() const { return line_->FHeight; }
  int LineDescent() const { return line_->Descent(); }
  // DrawTextEx sets TA_BASELINE, so the y passed to TextOutW is the baseline.
  int Baseline() const { return LineTop() + LineHeight() - LineDescent(); }
  int Left() const { return x_ - src_.x; }

  COLORREF Readable(TColor c) const {
    return colors_.adjustFrom != clNone ? AdjustColor(c, colors_.adjustFrom) : ColorToRGB(c);
  }

  // A bullet hangs left of the line's start; a number is drawn at the start and the text
  // follows it.
  void DrawListMark(THTMLBreakItem* li) {
    // A list item whose FListItemN is below 1 gets a bullet; one whose FListItemN is 1 or more
    // gets a number.
    if (li->FListItemN < 1)
      DrawBullet(li);
    else
      DrawNumber(li);
  }

  void DrawBullet(THTMLBreakItem* li) {
    // The override colour applies only to items whose FFntCnt is 0.
    const TColor markColor = (colors_.useOver && li->FFntCnt == 0) ? colors_.color : li->FontColor;
    const int bw = li->GetWidth();
    const int lineH = LineHeight(), desc = LineDescent();
    const int left = Left() - bw - 1;
    const int right = Left() - 1;
    // The bullet is a bw-sized circle centred in the part of the line between the descent and the
    // line's height. For example, lineH 20, desc 4 and bw 6 give a top at 9 and a bottom at 15
    // below the line top. Horizontally it ends one pixel before the line's start, shifted 5
    // further left.
    const int top = LineTop() + desc + (lineH - desc - bw) / 2;
    const int bottom = top + bw;
    draw_->Brush()->SetColor(markColor);
    draw_->Ellipse(left - 5 + dx_, top + dy_, right - 5 + dx_, bottom + dy_);
  }

  // The number is drawn in the item's own font, the font its width was measured with.
  void DrawNumber(THTMLBreakItem* li) {
    const TUnicodeString number = li->NumberText();
    int bd = 0;
    const int h = li->GetHeight(bd);
    int yy = Baseline();
    if (li->IsSuper())
      yy -= h / 2;
    else if (li->IsSub())
      yy += h / 4;
    SelectObject(dc_,
                 engine_.Font(li->FFontRef, li->FontHeight, li->FontStyle, data_.FCharset)->font);
    SetTextColor(dc_, Readable(li->FontColor));
    // The number's background copies the canvas brush captured when the painter was made, and only
    // when that brush is solid. In the double buffer, that brush was given the target's brush
    // colour.
    if (startBrushSolid_) {
      SetBkMode(dc_, OPAQUE);
      SetBkColor(dc_, ColorToRGB(startBrush_));
    } else {
      SetBkMode(dc_, TRANSPARENT);
    }
    TextOutW(dc_, Left() + dx_, yy + dy_, number.data(), int(number.size()));
    // The text after the number starts at TextOffset. ItemAt adds the same offset so hits line up.
    x_ += li->TextOffset();
  }

  void DrawRun(THTMLItem* item) {
    const bool selected = item == data_.FSelectedItem;
    TColor bk, fg;
    TFontStyles style = item->FontStyle;
    if (selected) {
      // A selected run uses highlight colours and never the link style or link colour.
      bk = colors_.useOver ? colors_.selBkColor : data_.FHighlightBgColor;
      fg = colors_.useOver ? colors_.selColor : data_.FHighlightColor;
    } else {
      const bool over = colors_.useOver && item->FFntCnt == 0;
      bk = over ? colors_.bkColor : item->FontBgColor;
      fg = over ? colors_.color : item->FontColor;
      if (item->IsLink()) {
        style = data_.FLinkStyle;
        fg = data_.FLinkColor;
      }
    }
    THTMLRender::FontEntry* font =
        engine_.Font(item->FFontRef, item->MeasureHeight(), style, data_.FCharset);
    SelectObject(dc_, font->font);
    if (bk == clNone) {
      SetBkMode(dc_, TRANSPARENT);
    } else {
      SetBkMode(dc_, OPAQUE);
      SetBkColor(dc_, ColorToRGB(bk));
    }
    SetTextColor(dc_, Readable(fg));
    int yy = Baseline();
    if (item->IsSuper() || item->IsSub()) {
      int d = 0;
      const int h = item->GetHeight(d);
      if (item->IsSuper())
        yy -= h / 2;
      else
        yy += h / 4;
    }
    TextOutW(dc_, Left() + dx_, yy + dy_, item->FText.data(), int(item->FText.size()));
    // The pen advances by the width Layout stored, not by a width measured again.
    x_ += item->FWidth;
  }

  void MoveByIndent(const THTMLItem* item) {
    if (item->FBoolState & hbsAbsolute)
      x_ = item->FWidth;
    else
      x_ += item->FWidth;
  }

  // An image is asked for afresh at every drawing; one that nobody provides leaves its gap.
  void DrawImage(THTMLItem* item) {
    // The picture is local, so an image is fetched and released at every drawing.
    TPicture picture;
    engine_.ImageNeeded(item->FText, &picture);
    TGraphic* g = picture.Graphic();
    if (g && !g->Empty()) {
      auto* bmp = dynamic_cast<TBitmap*>(g);
      const int gap = data_.FLineGap;
      // A transparent bitmap is copied unscaled. Its key colour is the bottom-left pixel, and it
      // is clipped to the item's width and to the item's height less the line gap. Anything else
      // is stretched into the item's box, which stands on the line's bottom shifted down by the
      // gap.
      if (bmp && item->FTransparent) {
        const int cw = std::min<int>(item->FWidth, bmp->Width());
        const int ch = std::min<int>(int(item->FHeight) - gap, bmp->Height());
        if (cw > 0 && ch > 0) {
          HDC sdc = bmp->Canvas()->Handle();
          const COLORREF key = GetPixel(sdc, 0, bmp->Height() - 1);
          TransparentBlt(dc_, Left() + dx_, LineTop() + gap + dy_, cw, ch, sdc, 0, 0, cw, ch, key);
        }
      } else {
        const int left = Left();
        const int lineBottom = LineTop() + LineHeight();
        const TRect box{left + dx_, lineBottom - item->FHeight + gap + dy_,
                        left + item->FWidth + dx_, lineBottom + gap + dy_};
        draw_->StretchDraw(box, g);
      }
    }
    // The pen advances one pixel past the image.
    x_ += item->FWidth + 1;
  }

  // A lowered edge two pixels high across the middle of the line: a shadow row above a
  // face row.
  void DrawRule(const THTMLItem* item) {
    const int top = LineTop() + LineHeight() / 2;
    const int left = Left();
    // A full-width rule spans the wider of the line's width and the rectangle's width.
    const int right = item->FWidth ? left + item->FWidth : left + std::max<int>(line_->FWidth, W_);
    // r1 and b1 are the last pixel column and the second row, so the rule covers the rows top and
    // top + 1.
    const int r1 = right - 1, b1 = top + 2 - 1;
    // The pens are made for each rule and deleted after the old pen is selected back.
    HPEN shadow = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnShadow));
    HPEN face = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnFace));
    HGDIOBJ oldPen = SelectObject(dc_, shadow);
    const POINT upper[3] = {{left + dx_, b1 + dy_}, {left + dx_, top + dy_}, {r1 + dx_, top + dy_}};
    Polyline(dc_, upper, 3);
    SelectObject(dc_, face);
    const POINT lower[3] = {{r1 + dx_, top + dy_}, {r1 + dx_, b1 + dy_}, {left + dx_, b1 + dy_}};
    Polyline(dc_, lower, 3);
    SelectObject(dc_, oldPen);
    DeleteObject(shadow);
    DeleteObject(face);
  }

  // The box stands on the line's bottom with the item's own height.
  void DrawInput(THTMLInputItem* in) {
    const int left = Left();
    // Example: line top 0, line height 20, item height 14 and gap 2 give a box from 8 to 20, so
    // the box ends at the line's bottom.
    const int top = LineTop() + LineHeight() - in->FHeight + data_.FLineGap;
    const int bottom = top + in->FHeight - data_.FLineGap;
    if (in->FControlPainter) {
      in->FControlPainter->PaintTo(
          draw_, TRect{left + dx_, top + dy_, left + in->FWidth + dx_, bottom + dy_});
      draw_->RequireState();
    }
    x_ += in->FWidth;
  }

  // An embedded control is placed and shown at its first drawing and never moved again.
  // Its box is in the host's coordinates, without the drawing origin.
  void PlaceControl(THTMLControlItem* ci) {
    const int left = Left();
    const int top = LineTop() + LineHeight() - ci->FHeight + data_.FLineGap;
    TControl* control = ci->FControl;
    // Only controls that are not yet visible are placed. When the owner is a window, the box is
    // relative to the owner. Otherwise it is relative to the host's parent, offset by the host's
    // position. With neither, the control is only made visible.
    if (control && !control->Visible()) {
      TControl* host = engine_.Control();
      if (auto* ownerWin = dynamic_cast<TWinControl*>(control->Owner())) {
        control->SetParent(ownerWin);
        control->SetBounds(left, top, control->Width(), control->Height());
      } else if (host && host->Parent()) {
        control->SetParent(host->Parent());
        control->SetBounds(host->Left() + left, host->Top() + top, control->Width(),
                           control->Height());
      }
      control->SetVisible(true);
    }
    x_ += ci->FWidth;
  }

  THTMLRender& engine_;
  THTMLData& data_;
  TCanvas* draw_;
  HDC dc_;
  const int dx_, dy_;
  const TPoint src_;
  const int W_;  // the rectangle's width, the reference of aligned lines and full rules
  const TDrawColors colors_;
  const TColor startBrush_;
  const bool startBrushSolid_;

  THTMLBreakItem* line_ = nullptr;  // the break item starting the current line
  int x_ = 0, y_ = 0;
};

}  // namespace

void THTMLRender::DrawText(TCanvas* canvas, TPoint srcPoint, TRect r, TColor adjustFromColor) {
  // The same as DrawTextEx without override colours.
  DrawTextEx(canvas, srcPoint, r, false, clNone, clNone, clNone, clNone, adjustFromColor);
}

void THTMLRender::DrawTextEx(TCanvas* canvas, TPoint src, TRect ar, bool useOverColors,
                             TColor color, TColor bkColor, TColor selColor, TColor selBkColor,
                             TColor adjustFromColor) {
  THTMLData* data = FData;
  if (!data || !canvas) return;
  // Both sizes include the right and bottom edges. For example, a rectangle from 10, 10 to 109, 59
  // gives W 100 and H 50.
  const int W = ar.right - ar.left + 1;
  const int H = ar.bottom - ar.top + 1;
  // The rectangle is kept so HookMessage can hit-test mouse messages without being given one.
  data->FRect = ar;
  TCanvas* target = canvas;
  TCanvas* draw = canvas;
  TPoint origin = Point(ar.left, ar.top);
  if (FDoubleBuffered) {
    // Only the buffered path refuses an empty rectangle; drawing straight onto the target goes on
    // regardless.
    if (W <= 0 || H <= 0) return;
    // The target's pixels go into the buffer first, so that what the document leaves
    // untouched shows the target's background.
    FBitmap->SetSize(W, H);
    draw = FBitmap->Canvas();
    BitBlt(draw->Handle(), 0, 0, W, H, target->Handle(), ar.left, ar.top, SRCCOPY);
    draw->Brush()->SetColor(target->Brush()->Color());
    origin = Point(0, 0);
  }
  HDC dc = draw->Handle();
  draw->RequireState();
  // The text alignment and background mode are saved here and restored after painting. The
  // alignment is restored after the buffer has been copied out.
  const UINT savedAlign = GetTextAlign(dc);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  draw->Font()->SetCharset(data->FCharset);
  const int savedBkMode = GetBkMode(dc);

  const TDrawColors colors{useOverColors, color, bkColor, selColor, selBkColor, adjustFromColor};
  // The painter gets the rectangle's height as the visible height, measured from the scroll
  // offset.
  TDocumentPainter(*this, *data, draw, origin, src, W, colors).Paint(H);

  SetBkMode(dc, savedBkMode);
  draw->RequireState();
  if (FDoubleBuffered) BitBlt(target->Handle(), ar.left, ar.top, W, H, dc, 0, 0, SRCCOPY);
  SetTextAlign(dc, savedAlign);
}

// ---------------------------------------------------------------------------------------
// Interaction

THTMLItem* THTMLRender::ItemAt(TPoint point, TPoint src, TRect r) {
  THTMLData* data = FData;
  if (!data) return nullptr;
  // A rectangle with no width falls back to the one the last drawing recorded.
  if (r.right == r.left) r = data->FRect;
  // The point is moved into document coordinates by the scroll offset.
  const int px = point.x + src.x, py = point.y + src.y;
  int lineTop = 0;
  auto& items = data->FArray;
  size_t i = 0;
  while (i < items.size() && !items[i]->IsBreakItem())
    ++i;
  while (i < items.size()) {
    auto* b = static_cast<THTMLBreakItem*>(items[i].get());
    const int lineH = b->FHeight;
    // A line covers py values from lineTop up to lineTop + lineH, not including the end. Lines
    // wholly above py are skipped together with their items. No line gap is counted.
    if (lineTop + lineH <= py) {
      lineTop += lineH;
      ++i;
      while (i < items.size() && !items[i]->IsBreakItem())
        ++i;
      continue;
    }
    const int L = b->FWidth;
    // Alignment here is measured against the wider of the rectangle and the line, unlike the
    // painter, which uses the rectangle alone.
    const int ref = std::max<int>(r.right - r.left, L);
    int x;
    switch (b->Alignment()) {
      case 1:
        x = (ref - L - 1) / 2;
        break;
      case 2:
        x = ref - L - 1;
        break;
      default:
        x = b->FIndent;
        break;
    }
    x += b->TextOffset();  // the text of a numbered item follows its number
    for (++i; i < items.size() && !items[i]->IsBreakItem(); ++i) {
      THTMLItem* item = items[i].get();
      int h = item->FHeight;
      // A scripted character is hit-tested with its unscaled height, which GetHeight returns again
      // here, not with the height Layout enlarged.
      const bool scripted = item->FItemType == hitChar && (item->IsSub() || item->IsSuper());
      if (scripted) {
        int d = 0;
        h = item->GetHeight(d);
      }
      const int raise =
          (item->FItemType == hitChar && item->IsSuper() && !item->IsSub()) ? h / 2 : 0;
      // Bounds include both edges. Example: lineTop 0, lineH 20 and a superscript with h 12 raise
      // the item by 6, so its box spans y 2 to 14.
      if (x <= px && px <= x + item->FWidth && lineTop + lineH - h - raise <= py &&
          py <= lineTop + lineH - raise)
        return item;
      x += item->FWidth;
    }
    // A point inside the right line but beyond its items hits nothing; later lines are not
    // searched.
    return nullptr;
  }
  return nullptr;
}

bool THTMLRender::IsCursorOverLink(TPoint point, TPoint src, TRect r, TUnicodeString& href) {
  THTMLItem* item = ItemAt(point, src, r);
  if (item && item->IsLink()) {
    href = item->FLinkRef;
    return true;
  }
  // `href` is cleared whenever the point is not over a link.
  href.clear();
  return false;
}

void THTMLRender::SelectLinkAt(TPoint point, TPoint src, TRect r) {
  if (!FData) return;
  FData->SetSelectedItem(ItemAt(point, src, r));
}

void THTMLRender::SelectNextLink() {
  THTMLData* data = FData;
  if (!data) return;
  auto& items = data->FArray;
  size_t start = 0;
  if (data->FSelectedItem) {
    // FListIndex is used as the item's position in FArray. The search starts just after the
    // selected item, does not wrap, and leaves the selection alone past the last link.
    if (data->FSelectedItem->FListIndex < 0) return;
    start = size_t(data->FSelectedItem->FListIndex) + 1;
  }
  for (size_t i = start; i < items.size(); ++i) {
    if (items[i]->FItemType == hitChar && items[i]->IsLink()) {
      data->SetSelectedItem(items[i].get());
      return;
    }
  }
}

void THTMLRender::SelectPrevLink() {
  THTMLData* data = FData;
  // Going back needs a selection; the search starts with the item before it.
  if (!data || !data->FSelectedItem || data->FSelectedItem->FListIndex < 0) return;
  auto& items = data->FArray;
  for (size_t i = size_t(data->FSelectedItem->FListIndex); i-- > 0;) {
    if (items[i]->FItemType == hitChar && items[i]->IsLink()) {
      data->SetSelectedItem(items[i].get());
      return;
    }
  }
}

void THTMLRender::SelectNextSuitableItem() {
  THTMLData* data = FData;
  if (!data || data->FControlsArray.empty()) return;
  auto& list = data->FControlsArray;
  auto it = std::find(list.begin(), list.end(), data->FSelectedItem);
  // The selection cycles through FControlsArray. With no selection, or with the last entry
  // selected, it goes to the first.
  if (it == list.end() || ++it == list.end()) it = list.begin();
  data->SetSelectedItem(*it);
}

void THTMLRender::SelectPrevSuitableItem() {
  THTMLData* data = FData;
  if (!data || data->FControlsArray.empty()) return;
  auto& list = data->FControlsArray;
  auto it = std::find(list.begin(), list.end(), data->FSelectedItem);
  // With no selection, or with the first entry selected, it goes to the last.
  if (it == list.end() || it == list.begin())
    it = list.end() - 1;
  else
    --it;
  data->SetSelectedItem(*it);
}

THTMLInputItem* THTMLRender::FindInputItemByName(const TUnicodeString& name, THTMLItem* findFrom) {
  THTMLData* data = FData;
  if (!data) return nullptr;
  auto& list = data->FControlsArray;
  auto it = list.begin();
  if (findFrom) {
    // The search starts after `findFrom`. A `findFrom` that is not in the list finds nothing. Only
    // input items match, by exact name, and the search does not wrap.
    it = std::find(list.begin(), list.end(), findFrom);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it) {
    auto* in = dynamic_cast<THTMLInputItem*>(*it);
    if (in && in->FName == name) return in;
  }
  return nullptr;
}

void THTMLRender::MouseMoveTransfer(TShiftState, int x, int y, TRect r) {
  THTMLData* data = FData;
  if (!data) return;
  THTMLItem* item = ItemAt(Point(x, y), Point(0, 0), r);
  // The active item becomes the input item under the cursor, or null over anything else.
  data->SetActiveItem(dynamic_cast<THTMLInputItem*>(item));
}

void THTMLRender::ClickTransfer(int x, int y, TRect r) {
  THTMLData* data = FData;
  if (!data) return;
  THTMLItem* item = ItemAt(Point(x, y), Point(0, 0), r);
  // The selection is cleared on every click. Change fires only when the click hit an item.
  data->FSelectedItem = nullptr;
  if (!item) return;
  if (auto* in = dynamic_cast<THTMLInputItem*>(item)) {
    data->SetSelectedItem(in);
    in->Click();
  } else if (item->IsLink() && FLinkSelect) {
    data->SetSelectedItem(item);
  }
  Change();
}

void THTMLRender::KeyDownTransfer(WORD& key, TShiftState shift) {
  THTMLData* data = FData;
  if (!data) return;
  // Tab moves forward, Shift+Tab moves back, and any other modifier only fires Change. The tab key
  // never reaches an input item.
  if (key == VK_TAB) {
    if (shift == 0)
      SelectNextSuitableItem();
    else if (shift == ShiftBit(ssShift))
      SelectPrevSuitableItem();
    Change();
    return;
  }
  if (auto* in = dynamic_cast<THTMLInputItem*>(data->FSelectedItem))
    in->KeyDownTransfer(key, shift);
}

TUnicodeString THTMLRender::AsText() const {
  TUnicodeString out;
  if (!FData) return out;
  // Lists, list items and rules start lines of their own, as they are drawn.
  auto startLine = [&out] {
    // Nothing is added at the start of the text or after a line break.
    if (!out.empty() && out.back() != u'\n') out += u"\r\n";
  };
  bool first = true;
  for (const auto& p : FData->FArray) {
    THTMLItem* item = p.get();
    switch (item->FItemType) {
      case hitChar:
        out += item->FText;
        break;
      case hitBreak:
        out += u"\r\n";
        break;
      case hitPara:
        // A paragraph adds a blank line unless it is the very first item.
        if (!first) out += u"\r\n\r\n";
        break;
      case hitUL:
      case hitOL:
        startLine();
        break;
      case hitLI: {
        // "- " or the item's number, indented two spaces a nesting level.
        auto* li = static_cast<THTMLBreakItem*>(item);
        startLine();
        // Level 1 gets no spaces and level 3 gets four; deeper levels stop at 128 spaces.
        out.append(size_t(std::clamp(li->FListLevel - 1, 0, 64)) * 2, u' ');
        out += li->IsNumbered() ? li->NumberText() + u" " : TUnicodeString(u"- ");
        break;
      }
      case hitHR:
        startLine();
        out += u"----------";
        break;
      default:
        break;
    }
    first = false;
  }
  return out;
}

void THTMLRender::HookMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Mouse positions are used as the message gives them, hit-tested against the rectangle of the
  // last drawing with no scroll offset.
  if (!FData) return;
  switch (msg) {
    case WM_KEYDOWN: {
      WORD key = WORD(wParam);
      KeyDownTransfer(key, KeyDataToShift(lParam));
      break;
    }
    case WM_MOUSEMOVE:
      MouseMoveTransfer(MouseKeysToShift(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                        FData->FRect);
      break;
    case WM_LBUTTONUP:
      ClickTransfer(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), FData->FRect);
      break;
    default:
      break;
  }
}
