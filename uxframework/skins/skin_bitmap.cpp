// The bitmap strip and the three bitmap kinds ("imglst", "imgframe", "imghorzex").
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/skins/skin_geometry.h"
#include "uxframework/skins/skin_values.h"
#include "uxframework/resources/bmp_pool.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/skin.h"

namespace {

// An inverted rectangle counts as empty too; OpaqueBounds relies on that when it finds no unmasked
// pixel.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// A memory DC compatible with the screen, holding `bitmap` while it lives.
class SourceDc {
public:
    explicit SourceDc(HBITMAP bitmap) : dc_(::CreateCompatibleDC(nullptr)) {
        // SelectObject fails for a bitmap already selected into another DC. previous_ then stays
        // null and Get() returns null, so callers test Get() before drawing.
        if (dc_) previous_ = ::SelectObject(dc_.Get(), bitmap);
    }
    // The bitmap is deselected here, before dc_ is destroyed as a member, so the DC is never
    // deleted while it still holds the caller's bitmap.
    ~SourceDc() {
        if (previous_) ::SelectObject(dc_.Get(), previous_);
    }
    SourceDc(const SourceDc&) = delete;
    SourceDc& operator=(const SourceDc&) = delete;
    HDC Get() const { return previous_ ? dc_.Get() : nullptr; }

private:
    base::UniqueMemoryDc dc_;
    HGDIOBJ previous_ = nullptr;
};

// Without stretching, the size comes from `to` alone and only the top-left corner of `from` is
// used, so both rectangles must have the same size.
void CopyOrStretch(HDC target, const RECT& to, HDC source, const RECT& from, bool stretch) {
    const int width = to.right - to.left, height = to.bottom - to.top;
    if (stretch) {
        ::StretchBlt(target, to.left, to.top, width, height, source, from.left, from.top, from.right - from.left,
                     from.bottom - from.top, SRCCOPY);
    } else {
        ::BitBlt(target, to.left, to.top, width, height, source, from.left, from.top, SRCCOPY);
    }
}

// Copies `from` to `to` leaving the destination unchanged wherever the source has the mask colour.
void TransparentCopy(HDC target, const RECT& to, HDC source, const RECT& from, bool stretch, COLORREF maskColor) {
    // Two pixels traced through: a mask-coloured one gets mask 1, turns black in the copy, and the
    // destination is AND-ed with white and OR-ed with black, so it stays. Any other gets mask 0,
    // keeps its colour in the copy, and the destination is AND-ed with black and OR-ed with that
    // colour, so it is replaced.
    const int width = to.right - to.left, height = to.bottom - to.top;
    // A colour copy of the source at the destination's size.
    base::UniqueMemoryDc copyDc(::CreateCompatibleDC(target));
    // Made from `target`, not from copyDc: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    base::UniqueBitmap copy(::CreateCompatibleBitmap(target, width, height));
    if (!copyDc || !copy) return;
    base::SelectGuard selectCopy(copyDc.Get(), copy.Get());
    CopyOrStretch(copyDc.Get(), RECT{0, 0, width, height}, source, from, stretch);

    // One-bit mask: 1 where the copy has the mask colour.
    base::UniqueMemoryDc maskDc(::CreateCompatibleDC(target));
    base::UniqueBitmap mask(::CreateBitmap(width, height, 1, 1, nullptr));
    if (!maskDc || !mask) return;
    base::SelectGuard selectMask(maskDc.Get(), mask.Get());
    {
        // A colour to monochrome BitBlt writes 1 where the source pixel equals the source DC's
        // background colour and 0 elsewhere, so maskColor has to be the background colour before
        // the first copy.
        base::TextStateGuard copyState(copyDc.Get());
        ::SetBkColor(copyDc.Get(), maskColor);
        ::BitBlt(maskDc.Get(), 0, 0, width, height, copyDc.Get(), 0, 0, SRCCOPY);
        // Masked pixels of the copy become black (mask 1 -> background black, 0 -> text white).
        ::SetBkColor(copyDc.Get(), RGB(0, 0, 0));
        ::SetTextColor(copyDc.Get(), RGB(255, 255, 255));
        ::BitBlt(copyDc.Get(), 0, 0, width, height, maskDc.Get(), 0, 0, SRCAND);
    }
    // Unmasked destination pixels become black, then the copy is OR-ed in.
    base::TextStateGuard targetState(target);
    ::SetBkColor(target, RGB(255, 255, 255));
    ::SetTextColor(target, RGB(0, 0, 0));
    ::BitBlt(target, to.left, to.top, width, height, maskDc.Get(), 0, 0, SRCAND);
    ::BitBlt(target, to.left, to.top, width, height, copyDc.Get(), 0, 0, SRCPAINT);
}

// The smallest rectangle holding every unmasked pixel of a 1-bit mask (a DC with it selected);
// empty when every pixel is masked. When the bits cannot be read, the whole mask.
RECT OpaqueBounds(HDC mask, int width, int height) {
    // BITMAPINFO has room for one palette entry, but a 1-bit DIB needs two, so the header is
    // followed by both.
    struct MonoInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = width;
    // A negative height makes the rows top-down, so row 0 in the loop below is the top of the
    // mask.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colors[1] = RGBQUAD{255, 255, 255, 0};  // index 1: white, the masked pixels
    void* bits = nullptr;
    base::UniqueBitmap copy(
        ::CreateDIBSection(mask, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
    base::UniqueMemoryDc copyDc(::CreateCompatibleDC(mask));
    if (!copy || !copyDc || !bits) return RECT{0, 0, width, height};
    {
        // GDI may batch the copy, so it has to be flushed before the loop reads `bits` directly.
        base::SelectGuard select(copyDc.Get(), copy.Get());
        ::BitBlt(copyDc.Get(), 0, 0, width, height, mask, 0, 0, SRCCOPY);
        ::GdiFlush();
    }
    // DIB rows are padded to 32 bits: a width of 33 gives (64 / 32) * 4 = 8 bytes.
    const int stride = ((width + 31) / 32) * 4;
    // Starts inverted so that the first unmasked pixel sets all four sides. If none is found, it
    // stays inverted and the function returns the zero rectangle.
    RECT bounds{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = static_cast<const std::uint8_t*>(bits) + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1,
            // shifted right by 5. Set bits are masked pixels and are skipped.
            if ((row[x / 8] >> (7 - x % 8)) & 1) continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    return IsEmpty(bounds) ? RECT{0, 0, 0, 0} : bounds;
}

// A top-down 32-bit copy of a bitmap's pixels (the alpha byte as stored). GetDIBits handles DIB
// sections of either row order and device-dependent bitmaps alike; skin bitmaps are small.
class SourcePixels {
public:
    // The members are filled only after every scan line has been read. A bitmap that is not
    // 32-bit, or a failed or partial read, leaves the object empty and Ok() false.
    explicit SourcePixels(HBITMAP bitmap) {
        BITMAP info{};
        if (!::GetObjectW(bitmap, sizeof(info), &info) || info.bmBitsPixel != 32 || info.bmWidth <= 0 ||
            info.bmHeight <= 0)
            return;
        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof(request.bmiHeader);
        request.bmiHeader.biWidth = info.bmWidth;
        request.bmiHeader.biHeight = -info.bmHeight;
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;
        request.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight));
        base::WindowDc screen(nullptr);
        if (!screen.Get() || ::GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                                         &request, DIB_RGB_COLORS) != info.bmHeight)
            return;
        pixels_.swap(pixels);
        width_ = info.bmWidth;
        height_ = info.bmHeight;
    }

    bool Ok() const { return !pixels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // `y` is not checked; AlphaBlendCopy compares its rectangle with Width() and Height() before
    // asking for a row. Each pixel takes four bytes: blue, green, red, alpha.
    const std::uint8_t* Row(int y) const {
        return reinterpret_cast<const std::uint8_t*>(pixels_.data() + static_cast<std::size_t>(y) * width_);
    }

private:
    std::vector<DWORD> pixels_;
    int width_ = 0;
    int height_ = 0;
};

// Blends `from` (32-bit, straight alpha) over the destination at (x, y).
void AlphaBlendCopy(HDC target, int x, int y, HBITMAP bitmap, const RECT& from) {
    const SourcePixels pixels(bitmap);
    if (!pixels.Ok() || from.left < 0 || from.top < 0 || from.right > pixels.Width() || from.bottom > pixels.Height())
        return;
    const int width = from.right - from.left, height = from.bottom - from.top;
    // The blend is done in memory: the destination's present pixels are copied into the canvas and
    // flushed, mixed with the source, and written back in one BitBlt.
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    if (!canvas || !canvas.Bits()) return;
    ::BitBlt(canvas.Dc(), 0, 0, width, height, target, x, y, SRCCOPY);
    ::GdiFlush();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* source = pixels.Row(from.top + row) + static_cast<std::ptrdiff_t>(from.left) * 4;
        auto* destination = reinterpret_cast<std::uint8_t*>(canvas.Bits() + static_cast<std::ptrdiff_t>(row) * width);
        for (int column = 0; column < width; ++column, source += 4, destination += 4) {
            const unsigned alpha = source[3];
            // Straight alpha, rounded down: source 200 with alpha 128 over destination 100 gives
            // (200 * 128 + 100 * 127) / 255 = 150. Alpha 0 keeps the destination and 255 replaces
            // it.
            for (int channel = 0; channel < 3; ++channel) {
                destination[channel] =
                    static_cast<std::uint8_t>((source[channel] * alpha + destination[channel] * (255 - alpha)) / 255);
            }
        }
    }
    ::BitBlt(target, x, y, width, height, canvas.Dc(), 0, 0, SRCCOPY);
}

}  // namespace

