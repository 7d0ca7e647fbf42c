// The markup parser: markup in, item list out.
#include <gtest/gtest.h>

#include "HTMLTestUtil.h"
#include "htmltext/HTMLParser.h"

using namespace htmltest;

namespace {

// One row of the markup table: a test name, the markup fed to the parser, and the expected item
// signatures in document order. Signatures give the item kind, the quoted text of a character run,
// then the style letters B, I, U and S that are set on it.
struct Case {
  const char* name;
  const char* markup;
  std::vector<std::string> items;
};

// Value-parameterised fixture, so each kCases row runs and reports as its own test.
class ParserTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParserTable, GivesTheItems) {
  // A fresh Engine per row keeps state from leaking between rows; ListNumberSurvivesBetweenParses
  // shows that list numbering carries across parses of one Engine.
  Engine e;
  const Case& c = GetParam();
  // The whole signature list is compared at once, and the markup is streamed into the failure
  // message so a failing row shows its input.
  EXPECT_EQ(Signatures(e.Parse(c.markup)), c.items) << c.markup;
}

// Every non-empty result starts with "Para", and markup made only of empty tags gives no items at
// all. The rows pin edge cases: "<br/>" is an unknown tag but "<br />" breaks; spaces collapse
// only inside one run, so "a " and " b" keep their spaces; "&nbsp;" keeps doubled spaces while
// "&#32;" collapses; "&" with no ";" stays literal, but "a&b c;d" takes "b c" as an unknown entity
// name and drops it; "\r\n" is dropped while a lone "\n" stays in the text.
const Case kCases[] = {
    {"Empty", "", {}},
    {"OnlyEmptyTags", "<b></b><i></i><font></font>", {}},
    {"PlainText", "abc", {"Para", "Char\"abc\""}},
    {"TagCaseIgnored", "<B>x</B>y", {"Para", "Char\"x\" B", "Char\"y\""}},
    {"LowerCaseTag", "<b>x</b>y", {"Para", "Char\"x\" B", "Char\"y\""}},
    {"SlashBrIsUnknown", "a<br/>b", {"Para", "Char\"ab\""}},
    {"SpacedSlashBrBreaks", "a<br />b", {"Para", "Char\"a\"", "Break", "Char\"b\""}},
    {"SpacesCollapse", "a  b", {"Para", "Char\"a b\""}},
    {"CollapseLooksAtRunOnly", "a <b> b</b>", {"Para", "Char\"a \"", "Char\" b\" B"}},
    {"NbspKeepsSpaces", "a&nbsp;&nbsp;b", {"Para", "Char\"a  b\""}},
    {"NumericSpacesCollapse", "x&#32;&#32;y", {"Para", "Char\"x y\""}},
    {"EntitiesLtGt", "&lt;b&gt;", {"Para", "Char\"<b>\""}},
    {"EntityNameLowered", "&Auml;&auml;", {"Para", "Char\"\xC3\xA4\xC3\xA4\""}},
    {"UumlNotInTable", "x&uuml;y", {"Para", "Char\"xy\""}},
    {"Euro", "&euro;", {"Para", "Char\"\xE2\x82\xAC\""}},
    {"UnknownEntity", "x&bogus;y", {"Para", "Char\"xy\""}},
    {"AmpersandWithoutSemicolon", "a&b", {"Para", "Char\"a&b\""}},
    {"EntityNameUpToSemicolon", "a&b c;d", {"Para", "Char\"ad\""}},
    {"AmpersandBeforeSpace", "a & b", {"Para", "Char\"a & b\""}},
    {"HexNumericEntity", "&#x41;&#66;", {"Para", "Char\"AB\""}},
    {"ZeroEntityAddsNothing", "a&#0;b", {"Para", "Char\"ab\""}},
    {"CommentDropped", "a<!-- hidden -->b", {"Para", "Char\"ab\""}},
    {"ShortestComment", "<!--->x", {"Para", "Char\"x\""}},
    {"OpenCommentDropsRest", "x<!-- open", {"Para", "Char\"x\""}},
    {"UnterminatedTag", "x<", {"Para", "Char\"x\""}},
    {"UnterminatedTagName", "x<b", {"Para", "Char\"x\""}},
    {"CarriageReturnLineFeedDropped", "a\r\nb", {"Para", "Char\"ab\""}},
    {"LoneLineFeedKept", "a\nb", {"Para", "Char\"a\nb\""}},
    {"GreaterThanOutsideTag", "a>b", {"Para", "Char\"a>b\""}},
    {"HtmlTagNoEffect", "<html>a</html>", {"Para", "Char\"a\""}},
    {"StylesNest",
     "<b>a<i>b<u>c<s>d</s></u></i></b>",
     {"Para", "Char\"a\" B", "Char\"b\" BI", "Char\"c\" BIU", "Char\"d\" BIUS"}},
    {"StrongEmStrikeout",
     "<strong>a</strong><em>b</em><strikeout>c</strikeout>",
     {"Para", "Char\"a\" B", "Char\"b\" I", "Char\"c\" S"}},
    {"VarSetsBoldItalic",
     "<var>a</var><cite>b</cite>c",
     {"Para", "Char\"a\" BI", "Char\"b\" BI", "Char\"c\""}},
    {"Paragraphs", "<p>a</p><p>b</p>", {"Para", "Char\"a\"", "Para", "Para", "Char\"b\"", "Para"}},
    {"ClosedParagraphBreakParagraph",
     "text</p><br><p>more",
     {"Para", "Char\"text\"", "Para", "Break", "Char\"more\""}},
    {"BulletList",
     "<ul><li>a<li>b</ul>c",
     {"Para", "UL", "LI", "Char\"a\"", "LI", "Char\"b\"", "Break", "Char\"c\""}},
    {"ListItemTakesBreakPlace", "a<br><li>b", {"Para", "Char\"a\"", "LI", "Char\"b\""}},
    {"ListOnEmptyLineReplacesIt",
     "a<br><ul><li>b</ul>",
     {"Para", "Char\"a\"", "UL", "LI", "Char\"b\"", "Break"}},
    {"LinkRun", "<a href=x>link</a> more", {"Para", "Char\"\"", "Char\"link\" U", "Char\" more\""}},
    {"EmptyLink", "<a href=x></a>", {"Para", "Char\"\""}},
    {"LinkWithoutAttributesIgnored", "<a>x</a>", {"Para", "Char\"x\""}},
    {"StrayBulletListCloseIsIgnored",
     "Intro</ul>Hello world",
     {"Para", "Char\"IntroHello world\""}},
    {"StrayNumberedListCloseIsIgnored",
     "a</ol>b<br>c",
     {"Para", "Char\"ab\"", "Break", "Char\"c\""}},
    {"ExtraListCloseIsIgnored",
     "<ul><li>a</ul></ul>b",
     {"Para", "UL", "LI", "Char\"a\"", "Break", "Char\"b\""}},
    {"Rule", "a<hr>b", {"Para", "Char\"a\"", "Break", "HR", "Break", "Char\"b\""}},
    {"Indent", "a<ind width=20>b", {"Para", "Char\"a\"", "Indent", "Char\"b\""}},
    {"IndentNeedsWidth", "a<ind>b<ind width=''>c", {"Para", "Char\"abc\""}},
    {"ImageNeedsSource", "a<img>b<img src=''>c", {"Para", "Char\"abc\""}},
    {"Image", "a<img src=pic.png>b", {"Para", "Char\"a\"", "Bitmap\"pic.png\"", "Char\"b\""}},
    {"Variable", "<~~name>", {"Para", "Var\"~~\"", "Char\" \""}},
    {"VariableWithSpace", "<~~ name>", {"Para", "Var\"~~\"", "Char\" \""}},
    {"UnknownInputKind", "a<input type=text>b", {"Para", "Char\"ab\""}},
    {"CheckBox", "a<input type=checkbox>b", {"Para", "Char\"a\"", "Input", "Char\"b\""}},
    {"UnknownControlClass", "a<control controlclass=TNothing>b", {"Para", "Char\"ab\""}},
    {"CrossedTags",
     "Kostenlose<br><b>Vollversion <font size=22>Parvel</b></font>",
     {"Para", "Char\"Kostenlose\"", "Break", "Char\"Vollversion \" B", "Char\"Parvel\" B"}},
};

