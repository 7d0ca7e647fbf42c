/*
 * Gives the base document item and the break item their sizes for layout, and copies style from
 * one item to another. Widths and heights come from fonts selected on the render's measuring
 * context. Text widths are measured once and cached in FTWidth until the text changes, and every
 * height adds the owner's line gap. Items are allocated from per-thread free lists by size class;
 * the lists are switched off in builds with the address sanitizer.
 */
#include "htmltext/HTMLItem.h"

#include <algorithm>
#include <string>
#include <vector>

#include "htmltext/HTMLData.h"
#include "htmltext/HTMLRender.h"

const char* HTMLItemTypeName(THTMLItemType type) {
  static const char* const names[] = {
      "hitChar", "hitSoftBreak", "hitBreak",  "hitPara",  "hitBitmap",  "hitHR", "hitLI",
      "hitUL",   "hitOL",        "hitIndent", "hitInput", "hitControl", "hitVar"};
  // Kinds past hitVar give "hitUnknown".
  return type <= hitVar ? names[type] : "hitUnknown";
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer, items go straight to the global allocator so that each one is
// checked.
#define KX_HTML_ITEM_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_HTML_ITEM_POOL 0
#endif
#endif
#ifndef KX_HTML_ITEM_POOL
#define KX_HTML_ITEM_POOL 1
#endif

#if KX_HTML_ITEM_POOL
// Free lists by size class (multiples of 64 bytes). Items live on the user-interface
// thread; each thread keeps its own lists, and a block freed on another thread simply
// joins that thread's list.
class TItemPool {
 public:
  static constexpr size_t kGranule = 64;
  static constexpr size_t kClasses = 8;                // up to 512 bytes
  static constexpr size_t kMaxKeptPerClass = 1 << 16;  // bounded memory kept

  // Sizes round up to 64-byte classes: a 100-byte item falls in class 2 and gets a 128-byte block.
  // Zero bytes and anything over 512 go to the global allocator.
  void* Allocate(size_t size) {
    const size_t c = (size + kGranule - 1) / kGranule;
    if (c == 0 || c > kClasses) return ::operator new(size);
    auto& list = lists_[c - 1];
    if (list.empty()) return ::operator new(c* kGranule);
    void* p = list.back();
    list.pop_back();
    return p;
  }
  void Free(void* p, size_t size) {
    // The class is computed from the same size as in Allocate, so a block returns to the list it
    // came from. Once a class already keeps 65536 blocks, further blocks go back to the system.
    const size_t c = (size + kGranule - 1) / kGranule;
    if (c == 0 || c > kClasses || lists_[c - 1].size() >= kMaxKeptPerClass) {
      ::operator delete(p);
      return;
    }
    lists_[c - 1].push_back(p);
  }

 private:
  std::vector<void*> lists_[kClasses];
};

// Never destroyed: items may outlive the thread-local objects at exit.
TItemPool& Pool() {
  // Allocated once per thread and never deleted.
  thread_local TItemPool* pool = new TItemPool();
  return *pool;
}
#endif

}  // namespace

void* THTMLItem::operator new(size_t size) {
#if KX_HTML_ITEM_POOL
  return Pool().Allocate(size);
#else
  return ::operator new(size);
#endif
}

void THTMLItem::operator delete(void* p, size_t size) {
  if (!p) return;
#if KX_HTML_ITEM_POOL
  Pool().Free(p, size);
#else
  (void)size;
  ::operator delete(p);
#endif
}

THTMLItem::THTMLItem(THTMLData* owner) : FOwner(owner) {}

THTMLItem::~THTMLItem() = default;

void THTMLItem::AsHTML(TUnicodeString&) const {}

void THTMLItem::Assign(const THTMLItem* source) {
  if (!source) return;
  FontStyle = source->FontStyle;
  FontHeight = source->FontHeight;
  FontBgColor = source->FontBgColor;
  FontColor = source->FontColor;
  FLinkRef = source->FLinkRef;
  FFontRef = source->FFontRef;
  FIndent = source->FIndent;
  FFntCnt = source->FFntCnt;
  FBoolState = source->FBoolState;
}

int THTMLItem::MeasureHeight() const {
  const int h = FontHeight;
  // Only subscript and superscript runs are reduced: -11 becomes -9, 12 becomes 10, and 0 stays 0.
  if (!(IsSub() || IsSuper())) return h;
  // h - 2 * sign(h), computed without overflow at the ends of the range.
  return h > 0 ? int(int64_t(h) - 2)
               : (h < 0 ? int(std::min<int64_t>(int64_t(h) + 2, 0x7FFFFFFF)) : 0);
}

bool THTMLItem::SelectFont(bool reduced, TEXTMETRICW* tm) const {
  THTMLRender* render = FOwner ? FOwner->Render() : nullptr;
  if (!render) return false;
  const TEXTMETRICW& m = render->SelectMeasureFont(FFontRef, reduced ? MeasureHeight() : FontHeight,
                                                   FontStyle, FOwner->Charset());
  if (tm) *tm = m;
  return true;
}

