// The clipped-corner window region.
#include "uxframework/host/round_rect_frame.h"

#include "base/handle.h"
#include "uxframework/resources/ui_scale.h"

// A step below 1 counts as 1. For (0, 0, 10, 10) and step 1 the full-width block is (0, 2, 10, 8),
// the outer rows are (2, 0, 8, 1) and (2, 9, 8, 10), and the rows beside them (1, 1, 9, 2) and (1,
// 8, 9, 9).
std::array<RECT, 5> ClippedCornerRows(const RECT& r, int step) {
    const int s = step > 0 ? step : 1;
    return {{
        {r.left, r.top + 2 * s, r.right, r.bottom - 2 * s},
        {r.left + 2 * s, r.top, r.right - 2 * s, r.top + s},
        {r.left + 2 * s, r.bottom - s, r.right - 2 * s, r.bottom},
        {r.left + s, r.top + s, r.right - s, r.top + 2 * s},
        {r.left + s, r.bottom - 2 * s, r.right - s, r.bottom - s},
    }};
}

int ClippedCornerStep() { return UxScaled(1); }

HRGN CreateClippedCornerRegion(const RECT& rect, int step) {
    base::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region) return nullptr;
    for (const RECT& row : ClippedCornerRows(rect, step)) {
        // A row of a window smaller than the stair is empty or inverted: leave it out.
        if (row.right <= row.left || row.bottom <= row.top) continue;
        base::UniqueRegion part(::CreateRectRgn(row.left, row.top, row.right, row.bottom));
        if (!part) return nullptr;
        ::CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
    }
    // Release hands the region to the caller, so the wrapper no longer deletes it.
    return region.Release();
}