// The row name becomes the test name, so each name must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Markup, ParserTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- font sizes and colours

struct FontCase {
  // Markup is always one font tag followed by "x".
  const char* markup;
  // Expected FontHeight of the "x" run.
  int height;
  TColor color;
  // Expected FFntCnt of the run; in the rows it is 1 whenever a color or bgcolor attribute is
  // given, even an unreadable one, and 0 for size or face alone.
  int fntCnt;
};

class FontTable : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontTable, SetsHeightColourAndCount) {
  Engine e;  // default height -13, colour black
  const FontCase& c = GetParam();
  // A font tag plus "x" gives exactly a Para at index 0 and the run at index 1; the count is
  // asserted first so Items(1) is valid.
  THTMLData& d = e.Parse(c.markup);
  ASSERT_EQ(d.ItemCount(), 2) << c.markup;
  const THTMLItem* run = d.Items(1);
  EXPECT_EQ(run->FontHeight, c.height) << c.markup;
  EXPECT_EQ(run->FontColor, c.color) << c.markup;
  EXPECT_EQ(run->FFntCnt, c.fntCnt) << c.markup;
}

// Rows for size: a bare number or one with "px" (even quoted as "9 px") is taken as given; text or
// a number beyond 32 bits leaves the default -13; "$10" is read as hex 16, as in IntegerRule. Rows
// for colour: names in any case, with or without the "cl" prefix, and "#RRGGBB" are read; a bare
// number, a bad "#" value or an unknown name leaves black, and bgcolor does not touch FontColor.
INSTANTIATE_TEST_SUITE_P(Font, FontTable,
                         ::testing::Values(FontCase{"<font size=22>x", 22, clBlack, 0},
                                           FontCase{"<font size=3>x", -28, clBlack, 0},
                                           FontCase{"<font size=+2>x", -16, clBlack, 0},
                                           FontCase{"<font size=-1>x", -12, clBlack, 0},
                                           FontCase{"<font size=12px>x", 12, clBlack, 0},
                                           FontCase{"<font size='9 px'>x", 9, clBlack, 0},
                                           FontCase{"<font size=abc>x", -13, clBlack, 0},
                                           FontCase{"<font size=99999999999>x", -13, clBlack, 0},
                                           FontCase{"<font size=$10>x", 16, clBlack, 0},
                                           FontCase{"<font color=red>x", -13, clRed, 1},
                                           FontCase{"<font color=clRed>x", -13, clRed, 1},
                                           FontCase{"<font color=RED>x", -13, clRed, 1},
                                           FontCase{"<font color=#FF0000>x", -13, clRed, 1},
                                           FontCase{"<font color='#00ff00'>x", -13, clLime, 1},
                                           FontCase{"<font color=255>x", -13, clBlack, 1},
                                           FontCase{"<font color=#xyz>x", -13, clBlack, 1},
                                           FontCase{"<font color=btnface>x", -13, clBtnFace, 1},
                                           FontCase{"<font color=nosuch>x", -13, clBlack, 1},
                                           FontCase{"<font bgcolor=red>x", -13, clBlack, 1},
                                           FontCase{"<font face=Arial>x", -13, clBlack, 0}));

