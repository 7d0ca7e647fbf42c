// The fill's persistence: ini sections with hex pictures, and the clipboard copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

#include "PixelSupport.h"
#include "framework/core/IniFiles.h"
#include "marquee/BackgroundFill.h"
#include "marquee/GPBrush.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

namespace {

// Each test gets its own file name under gtest's temporary directory. Tests that save first remove
// the file, so a leftover from an earlier run cannot add sections or keys to what they read back.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "/" + name;
}

// Reads the whole file in binary mode, so the newlines the key checks rely on come back byte for
// byte. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the file
// is complete before the next line loads it. The trunc flag drops any older content.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A fill with every saved property away from its initial value.
void Customise(TBackgroundFill& f) {
  // Every colour, style and number differs from the others in its group, so a load that swapped
  // two slots would show up as a mismatch in the comparison helper.
  f.SetColor(TColor(0x102030));
  f.SetColorTo(TColor(0x405060));
  f.SetColorMirror(TColor(0x708090));
  f.SetColorMirrorTo(clBtnFace);
  f.SetGradientType(gtForwardDiagonal);
  f.SetGradientMirrorType(gtHatch);
  f.SetHatchStyle(HatchStyleWeave);
  f.SetHatchStyleMirror(HatchStyleSphere);
  f.SetBackGroundPictureMode(pmInsideFill);
  f.SetBackGroundPicturePosition(ppTiled);
  f.SetBackGroundPictureLeft(-3);
  f.SetBackGroundPictureTop(4);
  f.SetPicturePosition(ppCenterRight);
  f.SetPictureLeft(5);
  f.SetPictureTop(-6);
  f.SetPictureWidth(70);
  f.SetPictureHeight(80);
  f.SetOpacity(1);
  f.SetOpacityTo(2);
  f.SetOpacityMirror(3);
  f.SetOpacityMirrorTo(4);
  f.SetBorderColor(clRed);
  f.SetBorderOpacity(5);
  f.SetBorderWidth(3);
  f.SetRounding(9);
  f.SetRoundingType(rtLeft);
  f.SetShadowOffset(7);
  f.SetShadowColor(clBlue);
  f.SetAngle(33);
  f.SetGlow(gmRadial);
  f.SetGlowGradientColor(clYellow);
  f.SetGlowRadialColor(clAqua);
  // Three raw bytes, not a real image. Later checks compare Data() with these same bytes, so the
  // picture is stored as given and its byte values reach the hex text unchanged.
  f.Picture()->LoadFromStream(std::string("\x0A\xFF\x10", 3));
  f.BackGroundPicture()->LoadFromStream("BG");
}

