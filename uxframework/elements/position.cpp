// Placing in the platform's terms, through the pure arithmetic of position_grammar.
#include "uxframework/elements/position.h"

#include "uxframework/resources/ui_scale.h"

namespace {

// Layouts give their numbers in pixels at 96 DPI; this is where they become pixels at the current
// DPI, once for every element placed.
UxPosItem AtCurrentDpi(const UxPosItem& item) {
    UxPosItem scaled = item;
    scaled.value = ClampUxCoordinate(UxScaled(item.value));
    return scaled;
}

}  // namespace

POINT ResolvePosOrigin(const UxPosition& position, const RECT& area) {
    const int width = ClampUxCoordinate(static_cast<long long>(area.right) - area.left);
    const int height = ClampUxCoordinate(static_cast<long long>(area.bottom) - area.top);
    return POINT{ResolvePosItem(AtCurrentDpi(position.items[0]), area.left, width),
                 ResolvePosItem(AtCurrentDpi(position.items[1]), area.top, height)};
}

SIZE FourItemSize(const UxPosition& position, int cx, int cy) {
    return SIZE{FourItemExtent(AtCurrentDpi(position.items[0]), AtCurrentDpi(position.items[2]), cx),
                FourItemExtent(AtCurrentDpi(position.items[1]), AtCurrentDpi(position.items[3]), cy)};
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
