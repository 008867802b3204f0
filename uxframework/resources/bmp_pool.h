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

// How a skin blends a bitmap, which decides how its pixels may be resampled: plain colours, a mask
// colour that marks clear pixels (kept sharp: never averaged into a visible one), or 32-bit straight
// alpha.
enum UxBitmapBlend { kUxBlendNone = 0, kUxBlendMask = 1, kUxBlendAlpha = 2 };

// A pool bitmap at a display scale, with its sub-image width there (0 when it has none).
struct UxScaledBitmap {
    HBITMAP bitmap = nullptr;
    SIZE size{0, 0};
    int subWidth = 0;
};

class UxBmpPool {
public:
    static UxBmpPool& Instance();

    // The bitmap with that id: the file "<id>.bmp" in the skin folder, else the module's bitmap
    // resource. The pool owns it; null when neither exists (not remembered, so asked again later).
    static HBITMAP Get(unsigned id);

    // The lookup behind Get, without the cache: a new bitmap the caller owns, or null.
    static HBITMAP Read(unsigned id);

    // The bitmap with that id drawn for `dpi`, its sub-images `subWidth` wide at 96 DPI. At 96 DPI
    // (or 0) it is Get's bitmap as it is. Otherwise each sub-image is UxScaleValue(subWidth, dpi)
    // wide (the whole bitmap UxScaleValue(width, dpi) when subWidth is 0) and the bitmap
    // UxScaleValue(height, dpi) high, made from the 2x build where the scale is above 100 % and
    // one exists from the same place as the 1x bitmap (the module's id + kUxDoubleSizeIdOffset, or
    // the skin folder's "<id>@2x.bmp" beside its "<id>.bmp", exactly twice as wide and high), else
    // from the 1x bitmap; reduced or enlarged by area averaging, sub-image by sub-image, as `blend`
    // allows. Kept by the pool; a null bitmap when there is none.
    static UxScaledBitmap GetForDpi(unsigned id, int dpi, int subWidth, UxBitmapBlend blend,
                                    COLORREF maskColor = RGB(255, 0, 255));

    UxBmpPool(const UxBmpPool&) = delete;
    UxBmpPool& operator=(const UxBmpPool&) = delete;

private:
    UxBmpPool() = default;
    ~UxBmpPool() = default;
    HBITMAP Find(unsigned id);
    HBITMAP FindDoubleSize(unsigned id, SIZE single);
    UxScaledBitmap FindForDpi(unsigned id, int dpi, int subWidth, UxBitmapBlend blend, COLORREF maskColor);
    static HBITMAP ReadFrom(unsigned id, bool& fromSkinFolder);

    struct ScaledKey {
        unsigned id;
        int dpi;
        int subWidth;
        int blend;
        COLORREF maskColor;
        bool operator<(const ScaledKey& other) const;
    };
    struct Scaled {
        base::UniqueBitmap owned;  // null when the value is the 2x bitmap itself
        UxScaledBitmap value;
    };

    std::map<unsigned, base::UniqueBitmap> bitmaps_;
    std::map<unsigned, bool> fromSkinFolder_;
    std::map<unsigned, base::UniqueBitmap> doubleSize_;  // null: looked for, none usable
    std::map<ScaledKey, Scaled> scaled_;
};
