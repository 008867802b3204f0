// The process-wide PNG pool: GDI+ images by resource id, from the skin folder or the module, and
// the GDI+ session they need.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "base/gdi_guards.h"
#include "uxframework/resources/picture_check.h"
#include "uxframework/resources/picture_scale.h"

namespace Gdiplus {
class GpBitmap;
}

// One decoded picture, or none (a missing or unreadable PNG): then it measures 0 by 0 and draws
// nothing. The pixels are decoded in full when the image is made, so a damaged file is found at
// once and never half-drawn later.
class UxPngImage {
public:
    UxPngImage() = default;
    ~UxPngImage();
    UxPngImage(const UxPngImage&) = delete;
    UxPngImage& operator=(const UxPngImage&) = delete;

    bool HasPicture() const { return bitmap_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws the `source` rectangle of the picture unscaled with its top-left corner at (x, y).
    // False when there is no picture or GDI+ refuses.
    bool Draw(HDC dc, const RECT& source, int x, int y) const;

private:
    friend class UxPngPool;
    // The picture's pixels (premultiplied), and an image made of such pixels.
    UxPixels Pixels() const;
    static std::unique_ptr<UxPngImage> FromPixels(const UxPixels& pixels);

    // The picture's premultiplied pixels in a DIB section, made at its first drawing, so drawing
    // is one alpha blend instead of a GDI+ session per call; false when it cannot be made.
    bool EnsureBlendSource() const;

    Gdiplus::GpBitmap* bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    mutable base::MemoryCanvas blendSource_;
    mutable bool blendSourceTried_ = false;
};

// Decodes a one-pixel PNG on the calling thread through the pool's own decoding, so the libraries
// GDI+ decodes pictures with are loaded before the first skin picture is read (under Wine that load
// is most of the first decode). For a thread other than the UI thread, at the start; true when the
// picture decoded.
bool UxWarmPictureDecoder();

class UxPngPool {
public:
    static UxPngPool& Instance();

    // The image with that id: the file "<id>.png" in the skin folder, else the module's "PNG"
    // resource (also when the skin-folder file is damaged). Never null: a missing or unreadable
    // picture gives an image without one, which is kept like any other.
    static const UxPngImage* Get(unsigned id);

    // The lookup behind Get, without the cache: a new image every time.
    std::unique_ptr<UxPngImage> Read(unsigned id) const;

    // The image with that id drawn for `dpi`, its sub-images `subWidth` wide at 96 DPI. At 96 DPI (or
    // 0) it is Get's image as it is. Otherwise each sub-image is UxScaleValue(subWidth, dpi) wide (the
    // whole image UxScaleValue(width, dpi) when subWidth is 0) and the image UxScaleValue(height, dpi)
    // high, made from the 2x build where the scale is above 100 % and one exists from the same
    // place as the 1x image (the module's id + kUxDoubleSizeIdOffset, or the skin folder's
    // "<id>@2x.png" beside its "<id>.png", exactly twice as wide and high), else from the 1x image,
    // resampled by area averaging sub-image by sub-image. Never null.
    static const UxPngImage* GetForDpi(unsigned id, int dpi, int subWidth);

    // An image decoded from PNG bytes (an image without a picture when they are not a PNG).
    std::unique_ptr<UxPngImage> Decode(const std::uint8_t* data, std::size_t size) const;

    // Reads the pictures with these ids on the calling thread (any thread) and keeps them for the
    // pool's first Get of each, with their 2x builds for the first GetForDpi when `dpi` is above
    // 100 %: a window's pictures decoded off its thread while the window is built. The same
    // pictures Get would read (skin folder first); an id the pool has read itself is not read again,
    // nor kept when the pool read it meanwhile.
    void Prefetch(const std::vector<unsigned>& ids, int dpi);

    UxPngPool(const UxPngPool&) = delete;
    UxPngPool& operator=(const UxPngPool&) = delete;

private:
    UxPngPool();
    ~UxPngPool();
    const UxPngImage* Find(unsigned id);
    const UxPngImage* FindDoubleSize(unsigned id, const UxPngImage& single);
    const UxPngImage* FindForDpi(unsigned id, int dpi, int subWidth);
    std::unique_ptr<UxPngImage> ReadFrom(unsigned id, bool& fromSkinFolder) const;
    // The 2x build of a picture read from the skin folder or the module, or null when none is usable.
    std::unique_ptr<UxPngImage> ReadDoubleSize(unsigned id, const UxPngImage& single, bool fromSkinFolder) const;

    struct Prefetched {
        std::unique_ptr<UxPngImage> image;
        bool fromSkinFolder = false;
        bool doubleSizeRead = false;
        std::unique_ptr<UxPngImage> doubleSize;  // null: none usable
    };
    // Moves a prefetched picture out; without one, notes that the pool reads the id itself.
    bool TakePrefetched(unsigned id, Prefetched& taken);

    ULONG_PTR token_ = 0;
    bool started_ = false;
    std::map<unsigned, std::unique_ptr<UxPngImage>> images_;
    std::map<unsigned, bool> fromSkinFolder_;
    std::map<unsigned, std::unique_ptr<UxPngImage>> doubleSize_;  // null: looked for, none usable
    // By id, DPI and sub-image width; null where the 1x image or the 2x one serves as it is.
    std::map<std::tuple<unsigned, int, int>, std::unique_ptr<UxPngImage>> scaled_;
    std::map<std::tuple<unsigned, int, int>, const UxPngImage*> scaledViews_;
    // Shared with the threads that prefetch; everything above is the UI thread's.
    std::mutex prefetchLock_;
    std::map<unsigned, Prefetched> prefetched_;
    std::set<unsigned> readHere_;
};
