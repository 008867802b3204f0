// The process-wide bitmap pool: skin bitmaps by resource id, from the skin folder or the module,
// and the checked reader that turns BMP bytes into a DIB section.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>

#include "base/handle.h"
#include "uxframework/resources/picture_check.h"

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
