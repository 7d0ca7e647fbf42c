#include "framework/controls/MessageDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/Accessible.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

namespace {

// Geometry at 96 pixels per inch, after the platform's own box: a white message area
// with the icon and the text above a band of right-aligned buttons.
constexpr int kMargin = 24;  // around the icon and the text
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;  // icon to text
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 10;
constexpr int kBandHeight = 48;  // the button band
constexpr int kMinTextWidth = 120;
constexpr int kMinClientWidth = 200;
constexpr double kMaxScreenShare = 0.6;  // of the screen's width, for the whole box
constexpr int kScreenReserve = 96;       // of the screen's height: frame, title, panels

bool IsLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n';
}
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// The longest prefix of `word` (at least one character, whole surrogate pairs) no wider
// than maxWidth.
size_t FittingPrefix(std::u16string_view word, int maxWidth,
                     const std::function<int(std::u16string_view)>& width) {
  size_t lo = 1, hi = word.size();
  // The widest prefix that fits, by bisection: widths grow with the prefix.
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (width(word.substr(0, mid)) <= maxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (kx::IsInsidePair(word, lo)) {
    lo = lo > 1 ? lo - 1 : lo + 1;  // never split a surrogate pair
  }
  return std::min(lo, word.size());
}

void WrapParagraph(std::u16string_view para, int maxWidth,
                   const std::function<int(std::u16string_view)>& width,
                   std::vector<TUnicodeString>& out) {
  TUnicodeString line;
  size_t i = 0;
  while (i < para.size()) {
    // The next word with the blanks before it.
    size_t start = i;
    while (i < para.size() && IsBlank(para[i]))
      ++i;
    size_t wordStart = i;
    while (i < para.size() && !IsBlank(para[i]))
      ++i;
    std::u16string_view blanks = para.substr(start, wordStart - start);
    std::u16string_view word = para.substr(wordStart, i - wordStart);
    if (word.empty()) break;  // trailing blanks are not shown
    TUnicodeString candidate = line;
    if (!line.empty()) candidate.append(blanks);
    candidate.append(word);
    if (width(candidate) <= maxWidth) {
      line = std::move(candidate);
      continue;
    }
    if (!line.empty()) {
      out.push_back(line);
      line.clear();
    }
    // The word starts a line of its own; one wider than the line is broken.
    while (word.size() > 1 && width(word) > maxWidth) {
      size_t n = FittingPrefix(word, maxWidth, width);
      out.emplace_back(word.substr(0, n));
      word.remove_prefix(n);
    }
    line = TUnicodeString(word);
  }
  out.push_back(line);
}

// ---------------------------------------------------------------------------------------
// The icons, drawn here at 32 x 32: each pixel is the mean of 4 x 4 samples of the shape.
struct Rgb {
  double r, g, b;
};

Rgb ToRgb(COLORREF c) {
  return Rgb{double(GetRValue(c)), double(GetGValue(c)), double(GetBValue(c))};
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// The colour of the icon at sample (x, y), or false where the background shows.
bool IconSample(UINT icon, double x, double y, Rgb& out) {
  const Rgb white{255, 255, 255};
  const Rgb blue{0, 103, 192};
  const double cx = x - 16, cy = y - 16;
  switch (icon) {
    case MB_ICONEXCLAMATION: {
      // A yellow triangle with a rounded outline and a black mark.
      const double ax = 16, ay = 2.5, bx = 30.5, by = 28.5, qx = 1.5, qy = 28.5;
      const double dEdge = std::min({DistanceToSegment(x, y, ax, ay, bx, by),
                                     DistanceToSegment(x, y, bx, by, qx, qy),
                                     DistanceToSegment(x, y, qx, qy, ax, ay)});
      auto side = [&](double x1, double y1, double x2, double y2) {
        return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
      };
      const bool inside =
          side(ax, ay, bx, by) >= 0 && side(bx, by, qx, qy) >= 0 && side(qx, qy, ax, ay) >= 0;
      if (!inside && dEdge > 1.0) return false;
      if (dEdge <= 1.0) {
        out = Rgb{196, 140, 0};
        return true;
      }
      const bool bar =
          std::abs(cx) <= 1.7 && y >= 10 && y <= 21 && std::abs(cx) <= 1.7 - (y - 10) * 0.04;
      const bool dot = (cx * cx + (y - 24.8) * (y - 24.8)) <= 1.9 * 1.9;
      out = (bar || dot) ? Rgb{0, 0, 0} : Rgb{255, 197, 0};
      return true;
    }
    case MB_ICONHAND: {
      if (cx * cx + cy * cy > 15 * 15) return false;
      // A white cross on red.
      const bool cross = std::abs(cx) <= 6.5 && std::abs(cy) <= 6.5 &&
                         (std::abs(cx - cy) <= 2.4 || std::abs(cx + cy) <= 2.4);
      out = cross ? white : Rgb{214, 32, 39};
      return true;
    }
    case MB_ICONASTERISK: {
      if (cx * cx + cy * cy > 15 * 15) return false;
      // A white "i" on blue.
      const bool dot = (cx * cx + (y - 9.0) * (y - 9.0)) <= 2.3 * 2.3;
      const bool stem = std::abs(cx) <= 1.8 && y >= 13 && y <= 24;
      out = (dot || stem) ? white : blue;
      return true;
    }
    case MB_ICONQUESTION: {
      if (cx * cx + cy * cy > 15 * 15) return false;
      // A white "?" on blue: an open arc, a stem and a dot.
      const double ay = 11.5;
      const double d = std::sqrt(cx * cx + (y - ay) * (y - ay));
      const double angle = std::atan2(y - ay, cx);  // 0 right, pi/2 down
      const bool arc = std::abs(d - 4.6) <= 1.8 && !(angle > 1.75 && angle <= M_PI) &&
                       !(angle > -M_PI && angle < -2.9);
      const bool stem = std::abs(cx) <= 1.8 && y >= 15.5 && y <= 20.5;
      const bool dot = (cx * cx + (y - 24.6) * (y - 24.6)) <= 2.1 * 2.1;
      out = (arc || stem || dot) ? white : blue;
      return true;
    }
    default:
      return false;
  }
}

void DrawIcon(TCanvas* canvas, UINT icon, int left, int top, COLORREF background) {
  const Rgb bg = ToRgb(background);
  for (int py = 0; py < kIconSize; ++py) {
    for (int px = 0; px < kIconSize; ++px) {
      double r = 0, g = 0, b = 0;
      bool touched = false;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          Rgb c = bg;
          if (IconSample(icon, px + (sx + 0.5) / 4, py + (sy + 0.5) / 4, c)) touched = true;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      if (!touched) continue;
      canvas->SetPixels(left + px, top + py,
                        TColor(RGB(int(std::lround(r / 16)), int(std::lround(g / 16)),
                                   int(std::lround(b / 16)))));
    }
  }
}

UINT IconOf(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND:
    case MB_ICONQUESTION:
    case MB_ICONEXCLAMATION:
    case MB_ICONASTERISK:
      return flags & 0xF0;
    default:
      return 0;
  }
}

bool German() {
  return (GetSystemDefaultLangID() & 0x3FF) == 0x07;
}

}  // namespace

