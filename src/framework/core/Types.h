// The framework's shared value types: texts, colours, fonts' style sets, cursors,
// alignments, shift states and bound events. Every layer above the platform uses these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Windows.h"

// ---------------------------------------------------------------------------------------
// Texts. User-interface text is UTF-16; the getter's texts are 8-bit in the ANSI code page.
using TUnicodeString = std::u16string;
using UnicodeString = std::u16string;
using AnsiString = std::string;
using RawByteString = std::string;

// ---------------------------------------------------------------------------------------
// Geometry: the framework uses the platform's structures directly.
using TPoint = POINT;
using TRect = RECT;
using TSize = SIZE;

inline TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}
// Bounds turns an origin and a size into edges. For example, Bounds(10, 20, 100, 50) gives left
// 10, top 20, right 110 and bottom 70. A negative width or height gives an inverted rectangle.
inline TRect Bounds(int left, int top, int width, int height) {
  return TRect{left, top, left + width, top + height};
}
inline TPoint Point(int x, int y) {
  return TPoint{x, y};
}
// RectWidth and RectHeight subtract edges without clamping, so an inverted rectangle gives a
// negative result. Rect(0, 0, 10, 10) is 10 wide because right is an edge coordinate, not the last
// pixel.
inline int RectWidth(const TRect& r) {
  return r.right - r.left;
}
inline int RectHeight(const TRect& r) {
  return r.bottom - r.top;
}

// ---------------------------------------------------------------------------------------
// Colours. Plain colours are 0x00BBGGRR; a system colour is 0xFF000000 plus the platform's
// system colour index and is resolved through the system colour table when used
// (ColorToRGB in framework/graphics/Graphics.h).
using TColor = int32_t;