// Compares every property the section is shown to carry, including both pictures' bytes.
// PictureSize and ShadowType are not compared: the round-trip test shows the section leaves the
// picture size mode alone, and the order test shows no ShadowType key is written.
void ExpectSavedPropertiesEqual(const TBackgroundFill& a, const TBackgroundFill& b) {
  EXPECT_EQ(a.Color(), b.Color());
  EXPECT_EQ(a.ColorTo(), b.ColorTo());
  EXPECT_EQ(a.ColorMirror(), b.ColorMirror());
  EXPECT_EQ(a.ColorMirrorTo(), b.ColorMirrorTo());
  EXPECT_EQ(a.GradientType(), b.GradientType());
  EXPECT_EQ(a.GradientMirrorType(), b.GradientMirrorType());
  EXPECT_EQ(a.HatchStyle(), b.HatchStyle());
  EXPECT_EQ(a.HatchStyleMirror(), b.HatchStyleMirror());
  EXPECT_EQ(a.BackGroundPictureMode(), b.BackGroundPictureMode());
  EXPECT_EQ(a.BackGroundPicturePosition(), b.BackGroundPicturePosition());
  EXPECT_EQ(a.BackGroundPictureLeft(), b.BackGroundPictureLeft());
  EXPECT_EQ(a.BackGroundPictureTop(), b.BackGroundPictureTop());
  EXPECT_EQ(a.PicturePosition(), b.PicturePosition());
  EXPECT_EQ(a.PictureLeft(), b.PictureLeft());
  EXPECT_EQ(a.PictureTop(), b.PictureTop());
  EXPECT_EQ(a.PictureWidth(), b.PictureWidth());
  EXPECT_EQ(a.PictureHeight(), b.PictureHeight());
  EXPECT_EQ(a.Opacity(), b.Opacity());
  EXPECT_EQ(a.OpacityTo(), b.OpacityTo());
  EXPECT_EQ(a.OpacityMirror(), b.OpacityMirror());
  EXPECT_EQ(a.OpacityMirrorTo(), b.OpacityMirrorTo());
  EXPECT_EQ(a.BorderColor(), b.BorderColor());
  EXPECT_EQ(a.BorderOpacity(), b.BorderOpacity());
  EXPECT_EQ(a.BorderWidth(), b.BorderWidth());
  EXPECT_EQ(a.Rounding(), b.Rounding());
  EXPECT_EQ(a.RoundingType(), b.RoundingType());
  EXPECT_EQ(a.ShadowOffset(), b.ShadowOffset());
  EXPECT_EQ(a.ShadowColor(), b.ShadowColor());
  EXPECT_EQ(a.Angle(), b.Angle());
  EXPECT_EQ(a.Glow(), b.Glow());
  EXPECT_EQ(a.GlowGradientColor(), b.GlowGradientColor());
  EXPECT_EQ(a.GlowRadialColor(), b.GlowRadialColor());
  EXPECT_EQ(a.Picture()->Data(), b.Picture()->Data());
  EXPECT_EQ(a.BackGroundPicture()->Data(), b.BackGroundPicture()->Data());
}

// A default fill with only a picture set. The expected values in the list are the ones the
// defaults produce, and the check is about key order and line starts rather than every value.
TEST(FillIniFile, WritesTheKeysInOrderWithTheHexPicture) {
  const std::string path = TempPath("fill_order.ini");
  std::remove(path.c_str());
  TBackgroundFill f;
  f.Picture()->LoadFromStream(std::string("\x0A\xFF\x10", 3));
  f.SaveToFile(path, "Fill");
  const std::string text = ReadFile(path);
  // The three bytes 0A FF 10 become six upper-case hex digits, so PictureSize counts hex
  // characters, not bytes. The trailing newline on "BackgroundPicture=" pins that empty value
  // exactly.
  const char* keys[] = {"Color=",
                        "ColorTo=",
                        "ColorMirror=536870911",
                        "ColorMirrorTo=",
                        "GradientType=2",
                        "GradientMirrorType=0",
                        "HatchStyle=",
                        "HatchStyleMirror=",
                        "BackGroundPictureMode=1",
                        "BackGroundPicturePosition=",
                        "BackGroundPictureLeft=",
                        "BackGroundPictureTop=",
                        "PicturePosition=",
                        "PictureLeft=",
                        "PictureTop=",
                        "PictureSize=6",  // the first write is replaced in place
                        "PictureWidth=50",
                        "PictureHeight=50",
                        "Opacity=255",
                        "OpacityTo=",
                        "OpacityMirror=",
                        "OpacityMirrorTo=",
                        "BorderColor=",
                        "BorderOpacity=",
                        "BorderWidth=1",
                        "Rounding=0",
                        "RoundingType=3",
                        "ShadowOffset=",
                        "ShadowColor=8421504",
                        "Angle=",
                        "Glow=",
                        "GlowGradientColor=16777215",
                        "GlowRadialColor=",
                        "Picture=0AFF10",
                        "BackgroundPicture=\n",
                        "BackgroundPictureSize=0"};
  // Each key is searched with a leading newline, so "Color=" cannot match inside "BorderColor=".
  // After each match the cursor moves to just past it, so "ColorTo=" is only looked for below the
  // line where "Color=" matched, and the list must appear in this order.
  size_t at = text.find("[Fill]");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* key : keys) {
    size_t next = text.find(std::string("\n") + key, at);
    ASSERT_NE(next, std::string::npos) << key << " after " << at << " in\n" << text;
    at = next + 1;
  }
  // Shadow type and any focus setting are not part of the saved section.
  EXPECT_EQ(text.find("ShadowType"), std::string::npos);
  EXPECT_EQ(text.find("Focus"), std::string::npos);
}

