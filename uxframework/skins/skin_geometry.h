// Where the bitmap skins copy from and to: strip sub-images, the nine-part frame split and the
// horizontal extend, as pure functions of sizes and flags (the skins then only blit).
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

namespace skin_geometry {

// One copy from the bitmap to the device context. The target has the source's size unless
// `stretch` is set.
struct Blit {
    RECT source;
    RECT target;
    bool stretch;
};

// Source rectangle of sub-image `index` of a strip: index × subWidth, one sub-image wide, the whole
// bitmap high; index -1 is the whole bitmap. Nothing for a strip without sub-images (other than
// index -1), for an index left of the bitmap or for a sub-image that starts beyond its right edge;
// a last sub-image cut short by the bitmap's edge is cut short here too.
std::optional<RECT> StripSubImage(SIZE bitmap, int subWidth, int index);

// The x offset that a part copy adds to its source for sub-image `index` (0 for index -1 or
// for a strip without sub-images).
int SubImageOffset(int subWidth, int index);

// The nine-part frame. Part flags: which bands exist.
enum FramePart : unsigned {
    kFrameTop = 0x01,
    kFrameBottom = 0x04,
    kFrameLeft = 0x08,
    kFrameRight = 0x20,
};
constexpr unsigned kFrameAll = 0x2F;

struct FrameLayout {
    RECT inner;               // what is left between the bands (may be empty)
    std::vector<Blit> parts;  // corners first (top-left, top-right, bottom-left, bottom-right), then
                              // the stretched edges (top, left, bottom, right)
};

// Cuts a bitmap at column `left` and row `top`: those one-pixel slices are stretched along the
// edges, everything before them makes the left / top band, everything after them the right / bottom
// band. Pieces with an empty source or target are left out, so a target smaller than the bands
// never mirrors a stretch.
FrameLayout SplitFrame(SIZE bitmap, int left, int top, unsigned parts, const RECT& target);

// Sub-image of a horizontally extended skin for an element's state bits: disabled 3, else pressed
// 2, else hover 1 or 0; -1 (no sub-image) stays -1.
int HorzExtendSubImage(int state);

// The horizontal extend: the left band and the right band copied, the one-pixel column at `left`
// stretched between them, always at the bitmap's height from the target's top. A target narrower
// than one picture is widened to the picture's width (the sub-image width when there is one).
std::vector<Blit> SplitHorzExtend(SIZE bitmap, int subWidth, int left, int index, const RECT& target);

// Source rectangle of a PNG strip: the whole image without sub-images or for index -1, else
// sub-image `index` (nothing when it lies outside the image).
std::optional<RECT> PngSubImage(SIZE image, int subWidth, int index);

// The band of a gradation: the first `size` rows (vertical) or columns (horizontal) of the
// rectangle, or all of it when size is not positive.
RECT GradationBand(const RECT& rect, bool vertical, int size);

}  // namespace skin_geometry
