/*
 * Decodes PNG pictures through GDI+ into premultiplied 32-bit bitmaps, keeps them by id and hands
 * out versions fitted to a display scale. A lookup tries the cache, then what a prefetch left
 * behind, then reads the picture itself. A scaled lookup starts from that result and, when
 * enlarging, prefers a double-size build as its source. prefetchLock_ guards prefetched_ and
 * readHere_ while pictures are looked up; the other caches are used without a lock, so lookups
 * must not run at the same time. Prefetch touches only the two guarded sets and may overlap a
 * lookup. The pool owns the images behind the pointers its lookups return.
 */
#include "uxframework/resources/png_pool.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/double_size.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"

namespace gp = Gdiplus::DllExports;

namespace {

struct GlobalBlock {
    HGLOBAL handle = nullptr;
    ~GlobalBlock() {
        if (handle) ::GlobalFree(handle);
    }
};

struct StreamRef {
    IStream* stream = nullptr;
    ~StreamRef() {
        if (stream) stream->Release();
    }
};

struct ImageRef {
    Gdiplus::GpImage* image = nullptr;
    ~ImageRef() {
        if (image) gp::GdipDisposeImage(image);
    }
};

struct GraphicsRef {
    Gdiplus::GpGraphics* graphics = nullptr;
    ~GraphicsRef() {
        if (graphics) gp::GdipDeleteGraphics(graphics);
    }
};

// Holds a GDI+ bitmap's pixels locked and unlocks them.
class LockedBits {
public:
    // Asks for premultiplied ARGB whatever the bitmap's own format is, so GDI+ converts where
    // needed. The lock must end before the bitmap is disposed.
    LockedBits(Gdiplus::GpBitmap* bitmap, int width, int height, UINT mode) : bitmap_(bitmap) {
        const Gdiplus::GpRect rect(0, 0, width, height);
        locked_ = gp::GdipBitmapLockBits(bitmap, &rect, mode, PixelFormat32bppPARGB, &data_) == Gdiplus::Ok;
    }
    ~LockedBits() {
        if (locked_) gp::GdipBitmapUnlockBits(bitmap_, &data_);
    }
    // A copy would unlock the same bits a second time.
    LockedBits(const LockedBits&) = delete;
    LockedBits& operator=(const LockedBits&) = delete;
    bool Ok() const { return locked_ && data_.Scan0; }
    // Goes by the stride, not by width * 4, since GDI+ may pad rows or report a negative stride
    // for bottom-up data.
    std::uint8_t* Row(int y) const { return static_cast<std::uint8_t*>(data_.Scan0) + data_.Stride * y; }

private:
    Gdiplus::GpBitmap* bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

}  // namespace

// Sends a tiny picture down the same path as a real one, from container check to pixel copy, then
// drops it and reports only whether it decoded. If no one has used the pool yet, this call also
// creates it.
bool UxWarmPictureDecoder() {
    // 1 x 1, one transparent pixel.
    static const std::uint8_t kPixel[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
        0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Decode touches none of the pool's caches, only GDI+ (started once for the process by whichever
    // thread makes the pool first), so it may run on any thread.
    return UxPngPool::Instance().Decode(kPixel, sizeof(kPixel))->HasPicture();
}

// Has to run while GDI+ is still started, which is why the pool empties its maps before shutting
// it down.
UxPngImage::~UxPngImage() {
    if (bitmap_) gp::GdipDisposeImage(bitmap_);
}

// Makes, on first need, a DIB copy of the pixels that GdiAlphaBlend can draw from. False means
// that the caller has to draw through GDI+.
bool UxPngImage::EnsureBlendSource() const {
    // Skin pictures are small; a large one keeps being drawn through GDI+ rather than kept twice.
    constexpr long long kMaxBlendSourcePixels = 1 << 20;
    if (blendSource_) return true;
    if (blendSourceTried_ || static_cast<long long>(width_) * height_ > kMaxBlendSourcePixels) return false;
    // Set before the attempt, so a failure is not repeated on every draw.
    blendSourceTried_ = true;
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width_, height_);
    if (!canvas || !canvas.Bits()) return false;
    LockedBits pixels(bitmap_, width_, height_, Gdiplus::ImageLockModeRead);
    if (!pixels.Ok()) return false;
    // GDI+'s premultiplied ARGB is the byte order AlphaBlend takes (B, G, R, A).
    for (int y = 0; y < height_; ++y) {
        // Copied row by row because the locked rows may be spaced differently from the canvas,
        // whose rows follow each other without gaps.
        std::memcpy(canvas.Bits() + static_cast<std::size_t>(y) * width_, pixels.Row(y),
                    static_cast<std::size_t>(width_) * 4);
    }
    // Stored only once all rows are in, so a non-empty blendSource_ is complete.
    blendSource_ = std::move(canvas);
    return true;
}

// The size is set only after the lock succeeds, so a failure gives an empty picture.
// UxResamplePicture turns that into another empty one, and FromPixels into an image without a
// picture.
UxPixels UxPngImage::Pixels() const {
    UxPixels result;
    if (!bitmap_) return result;
    LockedBits locked(bitmap_, width_, height_, Gdiplus::ImageLockModeRead);
    if (!locked.Ok()) return result;
    result.width = width_;
    result.height = height_;
    result.pixels.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        std::memcpy(result.pixels.data() + static_cast<std::size_t>(y) * width_, locked.Row(y),
                    static_cast<std::size_t>(width_) * 4);
    }
    return result;
}