TEST(Parser, FontEndRestoresColourAndCount) {
  Engine e;
  // Items: 0 Para, 1 "a" inside the font, 2 "b" after it.
  THTMLData& d = e.Parse("<font color=red>a</font>b");
  ASSERT_EQ(Signatures(d), (std::vector<std::string>{"Para", "Char\"a\"", "Char\"b\""}));
  // Inside the tag the run has the colour and a count of one; after "</font>" both return to black
  // and zero.
  EXPECT_EQ(d.Items(1)->FontColor, clRed);
  EXPECT_EQ(d.Items(1)->FFntCnt, 1);
  EXPECT_EQ(d.Items(2)->FontColor, clBlack);
  EXPECT_EQ(d.Items(2)->FFntCnt, 0);
}

TEST(Parser, UnmatchedFontEndChangesNothing) {
  Engine e;
  // A "</font>" with no opening tag leaves height, colour and count at the defaults.
  THTMLData& d = e.Parse("a</font>b");
  ASSERT_EQ(Signatures(d), (std::vector<std::string>{"Para", "Char\"a\"", "Char\"b\""}));
  EXPECT_EQ(d.Items(2)->FontHeight, -13);
  EXPECT_EQ(d.Items(2)->FontColor, clBlack);
  EXPECT_EQ(d.Items(2)->FFntCnt, 0);
}

