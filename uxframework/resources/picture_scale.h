// Resizing skin pictures to a display scale: premultiplied 32-bit pixels resampled by area
// coverage, a strip cut into its sub-images first so that no sub-image bleeds into its neighbour.
// No Windows header: pure arithmetic on pixel lists.
#pragma once

#include <cstdint>
#include <vector>

// A picture as premultiplied 0xAARRGGBB pixels, row after row from the top.
struct UxPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Width of a strip of `width` pixels cut into sub-images `cell` wide (0: one picture) once every
// sub-image is `targetCell` wide: whole sub-images scale to targetCell, a last one cut short by the
// edge to its share of it (at least one pixel).
int UxScaledStripWidth(int width, int cell, int targetCell);

// The picture resampled to `targetHeight` rows and sub-images `targetCell` wide. Each target pixel is the
// average of the source area it covers (a box filter): reducing keeps lines as sharp as the target
// grid allows, enlarging by a whole factor repeats pixels. `cell` 0 means the picture is one
// sub-image and `targetCell` is then the target width. Empty when a size is not positive or the
// target is larger than 4096 pixels on a side.
UxPixels UxResamplePicture(const UxPixels& source, int cell, int targetCell, int targetHeight);