// Never returns null: bad sizes or a GDI+ failure give an image without a picture, so callers test
// HasPicture.
std::unique_ptr<UxPngImage> UxPngImage::FromPixels(const UxPixels& pixels) {
    auto image = std::make_unique<UxPngImage>();
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.pixels.size() != static_cast<std::size_t>(pixels.width) * pixels.height)
        return image;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gp::GdipCreateBitmapFromScan0(pixels.width, pixels.height, 0, PixelFormat32bppPARGB, nullptr, &bitmap) !=
            Gdiplus::Ok ||
        !bitmap)
        return image;
    bool copied = false;
    {
        // The inner block ends the lock before the bitmap is disposed or handed over.
        LockedBits target(bitmap, pixels.width, pixels.height, Gdiplus::ImageLockModeWrite);
        if (target.Ok()) {
            for (int y = 0; y < pixels.height; ++y) {
                std::memcpy(target.Row(y), pixels.pixels.data() + static_cast<std::size_t>(y) * pixels.width,
                            static_cast<std::size_t>(pixels.width) * 4);
            }
            copied = true;
        }
    }
    if (!copied) {
        gp::GdipDisposeImage(bitmap);
        return image;
    }
    // From here the image owns the bitmap; up to this point each failing path had to dispose it.
    image->bitmap_ = bitmap;
    image->width_ = pixels.width;
    image->height_ = pixels.height;
    return image;
}

// Draws the source rectangle unscaled with its top left corner at x, y. The DIB blend is tried
// first, and GDI+ takes over when there is no blend source or the blend fails.
bool UxPngImage::Draw(HDC dc, const RECT& source, int x, int y) const {
    if (!bitmap_ || !dc) return false;
    const int width = source.right - source.left;
    const int height = source.bottom - source.top;
    if (width <= 0 || height <= 0) return false;
    // GdiAlphaBlend fails for a source rectangle that reaches outside its bitmap, so such
    // rectangles go to GDI+.
    if (source.left >= 0 && source.top >= 0 && source.right <= width_ && source.bottom <= height_ &&
        EnsureBlendSource()) {
        // A constant alpha of 255 leaves the blending to each pixel's own alpha.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (::GdiAlphaBlend(dc, x, y, width, height, blendSource_.Dc(), source.left, source.top, width, height,
                            blend)) {
            return true;
        }
    }
    GraphicsRef graphics;
    if (gp::GdipCreateFromHDC(dc, &graphics.graphics) != Gdiplus::Ok) return false;
    // One image pixel to one device pixel, without smoothing at the edges.
    gp::GdipSetInterpolationMode(graphics.graphics, Gdiplus::InterpolationModeNearestNeighbor);
    gp::GdipSetPixelOffsetMode(graphics.graphics, Gdiplus::PixelOffsetModeHalf);
    return gp::GdipDrawImageRectRectI(graphics.graphics, bitmap_, x, y, width, height, source.left, source.top, width,
                                      height, Gdiplus::UnitPixel, nullptr, nullptr, nullptr) == Gdiplus::Ok;
}

UxPngPool::UxPngPool() {
    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    // A failed start is not fatal: Decode checks started_ and then gives images without a picture.
    started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
}

UxPngPool::~UxPngPool() {
    // Every image goes before GDI+ itself.
    prefetched_.clear();
    // scaledViews_ holds bare pointers into the three maps cleared after it, so it goes before
    // them.
    scaledViews_.clear();
    scaled_.clear();
    doubleSize_.clear();
    images_.clear();
    if (started_) Gdiplus::GdiplusShutdown(token_);
}

