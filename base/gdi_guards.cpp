/*
 * Builds, moves and tears down memory DCs that keep one bitmap selected. Both creation routes
 * store the object that the bitmap displaced in previous_, and moves hand it on, so that Deselect
 * can put it back before the handles close. If the DC or the bitmap cannot be made, the canvas
 * tests false.
 */
#include "base/gdi_guards.h"

#include <utility>

namespace base {

MemoryCanvas::MemoryCanvas(HDC reference, int width, int height) noexcept : width_(width), height_(height) {
    dc_.Reset(::CreateCompatibleDC(reference));
    if (!dc_) return;
    // With no reference the new memory DC stands in, and since that DC starts with a monochrome
    // bitmap, so is the result. A width of 0 becomes 1 here, though Width() still returns 0.
    bitmap_.Reset(::CreateCompatibleBitmap(reference ? reference : dc_.Get(), width > 0 ? width : 1,
                                           height > 0 ? height : 1));
    if (bitmap_) previous_ = ::SelectObject(dc_.Get(), bitmap_.Get());
}

MemoryCanvas MemoryCanvas::CreateDib(int width, int height) noexcept {
    MemoryCanvas canvas;
    canvas.width_ = width;
    canvas.height_ = height;
    canvas.dc_.Reset(::CreateCompatibleDC(nullptr));
    if (!canvas.dc_) return canvas;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width > 0 ? width : 1;
    // A negative height puts the top row first: pixel (x, y) is Bits()[y * width + x].
    info.bmiHeader.biHeight = -(height > 0 ? height : 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas.bitmap_.Reset(::CreateDIBSection(canvas.dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (canvas.bitmap_) {
        canvas.bits_ = static_cast<DWORD*>(bits);
        canvas.previous_ = ::SelectObject(canvas.dc_.Get(), canvas.bitmap_.Get());
    }
    return canvas;
}

MemoryCanvas::MemoryCanvas(MemoryCanvas&& other) noexcept
    : dc_(std::move(other.dc_)),
      bitmap_(std::move(other.bitmap_)),
      previous_(std::exchange(other.previous_, nullptr)),
      bits_(std::exchange(other.bits_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

MemoryCanvas& MemoryCanvas::operator=(MemoryCanvas&& other) noexcept {
    if (this != &other) {
        // Must come first: the next two assignments close the old bitmap and DC.
        Deselect();
        bitmap_ = std::move(other.bitmap_);
        dc_ = std::move(other.dc_);
        previous_ = std::exchange(other.previous_, nullptr);
        bits_ = std::exchange(other.bits_, nullptr);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

MemoryCanvas::~MemoryCanvas() { Deselect(); }

void MemoryCanvas::Deselect() noexcept {
    // The bitmap must leave the DC before either is deleted.
    if (dc_ && previous_) ::SelectObject(dc_.Get(), previous_);
    previous_ = nullptr;
}

}  // namespace base
