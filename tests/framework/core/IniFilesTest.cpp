/*
 * Tests the ini classes TMemIniFile and TIniFile. They cover reading profile-style text with
 * lookups that ignore case, edits that leave every other line byte for byte as it was, refusal of
 * writes that would break the structure, typed reads and round trips through a file. The IniFiles
 * fixture gives each test its own temporary path and removes it in TearDown. Write and Read move
 * raw bytes, and Name hands the path to the ini classes as UTF-16. A TMemIniFile built with an
 * empty name works only in memory through SetText and Text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/core/IniFiles.h"
#include "platform/kernel/Unicode.h"

namespace fs = std::filesystem;

namespace {

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name both go into the file name, so parallel runs and different
    // tests never share a file.
    path_ = fs::temp_directory_path() /
            ("kx-ini-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
  }
  void TearDown() override { fs::remove(path_); }
  // Binary mode keeps line endings exactly as given, which the byte-exact expectations depend on.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  TUnicodeString Name() const { return kx::Utf8ToUtf16(path_.string()); }
  fs::path path_;
};

// The sample holds a comment before any section, spaces around a key and a value, a quoted value,
// a comment and a duplicate key inside a section, a blank line, and a second section whose name
// differs from the first only in case.
const char* const kSample =
    "; settings of the fill\n"
    "top=level\n"
    "[Fill]\n"
    "  Color = 255 \n"
    "Name=\"quoted value\"\n"
    "; a comment inside\n"
    "Color=ignored duplicate\n"
    "\n"
    "[Other]\n"
    "Flag=1\n"
    "[fill]\n"
    "Late=never seen\n";

}  // namespace

TEST_F(IniFiles, ReadsWithProfileSemantics) {
  TMemIniFile ini(u"");
  ini.SetText(kSample);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"Fill", u"Color", u"255"},          // trimmed
      {u"FILL", u"color", u"255"},          // case-insensitive, first occurrence
      {u"Fill", u"Name", u"quoted value"},  // quotes removed
      {u"Fill", u"Late", u"<default>"},     // a second [fill] section does not count
      {u"Other", u"Flag", u"1"},
      {u"Fill", u"; a comment inside", u"<default>"},
      {u"Missing", u"Color", u"<default>"},
      {u"", u"top", u"<default>"},  // lines before the first section belong to none
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, u"<default>"), c.value)
        << kx::Utf16ToUtf8(c.section) << "/" << kx::Utf16ToUtf8(c.key);
  EXPECT_TRUE(ini.SectionExists(u"other"));
  EXPECT_FALSE(ini.SectionExists(u"Nope"));
  EXPECT_TRUE(ini.ValueExists(u"fill", u"NAME"));
  // The duplicate Color is listed once, and the comment line is not a key.
  EXPECT_EQ(ini.ReadSection(u"Fill"), (std::vector<TUnicodeString>{u"Color", u"Name"}));
  // The later [fill] adds no second entry, and the key before the first header gives no nameless
  // section.
  EXPECT_EQ(ini.ReadSections(), (std::vector<TUnicodeString>{u"Fill", u"Other"}));
}

TEST_F(IniFiles, UpdatesInPlaceAndKeepsOtherLines) {
  TMemIniFile ini(u"");
  ini.SetText(kSample);
  // Only the first Color line is rewritten, in the plain key=value form without the old spaces.
  // The new key goes after the section's last non-blank line, and a new section is appended after
  // a blank line.
  EXPECT_TRUE(ini.WriteString(u"fill", u"COLOR", u"128"));
  EXPECT_TRUE(ini.WriteString(u"Fill", u"New", u"x"));
  EXPECT_TRUE(ini.WriteInteger(u"Added", u"N", -5));
  EXPECT_EQ(ini.Text(),
            "; settings of the fill\n"
            "top=level\n"
            "[Fill]\n"
            "Color=128\n"
            "Name=\"quoted value\"\n"
            "; a comment inside\n"
            "Color=ignored duplicate\n"
            "New=x\n"
            "\n"
            "[Other]\n"
            "Flag=1\n"
            "[fill]\n"
            "Late=never seen\n"
            "\n"
            "[Added]\n"
            "N=-5\n");
}

TEST_F(IniFiles, UntouchedLinesKeepTheirBytes) {
  TMemIniFile ini(u"");
  // The line endings are mixed and the last line has no terminator.
  ini.SetText("[A]\r\nx=1\ny=2\r\r\nlast");
  EXPECT_TRUE(ini.WriteString(u"A", u"x", u"9"));
  EXPECT_TRUE(ini.WriteString(u"B", u"z", u"3"));
  // Changed lines keep their own ending (x=9 keeps \n). The lines added here end in \r\n, as the
  // first line does, and the unterminated last line gets one too.
  EXPECT_EQ(ini.Text(), "[A]\r\nx=9\ny=2\r\r\nlast\r\n\r\n[B]\r\nz=3\r\n");
}

TEST_F(IniFiles, EraseSectionAndDeleteKey) {
  TMemIniFile ini(u"");
  ini.SetText("[A]\nx=1\n; note\n[B]\ny=2\nz=3\n");
  // Erasing ignores case and removes the header, the keys and the comment in that section.
  EXPECT_TRUE(ini.EraseSection(u"a"));
  EXPECT_TRUE(ini.DeleteKey(u"B", u"Y"));
  // A missing key reports false and changes nothing.
  EXPECT_FALSE(ini.DeleteKey(u"B", u"nope"));
  EXPECT_EQ(ini.Text(), "[B]\nz=3\n");
}

TEST_F(IniFiles, WritesThatWouldBreakTheFileAreRefused) {
  TMemIniFile ini(u"");
  ini.SetText("[A]\nx=1\n");
  // Each case would add a line, turn a key into a key=value pair or a header, or end a section
  // name early, so each one is refused.
  EXPECT_FALSE(ini.WriteString(u"A", u"k", u"line\nbreak"));
  EXPECT_FALSE(ini.WriteString(u"A", u"k=v", u"1"));
  EXPECT_FALSE(ini.WriteString(u"A", u"", u"1"));
  EXPECT_FALSE(ini.WriteString(u"A", u"[B]", u"1"));
  EXPECT_FALSE(ini.WriteString(u"A]", u"k", u"1"));
  EXPECT_FALSE(ini.WriteString(u"A\r\n[B", u"k", u"1"));
  // Refused writes leave the text untouched.
  EXPECT_EQ(ini.Text(), "[A]\nx=1\n");
}

TEST_F(IniFiles, TypedValues) {
  TMemIniFile ini(u"");
  // $1F is hex and gives 31, and 0x10 gives 16. "12abc" has trailing junk and 99999999999 does not
  // fit an int, so both give the default.
  ini.SetText(
      "[N]\ndec=42\nneg=-7\nhex=$1F\nchex=0x10\nbad=12abc\nbig=99999999999\nt=1\nf=0\nfl=2.5\n");
  struct Case {
    const char16_t* key;
    int value;
  } cases[] = {{u"dec", 42}, {u"neg", -7}, {u"hex", 31},    {u"chex", 16},
               {u"bad", -1}, {u"big", -1}, {u"missing", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadInteger(u"N", c.key, -1), c.value);
  EXPECT_TRUE(ini.ReadBool(u"N", u"t", false));
  EXPECT_FALSE(ini.ReadBool(u"N", u"f", true));
  EXPECT_TRUE(ini.ReadBool(u"N", u"missing", true));
  EXPECT_EQ(ini.ReadFloat(u"N", u"fl", 0), 2.5);
  EXPECT_EQ(ini.ReadFloat(u"N", u"bad", 1.5), 1.5);
  // Reading back exactly 0.1 shows the written text carries enough digits for the double to round
  // trip.
  ini.WriteFloat(u"N", u"w", 0.1);
  EXPECT_EQ(ini.ReadFloat(u"N", u"w", 0), 0.1);
}

TEST_F(IniFiles, MemIniFileWritesOnUpdateAndKeepsLineEndings) {
  // The file starts with a UTF-8 byte order mark and uses CRLF endings.
  Write("\xEF\xBB\xBF[A]\r\nx=1\r\n");
  TMemIniFile ini(Name());
  EXPECT_EQ(ini.ReadString(u"A", u"x", u""), u"1");
  ini.WriteString(u"A", u"y", u"\u00E4");
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\r\nx=1\r\n");  // nothing written yet
  EXPECT_TRUE(ini.Modified());
  EXPECT_TRUE(ini.UpdateFile());
  // The byte order mark is kept, the new line ends in CRLF, and the value ä is stored as UTF-8 C3
  // A4.
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=\xC3\xA4\r\n");
}

TEST_F(IniFiles, IniFileWorksOnTheFileItself) {
  TIniFile ini(Name());
  EXPECT_EQ(ini.ReadString(u"A", u"x", u"none"), u"none");
  EXPECT_TRUE(ini.WriteString(u"A", u"x", u"1"));
  // A new file made by TIniFile gets plain \n endings.
  EXPECT_EQ(Read(), "[A]\nx=1\n");
  Write("[A]\nx=changed elsewhere\n");
  // The value written by another writer is seen at once, so TIniFile reads the file again rather
  // than keeping a copy.
  EXPECT_EQ(ini.ReadString(u"A", u"x", u""), u"changed elsewhere");
  EXPECT_TRUE(ini.EraseSection(u"A"));
  // Erasing the only section leaves an empty file.
  EXPECT_EQ(Read(), "");
}

TEST_F(IniFiles, UnwritableFileReportsFailure) {
  // The directory does not exist, so saving fails and reports false instead of throwing.
  TMemIniFile ini(u"/nonexistent-dir/kx.ini");
  ini.WriteString(u"A", u"x", u"1");
  EXPECT_FALSE(ini.UpdateFile());
  TIniFile direct(u"/nonexistent-dir/kx.ini");
  EXPECT_FALSE(direct.WriteString(u"A", u"x", u"1"));
}