// ---- the strip ----

int UxImageList::SetAttribute(std::string_view name, std::string_view value) {
    // Counted before the name is looked at, so even a refused attribute changes the version.
    // DrawComposed only compares it for equality, so an extra step costs no more than a rebuild.
    ++version_;
    if (name == "src") {
        const int id = ParseDecimal(value);
        // An id of zero or less clears the strip. The call returns S_OK whether or not a bitmap
        // was found.
        SetBitmap(id > 0 ? UxBmpPool::Get(static_cast<unsigned>(id)) : nullptr);
        // Must follow SetBitmap, which resets sourceId_ to 0. Without the id, Current() could not
        // ask the pool for a scaled picture.
        if (bitmap_) sourceId_ = static_cast<unsigned>(id);
        return S_OK;
    }
    if (name == "subwidth") {
        // Negative widths become 0, which means the strip is not divided into sub-images.
        subWidth_ = std::max(0, ParseDecimal(value));
        return S_OK;
    }
    if (name == "mode") {
        const std::optional<int> mode = skin_values::ImageListModeFromName(value);
        if (!mode) return E_FAIL;
        mode_ = static_cast<Mode>(*mode);
        return S_OK;
    }
    if (name == "maskcolor") {
        maskColor_ = ParseColor(value);
        return S_OK;
    }
    return E_FAIL;
}

