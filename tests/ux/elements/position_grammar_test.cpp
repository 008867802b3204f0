// The `pos` grammar, resolving items against an axis, and placing rectangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "uxframework/elements/position.h"

namespace {

std::string Describe(const UxPosition& p) {
    std::string text = "count " + std::to_string(p.count) + ":";
    for (const auto& item : p.items) {
        text += ' ';
        if (item.centre) text += '|';
        if (item.farEdge) text += '-';
        text += std::to_string(item.value);
    }
    return text;
}

TEST(PositionGrammar, ParsesItemsFlagsAndCount) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"10,20", "count 2: 10 20 0 0"},
        {"0,0,-0,-0", "count 4: 0 0 -0 -0"},
        {"7,100,-7,-40", "count 4: 7 100 -7 -40"},
        {"-74,0", "count 2: -74 0 0 0"},
        {"|-50,0,|50,-0", "count 4: |-50 0 |50 -0"},
        {"|5,|-5", "count 2: |5 |-5 0 0"},
        {"-|5,3", "count 2: -0 3 0 0"},       // "|" after "-" is not a flag; the item reads 0
        {"1,2,3,4,5,6", "count 4: 1 2 3 4"},  // text after a fourth comma is ignored
        {"1,2,3,4,", "count 4: 1 2 3 4"},
        {"5", "count 0: 5 0 0 0"},  // one item: kept, but no position
        {"1,2,3", "count 0: 1 2 3 0"},
        {"10,20,", "count 0: 10 20 0 0"},   // a trailing comma makes an empty third item
        {"12px,  8", "count 2: 12 0 0 0"},  // StrToIntA: stops at a letter, 0 after spaces
        {"x,y", "count 2: 0 0 0 0"},
        {",", "count 2: 0 0 0 0"},
        {"--3,4", "count 2: --3 4 0 0"},  // far edge, then the number -3
    };
    for (const auto& c : cases) {
        UxPosition position;
        ASSERT_TRUE(ParsePosition(c.text, position)) << c.text;
        EXPECT_EQ(Describe(position), c.expected) << c.text;
    }

    // An empty value changes nothing.
    UxPosition position;
    ASSERT_TRUE(ParsePosition("1,2,3,4", position));
    EXPECT_FALSE(ParsePosition("", position));
    EXPECT_EQ(Describe(position), "count 4: 1 2 3 4");
    // A new value replaces every item, also those it does not give.
    ASSERT_TRUE(ParsePosition("9", position));
    EXPECT_EQ(Describe(position), "count 0: 9 0 0 0");
}

TEST(PositionGrammar, ItemsResolveFromStartCentreOrFarEdge) {
    const struct {
        UxPosItem item;
        int start;
        int length;
        int expected;
    } cases[] = {
        {{0, 0, 10}, 0, 800, 10},  {{0, 0, 10}, 5, 800, 15},  {{0, 1, 0}, 0, 800, 800},  {{0, 1, 74}, 0, 800, 726},
        {{0, 1, 7}, 10, 100, 103}, {{1, 0, 50}, 0, 800, 450}, {{1, 1, 50}, 0, 800, 350}, {{1, 0, 0}, 3, 101, 53},
        {{1, 1, 0}, 0, -7, -3},    {{0, 0, -5}, 0, 800, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolvePosItem(c.item, c.start, c.length), c.expected)
            << c.item.centre << c.item.farEdge << ' ' << c.item.value << " in " << c.start << '+' << c.length;
    }
}

