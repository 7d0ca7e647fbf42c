// Fonts: fontconfig matching, FreeType faces, Windows-style metrics and the glyph cache.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/kernel/Unicode.h"

namespace kx::gdi {

namespace {

// Faces are shared by every thread that creates fonts; FreeType's library object,
// fontconfig's configuration and the shared fallback faces are used under this lock only.
// Recursive: realising a font can measure a glyph, which can look for a fallback font.
std::recursive_mutex& FontMutex() {
  static std::recursive_mutex m;
  return m;
}

FT_Library Library() {
  // Initialised once on the first call; C++ makes this initialisation of a function-local static
  // thread-safe.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// Em height in pixels used for lfHeight 0, both for the pixel size and for the metrics of a font
// without a face.
constexpr int kDefaultEm = 12;  // lfHeight 0

using FaceKey = std::tuple<std::u16string, int, int, bool, int>;

// Faces stay cached after their last font goes: fonts are re-created on every property
// change, and a face's glyph cache is worth keeping. Unused faces are dropped past a bound.
constexpr size_t kMaxCachedFaces = 128;

// The key is the lowercased name, clamped height, weight, italic and fixed pitch. Underline and
// strike-out are not part of it, so fonts that differ only there share one face. The map is
// allocated with new and never deleted.
std::map<FaceKey, std::shared_ptr<FontFace>>& FaceCache() {
  static auto* c = new std::map<FaceKey, std::shared_ptr<FontFace>>();
  return *c;
}

// Only ASCII letters are lowered ("Arial" becomes "arial"); other characters are kept, so cache
// keys ignore ASCII case only.
std::u16string Lower(const char16_t* s, size_t n) {
  std::u16string r(s, n);
  for (char16_t& c : r) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return r;
}

int FcWeightOf(int lfWeight) {
  // 0 or less means FW_NORMAL (400), and values above 1000 are clamped before conversion to the
  // fontconfig weight scale.
  if (lfWeight <= 0) lfWeight = FW_NORMAL;
  return FcWeightFromOpenType(std::clamp(lfWeight, 1, 1000));
}

struct Match {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  std::string family;
};

// What a font asks fontconfig for, with the configuration's substitutions applied.
FcPattern* FacePattern(const std::string& family, int lfWeight, bool italic, bool fixedPitch) {
  // An empty family asks for "sans-serif", and only scalable fonts are requested. The caller owns
  // the returned pattern and must destroy it.
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(
      pat, FC_FAMILY,
      reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightOf(lfWeight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (fixedPitch) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  return pat;
}

// When fontconfig finds nothing, file stays empty and the other fields keep their defaults, and
// FontFace::Get then falls back. Each field the match lacks also keeps its default.
Match MatchFace(const std::string& family, int lfWeight, bool italic, bool fixedPitch) {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
  Match m;
  FcPattern* pat = FacePattern(family, lfWeight, italic, fixedPitch);
  FcResult res = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  if (found) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
      m.file = reinterpret_cast<const char*>(file);
    }
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &m.weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &m.slant);
    FcChar8* fam = nullptr;
    if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
      m.family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pat);
  return m;
}

int Round(double v) {
  // Rounds half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return int(std::lround(v));
}

// ---- Fallback fonts --------------------------------------------------------------------
// A character the matched face lacks is taken from the first font, in fontconfig's order of
// preference for the requested family, weight and slant, whose character set has it. That
// order is asked for once per request; the choice once per code point and request.

struct Candidate {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  // Copied from the font set and released by ~FallbackList.
  FcCharSet* charset = nullptr;  // owned
};

struct FallbackList {
  std::vector<Candidate> fonts;
  // A -1 is cached too, so a code point no font has is searched for only once per list.
  std::unordered_map<char32_t, int> chosen;  // code point -> index in fonts, -1 for none
  ~FallbackList() {
    for (Candidate& c : fonts)
      FcCharSetDestroy(c.charset);
  }
};

using FallbackKey = std::tuple<std::string, int, bool, bool>;  // family, weight, italic, fixed

std::map<FallbackKey, std::unique_ptr<FallbackList>>& FallbackLists() {
  static auto* m = new std::map<FallbackKey, std::unique_ptr<FallbackList>>();
  return *m;
}

// Incremented once for each charset search, that is, the first lookup of a code point in a list.
std::atomic<size_t> fallbackQueries{0};

std::unique_ptr<FallbackList> SortedFonts(const std::string& family, int lfWeight, bool italic,
                                          bool fixedPitch) {
  auto list = std::make_unique<FallbackList>();
  FcPattern* pat = FacePattern(family, lfWeight, italic, fixedPitch);
  FcResult res = FcResultNoMatch;
  // Trimmed: a font that adds no character to those before it is never chosen.
  FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &res);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* file = nullptr;
      FcCharSet* cs = nullptr;
      // Fonts without a file name or a character set are skipped.
      if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) continue;
      // Only outlines are drawn: bitmap-only and colour fonts give no coverage here.
      FcBool outline = FcTrue, color = FcFalse;
      FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
      FcPatternGetBool(p, FC_COLOR, 0, &color);
      if (!outline || color) continue;
      Candidate c;
      c.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(p, FC_INDEX, 0, &c.index);
      FcPatternGetInteger(p, FC_WEIGHT, 0, &c.weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &c.slant);
      c.charset = FcCharSetCopy(cs);
      list->fonts.push_back(std::move(c));
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  return list;
}

}  // namespace

