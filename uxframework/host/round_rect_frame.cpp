// The clipped-corner window region.
#include "uxframework/host/round_rect_frame.h"

#include "base/handle.h"

std::array<RECT, 5> ClippedCornerRows(const RECT& r) {
    return {{
        {r.left, r.top + 2, r.right, r.bottom - 2},
        {r.left + 2, r.top, r.right - 2, r.top + 1},
        {r.left + 2, r.bottom - 1, r.right - 2, r.bottom},
        {r.left + 1, r.top + 1, r.right - 1, r.top + 2},
        {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1},
    }};
}

HRGN CreateClippedCornerRegion(const RECT& rect) {
    base::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region) return nullptr;
    for (const RECT& row : ClippedCornerRows(rect)) {
        // A row of a window smaller than the stair is empty or inverted: leave it out.
        if (row.right <= row.left || row.bottom <= row.top) continue;
        base::UniqueRegion part(::CreateRectRgn(row.left, row.top, row.right, row.bottom));
        if (!part) return nullptr;
        ::CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
    }
    return region.Release();
}
