// Position grammar and placing arithmetic.
#include "uxframework/elements/position.h"

#include <algorithm>

#include "uxframework/resources/parse.h"

namespace {

UxPosItem ParseItem(std::string_view text) {
    UxPosItem item;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '|') {
        item.centre = 1;
        ++i;
    }
    if (i < text.size() && text[i] == '-') {
        item.farEdge = 1;
        ++i;
    }
    item.value = ParseDecimal(text.substr(i));
    return item;
}

}  // namespace

bool ParsePosition(std::string_view text, UxPosition& position) {
    if (text.empty()) return false;
    UxPosition parsed;
    int count = 0;
    std::size_t start = 0;
    while (count < 4) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        parsed.items[count++] = ParseItem(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    parsed.count = (count == 2 || count == 4) ? count : 0;
    position = parsed;
    return true;
}

int ResolvePosItem(const UxPosItem& item, int start, int length) {
    if (item.centre) {
        const int half = length / 2;
        return item.farEdge ? start + half - item.value : start + half + item.value;
    }
    if (item.farEdge) return start + length - item.value;
    return start + item.value;
}

POINT ResolvePosOrigin(const UxPosition& position, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    return POINT{ResolvePosItem(position.items[0], area.left, width),
                 ResolvePosItem(position.items[1], area.top, height)};
}

SIZE FourItemSize(const UxPosition& position, int cx, int cy) {
    return SIZE{ResolvePosItem(position.items[2], 0, cx) - ResolvePosItem(position.items[0], 0, cx),
                ResolvePosItem(position.items[3], 0, cy) - ResolvePosItem(position.items[1], 0, cy)};
}

RECT PlaceRect(int x, int y, int cx, int cy, SIZE measured, UINT sizeFlags, int fixedWidth, int fixedHeight) {
    RECT rect{x, y, static_cast<LONG>(x + measured.cx), static_cast<LONG>(y + measured.cy)};
    if (sizeFlags & UX_WIDTH_FULL) {
        rect.right = std::max(x, x + cx);
    } else if (sizeFlags & UX_WIDTH_FIXED) {
        rect.right = x + fixedWidth;
    }
    if (sizeFlags & UX_HEIGHT_FULL) {
        rect.bottom = std::max(y, y + cy);
    } else if (sizeFlags & UX_HEIGHT_FIXED) {
        rect.bottom = y + fixedHeight;
    }
    return rect;
}