TEST(Parser, FaceAndBackgroundGoIntoTheRun) {
  Engine e;
  // Both face and name are given; the expected FFontRef is the name value, and after "</font>" it
  // returns to the default "Verdana" while FontBgColor returns to clNone.
  THTMLData& d = e.Parse("<font face=Arial name=Courier bgcolor=#0000FF>x</font>y");
  EXPECT_EQ(d.Items(1)->FFontRef, u"Courier");
  EXPECT_EQ(d.Items(1)->FontBgColor, clBlue);
  EXPECT_EQ(d.Items(2)->FFontRef, u"Verdana");
  EXPECT_EQ(d.Items(2)->FontBgColor, clNone);
}

TEST(Parser, ClosingBoldKeepsABoldDefault) {
  Engine e;
  // A default style of bold changes what "</b>" goes back to.
  e.Data().SetDefaultStyle({fsBold});
  THTMLData& d = e.Parse("<b>x</b>y");
  EXPECT_EQ(Signatures(d), (std::vector<std::string>{"Para", "Char\"x\" B", "Char\"y\" B"}));
  // var sets bold and italic; italic is not in the default, so closing clears both.
  THTMLData& v = e.Parse("<var>x</var>y");
  EXPECT_EQ(Signatures(v), (std::vector<std::string>{"Para", "Char\"x\" BI", "Char\"y\""}));
}

TEST(Parser, SubscriptAndSuperscriptBits) {
  Engine e;
  // Items: 0 Para, 1 "a", 2 "b" in sub, 3 "c" in sup, 4 "d".
  THTMLData& d = e.Parse("a<sub>b</sub><sup>c</sup>d");
  // The count is checked before indexing up to Items(4).
  ASSERT_EQ(d.ItemCount(), 5);
  EXPECT_TRUE(d.Items(2)->IsSub());
  EXPECT_TRUE(d.Items(3)->IsSuper());
  EXPECT_FALSE(d.Items(4)->IsSub() || d.Items(4)->IsSuper());
}

TEST(Parser, ClosedParagraphMarkTravels) {
  Engine e;
  // Items: 0 Para, 1 "text", 2 Para from "</p>", 3 Break, 4 "more"; the same order as the
  // ClosedParagraphBreakParagraph row.
  THTMLData& d = e.Parse("text</p><br><p>more");
  ASSERT_EQ(d.ItemCount(), 5);
  EXPECT_TRUE(d.Items(2)->FBoolState & hbsParaClosed);   // the "/p" paragraph
  EXPECT_FALSE(d.Items(3)->FBoolState & hbsParaClosed);  // cleared by "p"
  EXPECT_TRUE(d.Items(4)->FBoolState & hbsParaClosed);   // the run still carries it
}

TEST(Parser, ParagraphAlignmentAndIndent) {
  Engine e;
  // Alignment values expected: 1 for "center", 2 for "RIGHT" (case is ignored), and 0 for the
  // unknown "bogus".
  THTMLData& d = e.Parse("<p align=center>a<br>b<p align=RIGHT indent=7>c<p align=bogus>d");
  // The cast is valid only for the Para and Break items; the signature assertion below makes sure
  // indexes 0, 2, 4 and 6 are those kinds.
  auto align = [&](int i) { return static_cast<THTMLBreakItem*>(d.Items(i))->Alignment(); };
  ASSERT_EQ(Signatures(d), (std::vector<std::string>{"Para", "Char\"a\"", "Break", "Char\"b\"",
                                                     "Para", "Char\"c\"", "Para", "Char\"d\""}));
  EXPECT_EQ(align(0), 1);
  EXPECT_EQ(align(2), 1);  // a break keeps the alignment of its line
  EXPECT_EQ(align(4), 2);
  EXPECT_EQ(d.Items(4)->FIndent, 7);
  EXPECT_EQ(d.Items(5)->FIndent, 7);  // the run inherits the paragraph's indent
  EXPECT_EQ(align(6), 0);
}

