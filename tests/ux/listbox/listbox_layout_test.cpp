// The list box's geometry: row stacking, the scroll bar plan, scroll requests, bringing a row into
// view and the scroll state kept across a reset.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "uxframework/listbox/listbox_layout.h"

namespace {

// RECT is a plain Windows structure without an equality operator, so the four edges are compared
// one by one. One pixel of difference on any edge fails.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The position counts pixels scrolled down from 0, while the offsets used elsewhere in these tests
// are the top of the content relative to the client area. The same place is therefore position 120
// and offset -120.
ListScrollState Scroll(int min, int max, int page, int pos) {
    ListScrollState s;
    s.min = min;
    s.max = max;
    s.page = page;
    s.pos = pos;
    return s;
}

// Heights 30, 0, 55, -4, 20 from -40 give edges -40, -10, -10, 45, 45, 65: a negative height
// counts as 0, so no row starts above the end of the one before it. The content height follows the
// same rule, 30 + 55 + 20 = 105, and does not depend on the offset. With no rows the bottom
// padding still counts.
TEST(ListLayout, RowsStackFromTheOffsetAndContentHasBottomPadding) {
    const std::vector<int> heights{30, 0, 55, -4, 20};
    std::vector<RECT> rects(heights.size());
    ListRowRects(heights.data(), heights.size(), -40, 300, rects.data());
    const RECT expected[] = {
        {0, -40, 300, -10}, {0, -10, 300, -10}, {0, -10, 300, 45}, {0, 45, 300, 45}, {0, 45, 300, 65}};
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_TRUE(SameRect(rects[i], expected[i])) << i;
    EXPECT_EQ(ListContentHeight(heights.data(), heights.size()), 105 + kListBottomPadding);
    EXPECT_EQ(ListContentHeight(nullptr, 0), kListBottomPadding);

    // Owner answers near INT_MAX cannot overflow the sum.
    const std::vector<int> huge{INT_MAX, INT_MAX, INT_MAX};
    // Just the bounds are checked, not an exact cap. Staying within half of INT_MAX leaves room to
    // add or subtract another coordinate of that size without wrapping.
    EXPECT_GT(ListContentHeight(huge.data(), huge.size()), 0);
    EXPECT_LE(ListContentHeight(huge.data(), huge.size()), INT_MAX / 2);
}

// -1 stands for no column width, so the client width 320 is taken. 0 is a width like any other and
// is kept. A negative client width is raised to 0, which keeps right edges from falling left of 0.
TEST(ListLayout, RowWidthIsTheColumnWidthWhenSet) {
    EXPECT_EQ(ListRowWidth(-1, 320), 320);
    EXPECT_EQ(ListRowWidth(150, 320), 150);
    EXPECT_EQ(ListRowWidth(0, 320), 0);
    EXPECT_EQ(ListRowWidth(-1, -5), 0);
}

TEST(ListLayout, ItemFromPointFindsTheRowAndNothingBelowTheLast) {
    const std::vector<int> heights{20, 0, 20};
    std::vector<RECT> rects(heights.size());
    ListRowRects(heights.data(), heights.size(), 0, 100, rects.data());
    struct Case {
        POINT point;
        int row;
    } cases[] = {
        {{0, 0}, 0},   {{99, 19}, 0}, {{5, 20}, 2},    // the empty row 1 holds no point
        {{5, 39}, 2},  {{5, 40}, -1}, {{100, 5}, -1},  // bottom and right edges excluded
        {{-1, 5}, -1}, {{5, -1}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListItemFromPoint(rects.data(), rects.size(), c.point), c.row) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(ListItemFromPoint(nullptr, 0, POINT{1, 1}), -1);
}

// Both comparisons are strict: a row shows when its bottom is above 0 and its top is below the
// client height. A row ending exactly at 0 or starting exactly at 100 has no pixel in view.
TEST(ListLayout, RowVisibilityIsAnyOverlapWithTheClientHeight) {
    EXPECT_TRUE(ListRowVisible(RECT{0, -10, 5, 1}, 100));
    EXPECT_FALSE(ListRowVisible(RECT{0, -10, 5, 0}, 100));
    EXPECT_TRUE(ListRowVisible(RECT{0, 99, 5, 140}, 100));
    EXPECT_FALSE(ListRowVisible(RECT{0, 100, 5, 140}, 100));
}

// A valid offset lies between client - content and 0. For content 250 in a client of 100 that is
// -150 to 0, so -220 becomes -150 and 10 becomes 0. A bar that was not there before starts at the
// top whatever offset was passed, which is why -120 gives 0 in the fourth case.
TEST(ListLayout, ScrollPlan) {
    struct Case {
        const char* what;
        int content, client, offset;
        bool barPresent;
        bool showBar;
        int planOffset;
        ListScrollState state;
    } cases[] = {
        {"fits: no bar, offset back to 0", 100, 100, -30, true, false, 0, {}},
        {"fits without a bar", 50, 100, 0, false, false, 0, {}},
        {"taller, bar present keeps offset", 400, 100, -120, true, true, -120, Scroll(0, 400, 100, 120)},
        {"taller, bar appears at the top", 400, 100, -120, false, true, 0, Scroll(0, 400, 100, 0)},
        {"content shrank below the offset", 250, 100, -220, true, true, -150, Scroll(0, 250, 100, 150)},
        {"positive offset pulled to 0", 250, 100, 10, true, true, 0, Scroll(0, 250, 100, 0)},
    };
    for (const Case& c : cases) {
        const ListScrollPlan plan = PlanListScroll(c.content, c.client, c.offset, c.barPresent);
        EXPECT_EQ(plan.showBar, c.showBar) << c.what;
        EXPECT_EQ(plan.offset, c.planOffset) << c.what;
        // The cases without a bar leave their state empty, so it is compared just where a bar is
        // planned.
        if (c.showBar) {
            EXPECT_TRUE(plan.state == c.state) << c.what;
        }
    }
}

// The new position is the old one minus the wheel delta, held between 0 and maximum - page, here
// 1000 - 200 = 800. So 300 - (-120) = 420. Subtracting INT_MIN does not fit an int, yet the answer
// still has to be 800 and not a wrapped value.
TEST(ListLayout, WheelNotchMovesOneHundredTwentyPixelsWithinTheRange) {
    const ListScrollState s = Scroll(0, 1000, 200, 300);
    EXPECT_EQ(ListWheelPosition(s, -120), 420);  // a notch towards the user scrolls down
    EXPECT_EQ(ListWheelPosition(s, 120), 180);
    EXPECT_EQ(ListWheelPosition(s, -240 * 10), 800);  // clamped at maximum - page
    EXPECT_EQ(ListWheelPosition(s, 120 * 10), 0);
    EXPECT_EQ(ListWheelPosition(Scroll(0, 1000, 200, 0), INT_MIN), 800);
}

// A quarter of the page of 200 is 50, and the line and page requests move by the same amount: 300
// becomes 250 or 350. The thumb requests take the track value instead, clamped to 0 through 800,
// so 5000 gives 800 and -3 gives 0.
TEST(ListLayout, ScrollRequestsMoveAQuarterPage) {
    const ListScrollState s = Scroll(0, 1000, 200, 300);
    struct Case {
        int request;
        int track;
        int expected;  // -99: no move
    } cases[] = {
        {SB_LINEUP, 0, 250},       {SB_PAGEUP, 0, 250},        {SB_LINEDOWN, 0, 350},     {SB_PAGEDOWN, 0, 350},
        {SB_THUMBTRACK, 640, 640}, {SB_THUMBTRACK, 5000, 800}, {SB_THUMBPOSITION, -3, 0}, {SB_TOP, 0, 0},
        {SB_BOTTOM, 0, 800},       {SB_ENDSCROLL, 0, -99},
    };
    for (const Case& c : cases) {
        const std::optional<int> p = ListScrollRequestPosition(s, c.request, c.track);
        // An empty answer means that the request moves nothing, which differs from a move to the
        // present position. -99 can mark it in the table because real positions start at 0.
        if (c.expected == -99) {
            EXPECT_FALSE(p.has_value()) << c.request;
        } else {
            ASSERT_TRUE(p.has_value()) << c.request;
            EXPECT_EQ(*p, c.expected) << c.request;
        }
    }
    EXPECT_EQ(*ListScrollRequestPosition(Scroll(0, 1000, 200, 20), SB_LINEUP, 0), 0);
    EXPECT_EQ(*ListScrollRequestPosition(Scroll(0, 1000, 200, 790), SB_PAGEDOWN, 0), 800);
}

// The offset changes by just enough to bring the row in. A top at -30 moves -200 to -170, and a
// bottom at 150 in a client of 100 moves 0 to -50. For the 180-pixel row, aligning the bottom
// would give -200 and hide its top, so the top wins with -120. In the last case -5 would give
// offset 5, which is cut to 0.
TEST(ListLayout, EnsureVisibleBringsTheRowIntoView) {
    struct Case {
        const char* what;
        int offset, top, bottom, client, expected;
    } cases[] = {
        {"already inside", -50, 10, 40, 100, -50},
        {"above: top aligns with the client top", -200, -30, 0, 100, -170},
        {"below: bottom aligns with the client bottom", 0, 120, 150, 100, -50},
        {"taller than the client: the top shows", 0, 120, 300, 100, -120},
        {"never scrolls past the start", 0, -5, 20, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListEnsureVisibleOffset(c.offset, c.top, c.bottom, c.client), c.expected) << c.what;
    }
}

// The end is maximum - page, 2005 - 400 = 1605. Position 1560 is 45 pixels short, less than the
// row height of 50, and counts as the end; 1500 is 105 short and does not. The position is handed
// back unrounded even at the end.
TEST(ListLayout, KeepScrollKeepsThePositionOrTheEnd) {
    struct Case {
        const char* what;
        ListScrollState state;
        int rowHeight;
        bool keeps;
        bool atEnd;
    } cases[] = {
        {"in the middle", Scroll(0, 2005, 400, 600), 50, true, false},
        {"at the very end", Scroll(0, 2005, 400, 1605), 50, true, true},
        {"less than a row from the end", Scroll(0, 2005, 400, 1560), 50, true, true},
        {"a row and more from the end", Scroll(0, 2005, 400, 1500), 50, true, false},
        {"no range (the list fitted)", Scroll(0, 0, 400, 0), 50, false, false},
        {"no page", Scroll(0, 2005, 0, 0), 50, false, false},
    };
    for (const Case& c : cases) {
        const std::optional<ListKeptScroll> kept = ListKeepScroll(c.state, c.rowHeight);
        ASSERT_EQ(kept.has_value(), c.keeps) << c.what;
        // The assertion above has already compared presence with the table, so an empty result
        // here is an expected one and has no fields to read.
        if (!kept) continue;
        EXPECT_EQ(kept->atEnd, c.atEnd) << c.what;
        EXPECT_EQ(kept->position, c.state.pos) << c.what;
    }
}

}  // namespace