UxPngPool& UxPngPool::Instance() {
    // The language makes this initialisation happen once, even if several threads arrive together.
    static UxPngPool pool;
    return pool;
}

const UxPngImage* UxPngPool::Get(unsigned id) { return Instance().Find(id); }

// Never returns null. An id without a usable picture is cached as well, so it is read and reported
// once, not at every lookup.
const UxPngImage* UxPngPool::Find(unsigned id) {
    const auto cached = images_.find(id);
    if (cached != images_.end()) return cached->second.get();
    Prefetched prefetched;
    // On a miss this also marks the id as read here, which makes a Prefetch still busy with the
    // same id drop its copy.
    if (TakePrefetched(id, prefetched)) {
        // Taken before the move. Only the unique_ptr moves into the map, so the address of the
        // image stays the same.
        const UxPngImage* result = prefetched.image.get();
        images_.emplace(id, std::move(prefetched.image));
        fromSkinFolder_[id] = prefetched.fromSkinFolder;
        // A null doubleSize is stored too: it records that the search was made and found nothing.
        if (prefetched.doubleSizeRead) doubleSize_.emplace(id, std::move(prefetched.doubleSize));
        return result;
    }
    bool fromSkinFolder = false;
    std::unique_ptr<UxPngImage> image = ReadFrom(id, fromSkinFolder);
    const UxPngImage* result = image.get();
    images_.emplace(id, std::move(image));
    fromSkinFolder_[id] = fromSkinFolder;
    return result;
}

// Goes past the caches: each call decodes anew and the caller owns the result.
std::unique_ptr<UxPngImage> UxPngPool::Read(unsigned id) const {
    bool fromSkinFolder = false;
    return ReadFrom(id, fromSkinFolder);
}

// Tries the resource loader first, then the module's own resource. fromSkinFolder ends up
// describing the image returned, so it is reset when the second step is taken.
std::unique_ptr<UxPngImage> UxPngPool::ReadFrom(unsigned id, bool& fromSkinFolder) const {
    std::vector<char> bytes;
    std::unique_ptr<UxPngImage> image;
    fromSkinFolder = false;
    if (UxResLoader::LoadData(id, L"png", bytes, &fromSkinFolder) && !bytes.empty()) {
        // The buffer's last byte is not passed on as picture data. The test for empty above keeps
        // size() - 1 from wrapping.
        image = Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1);
    } else {
        image = std::make_unique<UxPngImage>();
    }
    if (!image->HasPicture() && fromSkinFolder) {
        UxReportDiagnostic(
            base::FormatW(L"Skin picture %u.png refused: damaged, or larger than %u x %u pixels or "
                          L"%u MB decoded; the built-in one is used.",
                          id, kMaxPictureSide, kMaxPictureSide, static_cast<unsigned>(kMaxPictureBytes >> 20)));
    }
    // MAKEINTRESOURCEW keeps only the low 16 bits, so without the bound an id of 65537 would find
    // resource 1.
    if (!image->HasPicture() && !UxResLoader::GetSkinFolder().empty() && id <= 0xFFFF) {
        // A damaged or oversized file in the skin folder gives way to the picture built into the
        // module.
        fromSkinFolder = false;
        HMODULE module = UxResLoader::GetModule();
        if (HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG")) {
            HGLOBAL loaded = ::LoadResource(module, resource);
            const void* data = loaded ? ::LockResource(loaded) : nullptr;
            const DWORD size = ::SizeofResource(module, resource);
            // The resource is passed at its full size, unlike the loader's buffer. If it is not
            // found or does not decode either, the image returned has no picture.
            if (data && size) image = Decode(static_cast<const std::uint8_t*>(data), size);
        }
    }
    return image;
}

const UxPngImage* UxPngPool::GetForDpi(unsigned id, int dpi, int subWidth) {
    return Instance().FindForDpi(id, dpi, subWidth);
}

// Expects Find(id) to have run, as FindForDpi does: that call fills fromSkinFolder_, and a missing
// entry would count as built-in. A null result is cached and means there is no usable 2x build.
const UxPngImage* UxPngPool::FindDoubleSize(unsigned id, const UxPngImage& single) {
    const auto cached = doubleSize_.find(id);
    if (cached != doubleSize_.end()) return cached->second.get();
    std::unique_ptr<UxPngImage> image = ReadDoubleSize(id, single, fromSkinFolder_[id]);
    const UxPngImage* result = image.get();
    doubleSize_.emplace(id, std::move(image));
    return result;
}

