// Checks of picture files before anything decodes them: the BMP reader's layout of the parts of a
// bitmap, the PNG container check, and the size a skin picture may decode to. No Windows header:
// the fuzz harnesses build it natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// A skin picture may be at most this many pixels on a side and decode to at most this many bytes
// (32-bit pixels); a larger one is refused and the built-in picture is used.
constexpr std::uint32_t kMaxPictureSide = 4096;
constexpr std::uint64_t kMaxPictureBytes = 64ull * 1024 * 1024;

// Whether a picture of that size may be decoded: both sides from 1 to kMaxPictureSide and
// width x height x 4 bytes within kMaxPictureBytes.
bool PictureSizeAllowed(std::uint64_t width, std::uint64_t height);

// Compression values of a bitmap header that the reader takes.
constexpr std::uint32_t kBmpRgb = 0;        // BI_RGB
constexpr std::uint32_t kBmpBitFields = 3;  // BI_BITFIELDS

// Where the parts of a BMP lie, after every size and offset has been checked against the data.
struct BmpLayout {
    int width = 0;
    int height = 0;                       // negative for a top-down bitmap, as in the file
    int bitCount = 0;                     // 1, 4, 8, 16, 24 or 32
    std::uint32_t compression = kBmpRgb;  // kBmpRgb or kBmpBitFields
    std::uint32_t masks[3] = {0, 0, 0};   // red, green, blue for bit fields
    std::size_t colorTableOffset = 0;     // from the start of the data
    std::uint32_t colorCount = 0;         // entries in the colour table
    bool colorTableTriples = false;       // 3-byte entries (OS/2 core header)
    std::size_t bitsOffset = 0;
    std::size_t stride = 0;  // bytes per row
};

// Checks BMP data. `withFileHeader` is true for a .bmp file, false for a bitmap resource (the same
// data without the 14-byte file header). Accepts uncompressed bitmaps (and bit-field ones of 16 and
// 32 bits) whose size PictureSizeAllowed accepts; anything short, inconsistent, unsupported or too
// large gives nothing.
std::optional<BmpLayout> ParseBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader);

// Checks the PNG container before a decoder sees it: the signature, every chunk's length within
// the data, an IHDR first with a size PictureSizeAllowed accepts, an IDAT, and an IEND.
bool IsWellFormedPng(const std::uint8_t* data, std::size_t size);

// The width and height an IHDR declares (the data must start with the PNG signature and IHDR);
// false when they cannot be read.
bool ReadPngSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height);