struct FallbackFace {
  FT_Face face = nullptr;
  ~FallbackFace() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

using FallbackFaceKey = std::tuple<std::string, int, int>;  // file, index, pixels per em

// Fallback faces are opened once per file and size and kept; past the bound, those no font
// uses any more are closed.
constexpr size_t kMaxFallbackFaces = 32;

std::map<FallbackFaceKey, std::shared_ptr<FallbackFace>>& FallbackFaces() {
  static auto* m = new std::map<FallbackFaceKey, std::shared_ptr<FallbackFace>>();
  return *m;
}

// Called from Fallback under FontMutex.
std::shared_ptr<FallbackFace> OpenFallbackFace(const Candidate& c, int ppem) {
  FallbackFaceKey key{c.file, c.index, ppem};
  auto& faces = FallbackFaces();
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  // At the bound, faces held only by this map (use_count 1) are closed. If every face is in use,
  // none is removed and the map grows past the bound.
  if (faces.size() >= kMaxFallbackFaces) {
    for (auto i = faces.begin(); i != faces.end();) {
      i = i->second.use_count() == 1 ? faces.erase(i) : std::next(i);
    }
  }
  auto f = std::make_shared<FallbackFace>();
  // A face that fails to open is not cached, so a later call tries again.
  if (FT_New_Face(Library(), c.file.c_str(), c.index, &f->face) != 0) {
    f->face = nullptr;
    return nullptr;
  }
  // The size is set once here; the key includes ppem, so a face never changes size.
  FT_Set_Pixel_Sizes(f->face, 0, FT_UInt(ppem));
  faces[key] = f;
  return f;
}

}  // namespace