TEST(Parser, ListsNumberAndIndent) {
  Engine e;
  // Two ordered items and one bullet item, each list one level deep.
  THTMLData& d = e.Parse("<ol><li>a<li>b</ol><ul><li>c</ul>");
  std::vector<int> nums, levels;
  for (int i = 0; i < d.ItemCount(); ++i) {
    // Only list items are collected, in document order.
    if (d.Items(i)->FItemType != hitLI) continue;
    nums.push_back(static_cast<THTMLBreakItem*>(d.Items(i))->FListItemN);
    levels.push_back(static_cast<THTMLBreakItem*>(d.Items(i))->FListLevel);
  }
  // Ordered items number from 1; the bullet item has -1 as its number.
  EXPECT_EQ(nums, (std::vector<int>{1, 2, -1}));
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 1}));
  // One list level of indent is the default font's tmMaxCharWidth.
  const int maxw = e.Metrics().tmMaxCharWidth;
  EXPECT_EQ(d.Items(1)->FIndent, maxw);               // the OL item
  EXPECT_EQ(d.Items(3)->FIndent, maxw);               // "a"
  EXPECT_EQ(d.Items(d.ItemCount() - 1)->FIndent, 0);  // the break after the list
}

// Closing a list returns to the indent in force where the list began, whatever the fonts
// inside it; the indent never goes below that.
struct ListCloseCase {
  const char* name;
  const char* markup;
  int levels;  // expected indent of the last item: list levels of the default font ...
  int extra;   // ... plus these pixels
};

class ListClose : public ::testing::TestWithParam<ListCloseCase> {};

// Every item indent must be non-negative, and the last item's indent must equal levels times the
// default font's tmMaxCharWidth plus extra. For example, NestedInnerClose expects 1 * level + 0,
// since one list is still open, and ParagraphIndentKept expects 0 * level + 20.
TEST_P(ListClose, ReturnsToTheIndentWhereTheListBegan) {
  Engine e;
  const ListCloseCase& c = GetParam();
  THTMLData& d = e.Parse(c.markup);
  const int level = e.Metrics().tmMaxCharWidth;
  for (int i = 0; i < d.ItemCount(); ++i)
    EXPECT_GE(d.Items(i)->FIndent, 0) << i;
  EXPECT_EQ(d.Items(d.ItemCount() - 1)->FIndent, c.levels * level + c.extra);
  // No line width wraps around 16 bits.
  EXPECT_LT(d.TextSize().cx, 1000);
}