TEST(FillIniFile, RoundTripRestoresEverySavedProperty) {
  const std::string path = TempPath("fill_roundtrip.ini");
  std::remove(path.c_str());
  TBackgroundFill a, b;
  Customise(a);
  // psCustom is set on the source only; the final check shows it does not travel through the file.
  a.SetPictureSize(psCustom);
  a.SaveToFile(path, "Saved");
  int changes = 0;
  // Counts OnChange calls. The single count after the load shows that one load raises one
  // notification, however many properties it changed.
  b.SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  EXPECT_TRUE(b.LoadFromFile(path, "saved"));  // sections are case-insensitive
  EXPECT_EQ(changes, 1);
  ExpectSavedPropertiesEqual(a, b);
  // The section does not hold the picture size mode: it keeps its value.
  EXPECT_EQ(b.PictureSize(), psOriginal);
}

// The loader accepts lower-case hex digits as well as the upper-case ones the saver writes.
TEST(FillIniFile, LowerCaseHexGivesTheSameBytes) {
  const std::string path = TempPath("fill_lower.ini");
  WriteFile(path, "[F]\nPictureSize=6\nPicture=0aff10\n");
  TBackgroundFill f;
  EXPECT_TRUE(f.LoadFromFile(path, "F"));
  EXPECT_EQ(f.Picture()->Data(), std::string("\x0A\xFF\x10", 3));
}

// With a length of 5, only "0AFF1" is read. The fifth digit has no partner and is dropped, leaving
// the two bytes 0A and FF, while the text beyond the length is ignored.
TEST(FillIniFile, AnOddLastDigitIsIgnoredAndTheLengthBoundsTheText) {
  const std::string path = TempPath("fill_odd.ini");
  WriteFile(path, "[F]\nPictureSize=5\nPicture=0AFF10\n");
  TBackgroundFill f;
  EXPECT_TRUE(f.LoadFromFile(path, "F"));
  EXPECT_EQ(f.Picture()->Data(), std::string("\x0A\xFF", 2));
}

// "ZZ" is not hex, so the load reports failure. Keys the loader reads before the picture stay
// applied. The picture keeps its old bytes instead of a half-decoded prefix, and the background
// picture, read later, is left untouched.
TEST(FillIniFile, ANonHexCharacterStopsTheLoadKeepingTheKeysRead) {
  const std::string path = TempPath("fill_nohex.ini");
  WriteFile(path,
            "[F]\nColor=255\nRounding=4\nPictureSize=4\nPicture=0AZZ\n"
            "BackgroundPictureSize=2\nBackgroundPicture=41\n");
  TBackgroundFill f;
  f.Picture()->LoadFromStream("old");
  int changes = 0;
  f.SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  EXPECT_FALSE(f.LoadFromFile(path, "F"));
  EXPECT_EQ(f.Color(), TColor(255));
  EXPECT_EQ(f.Rounding(), 4);
  EXPECT_EQ(f.Picture()->Data(), "old");
  EXPECT_TRUE(f.BackGroundPicture()->Empty());  // never reached
  EXPECT_EQ(changes, 1);                        // the values that did change are shown
}

// A length key without its text key leaves both pictures as they were, while the other keys in the
// section still load.
TEST(FillIniFile, APictureLengthWithoutItsTextKeepsThePicture) {
  const std::string path = TempPath("fill_length_only.ini");
  WriteFile(path, "[F]\nColor=255\nPictureSize=6\nBackgroundPictureSize=4\n");
  TBackgroundFill f;
  f.Picture()->LoadFromStream("keep");
  f.BackGroundPicture()->LoadFromStream("back");
  EXPECT_TRUE(f.LoadFromFile(path, "F"));
  EXPECT_EQ(f.Color(), TColor(255));
  EXPECT_EQ(f.Picture()->Data(), "keep");
  EXPECT_EQ(f.BackGroundPicture()->Data(), "back");
}

