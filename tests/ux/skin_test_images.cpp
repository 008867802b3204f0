/*
 * Builds BMP and PNG files in memory, byte by byte, so that tests can feed image loaders exact
 * pixels without picture files. Pixels are 0xAARRGGBB values, row by row from the top, and the
 * arrays must hold width times height entries, as no size is checked. The BMP makers put shared
 * headers before padded rows; the PNG maker wraps unfiltered rows in an uncompressed zlib stream
 * and then in checksummed chunks. The remaining helpers turn a BMP into a bitmap handle, fill and
 * read canvases, and find a numbered resource in a module.
 */
#include "ux/skin_test_images.h"

#include <algorithm>
#include <cstring>

#include "common/temp_folder.h"
#include "uxframework/resources/bmp_pool.h"

namespace skin_test {
namespace {

// Shifting writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Bits
// above the lowest 16 are dropped.
void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
// High byte first, as PNG fields and the zlib checksum require.
void PutBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Returns the 14-byte file header and the 40-byte info header only; the caller must append the
// palette of 4-byte entries and then the pixel rows. With 256 colours the rows start at 14 + 40 +
// 1024 = 1078.
std::string BmpHeaders(int width, int height, int bitCount, std::uint32_t colors, std::size_t bitsSize, bool topDown) {
    const std::uint32_t offset = 14 + 40 + colors * 4;
    std::string out = "BM";
    Put32(out, static_cast<std::uint32_t>(offset + bitsSize));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored from the top down.
    Put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bitCount));
    Put32(out, BI_RGB);
    Put32(out, static_cast<std::uint32_t>(bitsSize));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    return out;
}

std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // 0 minus the low bit is either zero or all ones, so the polynomial is applied only when
        // the bit shifted out is 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

BOOL CALLBACK TakeFirstNumericName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    // For a resource named by a string, name is a real pointer and not a number, so the search
    // goes on.
    if (!IS_INTRESOURCE(name)) return TRUE;
    *reinterpret_cast<unsigned*>(param) = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    return FALSE;
}

}  // namespace

// Returns 0 when the module has no numbered resource of that type.
unsigned FirstResourceId(HMODULE module, const wchar_t* type) {
    unsigned found = 0;
    ::EnumResourceNamesW(module, type, TakeFirstNumericName, reinterpret_cast<LONG_PTR>(&found));
    return found;
}

// Meant for 24 or 32 bits per pixel, since three colour bytes are written for each; alpha is kept
// only with 32.
std::string MakeBmp(int width, int height, int bitCount, const Pixels& pixels, bool topDown) {
    const int bytesPerPixel = bitCount / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes of which 9 are used.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    std::string bits(stride * height, '\0');
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            char* out = &bits[fileRow * stride + static_cast<std::size_t>(x) * bytesPerPixel];
            out[0] = static_cast<char>(p & 0xFF);
            out[1] = static_cast<char>((p >> 8) & 0xFF);
            out[2] = static_cast<char>((p >> 16) & 0xFF);
            if (bytesPerPixel == 4) out[3] = static_cast<char>((p >> 24) & 0xFF);
        }
    }
    return BmpHeaders(width, height, bitCount, 0, bits.size(), topDown) + bits;
}

std::string MakeBmp8(int width, int height, const std::vector<std::uint8_t>& indexes,
                     const std::vector<std::uint32_t>& palette) {
    const std::size_t stride = ((static_cast<std::size_t>(width) * 8 + 31) / 32) * 4;
    std::string bits(stride * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[(height - 1 - y) * stride + x] = static_cast<char>(indexes[static_cast<std::size_t>(y) * width + x]);
    std::string out = BmpHeaders(width, height, 8, static_cast<std::uint32_t>(palette.size()), bits.size(), false);
    // Written low byte first, 0xRRGGBB gives the blue, green, red, zero order of a palette entry.
    for (std::uint32_t color : palette) Put32(out, color & 0xFFFFFF);
    return out + bits;
}

std::string PngChunk(const char type[4], const std::string& body) {
    std::string out;
    PutBig32(out, static_cast<std::uint32_t>(body.size()));
    // The checksum covers type and body but not the length, and the length counts the body alone.
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    PutBig32(out, Crc32(typed));
    return out;
}

std::string MakePng(int width, int height, const Pixels& pixels) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter: none
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<char>((p >> 16) & 0xFF));
            raw.push_back(static_cast<char>((p >> 8) & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
            raw.push_back(static_cast<char>((p >> 24) & 0xFF));
        }
    }
    // zlib stream of stored blocks.
    std::string zlib = "\x78\x01";
    std::size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so longer data is split: 130 by 130 pixels give 130
        // * 521 = 67730 bytes, in blocks of 65535 and 2195.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        zlib.push_back(last ? '\x01' : '\x00');
        Put16(zlib, static_cast<std::uint32_t>(n));
        // The length is followed by its complement, which decoders check.
        Put16(zlib, static_cast<std::uint32_t>(~n & 0xFFFF));
        zlib.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes, filter bytes included, closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, (b << 16) | a);

    std::string header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    // 8 bits per channel, colour type 6 (RGBA). The explicit length keeps the zero bytes, at which
    // a plain literal would end.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

HBITMAP BitmapFromBmp(const std::string& file) {
    return CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), true);
}

base::MemoryCanvas Canvas(int width, int height, std::uint32_t color) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    for (int i = 0; i < width * height; ++i) canvas.Bits()[i] = color;
    return canvas;
}

std::uint32_t At(const base::MemoryCanvas& canvas, int x, int y) {
    ::GdiFlush();
    // GDI may batch drawing calls, hence the flush before memory is read directly. The top byte is
    // masked off, so only the colour is compared; x and y must lie inside the canvas.
    return canvas.Bits()[y * canvas.Width() + x] & 0xFFFFFF;
}

}  // namespace skin_test