TEST(PositionGrammar, ValuesFromALayoutNeverOverflow) {
    // Positions and sizes come from layout files a skin folder may replace; the sums were 32-bit
    // and wrapped (undefined behaviour) for values like these. Now every result stays in bounds.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(ResolvePosItem({1, 0, kMax}, kMax, kMax), kMaxUxCoordinate);
    EXPECT_EQ(ResolvePosItem({1, 1, kMax}, kMin, kMax), -kMaxUxCoordinate);
    EXPECT_EQ(ResolvePosItem({0, 1, kMin}, kMax, kMax), kMaxUxCoordinate);
    EXPECT_EQ(ResolvePosItem({0, 0, kMin}, kMin, 0), -kMaxUxCoordinate);
    UxPosition position;
    ASSERT_TRUE(ParsePosition("-2147483648,|2147483647,|-2147483648,2147483647", position));
    const SIZE size = FourItemSize(position, kMax, kMax);
    EXPECT_LE(std::abs(size.cx), kMaxUxCoordinate);
    EXPECT_LE(std::abs(size.cy), kMaxUxCoordinate);
    const RECT placed = PlaceRect(kMax, kMax, kMax, kMax, SIZE{kMax, kMax}, UX_WIDTH_FULL | UX_HEIGHT_FIXED, 0, kMax);
    EXPECT_EQ(placed.left, kMaxUxCoordinate);
    EXPECT_EQ(placed.right, kMaxUxCoordinate);
    EXPECT_EQ(placed.bottom, kMaxUxCoordinate);
}

// A container (0,0)-(800,600) without margins, as a container lays out a child: origin from items
// 1 and 2, size from the element, then the placed rectangle.
RECT Layout(const char* pos, SIZE content, UINT sizeFlags = UX_WIDTH_CONTENT | UX_HEIGHT_CONTENT, int fixedWidth = 0,
            int fixedHeight = 0) {
    const RECT area{0, 0, 800, 600};
    UxPosition position;
    ParsePosition(pos, position);
    const POINT origin = ResolvePosOrigin(position, area);
    const SIZE size = position.count == 4 ? FourItemSize(position, 800, 600) : content;
    return PlaceRect(origin.x, origin.y, 800, 600, size, sizeFlags, fixedWidth, fixedHeight);
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom, const char* what) {
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right, right) << what;
    EXPECT_EQ(r.bottom, bottom) << what;
}

TEST(Placing, ExamplesOfTheLayouts) {
    ExpectRect(Layout("10,20", SIZE{57, 14}), 10, 20, 67, 34, "content-sized at 10,20");
    ExpectRect(Layout("0,0,-0,-0", SIZE{57, 14}), 0, 0, 800, 600, "fills the container");
    ExpectRect(Layout("7,100,-7,-40", SIZE{0, 0}), 7, 100, 793, 560, "inset");
    ExpectRect(Layout("|-50,0,|50,-0", SIZE{0, 0}), 350, 0, 450, 600, "centred, 100 wide, full height");
    const RECT picture = Layout("-74,0", SIZE{32, 32});
    ExpectRect(picture, 726, 0, 758, 32, "picture 74 from the right edge");
    EXPECT_EQ(800 - picture.right, 42);
}

TEST(Placing, SizeModesOfElementsWithoutATwoOrFourItemPosition) {
    const SIZE measured{40, 16};
    ExpectRect(PlaceRect(5, 6, 300, 200, measured, UX_WIDTH_FULL | UX_HEIGHT_CONTENT, 0, 0), 5, 6, 305, 22,
               "full width");
    ExpectRect(PlaceRect(5, 6, 300, 200, measured, UX_WIDTH_FIXED | UX_HEIGHT_FULL, 120, 0), 5, 6, 125, 206,
               "fixed width, full height");
    ExpectRect(PlaceRect(5, 6, 300, 200, measured, UX_WIDTH_CONTENT | UX_HEIGHT_FIXED, 0, 30), 5, 6, 45, 36,
               "content width, fixed height");
    ExpectRect(PlaceRect(5, 6, -10, -10, measured, UX_WIDTH_FULL | UX_HEIGHT_FULL, 0, 0), 5, 6, 5, 6,
               "full modes never go below nothing");
    // Three items: not a position; the container still takes the origin from the first two.
    ExpectRect(Layout("10,20,30", SIZE{40, 16}, UX_WIDTH_FIXED | UX_HEIGHT_CONTENT, 90), 10, 20, 100, 36,
               "three items: sized by width/height");
}

}  // namespace
