// The process-wide bitmap pool: skin bitmaps by resource id, from the skin folder or the module,
// and the checked reader that turns BMP bytes into a DIB section.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "base/handle.h"

// Where the parts of a BMP lie, after every size and offset has been checked against the data.
struct BmpLayout {
    int width = 0;
    int height = 0;                      // negative for a top-down bitmap, as in the file
    int bitCount = 0;                    // 1, 4, 8, 16, 24 or 32
    std::uint32_t compression = BI_RGB;  // BI_RGB or BI_BITFIELDS
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS
    std::size_t colorTableOffset = 0;    // from the start of the data
    std::uint32_t colorCount = 0;        // entries in the colour table
    bool colorTableTriples = false;      // 3-byte entries (OS/2 core header)
    std::size_t bitsOffset = 0;
    std::size_t stride = 0;  // bytes per row
};

// Checks BMP data. `withFileHeader` is true for a .bmp file, false for a bitmap resource (the same
// data without the 14-byte file header). Accepts uncompressed bitmaps (and bit-field ones of 16 and
// 32 bits) of at most 16384 pixels on a side; anything short, inconsistent or unsupported gives
// nothing.
std::optional<BmpLayout> ParseBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader);

// A DIB section made from checked BMP data (null when the data does not pass `ParseBmp`). 32-bit
// pixels keep their alpha byte.
HBITMAP CreateBitmapFromBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader);

class UxBmpPool {
public:
    static UxBmpPool& Instance();

    // The bitmap with that id: the file "<id>.bmp" in the skin folder, else the module's bitmap
    // resource. The pool owns it; null when neither exists (not remembered, so asked again later).
    static HBITMAP Get(unsigned id);

    // The lookup behind Get, without the cache: a new bitmap the caller owns, or null.
    static HBITMAP Read(unsigned id);

    UxBmpPool(const UxBmpPool&) = delete;
    UxBmpPool& operator=(const UxBmpPool&) = delete;

private:
    UxBmpPool() = default;
    ~UxBmpPool() = default;
    HBITMAP Find(unsigned id);

    std::map<unsigned, base::UniqueBitmap> bitmaps_;
};