int THTMLItem::GetWidth() {
  switch (FItemType) {
    case hitChar:
    case hitVar: {
      // A measured width is reused until SetText resets it. Without a render, the width is cached
      // as 0.
      if (FTWidth != kHTMLWidthUnknown) return FTWidth;
      THTMLRender* render = FOwner ? FOwner->Render() : nullptr;
      if (!render) {
        FTWidth = 0;
        return 0;
      }
      auto* font = render->Font(FFontRef, MeasureHeight(), FontStyle, FOwner->Charset());
      // Measured at the reduced height, plus one pixel, and stored in 16 bits.
      FTWidth = uint16_t(render->MeasureText(font, FText.data(), FText.size()) + 1);
      return FTWidth;
    }
    case hitBitmap:
    case hitHR:
    case hitIndent:
    case hitInput:
    case hitControl:
      return FWidth;
    case hitUL:
    case hitOL: {
      TEXTMETRICW tm;
      // List start items are as wide as the widest character of their font.
      return SelectFont(false, &tm) ? tm.tmMaxCharWidth : 0;
    }
    default:
      return 0;
  }
}

int THTMLItem::GetHeight(int& baseLine) {
  baseLine = 0;
  int h = 0;
  switch (FItemType) {
    case hitChar: {
      TEXTMETRICW tm;
      if (SelectFont(true, &tm)) {
        // The baseline value is the font's descent, and the height is always taken as positive.
        baseLine = tm.tmDescent;
        h = tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
      }
      break;
    }
    case hitHR: {
      // A rule stands in a line of its own as high as an empty line of its font, so that
      // it never runs over the text above or below it.
      TEXTMETRICW tm;
      if (SelectFont(true, &tm)) h = tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
      break;
    }
    case hitBitmap:
    case hitInput:
    case hitControl:
      h = FHeight;
      break;
    default:
      break;
  }
  // Every item's height adds the owner's line gap, or 0 without an owner.
  return h + (FOwner ? FOwner->LineGap() : 0);
}

// ---------------------------------------------------------------------------------------

TUnicodeString THTMLBreakItem::NumberText() const {
  TUnicodeString number;
  // A list number of 3 gives "3.".
  for (char ch : std::to_string(FListItemN))
    number.push_back(char16_t(ch));
  number += u".";
  return number;
}

int THTMLBreakItem::GetWidth() {
  switch (FItemType) {
    case hitLI: {
      if (IsNumbered()) {
        // The number in the item's own font (height not reduced), then the mark gap.
        THTMLRender* render = FOwner ? FOwner->Render() : nullptr;
        if (!render) return 0;
        const TUnicodeString number = NumberText();
        auto* font = render->Font(FFontRef, FontHeight, FontStyle, FOwner->Charset());
        return render->MeasureText(font, number.data(), number.size()) + kHTMLListMarkGap;
      }
      TEXTMETRICW tm;
      // A bullet item is as wide as an average character of its font.
      return SelectFont(false, &tm) ? tm.tmAveCharWidth : 0;
    }
    case hitUL:
    case hitOL:
      return THTMLItem::GetWidth();
    default:
      return 0;
  }
}

int THTMLBreakItem::GetHeight(int& baseLine) {
  baseLine = 0;
  int h = 0;
  if (FItemType == hitSoftBreak || FItemType == hitBreak || FItemType == hitLI) {
    const THTMLItem* next = FOwner ? FOwner->ItemAfter(this) : nullptr;
    TEXTMETRICW tm;
    // A break gives its line a font height only when the next item is also a break, that is, when
    // the line is empty. A line with content takes its height from its items.
    if (next && next->IsBreakItem() && SelectFont(true, &tm)) {
      baseLine = tm.tmDescent;
      h = tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
    }
  }
  // A nonzero line spacing acts as a minimum height for the break.
  if (FOwner && FOwner->LineSpacing() != 0) h = std::max(h, FOwner->LineSpacing());
  return h + (FOwner ? FOwner->LineGap() : 0);
}

void THTMLBreakItem::Assign(const THTMLItem* source) {
  if (!source) return;
  THTMLItem::Assign(source);
  if (auto* b = dynamic_cast<const THTMLBreakItem*>(source)) {
    FListLevel = b->FListLevel;
    FListItemN = b->FListItemN;
    // The two lowest bits of FParams are cleared in the copy; the descent and the higher alignment
    // bits are kept.
    FParams = b->FParams & ~3u;
  }
}

void THTMLBreakItem::AssignBreakProps(const THTMLItem* source) {
  auto* b = dynamic_cast<const THTMLBreakItem*>(source);
  if (!b) return;
  FListLevel = b->FListLevel;
  // Unlike Assign, this copies no style and brings FParams over whole.
  FListItemN = b->FListItemN;
  FParams = b->FParams;
}
