#include "uxframework/resources/bmp_pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "uxframework/resources/res_loader.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr long long kMaxSide = 16384;

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t ReadI32(const std::uint8_t* p) {
    std::int32_t value;
    const std::uint32_t raw = ReadU32(p);
    std::memcpy(&value, &raw, sizeof(value));
    return value;
}

bool IsStandardRgbMasks(const std::uint32_t masks[3]) {
    return masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu;
}

}  // namespace

std::optional<BmpLayout> ParseBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader) {
    if (!data) return std::nullopt;
    std::size_t header = 0;
    std::uint32_t declaredBits = 0;
    if (withFileHeader) {
        if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return std::nullopt;
        declaredBits = ReadU32(data + 10);
        header = kFileHeaderSize;
    }
    if (size < header + 4) return std::nullopt;
    const std::uint32_t headerSize = ReadU32(data + header);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return std::nullopt;
    if (size - header < headerSize) return std::nullopt;
    const std::uint8_t* h = data + header;

    BmpLayout layout;
    long long width, height;
    std::uint32_t planes, colorsUsed = 0;
    if (core) {
        width = ReadU16(h + 4);
        height = ReadU16(h + 6);
        planes = ReadU16(h + 8);
        layout.bitCount = ReadU16(h + 10);
        layout.colorTableTriples = true;
    } else {
        width = ReadI32(h + 4);
        height = ReadI32(h + 8);
        planes = ReadU16(h + 12);
        layout.bitCount = ReadU16(h + 14);
        layout.compression = ReadU32(h + 16);
        colorsUsed = ReadU32(h + 32);
    }
    if (planes != 1 || width <= 0 || width > kMaxSide || height == 0 || std::llabs(height) > kMaxSide)
        return std::nullopt;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);

    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (core && bits == 16) return std::nullopt;
    std::size_t masksSize = 0;
    if (layout.compression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) return std::nullopt;
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) layout.masks[i] = ReadU32(h + 40 + 4 * i);
        } else {
            masksSize = 12;
            if (size - header - headerSize < masksSize) return std::nullopt;
            for (int i = 0; i < 3; ++i) layout.masks[i] = ReadU32(h + headerSize + 4 * i);
        }
    } else if (layout.compression != BI_RGB) {
        return std::nullopt;  // run-length, JPEG and PNG payloads are not read
    }

    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        if (colorsUsed > full) return std::nullopt;
        layout.colorCount = colorsUsed ? colorsUsed : full;
    } else {
        if (colorsUsed > 256) return std::nullopt;
        layout.colorCount = colorsUsed;
    }
    layout.colorTableOffset = header + headerSize + masksSize;
    const std::size_t tableEnd =
        layout.colorTableOffset + static_cast<std::size_t>(layout.colorCount) * (core ? 3u : 4u);
    if (tableEnd > size) return std::nullopt;

    if (withFileHeader) {
        // The pixels may not overlap the headers or the colour table.
        if (declaredBits < tableEnd || declaredBits > size) return std::nullopt;
        layout.bitsOffset = declaredBits;
    } else {
        layout.bitsOffset = tableEnd;
    }
    const unsigned long long stride = ((static_cast<unsigned long long>(width) * bits + 31) / 32) * 4;
    const unsigned long long needed = stride * static_cast<unsigned long long>(std::llabs(height));
    if (needed > size - layout.bitsOffset) return std::nullopt;
    layout.stride = static_cast<std::size_t>(stride);
    return layout;
}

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
    if (!UxResLoader::GetSkinFolder().empty() && UxResLoader::LoadData(id, L"bmp", bytes) && !bytes.empty()) {
        bitmap.Reset(CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1, true));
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