std::shared_ptr<FontFace> FontFace::Get(const LOGFONTW& lf) {
  size_t n = 0;
  // The name ends at the first NUL or after LF_FACESIZE units.
  while (n < size_t(LF_FACESIZE) && lf.lfFaceName[n])
    ++n;
  std::u16string name = Lower(lf.lfFaceName, n);
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
  bool italic = lf.lfItalic != 0;
  // Only the low two bits of lfPitchAndFamily are compared with FIXED_PITCH.
  bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  // Height is clamped to a sane range: absurd sizes would allocate huge glyph bitmaps.
  int height = std::clamp<int>(lf.lfHeight, -2000, 2000);
  FaceKey key{name, height, weight, italic, fixed ? 1 : 0};

  // Both cache lookup and face creation run under the font lock, so two threads asking for one key
  // get the same face.
  std::lock_guard<std::recursive_mutex> lock(FontMutex());
  auto& cache = FaceCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Faces held only by the cache (use_count 1) are dropped once it reaches the bound; faces still
  // in use stay.
  if (cache.size() >= kMaxCachedFaces) {
    for (auto i = cache.begin(); i != cache.end();) {
      i = i->second.use_count() == 1 ? cache.erase(i) : std::next(i);
    }
  }

  std::shared_ptr<FontFace> f(new FontFace());
  // Filled with -1 before any glyph is looked up; Lookup stores advances for code points below
  // kDirect.
  std::fill(std::begin(f->direct_), std::end(f->direct_), -1);
  // fontconfig gets the name in its original case; the lowercased copy is used only for the key.
  Match m = MatchFace(kx::Utf16ToUtf8(std::u16string(lf.lfFaceName, n)), weight, italic, fixed);
  FT_Face face = nullptr;
  if (m.file.empty() || FT_New_Face(Library(), m.file.c_str(), m.index, &face) != 0) {
    // Last resort: any DejaVu face the system has.
    m.family = "DejaVu Sans";
    FT_New_Face(Library(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
  }
  f->face_ = face;
  f->family_ = kx::Utf8ToUtf16(m.family);
  f->requestedFamily_ = kx::Utf16ToUtf8(std::u16string(lf.lfFaceName, n));
  f->weight_ = weight;
  f->italic_ = italic;
  f->fixed_ = fixed;
  // Bold is synthesised when semibold or heavier is requested but the match is lighter than
  // demibold. Italic is synthesised only for an upright (roman) match, not an oblique one.
  f->synthBold_ = weight >= FW_SEMIBOLD && m.weight < FC_WEIGHT_DEMIBOLD;
  f->synthItalic_ = italic && m.slant == FC_SLANT_ROMAN;

  TEXTMETRICW& tm = f->tm_;
  tm.tmWeight = weight;
  tm.tmItalic = italic ? 255 : 0;
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? BYTE(ANSI_CHARSET) : lf.lfCharSet;
  if (!face) {
    // No font at all: plausible metrics, no glyphs.
    int em = height < 0 ? -height : height > 0 ? height : kDefaultEm;
    tm.tmAscent = em * 4 / 5;
    tm.tmDescent = em - tm.tmAscent;
    tm.tmHeight = em;
    tm.tmAveCharWidth = std::max(1, em / 2);
    tm.tmMaxCharWidth = em;
    cache[key] = f;
    return f;
  }

  double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  double winA = face->ascender, winD = -face->descender;
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // When the OS/2 table is present with a non-zero Windows ascent plus descent, those values
  // replace the FreeType ascender and descender.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    winA = os2->usWinAscent;
    winD = os2->usWinDescent;
  }
  double cell = std::max(1.0, winA + winD);
  double ppem;
  // A negative height is the em size; a positive one is the whole cell. For height 20, upem 2048
  // and a cell of 2400 units, ppem is 17.07 and ppemInt is 17.
  if (height < 0) {
    ppem = -height;
  } else if (height > 0) {
    ppem = height * upem / cell;
  } else {
    ppem = kDefaultEm;
  }
  int ppemInt = std::max(1, Round(ppem));
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppemInt));
  f->ppem_ = ppemInt;
  // Continuing the example, s is about 0.00833, so a Windows ascent of 1900 gives tmAscent 16,
  // tmDescent 4 and tmInternalLeading 20 - 17 = 3.
  double s = ppem / upem;
  if (height > 0) {
    // The cell height is exact; the ascent takes its share, the descent the rest.
    tm.tmAscent = Round(winA * s);
    tm.tmDescent = height - tm.tmAscent;
  } else {
    tm.tmAscent = Round(winA * s);
    tm.tmDescent = Round(winD * s);
  }
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - ppemInt);
  TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea) {
    double hheaTotal = double(hhea->Ascender) - hhea->Descender + hhea->Line_Gap;
    // External leading is the part of the hhea line spacing beyond the cell, never negative.
    tm.tmExternalLeading = std::max(0, Round((hheaTotal - cell) * s));
  }
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
    tm.tmAveCharWidth = std::max(1, Round(os2->xAvgCharWidth * s));
  }
  tm.tmMaxCharWidth = std::max(1, Round(face->max_advance_width * s));
  if (f->synthBold_) {
    // The strength is in 26.6 units and rounded down to whole pixels, at least one. ppem 48 gives
    // 128 (2 pixels), and ppem 30 gives 80, which becomes 64.
    f->boldStrength_ = std::max(64, Round(ppem * 64 / 24.0) & ~63);
    tm.tmMaxCharWidth += f->boldStrength_ / 64;
  }
  // Uses the advance of 'x' when no average width was set.
  if (tm.tmAveCharWidth == 0) tm.tmAveCharWidth = std::max(1, f->Advance(U'x'));

  // Underline: FreeType gives the centre of the stroke (negative below the baseline).
  int uth = std::max(1, Round(face->underline_thickness * s));
  // Top of the stroke below the baseline, clamped to lie between 1 and the descent minus the
  // thickness. A position of -150 units and a thickness of 100 at s 0.01 give uth 1 and utop 1.
  int utop = Round(-face->underline_position * s - uth / 2.0);
  utop = std::clamp(utop, 1, std::max(1, tm.tmDescent - uth));
  f->underlineTop_ = utop;
  f->underlineThickness_ = uth;
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    f->strikeThickness_ = std::max(1, Round(os2->yStrikeoutSize * s));
    // A negative value places the strike-out above the baseline.
    f->strikeTop_ = -Round(os2->yStrikeoutPosition * s);
  } else {
    f->strikeThickness_ = uth;
    // Without OS/2 data, the strike-out sits a third of (ascent - internal leading) above the
    // baseline, raised by its thickness.
    f->strikeTop_ = -(tm.tmAscent - tm.tmInternalLeading) / 3 - uth;
  }
  cache[key] = f;
  return f;
}

