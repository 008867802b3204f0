// The list box's keyboard rules: where navigation keys move the focus over rows of any height, the
// typed text and when it starts over, and the prefix search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uxframework/listbox/listbox_keys.h"

namespace {

// Rows of these heights stacked from `top`.
std::vector<RECT> Rows(const std::vector<int>& heights, int top = 0) {
    std::vector<RECT> rects;
    for (int h : heights) {
        rects.push_back(RECT{0, top, 100, top + h});
        top += h;
    }
    return rects;
}

TEST(ListNavigation, KeysMoveByRowsPagesAndToTheEnds) {
    // Ten rows: 55 each except row 3, expanded to 100; a client area 160 high scrolled to 0.
    const std::vector<RECT> rows = Rows({55, 55, 55, 100, 55, 55, 55, 55, 55, 55});
    struct Case {
        int key;
        int current;
        int target;
    } cases[] = {
        {VK_DOWN, 0, 1},  {VK_DOWN, 9, 9},  {VK_UP, 5, 4},    {VK_UP, 0, 0},   {VK_HOME, 7, 0},
        {VK_END, 2, 9},   {VK_DOWN, -1, 0}, {VK_UP, -1, 0},   {VK_END, -1, 9}, {VK_NEXT, -1, 0},
        {VK_UP, 12, 0},   {VK_RETURN, 4, 4},
        // PageDown: the last row ending within one client height below the current row's top.
        {VK_NEXT, 0, 1},  // rows 0-1 end at 110, row 2 at 165 > 160
        {VK_NEXT, 1, 2},  // 55 + 160 = 215: row 2 ends at 165, row 3 at 265
        {VK_NEXT, 2, 3},  // row 3 (100 high) still ends within 110 + 160
        {VK_NEXT, 3, 4},  // 165 + 160 = 325: row 4 ends at 320
        {VK_NEXT, 9, 9},
        // PageUp: the first row starting within one client height above the current row's bottom.
        {VK_PRIOR, 9, 8},  // 595 - 160 = 435: row 8 starts at 485, row 7 at 430
        {VK_PRIOR, 4, 3},  // 320 - 160 = 160: row 3 starts at 165, row 2 at 110
        {VK_PRIOR, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListNavigationTarget(c.key, c.current, rows.data(), rows.size(), 160), c.target)
            << "key " << c.key << " from " << c.current;
    }
    EXPECT_EQ(ListNavigationTarget(VK_DOWN, -1, nullptr, 0, 160), -1) << "no rows";
    // Rows taller than the client area still move one at a time.
    const std::vector<RECT> tall = Rows({300, 300, 300}, -150);
    EXPECT_EQ(ListNavigationTarget(VK_NEXT, 0, tall.data(), tall.size(), 100), 1);
    EXPECT_EQ(ListNavigationTarget(VK_PRIOR, 2, tall.data(), tall.size(), 100), 1);
}

TEST(ListNavigation, OnlyTheSixMovingKeysNavigate) {
    for (int key : {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END}) EXPECT_TRUE(IsListNavigationKey(key)) << key;
    for (int key : {VK_LEFT, VK_RIGHT, VK_RETURN, VK_DELETE, VK_APPS, VK_TAB, VK_SPACE, int{'A'}}) {
        EXPECT_FALSE(IsListNavigationKey(key)) << key;
    }
}

TEST(ListTypeAhead, TextGrowsWithinASecondAndOneLetterAgainSteps) {
    ListTypeAhead typed;
    struct Step {
        unsigned long long at;
        wchar_t character;
        const wchar_t* prefix;
        bool afterCurrent;
    } steps[] = {
        {1000, L'n', L"n", true},      // a new text starts after the focused row
        {1500, L'o', L"no", false},    // a longer one may still fit the focused row
        {2500, L't', L"not", false},   // exactly one second later still adds
        {3501, L'n', L"n", true},      // later than that starts over
        {3600, L'n', L"n", true},      // the same letter again steps on
        {3700, L'N', L"n", true},      // in either case
        {3800, L'e', L"nnNe", false},  // another letter makes it a text again
        {3000, L'x', L"x", true},      // a clock that went back starts over
    };
    for (const Step& step : steps) {
        const ListTypeAhead::Search search = typed.Add(step.character, step.at);
        EXPECT_EQ(search.prefix, step.prefix) << step.at;
        EXPECT_EQ(search.afterCurrent, step.afterCurrent) << step.at;
    }
    EXPECT_TRUE(typed.Continues(4000));
    EXPECT_FALSE(typed.Continues(4001));
    typed.Reset();
    EXPECT_FALSE(typed.Continues(3000));
}

TEST(ListTypeAhead, FindsTheNextMatchingRowRoundFromTheTop) {
    const std::vector<std::wstring> names = {L"Notepad", L"explorer", L"notepad++", L"Explorer", L"", L"\x00C9t\x00E9"};
    auto text = [&](int row) { return names[static_cast<size_t>(row)]; };
    const int count = static_cast<int>(names.size());
    struct Case {
        const wchar_t* prefix;
        bool afterCurrent;
        int current;
        int found;
    } cases[] = {
        {L"n", true, 0, 2},      {L"n", true, 2, 0},          {L"n", false, 2, 2},     {L"N", true, -1, 0},
        {L"ex", true, 1, 3},     {L"explorer", false, 3, 3},  {L"exq", false, 0, -1},  {L"", true, 0, -1},
        {L"\x00E9", true, 0, 5}, {L"notepad++x", false, 0, -1}, {L"e", true, 9, 1},
    };
    for (const Case& c : cases) {
        ListTypeAhead::Search search;
        search.prefix = c.prefix;
        search.afterCurrent = c.afterCurrent;
        EXPECT_EQ(ListFindRowByPrefix(count, c.current, search, text), c.found)
            << c.current << " " << static_cast<int>(c.afterCurrent);
    }
    ListTypeAhead::Search any;
    any.prefix = L"n";
    EXPECT_EQ(ListFindRowByPrefix(0, 0, any, text), -1);
    EXPECT_EQ(ListFindRowByPrefix(count, 0, any, nullptr), -1);
}

}  // namespace
