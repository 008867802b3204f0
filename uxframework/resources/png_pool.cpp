#include "uxframework/resources/png_pool.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/res_loader.h"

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
    LockedBits(Gdiplus::GpBitmap* bitmap, int width, int height, UINT mode) : bitmap_(bitmap) {
        const Gdiplus::GpRect rect(0, 0, width, height);
        locked_ = gp::GdipBitmapLockBits(bitmap, &rect, mode, PixelFormat32bppPARGB, &data_) == Gdiplus::Ok;
    }
    ~LockedBits() {
        if (locked_) gp::GdipBitmapUnlockBits(bitmap_, &data_);
    }
    LockedBits(const LockedBits&) = delete;
    LockedBits& operator=(const LockedBits&) = delete;
    bool Ok() const { return locked_ && data_.Scan0; }
    std::uint8_t* Row(int y) const { return static_cast<std::uint8_t*>(data_.Scan0) + data_.Stride * y; }

private:
    Gdiplus::GpBitmap* bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

}  // namespace

UxPngImage::~UxPngImage() {
    if (bitmap_) gp::GdipDisposeImage(bitmap_);
}

bool UxPngImage::EnsureBlendSource() const {
    // Skin pictures are small; a large one keeps being drawn through GDI+ rather than kept twice.
    constexpr long long kMaxBlendSourcePixels = 1 << 20;
    if (blendSource_) return true;
    if (blendSourceTried_ || static_cast<long long>(width_) * height_ > kMaxBlendSourcePixels) return false;
    blendSourceTried_ = true;
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width_, height_);
    if (!canvas || !canvas.Bits()) return false;
    LockedBits pixels(bitmap_, width_, height_, Gdiplus::ImageLockModeRead);
    if (!pixels.Ok()) return false;
    // GDI+'s premultiplied ARGB is the byte order AlphaBlend takes (B, G, R, A).
    for (int y = 0; y < height_; ++y) {
        std::memcpy(canvas.Bits() + static_cast<std::size_t>(y) * width_, pixels.Row(y),
                    static_cast<std::size_t>(width_) * 4);
    }
    blendSource_ = std::move(canvas);
    return true;
}

bool UxPngImage::Draw(HDC dc, const RECT& source, int x, int y) const {
    if (!bitmap_ || !dc) return false;
    const int width = source.right - source.left;
    const int height = source.bottom - source.top;
    if (width <= 0 || height <= 0) return false;
    if (source.left >= 0 && source.top >= 0 && source.right <= width_ && source.bottom <= height_ &&
        EnsureBlendSource()) {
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
    started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
}

UxPngPool::~UxPngPool() {
    // Every image goes before GDI+ itself.
    images_.clear();
    if (started_) Gdiplus::GdiplusShutdown(token_);
}

UxPngPool& UxPngPool::Instance() {
    static UxPngPool pool;
    return pool;
}

const UxPngImage* UxPngPool::Get(unsigned id) { return Instance().Find(id); }

const UxPngImage* UxPngPool::Find(unsigned id) {
    const auto cached = images_.find(id);
    if (cached != images_.end()) return cached->second.get();
    std::unique_ptr<UxPngImage> image = Read(id);
    const UxPngImage* result = image.get();
    images_.emplace(id, std::move(image));
    return result;
}

std::unique_ptr<UxPngImage> UxPngPool::Read(unsigned id) const {
    std::vector<char> bytes;
    std::unique_ptr<UxPngImage> image;
    bool fromSkinFolder = false;
    if (UxResLoader::LoadData(id, L"png", bytes, &fromSkinFolder) && !bytes.empty()) {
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
    if (!image->HasPicture() && !UxResLoader::GetSkinFolder().empty() && id <= 0xFFFF) {
        // A damaged or oversized file in the skin folder gives way to the picture built into the
        // module.
        HMODULE module = UxResLoader::GetModule();
        if (HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG")) {
            HGLOBAL loaded = ::LoadResource(module, resource);
            const void* data = loaded ? ::LockResource(loaded) : nullptr;
            const DWORD size = ::SizeofResource(module, resource);
            if (data && size) image = Decode(static_cast<const std::uint8_t*>(data), size);
        }
    }
    return image;
}

std::unique_ptr<UxPngImage> UxPngPool::Decode(const std::uint8_t* data, std::size_t size) const {
    auto image = std::make_unique<UxPngImage>();
    if (!started_ || !IsWellFormedPng(data, size)) return image;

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
    if (gp::GdipGetImageType(loaded.image, &type) != Gdiplus::Ok || type != Gdiplus::ImageTypeBitmap) return image;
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
    image->bitmap_ = copy;
    image->width_ = w;
    image->height_ = h;
    return image;
}
