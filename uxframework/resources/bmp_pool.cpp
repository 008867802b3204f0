/*
 * Turns BMP bytes into DIB sections, keeps one per resource id, and derives copies for other
 * display scales. FindForDpi drives the scaling: it gets the 1x bitmap from Find, prefers a
 * double-size build as source, then passes the pixels through ReadPixels, UxResamplePicture and
 * WritePixels. Find also records where each 1x bitmap came from, and FindDoubleSize relies on that
 * record, so Find has to run first for an id. Entries are not removed from the four maps, so a
 * handle given out stays valid as long as the pool. The maps are used without a lock.
 */
#include "uxframework/resources/bmp_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/double_size.h"
#include "uxframework/resources/picture_scale.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"

namespace {

bool IsStandardRgbMasks(const std::uint32_t masks[3]) {
    return masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu;
}

// Answers 0 x 0 for a null or unreadable bitmap, which lets FindDoubleSize call it before knowing
// whether it found anything.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

// COLORREF (0x00BBGGRR) as a DIB pixel (0x00RRGGBB).
std::uint32_t DibColor(COLORREF color) {
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (static_cast<std::uint32_t>(GetGValue(color)) << 8) |
           GetBValue(color);
}

// Scales each colour channel by alpha, rounded to nearest, so that averaging weights colours by
// their cover. Half-covered red 0x80FF0000 becomes 0x80800000: (255 * 128 + 127) / 255 is 128.
std::uint32_t Premultiply(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    std::uint32_t value = alpha << 24;
    for (int c = 0; c < 3; ++c) value |= ((((pixel >> (8 * c)) & 0xFF) * alpha + 127) / 255) << (8 * c);
    return value;
}

// The reverse of Premultiply: 0x80800000 gives 0x80FF0000 again. Alpha 0 returns early because it
// would divide by zero, and the cap at 255 keeps a channel larger than its alpha from spilling
// into the next one.
std::uint32_t Unpremultiply(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    std::uint32_t value = alpha << 24;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t channel = std::min<std::uint32_t>(255, (((pixel >> (8 * c)) & 0xFF) * 255 + alpha / 2) / alpha);
        value |= channel << (8 * c);
    }
    return value;
}

// The bitmap's pixels, premultiplied, as the blend sees them: opaque colours, the mask colour clear,
// or the stored alpha (a bitmap of fewer bits has none: nothing).
UxPixels ReadPixels(HBITMAP bitmap, UxBitmapBlend blend, COLORREF maskColor) {
    UxPixels result;
    BITMAP info{};
    if (!::GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return result;
    if (blend == kUxBlendAlpha && info.bmBitsPixel != 32) return result;
    const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, the order WritePixels also uses, so the picture is
    // not flipped on the way through.
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding, so width times height values hold the whole picture.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    base::WindowDc screen(nullptr);
    if (!screen.Get() ||
        ::GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &request, DIB_RGB_COLORS) !=
            height)
        return result;
    const std::uint32_t mask = DibColor(maskColor);
    for (std::uint32_t& pixel : pixels) {
        if (blend == kUxBlendAlpha) {
            pixel = Premultiply(pixel);
        } else if (blend == kUxBlendMask && (pixel & 0xFFFFFF) == mask) {
            pixel = 0;
        } else {
            // The top byte is forced to 255 because outside the alpha blend it is not cover, yet
            // the resampling and WritePixels treat it as such.
            pixel = 0xFF000000u | (pixel & 0xFFFFFF);
        }
    }
    result.width = width;
    result.height = height;
    result.pixels.swap(pixels);
    return result;
}