// Rows close lists after the font size changed inside an item, close more lists than were opened,
// close a "<ul>" with "</ol>", and nest two lists closing one or both.
INSTANTIATE_TEST_SUITE_P(
    Parser, ListClose,
    ::testing::Values(
        ListCloseCase{"StrayClose", "Intro</ul>Hello world", 0, 0},
        ListCloseCase{"BiggerFontInTheItem", "<ul><li><font size=22>x</ul>after", 0, 0},
        ListCloseCase{"SmallerFontInTheItem", "<ol><li><font size=8>x</ol>after", 0, 0},
        ListCloseCase{"ClosedTwice", "<ul><li>a</ul></ul>b", 0, 0},
        ListCloseCase{"MismatchedKind", "<ul><li><font size=22>a</ol>b", 0, 0},
        ListCloseCase{"ParagraphIndentKept", "<p indent=20><ul><li><font size=22>a</ul>b", 0, 20},
        ListCloseCase{"NestedInnerClose", "<ul><li>a<ul><li><font size=22>b</ul>c", 1, 0},
        ListCloseCase{"NestedBothClosed", "<ul><li>a<ul><li><font size=22>b</ul>c</ul>d", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, ListNumberSurvivesBetweenParses) {
  Engine e;
  // The first parse opens an ordered list and leaves it open.
  e.Parse("<ol><li>a");
  // The second parse has an "<li>" with no "<ol>"; its number 2 shows the Engine keeps list
  // numbering between parses.
  THTMLData& d = e.Parse("<li>b");
  ASSERT_EQ(d.Items(1)->FItemType, hitLI);
  EXPECT_EQ(static_cast<THTMLBreakItem*>(d.Items(1))->FListItemN, 2);
}

TEST(Parser, LinksGoIntoTheControlsList) {
  Engine e;
  // Items: 0 Para, 1 empty run, 2 "link", 3 " more", 4 empty run; the empty link at the end adds
  // no control.
  THTMLData& d = e.Parse("<a href='x'>link</a> more<a href=y></a>");
  ASSERT_EQ(d.ControlsArray().size(), 1u);
  // The single control entry is the same pointer as the link run in the item list.
  EXPECT_EQ(d.ControlsArray()[0], d.Items(2));
  EXPECT_TRUE(d.Items(2)->IsLink());
  EXPECT_EQ(d.Items(2)->FLinkRef, u"x");
  // A link run gets clBlue, and the run after "</a>" is back to black and no longer a link.
  EXPECT_EQ(d.Items(2)->FontColor, clBlue);
  EXPECT_FALSE(d.Items(3)->IsLink());
  EXPECT_EQ(d.Items(3)->FontColor, clBlack);
}

TEST(Parser, AttributeQuotesAndUnnamedTokens) {
  Engine e;
  // Quoted spaces are kept (doubled ones collapse), an unclosed quote is unquoted too.
  THTMLData& d = e.Parse("<a href=\"a  b c\">x</a><a href='open>y</a>");
  EXPECT_EQ(d.Items(2)->FLinkRef, u"a b c");
  EXPECT_EQ(d.Items(4)->FLinkRef, u"open");
}

TEST(Parser, VariablesAskTheHandler) {
  Engine e;
  std::vector<std::u16string> asked;
  e.render.SetOnVariableNeeded(
      THTMLVariableNeededEvent([&](TObject*, const TUnicodeString& name, TUnicodeString& value) {
        asked.push_back(name);
        if (name == u"user") value = u"Ann";
      }));
  // Three name forms: "<~~user>", "<~~ other>" with a space, and "<~~ name=user>" with an
  // attribute.
  THTMLData& d = e.Parse("<~~user> and <~~ other> and <~~ name=user>");
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"user", u"other", u"user"}));
  EXPECT_EQ(A(e.render.AsText()), " and  and  ");  // variables are not plain text
  // Items(1) is the first variable, filled with the handler's value; Items(3) is "other", which
  // got no value and keeps the "~~" text.
  EXPECT_EQ(d.Items(1)->FText, u"Ann");
  EXPECT_EQ(d.Items(3)->FText, u"~~");
}

TEST(Parser, InputItems) {
  Engine e;
  // Four input tags, all of which go into ControlsArray in markup order.
  THTMLData& d = e.Parse(
      "<input type=checkbox name=Agree checked=true value=yes>"
      "<input type=radio name=g1 checked=1 width=20 height=x>"
      "<input type=RADIO name=g1><input type=radio name=g2 width=bad height=30>");
  ASSERT_EQ(d.ControlsArray().size(), 4u);
  // The cast is valid because every control in this markup is an input item.
  auto in = [&](int i) { return static_cast<THTMLInputItem*>(d.ControlsArray()[size_t(i)]); };
  EXPECT_EQ(in(0)->InputType(), itCheckBox);
  // The name is stored lower-cased: "Agree" becomes "agree".
  EXPECT_EQ(in(0)->Name(), u"agree");
  EXPECT_TRUE(in(0)->Checked());
  EXPECT_EQ(in(0)->Value(), u"yes");
  // With no width or height given, both are 17.
  EXPECT_EQ(in(0)->FWidth, 17);
  EXPECT_EQ(in(1)->FWidth, 20);
  EXPECT_EQ(in(1)->FHeight, 17);  // "x" ends the size reading
  EXPECT_TRUE(in(1)->Checked());
  // Radio groups are numbered in FTag by first appearance: g1 is 1 for both of its buttons (the
  // type "RADIO" matches too), and g2 is 2.
  EXPECT_EQ(in(1)->FTag, 1);
  EXPECT_EQ(in(2)->FTag, 1);
  EXPECT_EQ(in(3)->FTag, 2);
  EXPECT_EQ(in(3)->FHeight, 17);  // a bad width stops before the height
  EXPECT_EQ(d.RadioList(), (std::vector<std::u16string>{u"g1", u"g2"}));
}