// A bitmap set directly has no source id, so Current() returns it unscaled at every DPI. The
// handle is stored, not copied, and must stay valid while the strip draws it. A null or unreadable
// handle leaves the strip empty.
void UxImageList::SetBitmap(HBITMAP bitmap) {
    ++version_;
    sourceId_ = 0;
    bitmap_ = nullptr;
    size_ = SIZE{0, 0};
    BITMAP info{};
    if (bitmap && ::GetObjectW(bitmap, sizeof(info), &info)) {
        bitmap_ = bitmap;
        size_ = SIZE{info.bmWidth, info.bmHeight};
    }
}

// Uses the picture's own DPI, not the screen's: when Current() falls back to the unscaled bitmap,
// cut positions stay in that bitmap's pixels.
int UxImageList::Picture::Length(int pixels96) const { return UxScaleValue(pixels96, dpi); }

// Chooses what to draw at the current DPI: the stored bitmap when it has no source id or the DPI
// is the base one, otherwise the pool's scaled version with its own size and sub-image width.
// Callers take one Picture per draw, so that the rectangles they compute match the bitmap they
// copy from.
UxImageList::Picture UxImageList::Current() const {
    const int dpi = UxCurrentDpi();
    if (!bitmap_ || !sourceId_ || dpi == kUxBaseDpi) return Picture{bitmap_, size_, subWidth_, kUxBaseDpi};
    const UxScaledBitmap scaled =
        UxBmpPool::GetForDpi(sourceId_, dpi, subWidth_, static_cast<UxBitmapBlend>(mode_), maskColor_);
    // A failed scaling gives an empty Picture, and the draw methods then draw nothing.
    if (!scaled.bitmap) return Picture{};
    return Picture{scaled.bitmap, scaled.size, scaled.subWidth, dpi};
}

void UxImageList::DrawSubImage(HDC dc, int x, int y, int index) const {
    if (!dc || !bitmap_) return;
    const Picture picture = Current();
    if (!picture.bitmap) return;
    const std::optional<RECT> source = skin_geometry::StripSubImage(picture.size, picture.subWidth, index);
    if (!source) return;
    // The target takes the size of the sub-image, so this path never stretches.
    const RECT target{x, y, x + (source->right - source->left), y + (source->bottom - source->top)};
    // Handled before SourceDc selects the bitmap, because AlphaBlendCopy reads it with GetDIBits,
    // which requires a bitmap that is not selected into a DC.
    if (mode_ == kModeAlpha) {
        AlphaBlendCopy(dc, x, y, picture.bitmap, *source);
        return;
    }
    SourceDc memory(picture.bitmap);
    if (!memory.Get()) return;
    if (mode_ == kModeMask) {
        TransparentCopy(dc, target, memory.Get(), *source, false, maskColor_);
    } else {
        CopyOrStretch(dc, target, memory.Get(), *source, false);
    }
}