// A top-down 32-bit DIB section of resampled pixels in the blend's own form: opaque colours; the
// mask colour where less than half covered and the covered colour elsewhere (nudged off the mask
// colour should it land on it); or straight alpha.
HBITMAP WritePixels(const UxPixels& pixels, UxBitmapBlend blend, COLORREF maskColor) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    base::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return nullptr;
    const std::uint32_t mask = DibColor(maskColor);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
        const std::uint32_t pixel = pixels.pixels[i];
        if (blend == kUxBlendAlpha) {
            out[i] = Unpremultiply(pixel);
        } else if (blend == kUxBlendMask && (pixel >> 24) < 128) {
            // A masked picture has no partial cover, so alpha 127 becomes clear and 128 becomes
            // drawn.
            out[i] = mask;
        } else {
            // Dividing the alpha back out gives an edge pixel its full colour; the premultiplied
            // value would be darker.
            std::uint32_t color = Unpremultiply(pixel) & 0xFFFFFF;
            // Flipping the lowest blue bit is enough: a drawn 0xFF00FF under that mask becomes
            // 0xFF00FE and stays visible.
            if (blend == kUxBlendMask && color == mask) color ^= 1;
            out[i] = 0xFF000000u | color;
        }
    }
    ::GdiFlush();
    return bitmap.Release();
}

HBITMAP ReadModuleBitmap(unsigned id) {
    // MAKEINTRESOURCEW keeps only the low 16 bits, so without this test id 65636 would load
    // resource 100.
    if (id > 0xFFFF) return nullptr;
    base::UniqueBitmap bitmap;
    HMODULE module = UxResLoader::GetModule();
    const wchar_t* name = MAKEINTRESOURCEW(id);
    if (HRSRC resource = ::FindResourceW(module, name, RT_BITMAP)) {
        HGLOBAL loaded = ::LoadResource(module, resource);
        const void* locked = loaded ? ::LockResource(loaded) : nullptr;
        const DWORD size = ::SizeofResource(module, resource);
        // A bitmap resource starts at its info header, without the file header a .bmp file has,
        // hence false.
        if (locked && size) bitmap.Reset(CreateBitmapFromBmp(static_cast<const std::uint8_t*>(locked), size, false));
        if (!bitmap) {
            // Our own resource in a form the reader does not take (run-length, say).
            bitmap.Reset(static_cast<HBITMAP>(::LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        }
    }
    return bitmap.Release();
}

}  // namespace

// The header handed to GDI is built anew from the values ParseBmp accepted, not copied from the
// data. The caller owns the result.
HBITMAP CreateBitmapFromBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader) {
    const std::optional<BmpLayout> layout = ParseBmp(data, size, withFileHeader);
    if (!layout) return nullptr;

    // Room for the header and the 256 colours an 8-bit picture can have; the three channel masks
    // fit in the same space. The zero fill also covers the header fields and palette bytes not set
    // below.
    std::vector<std::uint8_t> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = layout->width;
    header.biHeight = layout->height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(layout->bitCount);
    header.biCompression = BI_RGB;
    if (layout->compression == BI_BITFIELDS && !(layout->bitCount == 32 && IsStandardRgbMasks(layout->masks))) {
        // Standard 32-bit masks are plain BGRA, kept as BI_RGB so that the alpha byte survives.
        header.biCompression = BI_BITFIELDS;
        // With BI_BITFIELDS, GDI reads the red, green and blue masks from where the palette would
        // otherwise start.
        std::memcpy(info->bmiColors, layout->masks, sizeof(layout->masks));
    } else if (layout->bitCount <= 8) {
        header.biClrUsed = layout->colorCount;
        const std::uint8_t* table = data + layout->colorTableOffset;
        for (std::uint32_t i = 0; i < layout->colorCount; ++i) {
            RGBQUAD& entry = info->bmiColors[i];
            // Palette entries are 3 or 4 bytes apart depending on the header kind, so entry 2
            // starts at byte 6 or 8.
            const std::uint8_t* source = table + i * (layout->colorTableTriples ? 3 : 4);
            entry.rgbBlue = source[0];
            entry.rgbGreen = source[1];
            entry.rgbRed = source[2];
        }
    }

    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) ::DeleteObject(bitmap);
        return nullptr;
    }
    const std::size_t rows = static_cast<std::size_t>(layout->height < 0 ? -layout->height : layout->height);
    // The rows are copied in one block without reordering, since biHeight kept the sign of the
    // layout's height. This needs the layout's stride to equal that of the DIB section.
    std::memcpy(bits, data + layout->bitsOffset, layout->stride * rows);
    return bitmap;
}