TEST(Parser, BadCheckedValueEndsInAnEmptyDocument) {
  Engine e;
  // A good parse first, so its TextSize can be compared after the failing one.
  THTMLData& before = e.Parse("abc");
  const TSize size = before.TextSize();
  // "maybe" is not a readable checked value, and it ends the whole parse.
  THTMLData& d = e.Parse("x<input type=checkbox checked=maybe>y");
  EXPECT_EQ(d.ItemCount(), 0);
  EXPECT_EQ(d.TextSize(), size);  // the size of the last good parse stays
}

TEST(Parser, FailingHandlerEndsInAnEmptyDocumentAndRestoresTheCurrentOne) {
  Engine e;
  // A handler that throws for any variable.
  e.render.SetOnVariableNeeded(THTMLVariableNeededEvent(
      [](TObject*, const TUnicodeString&, TUnicodeString&) { throw std::runtime_error("no"); }));
  // CreateData gives a second document, released by DestroyData at the end.
  THTMLData* other = e.render.CreateData();
  THTMLData* internal = e.render.Data();
  // Parsing into the other document fails on the variable; the document is left empty, and Data()
  // still returns the Engine's own document.
  e.render.PrepareToData(u"a<~~v>b", 0, false, other);
  EXPECT_EQ(other->ItemCount(), 0);
  EXPECT_EQ(e.render.Data(), internal);
  e.render.DestroyData(other);
}

TEST(Parser, PrepareToDataParsesIntoAnotherDocument) {
  Engine e;
  THTMLData* other = e.render.CreateData();
  // The target document's own default height is set before the parse.
  other->SetDefaultHeight(-20);
  e.render.PrepareToData(u"x", 0, false, other);
  // The parse result goes into the target document, using its default height -20, and the Engine's
  // own document stays empty.
  EXPECT_EQ(other->ItemCount(), 2);
  EXPECT_EQ(other->Items(1)->FontHeight, -20);
  EXPECT_EQ(e.render.Data()->ItemCount(), 0);
  e.render.DestroyData(other);
}

TEST(Parser, IntegerRule) {
  struct {
    const char16_t* text;
    bool ok;
    int32_t value;
  } cases[] = {{u"12", true, 12},
               {u"  -7", true, -7},
               {u"+3", true, 3},
               {u"$1F", true, 31},
               {u"x10", true, 16},
               {u"0X10", true, 16},
               {u"-$10", true, -16},
               {u"2147483647", true, 2147483647},
               {u"-2147483648", true, INT32_MIN},
               {u"2147483648", false, 0},
               {u"$FFFFFFFF", true, -1},
               {u"$100000000", false, 0},
               {u"", false, 0},
               {u"12 ", false, 0},
               {u"1.5", false, 0},
               {u"-", false, 0},
               {u"$", false, 0},
               {u"abc", false, 0}};
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(THTMLParser::ReadInteger(c.text, v), c.ok) << A(c.text);
    // The value is checked only on success; on failure what it holds is not pinned.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << A(c.text);
    }
  }
}

// --- word wrapping

TEST(Wrap, OffNeverBreaks) {
  Engine e;
  // Parse takes the markup, a width and a wrap flag; with wrapping off, even a width of 1 keeps
  // one line.
  THTMLData& d = e.Parse("hello world again and again", 1, false);
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"hello world again and again\""}));
}

TEST(Wrap, WordThatDoesNotFitMovesWithItsSpaceLeftBehind) {
  Engine e;
  // Advance gives the pixel width of text; one pixel over the width of "hello " lets "hello " fit
  // but not the "w" after it.
  const int w = e.Advance("hello ") + 1;
  // The break comes after the space, so the space stays at the end of the first line.
  THTMLData& d = e.Parse("hello world", w, true);
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"hello \"", "SoftBreak", "Char\"world\""}));
}

TEST(Wrap, SpaceThatDoesNotFitStartsTheNewLine) {
  Engine e;
  // Here "hello" fits but "hello " does not, so the space itself starts the second line.
  const int w = e.Advance("hello") + 1;
  THTMLData& d = e.Parse("hello wo", w, true);
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"hello\"", "SoftBreak", "Char\" wo\""}));
}