std::unique_ptr<UxPngImage> UxPngPool::ReadDoubleSize(unsigned id, const UxPngImage& single,
                                                      bool fromSkinFolder) const {
    std::unique_ptr<UxPngImage> image;
    std::vector<char> bytes;
    // The 2x build comes from where the 1x one came from, so a skin folder's picture is never
    // mixed with the built-in look.
    if (fromSkinFolder) {
        if (UxReadDoubleSizeSkinFile(id, L"png", bytes)) {
            image = Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1);
            if (!image->HasPicture()) {
                UxReportDiagnostic(base::FormatW(
                    L"Skin picture %u@2x.png refused: damaged or too large; %u.png is scaled instead.", id, id));
            }
        }
    } else if (id < kUxDoubleSizeIdOffset) {
        UxResLoader::BuiltInOnlyScope builtIn;
        if (UxResLoader::LoadData(id + kUxDoubleSizeIdOffset, L"png", bytes) && !bytes.empty())
            image = Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1);
    }
    // The match must be exact, 15 x 10 needing 30 x 20, because FindForDpi cuts the doubled strip
    // at twice subWidth.
    if (image && image->HasPicture() &&
        (image->Width() != single.Width() * 2 || image->Height() != single.Height() * 2)) {
        if (fromSkinFolder) {
            UxReportDiagnostic(base::FormatW(
                L"Skin picture %u@2x.png refused: it is %d x %d, not twice %u.png (%d x %d); %u.png is scaled instead.",
                id, image->Width(), image->Height(), id, single.Width(), single.Height(), id));
        }
        image.reset();
    }
    // An image without a picture becomes null, so callers need to test only the pointer.
    if (image && !image->HasPicture()) image.reset();
    return image;
}

// The search and the mark in readHere_ happen under one lock. Otherwise a Prefetch could store its
// copy between the two, and that copy would never be picked up by the lookup that just missed.
bool UxPngPool::TakePrefetched(unsigned id, Prefetched& taken) {
    std::lock_guard<std::mutex> lock(prefetchLock_);
    const auto found = prefetched_.find(id);
    if (found == prefetched_.end()) {
        readHere_.insert(id);
        return false;
    }
    taken = std::move(found->second);
    prefetched_.erase(found);
    return true;
}

// Reads and decodes without holding the lock, so a lookup waits only for the short set and map
// operations. The price is that both sides may decode the same id, which the second check below
// settles.
void UxPngPool::Prefetch(const std::vector<unsigned>& ids, int dpi) {
    for (const unsigned id : ids) {
        {
            std::lock_guard<std::mutex> lock(prefetchLock_);
            if (readHere_.count(id) != 0 || prefetched_.count(id) != 0) continue;
        }
        Prefetched entry;
        entry.image = ReadFrom(id, entry.fromSkinFolder);
        // Above the base DPI the 2x build is fetched as well, as FindForDpi will ask for it.
        // doubleSizeRead tells Find that the search was made even when nothing came of it.
        if (dpi > kUxBaseDpi && entry.image->HasPicture()) {
            entry.doubleSize = ReadDoubleSize(id, *entry.image, entry.fromSkinFolder);
            entry.doubleSizeRead = true;
        } else {
            // Drawn as it is at 100 %: its blend source is made here too.
            entry.image->EnsureBlendSource();
        }
        std::lock_guard<std::mutex> lock(prefetchLock_);
        // Read by the pool meanwhile: this copy goes (after the lock, with `entry`).
        if (readHere_.count(id) == 0) prefetched_.emplace(id, std::move(entry));
    }
}

