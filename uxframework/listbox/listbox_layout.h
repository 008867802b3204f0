// The list box's geometry as pure functions: row rectangles, the scroll bar plan, scroll requests
// and the scroll position kept across a reset. The window code only applies what these return.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>

// Extra space below the last row, so the last row never sits flush on the bottom edge.
constexpr int kListBottomPadding = 5;

// The width of every row: the column width when one is set (not negative), else the client width.
int ListRowWidth(int columnWidth, int clientWidth);

// The height of the content: the sum of the row heights (negative ones count as 0) plus the
// bottom padding, saturated well below INT_MAX so later arithmetic cannot overflow.
int ListContentHeight(const int* heights, std::size_t count, int bottomPadding = kListBottomPadding);

// Fills rects[i] for every row, stacked from `top` (the scroll offset): (0, y, width, y + h).
void ListRowRects(const int* heights, std::size_t count, int top, int width, RECT* rects);

// Whether a row shows at least one pixel in a client area of that height.
bool ListRowVisible(const RECT& row, int clientHeight);

// The first row whose rectangle contains the point (right and bottom edges excluded), or -1.
int ListItemFromPoint(const RECT* rects, std::size_t count, POINT point);

// A scroll bar's state: minimum, maximum, page and position (as in SCROLLINFO).
struct ListScrollState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool operator==(const ListScrollState& o) const {
        return min == o.min && max == o.max && page == o.page && pos == o.pos;
    }
    bool operator!=(const ListScrollState& o) const { return !(*this == o); }
};

// What a layout does to the scroll bar and the offset.
struct ListScrollPlan {
    bool showBar = false;   // the content is taller than the client area
    int offset = 0;         // the scroll offset to lay the rows out with (0 or negative)
    ListScrollState state;  // the bar's state when showBar is set
};

// With content taller than the client area the bar shows range 0..total with a page of the client
// height; a bar that was already there keeps the offset (pulled back when the content shrank below
// it), a bar that appears starts at the top. Content that fits hides the bar and resets the offset.
ListScrollPlan PlanListScroll(int contentHeight, int clientHeight, int offset, bool barPresent);

// The highest useful position: maximum - page, never below the minimum.
int ListLastScrollPosition(const ListScrollState& state);

// A position clamped into minimum .. maximum - page.
int ClampListScrollPosition(int position, const ListScrollState& state);

// The position after a wheel turn (120 per notch scrolls 120 pixels; up is positive).
int ListWheelPosition(const ListScrollState& state, int wheelDelta);

// The position a WM_VSCROLL request asks for: a quarter page per line or page step, the tracked
// thumb position, the top or the bottom. No value for requests that do not move (SB_ENDSCROLL).
std::optional<int> ListScrollRequestPosition(const ListScrollState& state, int request, int trackPosition);

// The scroll offset that brings a row into view: its top is not above the client area, else its
// bottom not below it (a row taller than the client area shows its top). `rowTop` and `rowBottom`
// are in client coordinates (the current offset included).
int ListEnsureVisibleOffset(int offset, int rowTop, int rowBottom, int clientHeight);

// What a reset keeps of the scroll position: the end when the list was scrolled to the end (less
// than one row from it: (maximum - position - rowHeight) / page is 0), else the position itself.
// No value when the bar has no range or page (the list fitted).
struct ListKeptScroll {
    bool atEnd = false;
    int position = 0;
};
std::optional<ListKeptScroll> ListKeepScroll(const ListScrollState& current, int rowHeight);
