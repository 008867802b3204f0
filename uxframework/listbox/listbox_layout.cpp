// The list box's geometry: rows, scroll bar plan and scroll requests.
#include "uxframework/listbox/listbox_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Content heights stop here: far beyond any screen, far below INT_MAX, so sums of a height and a
// client size stay in range.
constexpr std::int64_t kMaxContentHeight = 0x3FFFFFFF;

// Clamps both ways, because offsets and row tops are negative once the list is scrolled down.
int Saturate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -kMaxContentHeight, kMaxContentHeight));
}

}  // namespace

int ListRowWidth(int columnWidth, int clientWidth) { return columnWidth >= 0 ? columnWidth : std::max(0, clientWidth); }

int ListContentHeight(const int* heights, std::size_t count, int bottomPadding) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += std::max(0, heights[i]);
        // Stopping early is enough: the sum is already over the limit, and Saturate brings it back
        // to it.
        if (total > kMaxContentHeight) break;
    }
    return Saturate(total + std::max(0, bottomPadding));
}

void ListRowRects(const int* heights, std::size_t count, int top, int width, RECT* rects) {
    // The running position stays unclamped in 64 bits. Rows wholly past the limit get equal top
    // and bottom, so no point can hit them.
    std::int64_t y = top;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t bottom = y + std::max(0, heights[i]);
        rects[i] = RECT{0, Saturate(y), width, Saturate(bottom)};
        y = bottom;
    }
}

bool ListRowVisible(const RECT& row, int clientHeight) { return row.bottom > 0 && row.top < clientHeight; }

int ListItemFromPoint(const RECT* rects, std::size_t count, POINT point) {
    for (std::size_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ListScrollPlan PlanListScroll(int contentHeight, int clientHeight, int offset, bool barPresent) {
    ListScrollPlan plan;
    if (contentHeight <= clientHeight) return plan;  // fits: no bar, offset 0
    plan.showBar = true;
    plan.state.min = 0;
    plan.state.max = contentHeight;
    plan.state.page = std::max(0, clientHeight);
    if (barPresent) {
        // A list that shrank while scrolled down pulls back so its last row ends at the bottom.
        const int lowest = -(contentHeight - plan.state.page);
        // Content 500 in a client height of 200 allows offsets from -300 to 0, so an old offset of
        // -400 becomes -300 and the bar position 300.
        plan.offset = std::clamp(offset, lowest, 0);
        plan.state.pos = -plan.offset;
    }
    return plan;
}

// Falling back to the minimum keeps the bounds ordered for std::clamp, which requires low not to
// exceed high.
int ListLastScrollPosition(const ListScrollState& state) { return std::max(state.min, state.max - state.page); }

int ClampListScrollPosition(int position, const ListScrollState& state) {
    return std::clamp(position, state.min, ListLastScrollPosition(state));
}

int ListWheelPosition(const ListScrollState& state, int wheelDelta) {
    return ClampListScrollPosition(Saturate(static_cast<std::int64_t>(state.pos) - wheelDelta), state);
}

std::optional<int> ListScrollRequestPosition(const ListScrollState& state, int request, int trackPosition) {
    // A page of 200 steps by 50; the floor of 1 keeps pages under 4 moving.
    const int step = std::max(1, state.page / 4);
    switch (request) {
        case SB_LINEUP:
        case SB_PAGEUP:
            return ClampListScrollPosition(Saturate(static_cast<std::int64_t>(state.pos) - step), state);
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            return ClampListScrollPosition(Saturate(static_cast<std::int64_t>(state.pos) + step), state);
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return ClampListScrollPosition(trackPosition, state);
        case SB_TOP:
            return state.min;
        case SB_BOTTOM:
            return ListLastScrollPosition(state);
        default:
            return std::nullopt;
    }
}

int ListEnsureVisibleOffset(int offset, int rowTop, int rowBottom, int clientHeight) {
    std::int64_t result = offset;
    if (rowTop < 0) {
        result -= rowTop;
    } else if (rowBottom > clientHeight) {
        // Scroll the bottom into view, but never so far that the top leaves the client area.
        result -= std::min<std::int64_t>(static_cast<std::int64_t>(rowBottom) - clientHeight, rowTop);
    }
    return Saturate(std::min<std::int64_t>(result, 0));
}

std::optional<ListKeptScroll> ListKeepScroll(const ListScrollState& current, int rowHeight) {
    if (current.max == 0 || current.page <= 0) return std::nullopt;
    ListKeptScroll kept;
    // Integer division makes this a range test. With maximum 500, page 200 and row height 20,
    // position 281 leaves 199 and counts as the end, while 280 leaves 200 and does not.
    kept.atEnd = (static_cast<std::int64_t>(current.max) - current.pos - std::max(0, rowHeight)) / current.page == 0;
    kept.position = current.pos;
    return kept;
}