// `source` must be in the pixels of the `picture` passed in, which is why the caller hands over
// the Picture it computed with instead of this method calling Current() again.
void UxImageList::DrawPart(HDC dc, const Picture& picture, const RECT& source, const RECT& target,
                           bool stretch) const {
    // Partial copies have no alpha form.
    if (!dc || !picture.bitmap || mode_ == kModeAlpha || IsEmpty(source) || IsEmpty(target)) return;
    SourceDc memory(picture.bitmap);
    if (!memory.Get()) return;
    if (mode_ == kModeMask) {
        TransparentCopy(dc, target, memory.Get(), source, stretch, maskColor_);
    } else {
        CopyOrStretch(dc, target, memory.Get(), source, stretch);
    }
}

// ---- "imglst" ----

int CUxImageSkin::SetAttribute(std::string_view name, std::string_view value, bool) {
    return images_.SetAttribute(name, value);
}

// `state` is used directly as the sub-image index, and only the top-left corner of `rect` counts:
// the picture is neither stretched nor clipped to it.
void CUxImageSkin::Draw(HDC dc, const RECT& rect, int state) { images_.DrawSubImage(dc, rect.left, rect.top, state); }

SIZE CUxImageSkin::GetSkinSize() const {
    const UxImageList::Picture picture = images_.Current();
    return SIZE{picture.subWidth ? picture.subWidth : picture.size.cx, picture.size.cy};
}

// Without a sub-image width, StripSubImage accepts only index -1, the whole bitmap.
bool CUxImageSkin::IgnoreState() const { return images_.SubWidth() == 0; }

// ---- "imgframe" ----