std::vector<TUnicodeString> WrapMessageText(std::u16string_view text, int maxWidth,
                                            const std::function<int(std::u16string_view)>& width) {
  std::vector<TUnicodeString> lines;
  maxWidth = std::max(maxWidth, 1);
  size_t i = 0;
  while (true) {
    size_t end = i;
    while (end < text.size() && !IsLineBreak(text[end]))
      ++end;
    WrapParagraph(text.substr(i, end - i), maxWidth, width, lines);
    if (end >= text.size()) break;
    // "\r\n" is one break; a lone "\r" or "\n" is one too.
    i = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// What a screen reader finds of the box: an alert named by the caption, whose message area
// is a label holding the whole text (as given, not as wrapped), then the buttons.
class TMessageBodyAccessible : public TAccessible {
 public:
  TMessageBodyAccessible(TControl* body, const TUnicodeString* text)
      : TAccessible(body), FText(text) {
    SetRole(kx::a11y::Role::Label);
  }
  std::u16string GetName() override { return *FText; }

 private:
  const TUnicodeString* FText;  // the dialog's, which outlives its body
};

// The message area: white, with the icon and the lines of text.
class TMessageBody : public TGraphicControl {
 public:
  explicit TMessageBody(TMessageDialog* dialog) : TGraphicControl(dialog), FDialog(dialog) {
    FControlStyle |= csOpaque;
  }

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    const COLORREF window = ColorToRGB(clWindow);
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect{0, 0, Width(), Height()});
    if (UINT icon = IconOf(FDialog->FFlags)) {
      TRect r = FDialog->FIconRect;
      DrawIcon(c, icon, r.left, r.top, window);
    }
    c->SetFont(FDialog->Font());
    c->Font()->SetColor(clWindowText);
    c->Brush()->SetStyle(bsClear);
    const int lineHeight = c->TextHeight(u"Ag");
    int y = FDialog->FTextRect.top;
    for (const TUnicodeString& line : FDialog->FLines) {
      c->TextOut(FDialog->FTextRect.left, y, line);
      y += lineHeight;
    }
  }

  TAccessible* CreateAccessible() override {
    return new TMessageBodyAccessible(this, &FDialog->FText);
  }

 private:
  TMessageDialog* FDialog;
};