FontFace::~FontFace() {
  // Runs under FontMutex (faces die only in the cache's eviction) or at exit.
  if (face_) FT_Done_Face(face_);
}

Glyph& FontFace::Lookup(char32_t cp) {
  // Returns the cached glyph, or creates an entry and loads its advance only. Bitmaps are left for
  // Rendered.
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph& g = glyphs_[cp];
  Load(g, cp, false);
  if (cp < kDirect) direct_[cp] = g.advance;
  return g;
}

const Glyph& FontFace::Rendered(char32_t cp) {
  Glyph& g = Lookup(cp);
  // A glyph already marked rendered, including one that failed to load, is not loaded again.
  if (!g.rendered) Load(g, cp, true);
  return g;
}

void FontFace::Load(Glyph& g, char32_t cp, bool render) {
  if (!face_) return;
  // Control characters have no ink and no width.
  if (cp < 0x20 || cp == 0x7F) {
    // Marked rendered so that Rendered never calls Load for it again.
    g.advance = 0;
    g.rendered = true;
    return;
  }
  if (!g.resolved) {
    // Resolved once per glyph. Index 0 asks Fallback; if Fallback finds nothing, source stays 0
    // and the face's own missing-glyph index 0 is used.
    g.index = FT_Get_Char_Index(face_, FT_ULong(cp));
    if (g.index == 0) g.source = Fallback(cp, g.index);
    g.resolved = true;
  }
  FT_Face ft = face_;
  bool bold = synthBold_, oblique = synthItalic_;
  // A fallback face is shared with fonts of other threads: its glyph slot is used under the
  // font lock.
  std::unique_lock<std::recursive_mutex> lock(FontMutex(), std::defer_lock);
  // A source of 1 or more is fallbacks_ index + 1, and that face's own synthesis flags replace the
  // font's.
  if (g.source > 0) {
    lock.lock();
    const UsedFallback& fb = fallbacks_[g.source - 1];
    ft = fb.face->face;
    bold = fb.synthBold;
    oblique = fb.synthItalic;
  }
  // A load failure marks the glyph rendered and leaves its advance unchanged.
  if (FT_Load_Glyph(ft, g.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
    g.rendered = true;
    return;
  }
  FT_GlyphSlot slot = ft->glyph;
  if (oblique) FT_GlyphSlot_Oblique(slot);
  if (bold) FT_GlyphSlot_Embolden(slot);
  // Rounds 26.6 fixed point to whole pixels: 640 + 32 shifted right by 6 gives 10.
  g.advance = int((slot->advance.x + 32) >> 6);
  if (!render) return;
  g.rendered = true;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  // One coverage byte per pixel, row by row with no padding; pixel modes other than gray and mono
  // leave zeros.
  g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
    uint8_t* dst = &g.coverage[size_t(y) * size_t(g.width)];
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(dst, src, size_t(g.width));
    } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // Mono rows hold eight pixels per byte, most significant bit first, expanded to 0 or 255.
      for (int x = 0; x < g.width; ++x)
        dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
}

// Returns the fallbacks_ position plus one for the face that has cp and sets index to its glyph.
// It returns 0 when no font has cp, the face fails to open or lacks the glyph.
uint16_t FontFace::Fallback(char32_t cp, uint32_t& index) {
  index = 0;
  std::lock_guard<std::recursive_mutex> lock(FontMutex());
  auto& lists = FallbackLists();
  // The key uses the requested family rather than the matched one, so fonts asking for the same
  // family share one list and its choices.
  FallbackKey key{requestedFamily_, weight_, italic_, fixed_};
  auto it = lists.find(key);
  if (it == lists.end()) {
    it = lists.emplace(key, SortedFonts(requestedFamily_, weight_, italic_, fixed_)).first;
  }
  FallbackList& list = *it->second;
  auto chosen = list.chosen.find(cp);
  if (chosen == list.chosen.end()) {
    ++fallbackQueries;
    int found = -1;
    for (size_t i = 0; i < list.fonts.size(); ++i) {
      if (FcCharSetHasChar(list.fonts[i].charset, FcChar32(cp))) {
        found = int(i);
        break;
      }
    }
    chosen = list.chosen.emplace(cp, found).first;
  }
  if (chosen->second < 0) return 0;
  const Candidate& c = list.fonts[size_t(chosen->second)];
  std::shared_ptr<FallbackFace> face = OpenFallbackFace(c, ppem_);
  if (!face) return 0;
  index = FT_Get_Char_Index(face->face, FT_ULong(cp));
  if (index == 0) return 0;
  // A face already in fallbacks_ keeps its number, so each font's glyph sources stay small and
  // stable.
  for (size_t i = 0; i < fallbacks_.size(); ++i) {
    if (fallbacks_[i].face == face) return uint16_t(i + 1);
  }
  // The number must fit in uint16_t; once 0xFFFF faces are in use, new ones are refused.
  if (fallbacks_.size() >= 0xFFFF) return 0;
  UsedFallback used;
  used.face = std::move(face);
  used.synthBold = weight_ >= FW_SEMIBOLD && c.weight < FC_WEIGHT_DEMIBOLD;
  used.synthItalic = italic_ && c.slant == FC_SLANT_ROMAN;
  fallbacks_.push_back(std::move(used));
  return uint16_t(fallbacks_.size());
}