// Never returns null. The result may be the single picture, its 2x build or a resampled copy, and
// scaledViews_ remembers which one for each id, DPI and subWidth.
const UxPngImage* UxPngPool::FindForDpi(unsigned id, int dpi, int subWidth) {
    const UxPngImage* single = Find(id);
    if (dpi <= 0 || dpi == kUxBaseDpi || !single->HasPicture()) return single;
    // Done before the key is built, so that negative widths share the entry of 0, which means one
    // undivided picture.
    subWidth = std::max(0, subWidth);
    const auto key = std::make_tuple(id, dpi, subWidth);
    const auto cached = scaledViews_.find(key);
    if (cached != scaledViews_.end()) return cached->second;

    const int targetCell = UxScaleValue(subWidth ? subWidth : single->Width(), dpi);
    const int targetHeight = UxScaleValue(single->Height(), dpi);
    // Comes from the same cutting as the resampler. If a sub-image of 20 scales to 30, a strip of
    // 60 becomes 90.
    const int targetWidth = subWidth ? UxScaledStripWidth(single->Width(), subWidth, targetCell) : targetCell;
    const UxPngImage* source = single;
    int sourceCell = subWidth;
    // Below the base DPI the single picture is reduced directly and no 2x build is looked for.
    if (dpi > kUxBaseDpi) {
        if (const UxPngImage* doubled = FindDoubleSize(id, *single)) {
            source = doubled;
            // Sub-images in the doubled strip are twice as wide; the target sizes stay those
            // worked out from the single picture.
            sourceCell = subWidth * 2;
        }
    }
    const UxPngImage* result = nullptr;
    // A source that already has the target size is used as it is, for example the 2x build at
    // exactly twice the base size. Nothing goes into scaled_ then, as another map owns the image.
    if (source->Width() == targetWidth && source->Height() == targetHeight) {
        result = source;
    } else {
        std::unique_ptr<UxPngImage> made =
            UxPngImage::FromPixels(UxResamplePicture(source->Pixels(), sourceCell, targetCell, targetHeight));
        // This may be an image without a picture, for instance when the target is over 4096 pixels
        // on a side. It is cached all the same.
        result = made.get();
        scaled_.emplace(key, std::move(made));
    }
    scaledViews_.emplace(key, result);
    return result;
}

// Never returns null; every failure gives an image without a picture. It changes no member of the
// pool.
std::unique_ptr<UxPngImage> UxPngPool::Decode(const std::uint8_t* data, std::size_t size) const {
    auto image = std::make_unique<UxPngImage>();
    if (!started_ || !IsWellFormedPng(data, size)) return image;

    // The block, the stream and the image are declared in this order because destruction runs
    // backwards: the image goes first, then the stream it reads from, then the memory under the
    // stream.
    GlobalBlock block;
    block.handle = ::GlobalAlloc(GMEM_FIXED, size);
    if (!block.handle) return image;
    std::memcpy(static_cast<void*>(block.handle), data, size);  // a fixed block's handle is its address
    StreamRef stream;
    // The stream must not free the block: the block is ours and goes when decoding is over.
    if (FAILED(::CreateStreamOnHGlobal(block.handle, FALSE, &stream.stream))) return image;
    ImageRef loaded;
    if (gp::GdipLoadImageFromStream(stream.stream, &loaded.image) != Gdiplus::Ok || !loaded.image) return image;

    Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
    UINT width = 0, height = 0;
    // The type must be a bitmap, since the image is cast to GpBitmap for locking below.
    if (gp::GdipGetImageType(loaded.image, &type) != Gdiplus::Ok || type != Gdiplus::ImageTypeBitmap) return image;
    // The size GDI+ reports is checked again, because this one, not the IHDR value, sets the size
    // of the copy. It also makes the casts to int exact.
    if (gp::GdipGetImageWidth(loaded.image, &width) != Gdiplus::Ok ||
        gp::GdipGetImageHeight(loaded.image, &height) != Gdiplus::Ok || !PictureSizeAllowed(width, height))
        return image;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);

    // Copy the decoded pixels into a bitmap of our own: this forces the whole decode now (a
    // damaged stream fails here), and the copy no longer needs the stream or its block.
    Gdiplus::GpBitmap* copy = nullptr;
    if (gp::GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppPARGB, nullptr, &copy) != Gdiplus::Ok || !copy)
        return image;
    bool copied = false;
    {
        // Both locks use the same pixel format, so whole rows can be copied. They end with this
        // block, before the copy is disposed or handed over.
        LockedBits source(static_cast<Gdiplus::GpBitmap*>(loaded.image), w, h, Gdiplus::ImageLockModeRead);
        LockedBits target(copy, w, h, Gdiplus::ImageLockModeWrite);
        if (source.Ok() && target.Ok()) {
            for (int y = 0; y < h; ++y) std::memcpy(target.Row(y), source.Row(y), static_cast<std::size_t>(w) * 4);
            copied = true;
        }
    }
    if (!copied) {
        gp::GdipDisposeImage(copy);
        return image;
    }
    // Bitmap and size are set together at the very end, so an image either has both or counts as
    // having no picture.
    image->bitmap_ = copy;
    image->width_ = w;
    image->height_ = h;
    return image;
}
