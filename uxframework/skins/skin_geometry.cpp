/*
 * Works out which rectangles of a skin bitmap go to which rectangles of a target, without drawing
 * anything or keeping any state. The strip functions find one sub-image, while the two split
 * functions cut a picture into bands that keep their size and one-pixel lines that stretch between
 * them. Both pass their pieces through AddPiece, so a degenerate or out-of-range cut yields fewer
 * pieces instead of an invalid copy. Right and bottom edges are exclusive throughout.
 */
#include "uxframework/skins/skin_geometry.h"

#include <algorithm>
#include <climits>

namespace skin_geometry {
namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Inside(const RECT& r, SIZE bounds) {
    return r.left >= 0 && r.top >= 0 && r.right <= bounds.cx && r.bottom <= bounds.cy;
}

// Clamps instead of wrapping, so an oversized offset cannot come back as a valid-looking
// coordinate; AddPiece then drops the piece as empty or outside the bitmap.
int Saturate(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Adds a piece when both sides have an area and the source lies within the bitmap.
void AddPiece(std::vector<Blit>& pieces, SIZE bitmap, const RECT& source, const RECT& target, bool stretch) {
    if (IsEmpty(source) || IsEmpty(target) || !Inside(source, bitmap)) return;
    pieces.push_back(Blit{source, target, stretch});
}

}  // namespace

// Index -1 is the whole bitmap, whatever the sub-width. The last sub-image may be cut short: with
// a 50 pixel strip and sub-width 16, index 3 gives columns 48 to 50, and index 4 starts at 64 and
// gives nothing.
std::optional<RECT> StripSubImage(SIZE bitmap, int subWidth, int index) {
    if (bitmap.cx <= 0 || bitmap.cy <= 0) return std::nullopt;
    if (index == -1) return RECT{0, 0, bitmap.cx, bitmap.cy};
    if (subWidth <= 0 || index < 0) return std::nullopt;
    const long long x = static_cast<long long>(index) * subWidth;
    if (x >= bitmap.cx) return std::nullopt;
    const int left = static_cast<int>(x);
    return RECT{left, 0, left + std::min<int>(subWidth, bitmap.cx - left), bitmap.cy};
}

int SubImageOffset(int subWidth, int index) {
    if (index == -1 || subWidth == 0) return 0;
    return Saturate(static_cast<long long>(index) * subWidth);
}

// For a 9 by 9 bitmap with left and top 4 and all parts, a, b, e and d are 4. A 100 by 50 target
// at the origin then has the inner rectangle {4, 4, 96, 46}, and bitmap column 4 supplies the
// stretched top and bottom edges.
FrameLayout SplitFrame(SIZE bitmap, int left, int top, unsigned parts, const RECT& target) {
    FrameLayout layout{target, {}};
    if (bitmap.cx <= 0 || bitmap.cy <= 0) return layout;
    // The cut column and row must lie inside the bitmap.
    const int a = std::clamp<int>(left, 0, bitmap.cx - 1);
    const int b = std::clamp<int>(top, 0, bitmap.cy - 1);
    const bool hasTop = (parts & kFrameTop) != 0;
    const bool hasBottom = (parts & kFrameBottom) != 0;
    const bool hasLeft = (parts & kFrameLeft) != 0;
    const bool hasRight = (parts & kFrameRight) != 0;
    // A missing side has no thickness, so the inner rectangle and the neighbouring edges reach the
    // target's border there.
    const int e = hasRight ? static_cast<int>(bitmap.cx) - a - 1 : 0;
    const int d = hasBottom ? static_cast<int>(bitmap.cy) - b - 1 : 0;
    const RECT& r = target;
    RECT& in = layout.inner;
    in = RECT{r.left + (hasLeft ? a : 0), r.top + (hasTop ? b : 0), r.right - e, r.bottom - d};

    auto& pieces = layout.parts;
    if (hasTop && hasLeft) AddPiece(pieces, bitmap, {0, 0, a, b}, {r.left, r.top, r.left + a, r.top + b}, false);
    if (hasTop && hasRight)
        AddPiece(pieces, bitmap, {a + 1, 0, a + 1 + e, b}, {in.right, r.top, in.right + e, r.top + b}, false);
    if (hasBottom && hasLeft)
        AddPiece(pieces, bitmap, {0, b + 1, a, b + 1 + d}, {r.left, in.bottom, r.left + a, in.bottom + d}, false);
    if (hasBottom && hasRight)
        AddPiece(pieces, bitmap, {a + 1, b + 1, a + 1 + e, b + 1 + d},
                 {in.right, in.bottom, in.right + e, in.bottom + d}, false);
    // Edges stretch a single column or row between the corners. In a target narrower than both
    // corners, in.right falls below in.left and AddPiece drops the top and bottom edges, while the
    // corners keep their full size.
    if (hasTop) AddPiece(pieces, bitmap, {a, 0, a + 1, b}, {in.left, r.top, in.right, r.top + b}, true);
    if (hasLeft) AddPiece(pieces, bitmap, {0, b, a, b + 1}, {r.left, in.top, r.left + a, in.bottom}, true);
    if (hasBottom)
        AddPiece(pieces, bitmap, {a, b + 1, a + 1, bitmap.cy}, {in.left, in.bottom, in.right, in.bottom + d}, true);
    if (hasRight)
        AddPiece(pieces, bitmap, {a + 1, b, bitmap.cx, b + 1}, {in.right, in.top, in.right + e, in.bottom}, true);
    return layout;
}

// The higher flags win: 0x13 gives 3, 0x03 gives 2. -1 is tested first because it has every bit
// set.
int HorzExtendSubImage(int state) {
    if (state == -1) return -1;
    if (state & 0x10) return 3;
    if (state & 0x02) return 2;
    return state & 0x01;
}

std::vector<Blit> SplitHorzExtend(SIZE bitmap, int subWidth, int left, int index, const RECT& target) {
    std::vector<Blit> pieces;
    if (bitmap.cx <= 0 || bitmap.cy <= 0) return pieces;
    const int picture = subWidth > 0 ? subWidth : static_cast<int>(bitmap.cx);
    RECT r = target;
    // The bands never shrink: a narrow target gets one whole picture.
    if (r.right - r.left < picture) r.right = r.left + picture;
    // With a 10 pixel picture and left 3, a is 3 and rightWidth 6. A target from 0 to 50 gets
    // bands at 0 to 3 and 44 to 50, and column 3 stretched from 3 to 44.
    const int a = std::clamp(left, 0, picture - 1);
    const int rightWidth = picture - a - 1;
    const int offset = SubImageOffset(subWidth, index);
    // Pieces take the bitmap's height; the target's bottom is not used.
    const int h = static_cast<int>(bitmap.cy);
    const auto source = [&](int x0, int x1) {
        return RECT{Saturate(static_cast<long long>(offset) + x0), 0, Saturate(static_cast<long long>(offset) + x1), h};
    };
    AddPiece(pieces, bitmap, source(0, a), {r.left, r.top, r.left + a, r.top + h}, false);
    AddPiece(pieces, bitmap, source(a + 1, picture), {r.right - rightWidth, r.top, r.right, r.top + h}, false);
    AddPiece(pieces, bitmap, source(a, a + 1), {r.left + a, r.top, r.right - rightWidth, r.top + h}, true);
    return pieces;
}

std::optional<RECT> PngSubImage(SIZE image, int subWidth, int index) {
    if (image.cx <= 0 || image.cy <= 0) return std::nullopt;
    // Unlike StripSubImage, an undivided image is returned whole for every index.
    if (subWidth <= 0) return RECT{0, 0, image.cx, image.cy};
    return StripSubImage(image, subWidth, index);
}

// A size of 0 or less keeps the whole rectangle, and a larger one is capped at its far edge: top
// 10, bottom 100 and size 30 end at 40, size 200 at 100.
RECT GradationBand(const RECT& rect, bool vertical, int size) {
    RECT band = rect;
    if (size > 0) {
        if (vertical)
            band.bottom = static_cast<LONG>(std::min<long long>(rect.bottom, static_cast<long long>(rect.top) + size));
        else
            band.right = static_cast<LONG>(std::min<long long>(rect.right, static_cast<long long>(rect.left) + size));
    }
    return band;
}

}  // namespace skin_geometry