// units[i] receives the index of the UTF-16 unit where cps[i] starts. "a", a surrogate pair and
// "b" give three code points and units {0, 1, 3}. A count of 0 or less gives empty vectors.
void DecodeUtf16(const char16_t* text, int count, std::vector<char32_t>& cps,
                 std::vector<int>* units) {
  cps.clear();
  if (units) units->clear();
  const std::u16string_view view(text, count > 0 ? size_t(count) : 0);
  for (size_t i = 0; i < view.size();) {
    const int start = int(i);
    cps.push_back(kx::NextCodePoint(view, i));
    if (units) units->push_back(start);
  }
}

FontFace& CurrentFace(DCObj* dc) {
  FontObj* f = dc->cur.font;
  // With no font selected, the stock DEFAULT_GUI_FONT is used. The face is realised on first use
  // and kept on the font object.
  if (!f) f = static_cast<FontObj*>(GetStockObject(DEFAULT_GUI_FONT));
  if (!f->face) f->face = FontFace::Get(f->lf);
  return *f->face;
}

FontFace& DrawFace(DCObj* dc) {
  const ScaleGrid k = SurfaceScale(dc);
  if (k.IsOne()) return CurrentFace(dc);
  FontObj* f = dc->cur.font;
  if (!f) f = static_cast<FontObj*>(GetStockObject(DEFAULT_GUI_FONT));
  // A second face is kept for the scaled size and rebuilt only when the scale changes. At scale
  // 1.5, lfHeight -12 becomes -18.
  if (!f->scaledFace || f->scaledFor != k) {
    // The height scaled and rounded half away from zero (its sign says which height it is).
    LOGFONTW lf = f->lf;
    lf.lfHeight = LONG(std::lround(lf.lfHeight * k.Factor()));
    lf.lfWidth = LONG(std::lround(lf.lfWidth * k.Factor()));
    f->scaledFace = FontFace::Get(lf);
    f->scaledFor = k;
  }
  return *f->scaledFace;
}

}  // namespace kx::gdi

size_t kx::FontFallbackQueries() {
  // Total charset searches made by Fallback since start.
  return kx::gdi::fallbackQueries.load();
}

using namespace kx::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto* f = new FontObj();
  f->lf = *lf;
  // The last unit of the face name is forced to NUL, so FontFace::Get always finds an end within
  // LF_FACESIZE.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  Register(f);
  return f;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Any non-zero flag becomes 1.
  lf.lfItalic = BYTE(italic != 0);
  lf.lfUnderline = BYTE(underline != 0);
  lf.lfStrikeOut = BYTE(strikeOut != 0);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (faceName) {
    // Copies at most LF_FACESIZE - 1 units, stopping at the first NUL.
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i)
      lf.lfFaceName[i] = faceName[i];
  }
  return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  DCObj* dc = ToDC(hdc);
  if (!dc || !tm) return FALSE;
  FontFace& face = CurrentFace(dc);
  *tm = face.Metrics();
  const LOGFONTW& lf = dc->cur.font->lf;
  // Underline and strike-out come from the selected font's LOGFONTW, since faces are shared
  // regardless of them.
  tm->tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR name) {
  DCObj* dc = ToDC(hdc);
  if (!dc) return 0;
  const std::u16string& fam = CurrentFace(dc).Family();
  // With no buffer, returns the length of the matched family plus one for the terminator.
  // Otherwise it copies at most count - 1 units, adds a NUL and returns the number copied: "Arial"
  // with count 3 gives "Ar" and 2.
  if (!name) return int(fam.size()) + 1;
  if (count <= 0) return 0;
  int n = std::min<int>(count - 1, int(fam.size()));
  std::copy(fam.begin(), fam.begin() + n, name);
  name[n] = 0;
  return n;
}