// TColorOf lets constants with the top bit set be written as unsigned hex literals in constexpr
// code. Under C++20 conversion rules the pattern wraps into int32_t, so 0xFF000000 becomes a
// negative TColor.
constexpr TColor TColorOf(uint32_t v) {
  return static_cast<TColor>(v);
}

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Red is the low byte. So clRed is 0x0000FF and clBlue is 0xFF0000, the reverse of the usual RGB
// hex notation.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// Each system colour ORs the platform's COLOR_* index into clSystemColor. For example, clBtnFace
// is 0xFF000000 | COLOR_BTNFACE. All of them are therefore negative as TColor, and IntegerImpl's
// InRange<int32_t> accepts them.
constexpr TColor clSystemColor = TColorOf(0xFF000000);
constexpr TColor clScrollBar = TColorOf(0xFF000000 | COLOR_SCROLLBAR);
constexpr TColor clBackground = TColorOf(0xFF000000 | COLOR_BACKGROUND);
constexpr TColor clActiveCaption = TColorOf(0xFF000000 | COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = TColorOf(0xFF000000 | COLOR_INACTIVECAPTION);
constexpr TColor clMenu = TColorOf(0xFF000000 | COLOR_MENU);
constexpr TColor clWindow = TColorOf(0xFF000000 | COLOR_WINDOW);
constexpr TColor clWindowFrame = TColorOf(0xFF000000 | COLOR_WINDOWFRAME);
constexpr TColor clMenuText = TColorOf(0xFF000000 | COLOR_MENUTEXT);
constexpr TColor clWindowText = TColorOf(0xFF000000 | COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = TColorOf(0xFF000000 | COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = TColorOf(0xFF000000 | COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = TColorOf(0xFF000000 | COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = TColorOf(0xFF000000 | COLOR_APPWORKSPACE);
constexpr TColor clHighlight = TColorOf(0xFF000000 | COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = TColorOf(0xFF000000 | COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = TColorOf(0xFF000000 | COLOR_BTNFACE);
constexpr TColor clBtnShadow = TColorOf(0xFF000000 | COLOR_BTNSHADOW);
constexpr TColor clGrayText = TColorOf(0xFF000000 | COLOR_GRAYTEXT);
constexpr TColor clBtnText = TColorOf(0xFF000000 | COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = TColorOf(0xFF000000 | COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = TColorOf(0xFF000000 | COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = TColorOf(0xFF000000 | COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = TColorOf(0xFF000000 | COLOR_3DLIGHT);
constexpr TColor clInfoText = TColorOf(0xFF000000 | COLOR_INFOTEXT);
constexpr TColor clInfoBk = TColorOf(0xFF000000 | COLOR_INFOBK);
constexpr TColor clHotLight = TColorOf(0xFF000000 | COLOR_HOTLIGHT);
constexpr TColor clMenuHighlight = TColorOf(0xFF000000 | COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = TColorOf(0xFF000000 | COLOR_MENUBAR);

// ---------------------------------------------------------------------------------------
// Font styles: one byte, bits 1, 2, 4, 8.
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// Holds one bit per TFontStyle ordinal in a single byte. For example, {fsBold, fsUnderline} is 1 |
// 4 = 5. SetToMask and MaskToSet in the registry go through ToByte and FromByte, so the byte is
// the stored set mask.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  // Duplicates in the list are harmless because each style is ORed in.
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles)
      bits_ |= uint8_t(1u << s);
  }
  // Keeps only the four style bits: FromByte(0x15) holds 0x05. Direct callers therefore cannot
  // smuggle unknown bits in; the registry's set setter already refuses them.
  static constexpr TFontStyles FromByte(uint8_t b) {
    TFontStyles r;
    r.bits_ = uint8_t(b & 0x0F);
    return r;
  }
  constexpr uint8_t ToByte() const { return bits_; }
  // Tests the bit at the style's ordinal, matching the shift used by Include.
  constexpr bool Contains(TFontStyle s) const { return (bits_ >> s) & 1u; }
  constexpr TFontStyles& Include(TFontStyle s) {
    bits_ |= uint8_t(1u << s);
    return *this;
  }
  constexpr TFontStyles& Exclude(TFontStyle s) {
    bits_ &= uint8_t(~(1u << s));
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(TFontStyles a, TFontStyles b) { return a.bits_ == b.bits_; }
  // Operator + is union and operator - is difference, both through FromByte. For example, {fsBold,
  // fsItalic} - {fsItalic} leaves byte 1.
  friend constexpr TFontStyles operator+(TFontStyles a, TFontStyles b) {
    return FromByte(a.bits_ | b.bits_);
  }
  friend constexpr TFontStyles operator-(TFontStyles a, TFontStyles b) {
    return FromByte(a.bits_ & uint8_t(~b.bits_));
  }

 private:
  uint8_t bits_ = 0;
};

// ---------------------------------------------------------------------------------------
// Cursors: 16-bit signed identifiers.
using TCursor = int16_t;
// crDefault is 0 and the named cursors are negative and not contiguous; crHourGlass is -11 while
// crSizeAll is -22. Code must not treat them as a dense range.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;

// ---------------------------------------------------------------------------------------
// Alignment and layout
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
// These enumerators' values are the ordinals that property setters pass through static_cast.
// Through the registry, an ordinal is accepted only below its TEnumInfo's Count with a non-empty
// name.
enum TTextLayout : uint8_t { tlTop = 0, tlCenter = 1, tlBottom = 2 };
enum TAlign : uint8_t {
  alNone = 0,
  alTop = 1,
  alBottom = 2,
  alLeft = 3,
  alRight = 4,
  alClient = 5,
  alCustom = 6
};

enum TAnchorKind : uint8_t { akLeft = 0, akTop = 1, akRight = 2, akBottom = 3 };
// A set of TAnchorKind, one bit per element.
using TAnchors = uint8_t;
// AnchorBit maps an ordinal to its bit. For example, DefaultAnchors is 1 | 2 = 3, meaning left and
// top.
constexpr TAnchors AnchorBit(TAnchorKind k) {
  return TAnchors(1u << k);
}
constexpr TAnchors DefaultAnchors = AnchorBit(akLeft) | AnchorBit(akTop);

// Form and control border styles share one enumeration; a control's TBorderStyle uses
// only bsNone and bsSingle.
enum TFormBorderStyle : uint8_t {
  bsNone = 0,
  bsSingle = 1,
  bsSizeable = 2,
  bsDialog = 3,
  bsToolWindow = 4,
  bsSizeToolWin = 5
};
using TBorderStyle = TFormBorderStyle;

enum TBevelCut : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

// TPosition skips ordinals 2 and 3, so the enumerators are not contiguous.
enum TPosition : uint8_t {
  poDesigned = 0,
  poDefault = 1,
  poScreenCenter = 4,
  poDesktopCenter = 5,
  poMainFormCenter = 6,
  poOwnerFormCenter = 7
};

// ---------------------------------------------------------------------------------------
// Input
enum TShiftStateElement : uint8_t {
  ssShift = 0,
  ssAlt = 1,
  ssCtrl = 2,
  ssLeft = 3,
  ssRight = 4,
  ssMiddle = 5,
  ssDouble = 6
};
// A set of TShiftStateElement, one bit per element.
using TShiftState = uint8_t;
// ShiftBit(ssCtrl) is 4. HasShift(5, ssAlt) is false because 5 holds only ssShift and ssCtrl.
constexpr TShiftState ShiftBit(TShiftStateElement e) {
  return TShiftState(1u << e);
}
constexpr bool HasShift(TShiftState s, TShiftStateElement e) {
  return (s >> e) & 1u;
}

enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// ---------------------------------------------------------------------------------------
// Bound events: code plus the object it is bound to, raised with the sender first.
// An event remembers the name of the method it was bound to, so a layout description can
// be written back.
class TObject;

// A copyable value holding the callable, the bound object's address and a method name. The class
// registry writes MethodName() for event properties and treats operator bool as assigned.
template <class... Args>
class TEvent {
 public:
  using Function = std::function<void(Args...)>;

  TEvent() = default;
  // Built directly from code with no name, an event counts as assigned but has an empty
  // MethodName.
  TEvent(Function code, const void* data = nullptr, std::string methodName = {})
      : code_(std::move(code)), data_(data), name_(std::move(methodName)) {}

  // Binds a member function of `object`.
  template <class C, class R>
  static TEvent Bind(C* object, R (C::*method)(Args...), std::string methodName = {}) {
    // The captured object also becomes Data(). The method's result is discarded, which is why any
    // return type R can be bound.
    return TEvent([object, method](Args... args) { (object->*method)(args...); }, object,
                  std::move(methodName));
  }

  // Tests only the callable, not the name or data.
  explicit operator bool() const { return static_cast<bool>(code_); }
  // Raising an empty event does nothing, so callers need not test it first.
  void operator()(Args... args) const {
    if (code_) code_(args...);
  }
  // Resets code, data and name together, so a cleared event reports no method and is not written.
  void Clear() { *this = TEvent(); }

  const void* Data() const { return data_; }
  const std::string& MethodName() const { return name_; }

 private:
  Function code_;
  const void* data_ = nullptr;
  std::string name_;
};

using TNotifyEvent = TEvent<TObject*>;
using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TKeyEvent = TEvent<TObject*, WORD&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char16_t&>;
using TContextPopupEvent = TEvent<TObject*, TPoint, bool&>;