// Absent keys keep the fill's current values. Numbers wider than a byte keep only their low byte:
// 259 is 256 + 3, giving rounding type 3, and -1 is 0xFF, giving opacity 255. A missing file also
// counts as success and leaves the defaults.
TEST(FillIniFile, MissingKeysKeepTheirValuesAndBytesKeepTheLowByte) {
  const std::string path = TempPath("fill_missing.ini");
  WriteFile(path, "[F]\nAngle=12\nRoundingType=259\nOpacity=-1\n");
  TBackgroundFill f;
  f.SetColor(clRed);
  f.Picture()->LoadFromStream("keep");
  EXPECT_TRUE(f.LoadFromFile(path, "F"));
  EXPECT_EQ(f.Color(), clRed);
  EXPECT_EQ(f.Angle(), 12);
  EXPECT_EQ(f.RoundingType(), TFillRoundingType(3));
  EXPECT_EQ(f.Opacity(), 255);
  EXPECT_EQ(f.Picture()->Data(), "keep");
  TBackgroundFill g;
  EXPECT_TRUE(g.LoadFromFile(TempPath("does_not_exist.ini"), "F"));
  EXPECT_EQ(g.Color(), clSilver);
}

// Unlike an absent key, an empty picture text saved with length 0 is applied on load, so it clears
// the stale bytes.
TEST(FillIniFile, EmptyPicturesSaveAsEmptyTextAndLoadEmpty) {
  const std::string path = TempPath("fill_empty.ini");
  std::remove(path.c_str());
  TBackgroundFill a;
  a.SaveToFile(path, "E");
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("\nPicture=\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPictureSize=0\n"), std::string::npos);
  EXPECT_NE(text.find("\nBackgroundPictureSize=0"), std::string::npos);
  TBackgroundFill b;
  b.Picture()->LoadFromStream("stale");
  EXPECT_TRUE(b.LoadFromFile(path, "E"));
  EXPECT_TRUE(b.Picture()->Empty());
  EXPECT_TRUE(b.BackGroundPicture()->Empty());
}

// Saving into an open TMemIniFile writes nothing to disk until UpdateFile. rfind at position 0 is
// a starts-with check: the comment and the other section still begin the file. The load then reads
// back from the same in-memory object.
TEST(FillIniFile, WorksOnAnOpenIniObjectAndKeepsOtherLines) {
  const std::string path = TempPath("fill_object.ini");
  WriteFile(path, "; settings\n[Other]\nA=1\n");
  TMemIniFile ini(kx::Utf8ToUtf16(path));
  TBackgroundFill a;
  Customise(a);
  a.SaveToFile(&ini, "Fill");
  ASSERT_TRUE(ini.UpdateFile());
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("; settings\n[Other]\nA=1\n", 0), 0u) << text;
  TBackgroundFill b;
  EXPECT_TRUE(b.LoadFromFile(&ini, "Fill"));
  ExpectSavedPropertiesEqual(a, b);
}

// The clipboard format is registered by name, so asking for the same name again returns the same
// id. The copy is text that names each property as "SaveObject.<name>".
TEST(FillClipboard, CopiesAFillUnderItsOwnFormat) {
  UINT format = FillClipboardFormat();
  ASSERT_NE(format, 0u);
  EXPECT_EQ(format, RegisterClipboardFormatW(u"GDI+ Fill"));
  TBackgroundFill a;
  Customise(a);
  ASSERT_TRUE(a.SaveToClipBoard());
  EXPECT_TRUE(IsClipboardFormatAvailable(format));
  auto bytes = kx::GetClipboardBytes(format);
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find("SaveObject.Color"), std::string::npos) << *bytes;
  TBackgroundFill b;
  int changes = 0;
  b.SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  EXPECT_TRUE(b.LoadFromClipBoard());
  EXPECT_EQ(changes, 1);
  ExpectSavedPropertiesEqual(a, b);
}