UxBmpPool& UxBmpPool::Instance() {
    static UxBmpPool pool;
    return pool;
}

HBITMAP UxBmpPool::Get(unsigned id) { return Instance().Find(id); }

HBITMAP UxBmpPool::Find(unsigned id) {
    const auto cached = bitmaps_.find(id);
    if (cached != bitmaps_.end()) return cached->second.Get();
    bool fromSkinFolder = false;
    base::UniqueBitmap bitmap(ReadFrom(id, fromSkinFolder));
    if (!bitmap) return nullptr;
    // Taken before the move below, which leaves the local guard empty.
    HBITMAP result = bitmap.Get();
    bitmaps_.emplace(id, std::move(bitmap));
    // Must be set together with the bitmaps_ entry: FindDoubleSize would read a missing flag as
    // false and look in the module.
    fromSkinFolder_[id] = fromSkinFolder;
    return result;
}

HBITMAP UxBmpPool::Read(unsigned id) {
    bool fromSkinFolder = false;
    return ReadFrom(id, fromSkinFolder);
}

HBITMAP UxBmpPool::ReadFrom(unsigned id, bool& fromSkinFolder) {
    base::UniqueBitmap bitmap;
    // A file in the skin folder comes first; it is outside input, so it is read through the
    // checked reader and a damaged file falls back to the module's own bitmap.
    std::vector<char> bytes;
    fromSkinFolder = false;
    if (!UxResLoader::GetSkinFolder().empty() && UxResLoader::LoadData(id, L"bmp", bytes, &fromSkinFolder) &&
        !bytes.empty()) {
        // The last byte of the buffer is not part of the picture; the check for empty above keeps
        // the subtraction from wrapping.
        bitmap.Reset(CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1, true));
        if (!bitmap && fromSkinFolder) {
            UxReportDiagnostic(
                base::FormatW(L"Skin picture %u.bmp refused: damaged, unsupported, or larger than %u x "
                              L"%u pixels or %u MB decoded; the built-in one is used.",
                              id, kMaxPictureSide, kMaxPictureSide, static_cast<unsigned>(kMaxPictureBytes >> 20)));
        }
    }
    if (!bitmap) {
        // The module's bitmap is used now, so the flag has to say so, or the 2x build would be
        // sought in the skin folder.
        fromSkinFolder = false;
        bitmap.Reset(ReadModuleBitmap(id));
    }
    return bitmap.Release();
}

// Each value that changes the resulting picture must take part here, or two different pictures
// would share one entry.
bool UxBmpPool::ScaledKey::operator<(const ScaledKey& other) const {
    return std::tie(id, dpi, subWidth, blend, maskColor) <
           std::tie(other.id, other.dpi, other.subWidth, other.blend, other.maskColor);
}

UxScaledBitmap UxBmpPool::GetForDpi(unsigned id, int dpi, int subWidth, UxBitmapBlend blend, COLORREF maskColor) {
    return Instance().FindForDpi(id, dpi, subWidth, blend, maskColor);
}