TEST(Wrap, LongWordAtLineStartBreaksInside) {
  Engine e;
  // Only three "a" fit; a word with nothing before it on its line is split where it overflows.
  const int w = e.Advance("aaa") + 1;
  THTMLData& d = e.Parse("aaaaaa", w, true);
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"aaa\"", "SoftBreak", "Char\"aaa\""}));
}

TEST(Wrap, WordAfterOtherTextMovesWhole) {
  Engine e;
  // "xx y" fits but "xx yy" does not, and the word "yy" moves as a whole instead of being split.
  const int w = e.Advance("xx y") + 1;
  THTMLData& d = e.Parse("xx yy", w, true);
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"xx \"", "SoftBreak", "Char\"yy\""}));
  // A word right after a styled run moves as a whole too.
  const int w2 = e.Advance("x", {fsBold}) + 1 + e.Advance("yy") + 1;
  THTMLData& d2 = e.Parse("<b>x</b>yyy", w2, true);
  EXPECT_EQ(Signatures(d2),
            (std::vector<std::string>{"Para", "Char\"x\" B", "SoftBreak", "Char\"yyy\""}));
}

TEST(Wrap, SoftBreakCarriesAlignmentAndStyle) {
  Engine e;
  // Only the bold "one " fits.
  const int w = e.Advance("one ", {fsBold}) + 1;
  THTMLData& d = e.Parse("<p align=center><b>one two", w, true);
  ASSERT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"one \" B", "SoftBreak", "Char\"two\" B"}));
  // The SoftBreak at index 2 takes the center alignment (1) of its paragraph and the bold style in
  // force.
  EXPECT_EQ(static_cast<THTMLBreakItem*>(d.Items(2))->Alignment(), 1);
  EXPECT_TRUE(d.Items(2)->FontStyle.Contains(fsBold));
}

TEST(Wrap, EntityCharacterMovesToTheNewLine) {
  Engine e;
  // Only "a b" fits, so the entity's character overflows.
  const int w = e.Advance("a b") + 1;
  THTMLData& d = e.Parse("a b&auml;", w, true);
  // The character that did not fit moves to the next line with its word; nothing is lost
  // and the entity's ";" does not turn up as text.
  EXPECT_EQ(A(e.render.AsText()), "a b\xC3\xA4");
  EXPECT_EQ(Signatures(d),
            (std::vector<std::string>{"Para", "Char\"a \"", "SoftBreak", "Char\"b\xC3\xA4\""}));
}

TEST(Wrap, EveryLineFitsTheWidth) {
  Engine e;
  const std::string text =
      "The quick brown fox jumps over the lazy dog, and then it runs far away into the "
      "forest where nobody can see it any more.";
  for (int width : {60, 100, 150, 411}) {
    // AsText must equal the input at every width, so wrapping neither drops nor adds characters.
    THTMLData& d = e.Parse(text, width, true);
    EXPECT_EQ(A(e.render.AsText()), text) << width;
    for (int i = 0; i < d.ItemCount(); ++i) {
      // Only break items are checked, and their FWidth is compared as the width of the line they
      // end.
      if (!d.Items(i)->IsBreakItem()) continue;
      // A line holds more than its width only when it is a single word piece.
      EXPECT_LE(d.Items(i)->FWidth, width) << width << " line at " << i;
    }
  }
}

TEST(Wrap, CharactersBeyondTheBasicPlaneMeasureAsWholeCharacters) {
  Engine e;
  // Two emoji (surrogate pairs) and Latin text: wrapping measures the run as it grows, and
  // must give the width of the text measured in one piece.
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b\xF0\x9D\x84\x9E";
  // The width of the unwrapped run; the text needs four surrogate halves.
  const int whole = e.Parse(text).Items(1)->FWidth;
  // A width of 10000 never forces a break, so the run stays whole (two items), but it is measured
  // while wrapping.
  THTMLData& d = e.Parse(text, 10000, true);
  ASSERT_EQ(d.ItemCount(), 2);
  EXPECT_EQ(d.Items(1)->FWidth, whole);
  // The run width is one pixel more than the measured Advance, matching the +1 used in the other
  // wrap tests.
  EXPECT_EQ(d.Items(1)->FWidth, e.Advance(text) + 1);
}

}  // namespace