TEST(FillClipboard, NoCopyOrABrokenCopyChangesNothing) {
  // Clears the clipboard so the first load finds no copy under the fill's format.
  EmptyClipboard();
  TBackgroundFill f;
  f.SetColor(clRed);
  EXPECT_FALSE(f.LoadFromClipBoard());
  EXPECT_EQ(f.Color(), clRed);
  // A copy under the right format whose object type is unknown and whose value is empty is
  // rejected, and the colour stays as it was.
  ASSERT_TRUE(kx::SetClipboardBytes(FillClipboardFormat(), "object X: TNothing\n  Color = \n"));
  EXPECT_FALSE(f.LoadFromClipBoard());
  EXPECT_EQ(f.Color(), clRed);
  // The explicit length of 10 keeps the leading NUL and the bytes after it. Without it, the string
  // would end at the NUL.
  ASSERT_TRUE(kx::SetClipboardBytes(FillClipboardFormat(), std::string("\0\xFF\x01garbage", 10)));
  EXPECT_FALSE(f.LoadFromClipBoard());
  EXPECT_EQ(f.Color(), clRed);
}

// A copy that breaks after its first lines: the properties before the break must not
// reach the fill.
TEST(FillClipboard, ACopyBrokenPartWayChangesNothingAndRaisesNoChange) {
  TBackgroundFill source;
  Customise(source);
  ASSERT_TRUE(source.SaveToClipBoard());
  std::string text = *kx::GetClipboardBytes(FillClipboardFormat());
  // The unknown property is inserted just before Rounding, which comes after Color. The inserted
  // text ends in four spaces, so the Rounding line keeps its indent and only the new line makes
  // the copy invalid.
  const size_t at = text.find("SaveObject.Rounding");
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_NE(text.find("SaveObject.Color"), std::string::npos);
  ASSERT_LT(text.find("SaveObject.Color"), at);  // read before the break
  text.insert(at, "SaveObject.NoSuchProperty = 1\n    ");
  ASSERT_TRUE(kx::SetClipboardBytes(FillClipboardFormat(), text));

  TBackgroundFill f;
  f.SetColor(clRed);
  f.Picture()->LoadFromStream("keep");
  // A snapshot taken before the handler is attached, used to check afterwards that no saved
  // property of f moved.
  TBackgroundFill before;
  before.Assign(&f);
  int changes = 0;
  f.SetOnChange(TNotifyEvent([&](TObject*) { ++changes; }));
  EXPECT_FALSE(f.LoadFromClipBoard());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.Color(), clRed);
  ExpectSavedPropertiesEqual(before, f);
}

