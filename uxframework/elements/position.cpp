// Placing in the platform's terms, through the pure arithmetic of position_grammar.
#include "uxframework/elements/position.h"

POINT ResolvePosOrigin(const UxPosition& position, const RECT& area) {
    const int width = ClampUxCoordinate(static_cast<long long>(area.right) - area.left);
    const int height = ClampUxCoordinate(static_cast<long long>(area.bottom) - area.top);
    return POINT{ResolvePosItem(position.items[0], area.left, width),
                 ResolvePosItem(position.items[1], area.top, height)};
}

SIZE FourItemSize(const UxPosition& position, int cx, int cy) {
    return SIZE{FourItemExtent(position.items[0], position.items[2], cx),
                FourItemExtent(position.items[1], position.items[3], cy)};
}

RECT PlaceRect(int x, int y, int cx, int cy, SIZE measured, UINT sizeFlags, int fixedWidth, int fixedHeight) {
    const int left = ClampUxCoordinate(x);
    const int top = ClampUxCoordinate(y);
    return RECT{left, top,
                PlaceFarEdge(left, cx, measured.cx, (sizeFlags & UX_WIDTH_FULL) != 0, (sizeFlags & UX_WIDTH_FIXED) != 0,
                             fixedWidth),
                PlaceFarEdge(top, cy, measured.cy, (sizeFlags & UX_HEIGHT_FULL) != 0,
                             (sizeFlags & UX_HEIGHT_FIXED) != 0, fixedHeight)};
}
