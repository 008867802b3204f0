// Style classes: the attribute vocabulary, accumulating redefinition, the empty-named fallback and
// what failed loads leave behind.
#include <gtest/gtest.h>

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/style.h"

namespace {

// The pool is static and outlives each test, so the tests that load something into it use this
// fixture. The attribute tests work on local UxStyle objects and need no cleaning up.
class StylePoolTest : public ::testing::Test {
protected:
    // Google Test calls this even after a failed ASSERT has ended the test body early. If resource
    // 101 cannot be loaded, the empty table still clears out the classes the test put in.
    void TearDown() override {
        // Leave the program's own styles for the tests that follow.
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
    }
};

// What a style holds before any attribute is set. CLR_INVALID stands for a colour that was not
// given; of the five colours only disabledText has a real default. EXPECT rather than ASSERT lets
// one run report every field that differs.
void ExpectDefaultStyle(const UxStyle& style) {
    EXPECT_EQ(style.background, CLR_INVALID);
    EXPECT_EQ(style.hoverBackground, CLR_INVALID);
    EXPECT_EQ(style.text, CLR_INVALID);
    EXPECT_EQ(style.hoverText, CLR_INVALID);
    EXPECT_EQ(style.disabledText, RGB(204, 204, 204));
    EXPECT_EQ(style.textMode, 0x28u);
    EXPECT_EQ(style.font, nullptr);
    EXPECT_EQ(style.hoverFont, nullptr);
    EXPECT_EQ(style.xMargin, 0);
    EXPECT_EQ(style.yMargin, 0);
    EXPECT_EQ(style.spacing, 0);
    EXPECT_EQ(style.lineSpacing, 20);
    EXPECT_EQ(style.cursor, 32512);
    EXPECT_EQ(style.skinName, "");
}

// The values are hexadecimal without a prefix. Worked through for FFFFFFFF: bits above 0x3FFFFF
// go, then 0x80, 0x400, 0x1000 and 0x10000; as the end ellipsis 0x8000 is present, 0x4000 and
// 0x40000 go too, which leaves 0x003AAB7F.
TEST(UxStyleAttributes, TextModeKeepsOnlyFlagsThatLayOutTheText) {
    const struct {
        const char* value;
        UINT kept;
    } cases[] = {
        // The resources' own text modes pass unchanged.
        {"28", 0x28},
        {"25", 0x25},
        {"850", 0x850},
        {"8030", 0x8030},
        {"8035", 0x8035},
        {"8020", 0x8020},
        {"8004", 0x8004},
        {"2", 0x2},
        {"1C0000", DT_WORD_ELLIPSIS | DT_NOFULLWIDTHCHARBREAK | DT_HIDEPREFIX},
        // Flags that write into the text or change what the others mean are dropped.
        {"18020", 0x8020},         // DT_MODIFYSTRING would write "..." into the element's text
        {"80A5", 0x8025},          // DT_TABSTOP turns bits 8-15 into a tab width
        {"400", 0},                // DT_CALCRECT: measuring instead of drawing
        {"1028", 0x28},            // DT_INTERNAL: the system font's metrics
        {"FFFFFFFF", 0x003AAB7F},  // every flag at once: what is left
        {"FF800000", 0},           // bits DrawTextW does not document
        // One way of shortening a line: the end ellipsis, else the word ellipsis, else the path one.
        {"C020", 0x8020},
        {"48020", 0x8020},
        {"44020", 0x40020},
        {"4020", 0x4020},
    };
    for (const auto& c : cases) {
        // A fresh style for each case, so that a flag left from the case before cannot pass for
        // one that was kept.
        UxStyle style;
        // Dropping flags is silent: the result is S_OK even for a value of which nothing remains.
        ASSERT_EQ(style.SetAttribute("textmode", c.value, true), S_OK);
        EXPECT_EQ(style.textMode, c.kept) << c.value;
    }
}

TEST(UxStyleAttributes, LengthsStayWithinWhatRectanglesCanTake) {
    UxStyle style;
    // This is the smallest 32-bit int, whose negation does not fit in an int. The limit of
    // -0x10000 (-65536) can be negated.
    style.SetAttribute("margin", "-2147483648", true);
    EXPECT_EQ(style.xMargin, -0x10000) << "InflateRect by its negation must not overflow";
    // The number is too large for 32 bits. Only the upper bound is checked, so the test does not
    // settle which value such text yields.
    style.SetAttribute("x-margin", "99999999999", true);
    EXPECT_LE(style.xMargin, 0x10000);
    style.SetAttribute("linespacing", "18", true);
    EXPECT_EQ(style.lineSpacing, 18);
}

TEST(UxStyleAttributes, EveryNameOfTheVocabularySetsItsField) {
    UxStyle style;
    EXPECT_STREQ(style.GetClassName(), "style");
    EXPECT_TRUE(style.IsClass("style"));
    EXPECT_FALSE(style.IsClass("Style"));

    // Each value differs from the field's default, and neighbours such as the two margins get
    // different numbers, so an attribute that is ignored or lands in the wrong field shows up
    // below.
    const struct {
        const char* name;
        const char* value;
    } accepted[] = {
        {"name", "caption"},     {"skin", "normalbtn"}, {"textmode", "8035"},  {"crbg", "FF0000"},
        {"crbghover", "00FF00"}, {"crtext", "0000FF"},  {"crhover", "123456"}, {"crdisabled", "abcdef"},
        {"font", "0004"},        {"hoverfont", "0006"}, {"x-margin", "3"},     {"y-margin", "4"},
        {"spacing", "5"},        {"linespacing", "18"}, {"cursor", "hand"},
    };
    // As HRESULTs, success codes are zero or positive and failures negative, hence the comparisons
    // with 0 here and below.
    for (const auto& a : accepted) EXPECT_GE(style.SetAttribute(a.name, a.value, true), 0) << a.name;

    EXPECT_EQ(style.name, "caption");
    EXPECT_EQ(style.skinName, "normalbtn");
    EXPECT_EQ(style.textMode, 0x8035u);
    EXPECT_EQ(style.background, RGB(255, 0, 0));
    EXPECT_EQ(style.hoverBackground, RGB(0, 255, 0));
    EXPECT_EQ(style.text, RGB(0, 0, 255));
    // The text is in RRGGBB order while a COLORREF keeps red in its lowest byte, so "123456"
    // becomes 0x563412. Three different bytes would reveal a swap that pure red, green or blue
    // might not.
    EXPECT_EQ(style.hoverText, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(style.disabledText, RGB(0xab, 0xcd, 0xef));
    EXPECT_EQ(style.font, UxFontPool::GetFont(0x0004));
    EXPECT_EQ(style.hoverFont, UxFontPool::GetFont(0x0006));
    EXPECT_EQ(style.xMargin, 3);
    EXPECT_EQ(style.yMargin, 4);
    EXPECT_EQ(style.spacing, 5);
    EXPECT_EQ(style.lineSpacing, 18);
    EXPECT_EQ(style.cursor, 32649);

    // One attribute writes both margins, replacing the 3 and 4 set one by one above.
    EXPECT_GE(style.SetAttribute("margin", "7", true), 0);
    EXPECT_EQ(style.xMargin, 7);
    EXPECT_EQ(style.yMargin, 7);
    EXPECT_GE(style.SetAttribute("cursor", "arrow", true), 0);
    EXPECT_EQ(style.cursor, 32512);
    // Unlike an unknown cursor, unreadable hexadecimal is accepted and overwrites the 0x8035 set
    // earlier.
    EXPECT_GE(style.SetAttribute("textmode", "zz", true), 0) << "invalid hexadecimal reads as 0";
    EXPECT_EQ(style.textMode, 0u);

    // Names outside the vocabulary, and cursor values other than the two, change nothing.
    const UxStyle before = style;
    // Near misses of real names: a wrong spelling, an added digit, other case, and the empty name.
    // The fields compared below are those that such names would hit if matching were looser.
    for (const char* name : {"crtbg", "cursor1", "crhover1", "CRBG", "width", ""}) {
        EXPECT_LT(style.SetAttribute(name, "FFFFFF", true), 0) << name;
    }
    EXPECT_LT(style.SetAttribute("cursor", "wait", true), 0);
    EXPECT_LT(style.SetAttribute("cursor", "Hand", true), 0);
    EXPECT_EQ(style.background, before.background);
    EXPECT_EQ(style.hoverText, before.hoverText);
    EXPECT_EQ(style.cursor, before.cursor);
}

// Both "linkimage" elements feed one style: the first gives text 112233, the hand cursor and the
// font, the second then changes only the text and the margins. The unknown crtbg does not stop the
// rest of its element from being read.
TEST_F(StylePoolTest, ClassDefinedTwiceAccumulatesAndUnknownNamesFallBackToTheEmptyStyle) {
    ASSERT_TRUE(UxStylePool::LoadFromXml(
        "<style>"
        "<class name=\"linkimage\" crtext=\"112233\" cursor=\"hand\" font=\"0002\" crtbg=\"FFFFFF\"/>"
        "<class crtext=\"FFFFFF\"/>"  // no name: skipped
        "<class name=\"addspace\" x-margin=\"4\"/>"
        "<other name=\"linkimage\" crtext=\"000000\"/>"  // other tag: skipped
        "<class name=\"linkimage\" crtext=\"445566\" margin=\"2\"/>"
        "</style>"));

    const UxStyle& link = UxStylePool::Get("linkimage");
    EXPECT_EQ(link.name, "linkimage");
    EXPECT_EQ(link.text, RGB(0x44, 0x55, 0x66)) << "the second definition overrides what it repeats";
    EXPECT_EQ(link.cursor, 32649) << "and keeps what it does not";
    EXPECT_EQ(link.font, UxFontPool::GetFont(0x0002));
    EXPECT_EQ(link.xMargin, 2);
    EXPECT_EQ(link.background, CLR_INVALID) << "crtbg is not a style attribute";
    EXPECT_EQ(UxStylePool::Get("addspace").xMargin, 4);

    // Names are case-sensitive; anything unknown gets the empty-named style with all defaults.
    const UxStyle& fallback = UxStylePool::Get("LinkImage");
    // Comparing addresses shows that all unknown names share one object, not merely equal copies.
    EXPECT_EQ(&fallback, &UxStylePool::Get(""));
    EXPECT_EQ(&fallback, &UxStylePool::Get("no such class"));
    ExpectDefaultStyle(fallback);
}

// Three outcomes are told apart: no data keeps the pool, malformed data empties it and reports
// failure, and well-formed data with a foreign root empties it but reports success.
TEST_F(StylePoolTest, FailedLoadsLeaveOnlyTheEmptyStyleOrNothingChanged) {
    ASSERT_TRUE(UxStylePool::LoadFromXml("<style><class name=\"a\" crtext=\"010203\"/></style>"));
    ASSERT_TRUE(UxStylePool::Has("a"));

    EXPECT_FALSE(UxStylePool::Load(9999)) << "missing data";
    EXPECT_TRUE(UxStylePool::Has("a")) << "missing data leaves the pool as it was";

    EXPECT_FALSE(UxStylePool::LoadFromXml("<style><class name=\"b\"></style>"));
    EXPECT_FALSE(UxStylePool::Has("a")) << "data that does not parse still empties the pool";
    EXPECT_FALSE(UxStylePool::Has("b"));
    // The empty-named style survives a failed load, so Get still has something to return for
    // unknown names.
    EXPECT_TRUE(UxStylePool::Has(""));

    // The failed load above removed "a"; it is put back so that its absence after the next load
    // proves something.
    ASSERT_TRUE(UxStylePool::LoadFromXml("<style><class name=\"a\"/></style>"));
    EXPECT_TRUE(UxStylePool::LoadFromXml("<skins><class name=\"c\"/></skins>")) << "another root is not an error";
    EXPECT_FALSE(UxStylePool::Has("a"));
    EXPECT_FALSE(UxStylePool::Has("c"));
    ExpectDefaultStyle(UxStylePool::Get("c"));
}

}  // namespace