// Remembers a null result too, so a missing or refused 2x build is looked for, and reported, once
// per id.
HBITMAP UxBmpPool::FindDoubleSize(unsigned id, SIZE single) {
    const auto cached = doubleSize_.find(id);
    if (cached != doubleSize_.end()) return cached->second.Get();
    base::UniqueBitmap bitmap;
    // The 2x build comes from where the 1x one came from, so a skin folder's picture is never
    // mixed with the built-in look.
    const bool fromSkinFolder = fromSkinFolder_[id];
    if (fromSkinFolder) {
        std::vector<char> bytes;
        if (UxReadDoubleSizeSkinFile(id, L"bmp", bytes)) {
            bitmap.Reset(
                CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1, true));
            if (!bitmap) {
                UxReportDiagnostic(base::FormatW(
                    L"Skin picture %u@2x.bmp refused: damaged, unsupported or too large; %u.bmp is scaled instead.",
                    id, id));
            }
        }
    } else if (id < kUxDoubleSizeIdOffset) {
        // Picture 105 has its 2x build at 10105.
        bitmap.Reset(ReadModuleBitmap(id + kUxDoubleSizeIdOffset));
    }
    const SIZE size = BitmapSize(bitmap.Get());
    // FindForDpi doubles the sub-image width for this source, which holds only for exactly twice
    // the size: 24 x 16 needs 48 x 32.
    if (bitmap && (size.cx != single.cx * 2 || size.cy != single.cy * 2)) {
        if (fromSkinFolder) {
            UxReportDiagnostic(base::FormatW(
                L"Skin picture %u@2x.bmp refused: it is %d x %d, not twice %u.bmp (%d x %d); %u.bmp is scaled instead.",
                id, static_cast<int>(size.cx), static_cast<int>(size.cy), id, static_cast<int>(single.cx),
                static_cast<int>(single.cy), id));
        }
        bitmap.Reset();
    }
    HBITMAP result = bitmap.Get();
    doubleSize_.emplace(id, std::move(bitmap));
    return result;
}

UxScaledBitmap UxBmpPool::FindForDpi(unsigned id, int dpi, int subWidth, UxBitmapBlend blend, COLORREF maskColor) {
    HBITMAP single = Find(id);
    if (!single) return UxScaledBitmap{};
    const SIZE singleSize = BitmapSize(single);
    subWidth = std::max(0, subWidth);
    if (dpi <= 0 || dpi == kUxBaseDpi) return UxScaledBitmap{single, singleSize, subWidth};
    // The mask colour counts only for the mask blend; zero elsewhere lets calls that differ just
    // in that colour share an entry.
    const ScaledKey key{id, dpi, subWidth, blend, blend == kUxBlendMask ? maskColor : 0};
    const auto cached = scaled_.find(key);
    if (cached != scaled_.end()) return cached->second.value;

    Scaled entry;
    // The sub-image is scaled first and the strip width derived from it, so that sub-images start
    // on whole pixels. A 16 pixel sub-image at 120 DPI becomes 20.
    const int targetCell = UxScaleValue(subWidth ? subWidth : singleSize.cx, dpi);
    const int targetHeight = UxScaleValue(singleSize.cy, dpi);
    const int targetWidth = subWidth ? UxScaledStripWidth(singleSize.cx, subWidth, targetCell) : targetCell;
    if (targetCell > 0 && targetHeight > 0) {
        HBITMAP source = single;
        int sourceCell = subWidth;
        if (dpi > kUxBaseDpi) {
            if (HBITMAP doubled = FindDoubleSize(id, singleSize)) {
                source = doubled;
                // Left at the 1x width, each sub-image would be cut in half.
                sourceCell = subWidth * 2;
            }
        }
        const SIZE sourceSize = BitmapSize(source);
        // A source that already fits is passed on without resampling, as with a 2x build at 192
        // DPI. The entry then owns nothing; bitmaps_ or doubleSize_ keeps the handle.
        if (sourceSize.cx == targetWidth && sourceSize.cy == targetHeight) {
            entry.value = UxScaledBitmap{source, sourceSize, subWidth ? targetCell : 0};
        } else {
            const UxPixels pixels = ReadPixels(source, blend, maskColor);
            const UxPixels resampled = UxResamplePicture(pixels, sourceCell, targetCell, targetHeight);
            if (!resampled.pixels.empty()) entry.owned.Reset(WritePixels(resampled, blend, maskColor));
            if (entry.owned) {
                entry.value = UxScaledBitmap{entry.owned.Get(), SIZE{resampled.width, resampled.height},
                                             subWidth ? targetCell : 0};
            }
        }
    }
    const UxScaledBitmap value = entry.value;
    // Stored even when scaling failed, so the same request answers a null bitmap again without
    // another try.
    scaled_.emplace(key, std::move(entry));
    return value;
}
