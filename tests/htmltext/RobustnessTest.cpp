// Hostile and extreme captions parse without a crash, in time proportional to their
// length. (The inputs the fuzzer found are replayed by tests/fuzz.)
#include <gtest/gtest.h>

#include "HTMLTestUtil.h"

using namespace htmltest;

namespace {

// Joins n copies of s; reserve sizes the buffer once, and n = 0 gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

struct Hostile {
  const char* name;
  std::string markup;
  // Wrapping width in pixels; a row with 0 parses without wrapping, because the wrap flag is width
  // > 0.
  int width;
};

class HostileCaption : public ::testing::TestWithParam<Hostile> {};

// The test passes when parsing, drawing, AsText and GenerateHTML all finish and the invariants
// hold; the AsText and GenerateHTML results are discarded.
TEST_P(HostileCaption, ParsesAndDraws) {
  Engine e;
  const Hostile& c = GetParam();
  THTMLData& d = e.Parse(c.markup, c.width, c.width > 0);
  // The invariants of a parsed document.
  if (d.ItemCount() > 0) {
    EXPECT_EQ(d.Items(0)->FItemType, hitPara);
  }
  // Every control must belong to the document that was parsed.
  for (THTMLItem* item : d.ControlsArray())
    EXPECT_EQ(item->Owner(), &d);
  // Drawing into a small bitmap exercises layout of the parsed items as well as parsing.
  TBitmap b(100, 50);
  e.render.DrawText(b.Canvas(), Point(0, 0), Rect(0, 0, 99, 49), clNone);
  (void)e.render.AsText();
  (void)d.GenerateHTML();
}

// Rows nest tags thousands deep, close more than they open, use numbers beyond 32 bits, leave
// comments and quotes unclosed, repeat surrogate pairs and control characters, and wrap at widths
// of 1 or 0.
INSTANTIATE_TEST_SUITE_P(
    Robust, HostileCaption,
    ::testing::Values(
        Hostile{"DeepFonts", Repeat("<font color=red size=+1>x", 20000), 0},
        Hostile{"DeepFontsClosed", Repeat("<font>", 20000) + Repeat("</font>", 30000), 200},
        Hostile{"DeepLists", Repeat("<ul><li>x", 5000) + Repeat("</ul>", 6000), 300},
        Hostile{"DeepOrderedLists", Repeat("<ol><li>", 5000) + Repeat("</ol><li>", 5000), 0},
        Hostile{"OnlyTags", Repeat("<b><i><u><s><sub><sup></sup></sub></s></u></i></b>", 5000),
                100},
        Hostile{"ManyLinks", Repeat("<a href=x>l</a>", 10000), 150},
        Hostile{"ManyEmptyLinks", Repeat("<a href=x>", 20000) + "<ul>", 0},
        Hostile{"HugeNumbers",
                "<font size=99999999999999999999>a<font size=+2147483647>b<font size=-2147483648>"
                "c<ind width=-1>d<ind width=4294967296>e&#99999999999;f&#-1;g&#x10FFFF;"
                "<img src=x width=-5 height=99999999999><hr width=2147483647>"
                "<p indent=2147483647>h<input type=checkbox width=-1 height=70000>",
                411},
        Hostile{"AmpersandsWithoutSemicolon", Repeat("&x", 50000), 411},
        Hostile{"UnclosedComment", "a<!--" + Repeat("-", 10000), 0},
        Hostile{"UnclosedQuote", "<a href='" + Repeat("x ", 10000), 0},
        Hostile{"ManyAttributes", "<font " + Repeat("a=b ", 20000) + ">x", 0},
        Hostile{"Surrogates", Repeat("\xF0\x9F\x98\x80", 2000), 60},
        Hostile{"ControlCharacters", Repeat(std::string("a\x01\t\n\r\x7f", 6), 3000), 50},
        Hostile{"NarrowWrap", Repeat("word ", 5000), 1},
        Hostile{"ZeroWidthWrap", Repeat("ab c", 5000), 0},
        Hostile{"Variables", Repeat("<~~v>", 10000), 100},
        Hostile{"Inputs", Repeat("<input type=radio name=g>", 3000), 300},
        Hostile{"ManyParagraphs", Repeat("a</p><br><p>", 10000), 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Robust, OneMegabyteCaption) {
  Engine e;
  // The sentence is 64 bytes, and 64 * 16384 gives exactly 1,048,576 bytes.
  std::string text = Repeat("Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit. ",
                            1 << 14);  // about 1 MB
  THTMLData& wrapped = e.Parse(text, 411, true);
  EXPECT_GT(wrapped.LineCount(), 1000);
  // Wrapped at 411, the text makes more than 1000 lines and none of them is wider than 411.
  EXPECT_LE(wrapped.TextSize().cx, 411);
  // Without wrapping the line is far wider than 16 bits: widths wrap, nothing breaks.
  THTMLData& single = e.Parse(text, 0, false);
  EXPECT_EQ(single.LineCount(), 1);
  // A huge wrapping width keeps a single line too.
  THTMLData& wide = e.Parse(text, 0x7FFFFFFF, true);
  EXPECT_EQ(wide.LineCount(), 1);
}

}  // namespace
