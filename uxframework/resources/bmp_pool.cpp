#include "uxframework/resources/bmp_pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/res_loader.h"

namespace {

bool IsStandardRgbMasks(const std::uint32_t masks[3]) {
    return masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu;
}

}  // namespace

HBITMAP CreateBitmapFromBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader) {
    const std::optional<BmpLayout> layout = ParseBmp(data, size, withFileHeader);
    if (!layout) return nullptr;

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
        std::memcpy(info->bmiColors, layout->masks, sizeof(layout->masks));
    } else if (layout->bitCount <= 8) {
        header.biClrUsed = layout->colorCount;
        const std::uint8_t* table = data + layout->colorTableOffset;
        for (std::uint32_t i = 0; i < layout->colorCount; ++i) {
            RGBQUAD& entry = info->bmiColors[i];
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
    base::UniqueBitmap bitmap(Read(id));
    if (!bitmap) return nullptr;
    HBITMAP result = bitmap.Get();
    bitmaps_.emplace(id, std::move(bitmap));
    return result;
}

HBITMAP UxBmpPool::Read(unsigned id) {
    base::UniqueBitmap bitmap;
    // A file in the skin folder comes first; it is outside input, so it is read through the
    // checked reader and a damaged file falls back to the module's own bitmap.
    std::vector<char> bytes;
    bool fromSkinFolder = false;
    if (!UxResLoader::GetSkinFolder().empty() && UxResLoader::LoadData(id, L"bmp", bytes, &fromSkinFolder) &&
        !bytes.empty()) {
        bitmap.Reset(CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1, true));
        if (!bitmap && fromSkinFolder) {
            UxReportDiagnostic(
                base::FormatW(L"Skin picture %u.bmp refused: damaged, unsupported, or larger than %u x "
                              L"%u pixels or %u MB decoded; the built-in one is used.",
                              id, kMaxPictureSide, kMaxPictureSide, static_cast<unsigned>(kMaxPictureBytes >> 20)));
        }
    }
    if (!bitmap && id <= 0xFFFF) {
        HMODULE module = UxResLoader::GetModule();
        const wchar_t* name = MAKEINTRESOURCEW(id);
        if (HRSRC resource = ::FindResourceW(module, name, RT_BITMAP)) {
            HGLOBAL loaded = ::LoadResource(module, resource);
            const void* locked = loaded ? ::LockResource(loaded) : nullptr;
            const DWORD size = ::SizeofResource(module, resource);
            if (locked && size)
                bitmap.Reset(CreateBitmapFromBmp(static_cast<const std::uint8_t*>(locked), size, false));
            if (!bitmap) {
                // Our own resource in a form the reader does not take (run-length, say).
                bitmap.Reset(static_cast<HBITMAP>(::LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            }
        }
    }
    return bitmap.Release();
}