const TClassInfo* TMessageDialog::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TMessageDialog>("TMessageDialog", TForm::StaticClass()).Build();
  return info;
}

TMessageDialog::TMessageDialog(HWND owner, std::u16string_view text, std::u16string_view caption,
                               UINT flags)
    : TForm(nullptr), FOwner(owner), FFlags(flags), FText(text) {
  SetBorderStyle(bsDialog);
  SetCaption(TUnicodeString(caption));
  Font()->SetName(u"Segoe UI");
  Font()->SetHeight(-12);
  SetColor(clBtnFace);
  FBody = new TMessageBody(this);
  FBody->SetParent(this);
  const bool de = German();
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      AddButton(IDOK, u"OK");
      AddButton(IDCANCEL, de ? u"Abbrechen" : u"Cancel");
      FButtons[1]->SetCancel(true);
      FCloseAnswer = IDCANCEL;
      break;
    case MB_YESNO:
      // No cancel: Escape and the close button do nothing, as the user must choose.
      AddButton(IDYES, de ? u"Ja" : u"Yes");
      AddButton(IDNO, de ? u"Nein" : u"No");
      break;
    default:
      AddButton(IDOK, u"OK");
      FButtons[0]->SetCancel(true);
      FCloseAnswer = IDOK;
      break;
  }
  FButtons[0]->SetDefault(true);
  SetActiveControl(FButtons[0]);
  Arrange();
}

TMessageDialog::~TMessageDialog() = default;

void TMessageDialog::AddButton(int id, const TUnicodeString& caption) {
  auto* b = new TButton(this);
  b->SetParent(this);
  b->SetCaption(caption);
  b->SetOnClick(TNotifyEvent([this, id](TObject*) { Finish(id); }, this));
  FButtons.push_back(b);
  FButtonIds.push_back(id);
}