int CUxSkinImgFrame::SetAttribute(std::string_view name, std::string_view value, bool) {
    // Dropped on every call because left_, top_ and parts_ are not among the values DrawComposed
    // compares; a changed cut would otherwise keep showing the old frame.
    composed_ = Composed{};
    // The strip gets the first try at each name. What it refuses, including a bad value for one of
    // its own names, goes on to the names below.
    if (images_.SetAttribute(name, value) >= 0) return S_OK;
    if (name == "left") {
        left_ = ParseDecimal(value);
    } else if (name == "top") {
        top_ = ParseDecimal(value);
    } else if (name == "crbg") {
        center_ = ParseColor(value);
    } else if (name == "part") {
        const std::optional<unsigned> parts = skin_values::FramePartsFromName(value);
        if (!parts) return E_FAIL;
        parts_ = *parts;
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// Keeps the assembled frame and its mask between draws, so a repeat at the same size needs two
// blits. Returns false when the frame is too large or cannot be built, and Draw then copies the
// parts one by one.
bool CUxSkinImgFrame::DrawComposed(HDC dc, const RECT& rect, const UxImageList::Picture& picture) {
    // Larger frames are drawn part by part rather than kept (4 MB at 32 bits per pixel).
    constexpr long long kMaxComposedPixels = 1 << 20;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxComposedPixels) return false;
    // The position is not compared, since the frame is composed at the origin. A picture for
    // another DPI shows up as a different bitmap handle.
    if (!composed_.colors || !composed_.mask || composed_.size.cx != width || composed_.size.cy != height ||
        composed_.version != images_.Version() || composed_.bitmap != picture.bitmap) {
        // Cleared first, so a failure below leaves an empty cache and the next draw tries again.
        composed_ = Composed{};
        base::MemoryCanvas colors(dc, width, height);
        base::MemoryCanvas mask(nullptr, width, height);  // a memory DC's own bitmap is monochrome
        SourceDc source(picture.bitmap);
        if (!colors || !mask || !source.Get()) return false;
        const COLORREF maskColor = images_.MaskColor();
        // What no part covers stays transparent: the canvas starts in the mask colour.
        const RECT all{0, 0, width, height};
        ::SetBkColor(colors.Dc(), maskColor);
        ::ExtTextOutW(colors.Dc(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        const skin_geometry::FrameLayout layout =
            skin_geometry::SplitFrame(picture.size, picture.Length(left_), picture.Length(top_), parts_, all);
        // Plain copies are enough here: mask-coloured pixels inside the parts land on the canvas
        // as they are, and the mask taken afterwards covers them together with the uncovered area.
        for (const skin_geometry::Blit& piece : layout.parts) {
            if (!IsEmpty(piece.source) && !IsEmpty(piece.target))
                CopyOrStretch(colors.Dc(), piece.target, source.Get(), piece.source, piece.stretch);
        }
        // The mask is 1 where the colour is the mask colour; those pixels of the copy become black.
        ::BitBlt(mask.Dc(), 0, 0, width, height, colors.Dc(), 0, 0, SRCCOPY);
        ::SetBkColor(colors.Dc(), RGB(0, 0, 0));
        ::SetTextColor(colors.Dc(), RGB(255, 255, 255));
        ::BitBlt(colors.Dc(), 0, 0, width, height, mask.Dc(), 0, 0, SRCAND);
        composed_.opaque = OpaqueBounds(mask.Dc(), width, height);
        composed_.size = SIZE{width, height};
        composed_.version = images_.Version();
        composed_.bitmap = picture.bitmap;
        // Moved in only once both canvases are finished; from here on they are reached through
        // composed_.
        composed_.colors = std::move(colors);
        composed_.mask = std::move(mask);
    }
    // As TransparentCopy: unmasked destination pixels become black, then the copy is OR-ed in;
    // only over the part that has unmasked pixels (a row separator is one line of the frame).
    const RECT& part = composed_.opaque;
    // A fully masked frame counts as drawn; returning false would make Draw copy every part for no
    // visible result.
    if (IsEmpty(part)) return true;
    // With a 200 by 20 frame at (10, 40) whose only unmasked row is 19, the bounds are {0, 19,
    // 200, 20} and just 200 by 1 pixels at (10, 59) are touched.
    const int x = rect.left + part.left, y = rect.top + part.top;
    const int partWidth = part.right - part.left, partHeight = part.bottom - part.top;
    base::TextStateGuard targetState(dc);
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::BitBlt(dc, x, y, partWidth, partHeight, composed_.mask.Dc(), part.left, part.top, SRCAND);
    ::BitBlt(dc, x, y, partWidth, partHeight, composed_.colors.Dc(), part.left, part.top, SRCPAINT);
    return true;
}

void CUxSkinImgFrame::Draw(HDC dc, const RECT& rect, int) {
    if (!dc || !images_.Bitmap()) return;
    // The bands are cut from the picture drawn at this DPI, at its own pixels: a 2x picture's
    // corners are its own, a reduced one's are reduced.
    const UxImageList::Picture picture = images_.Current();
    if (!picture.bitmap) return;
    const skin_geometry::FrameLayout layout =
        skin_geometry::SplitFrame(picture.size, picture.Length(left_), picture.Length(top_), parts_, rect);
    // Only mask mode is composed. Otherwise, or when composing fails, the parts go through
    // DrawPart, which draws nothing in alpha mode.
    if (images_.GetMode() != UxImageList::kModeMask || !DrawComposed(dc, rect, picture)) {
        for (const skin_geometry::Blit& piece : layout.parts)
            images_.DrawPart(dc, picture, piece.source, piece.target, piece.stretch);
    }
    // CLR_INVALID means no centre fill. The inner rectangle is empty when the target is too small
    // for its bands.
    if (center_ != CLR_INVALID && !IsEmpty(layout.inner)) {
        const COLORREF previous = ::SetBkColor(dc, center_);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &layout.inner, nullptr, 0, nullptr);
        ::SetBkColor(dc, previous);
    }
}

bool CUxSkinImgFrame::IgnoreState() const { return images_.SubWidth() == 0; }

// ---- "imghorzex" ----

int CUxSkinImgHorzExtend::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (images_.SetAttribute(name, value) >= 0) return S_OK;
    if (name == "left") {
        left_ = ParseDecimal(value);
        return S_OK;
    }
    return E_FAIL;
}

void CUxSkinImgHorzExtend::Draw(HDC dc, const RECT& rect, int state) {
    if (!dc || !images_.Bitmap()) return;
    const UxImageList::Picture picture = images_.Current();
    if (!picture.bitmap) return;
    // Unlike the "imglst" kind, the state is a set of flags here and has to be mapped to an index
    // first.
    const int index = skin_geometry::HorzExtendSubImage(state);
    for (const skin_geometry::Blit& piece : skin_geometry::SplitHorzExtend(picture.size, picture.subWidth,
                                                                            picture.Length(left_), index, rect)) {
        images_.DrawPart(dc, picture, piece.source, piece.target, piece.stretch);
    }
}

// The width is 0 because the middle column stretches to the target; only the height is fixed by
// the picture.
SIZE CUxSkinImgHorzExtend::GetSkinSize() const { return SIZE{0, images_.Current().size.cy}; }

bool CUxSkinImgHorzExtend::IgnoreState() const { return images_.SubWidth() == 0; }