// Offsets, sizes and shadows at the ends of the int range, as an ini section or a
// clipboard copy may hold them: every placement saturates instead of overflowing, nothing
// lands on the surface, and the surface keeps working afterwards.
TEST(FillExtremes, OffsetsAndSizesAtTheEndsOfTheIntRangePaintSafely) {
  // Produces upper-case hex, two digits per byte, in the same form the saver writes.
  auto hexOf = [](const std::string& bytes) {
    const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return hex;
  };
  // A red picture and a blue background picture, encoded as PNG. Any red or blue pixel sampled
  // later means that picture was drawn.
  TestSurface red(6, 6, 0xFF0000), blue(6, 6, 0x0000FF);
  const std::string picture = hexOf(PngBytes(red.get()));
  const std::string background = hexOf(PngBytes(blue.get()));
  const std::string path = TempPath("fill_extremes.ini");
  // Runs both ends of the int range, the three shadow types and every position from top-left to
  // custom. The background mode alternates with the position's parity. The shadow offset is always
  // the largest int, while the other offsets and sizes take the current extreme.
  for (int sign : {1, -1}) {
    const int64_t big =
        sign > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    for (int shadow = 0; shadow < 3; ++shadow) {
      for (int position = ppTopLeft; position <= ppCustom; ++position) {
        const std::string n = std::to_string(big), pos = std::to_string(position);
        WriteFile(path,
                  "[F]\nGradientType=9\nColor=16777215\nBorderColor=0\n"
                  "PicturePosition=" +
                      pos + "\nBackGroundPicturePosition=" + pos + "\nBackGroundPictureMode=" +
                      std::to_string(position % 2) + "\nPictureLeft=" + n + "\nPictureTop=" + n +
                      "\nPictureWidth=" + n + "\nPictureHeight=" + n +
                      "\nBackGroundPictureLeft=" + n + "\nBackGroundPictureTop=" + n +
                      "\nShadowOffset=2147483647" + "\nRounding=" + n +
                      "\nPictureSize=" + std::to_string(picture.size()) + "\nPicture=" + picture +
                      "\nBackgroundPictureSize=" + std::to_string(background.size()) +
                      "\nBackgroundPicture=" + background + "\n");
        const std::string where =
            "position " + pos + ", shadow " + std::to_string(shadow) + ", offsets " + n;
        TBackgroundFill f;
        // Shadow type, picture size mode and aspect ratio are set before the load, because the
        // section does not hold them and the load keeps their values.
        f.SetShadowType(TShadowType(shadow));
        f.SetPictureSize(psCustom);
        f.SetPictureAspectRatio(true);
        ASSERT_TRUE(f.LoadFromFile(path, "F"));
        // Confirms the extreme value was loaded unchanged, so the painting below really uses it.
        ASSERT_EQ(f.PictureLeft(), big);
        ASSERT_FALSE(f.Picture()->Empty());
        TestSurface s(64, 48, 0x00FF00);
        TGPGraphics g(s.get());
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        f.Fill(&g, TGPRectF{2, 2, 60, 44});
        // The fill rectangle starts at 2,2, so the 2x2 square at the origin lies outside it.
        // Reading cyan back at 1,1 shows the graphics object still draws after the extreme fill.
        TGPSolidBrush cyan(0xFF00FFFF);
        EXPECT_EQ(g.FillRectangle(&cyan, TGPRectF{0, 0, 2, 2}), Ok);
        EXPECT_EQ(s.Rgb(1, 1), 0x00FFFFu) << "the surface stopped working: " << where;
        // No picture lands on the surface; the tiled texture is the body itself.
        for (int y = 0; y < 48; y += 3)
          for (int x = 0; x < 64; x += 3) {
            ASSERT_NE(s.Rgb(x, y), 0xFF0000u)
                << "the picture at " << x << "," << y << ", " << where;
            // When the position is tiled, blue is expected, so only the red check applies.
            if (position != ppTiled) {
              ASSERT_NE(s.Rgb(x, y), 0x0000FFu)
                  << "the background picture at " << x << "," << y << ", " << where;
            }
          }
      }
    }
  }
}

// The same extreme values travel through a clipboard copy instead of an ini section.
TEST(FillExtremes, AClipboardCopyWithExtremeOffsetsLoadsAndPaintsSafely) {
  TBackgroundFill source;
  source.SetPictureLeft(std::numeric_limits<int>::max());
  source.SetPictureTop(std::numeric_limits<int>::min());
  source.SetPictureSize(psCustom);
  source.SetPictureWidth(std::numeric_limits<int>::max());
  source.SetPictureHeight(std::numeric_limits<int>::max());
  source.SetShadowOffset(std::numeric_limits<int>::max());
  source.SetPicturePosition(ppBottomRight);
  TestSurface red(6, 6, 0xFF0000);
  source.Picture()->LoadFromStream(PngBytes(red.get()));
  ASSERT_TRUE(source.SaveToClipBoard());
  TBackgroundFill f;
  ASSERT_TRUE(f.LoadFromClipBoard());
  // Both values arrive unchanged, so the Fill call below paints with the extremes themselves.
  EXPECT_EQ(f.PictureLeft(), std::numeric_limits<int>::max());
  EXPECT_EQ(f.ShadowOffset(), std::numeric_limits<int>::max());
  TestSurface s(64, 48, 0x00FF00);
  TGPGraphics g(s.get());
  f.Fill(&g, TGPRectF{2, 2, 60, 44});
  for (int y = 0; y < 48; y += 3)
    for (int x = 0; x < 64; x += 3)
      ASSERT_NE(s.Rgb(x, y), 0xFF0000u) << "a picture at " << x << "," << y;
}

}  // namespace