void TMessageDialog::Arrange() {
  const int screenW = std::max(GetSystemMetrics(SM_CXSCREEN), 320);
  const int screenH = std::max(GetSystemMetrics(SM_CYSCREEN), 240);
  const bool icon = IconOf(FFlags) != 0;
  const int textLeft = kMargin + (icon ? kIconSize + kIconGap : 0);
  const int maxClient = int(screenW * kMaxScreenShare);
  const int maxText = std::max(kMinTextWidth, maxClient - textLeft - kMargin);

  TBitmap measure;
  measure.SetSize(1, 1);
  TCanvas* mc = measure.Canvas();
  mc->SetFont(Font());
  auto width = [mc](std::u16string_view s) { return mc->TextWidth(TUnicodeString(s)); };
  FLines = WrapMessageText(FText, maxText, width);
  const int lineHeight = mc->TextHeight(u"Ag");

  // What does not fit on the screen is cut, the last line shown ending in an ellipsis.
  const int maxTextHeight = screenH - kScreenReserve - kBandHeight - 2 * kMargin;
  const size_t maxLines = size_t(std::max(1, maxTextHeight / std::max(lineHeight, 1)));
  if (FLines.size() > maxLines) {
    FLines.resize(maxLines);
    TUnicodeString& last = FLines.back();
    while (!last.empty() && width(last + u"\u2026") > maxText)
      last.pop_back();
    last += u"\u2026";
  }

  int textWidth = 0;
  for (const TUnicodeString& l : FLines)
    textWidth = std::max(textWidth, width(l));
  const int textHeight = int(FLines.size()) * lineHeight;
  const int buttonsWidth =
      int(FButtons.size()) * kButtonWidth + (int(FButtons.size()) - 1) * kButtonGap;
  const int clientW = std::clamp(
      std::max({textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin, kMinClientWidth}), 0,
      std::max(maxClient, buttonsWidth + 2 * kMargin));
  const int bodyH = std::max(textHeight, icon ? kIconSize : 0) + 2 * kMargin;
  const int clientH = bodyH + kBandHeight;

  if (icon) FIconRect = TRect{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  // A text shorter than the icon is centred beside it.
  const int textTop = kMargin + (icon && textHeight < kIconSize ? (kIconSize - textHeight) / 2 : 0);
  FTextRect = TRect{textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  FBody->SetBounds(0, 0, clientW, bodyH);
  int x = clientW - kMargin + 12 - buttonsWidth;  // the band's right margin is narrower
  const int y = bodyH + (kBandHeight - kButtonHeight) / 2;
  for (TButton* b : FButtons) {
    b->SetBounds(x, y, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }

  // Centred over the owner (over the screen without one), and kept on the screen.
  RECT o{0, 0, screenW, screenH};
  if (FOwner && IsWindow(FOwner)) GetWindowRect(FOwner, &o);
  int left = (o.left + o.right - clientW) / 2;
  int top = (o.top + o.bottom - clientH) / 2;
  left = std::clamp(left, 0, std::max(0, screenW - clientW));
  top = std::clamp(top, 0, std::max(0, screenH - clientH));
  SetBounds(left, top, clientW, clientH);
}

TAccessible* TMessageDialog::CreateAccessible() {
  // An alert whatever its buttons: what it says interrupts the user.
  auto* a = new TAccessible(this);
  a->SetRole(kx::a11y::Role::Alert);
  return a;
}

void TMessageDialog::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle |= WS_EX_OWNDISPLAY;
  params.WndParent = FOwner && IsWindow(FOwner) ? FOwner : nullptr;
}

void TMessageDialog::WndProc(TMessage& message) {
  if (message.Msg == WM_CLOSE) {
    if (FCloseAnswer) Finish(FCloseAnswer);
    message.Result = 0;
    return;
  }
  TForm::WndProc(message);
}

void TMessageDialog::Finish(int id) {
  if (!FResult) FResult = id;
}

int TMessageDialog::Execute() {
  const HWND focus = GetFocus();
  const HWND active = GetActiveWindow();
  const bool disableOwner = FOwner && IsWindow(FOwner) && IsWindowEnabled(FOwner);
  if (disableOwner) EnableWindow(FOwner, FALSE);
  FResult = 0;
  TForm::Show();
  if (HandleAllocated() && (FFlags & (MB_SYSTEMMODAL | MB_SETFOREGROUND)))
    SetForegroundWindow(Handle());
  while (!FResult) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The loop outside ends too.
        PostQuitMessage(int(msg.wParam));
        FResult = FCloseAnswer ? FCloseAnswer : kx::DefaultMessageBoxAnswer(FFlags);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (!HandleAllocated() || !kx::MessageBoxIdle(Handle()))
      Finish(kx::DefaultMessageBoxAnswer(FFlags));
  }
  // The owner comes back before the box goes, so that the display hands the activation
  // back to it rather than to another program.
  if (disableOwner && IsWindow(FOwner)) EnableWindow(FOwner, TRUE);
  Hide();
  if (active && IsWindow(active)) SetActiveWindow(active);
  if (focus && IsWindow(focus) && GetFocus() != focus) ::SetFocus(focus);
  return FResult;
}

int TMessageDialog::ShowBox(HWND owner, std::u16string_view text, std::u16string_view caption,
                            UINT flags) {
  auto* box = new TMessageDialog(owner, text, caption, flags);
  const int result = box->Execute();
  delete box;
  return result;
}
