// The BMP reader, the PNG container check and the picture size bound.
#include "uxframework/resources/picture_check.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// The result fits 16 bits, so the cast loses nothing: 0x34, 0x12 reads as 0x1234.
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before its shift, since a byte of 0x80 or more shifted by 24 as
// an int would run into the sign bit. Going byte by byte lets p be unaligned. The caller must know
// that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Copies the bit pattern, so FF FF FF FF reads as -1. A top-down bitmap's negative height arrives
// this way.
std::int32_t ReadI32(const std::uint8_t* p) {
    std::int32_t value;
    const std::uint32_t raw = ReadU32(p);
    std::memcpy(&value, &raw, sizeof(value));
    return value;
}

// PNG stores its numbers high byte first: 00 00 01 00 is 256.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

// Every read below follows a check that its bytes exist, so the order of the checks matters.
// Offsets in the layout count from `data`, with or without a file header.
std::optional<BmpLayout> ParseBmp(const std::uint8_t* data, std::size_t size, bool withFileHeader) {
    if (!data) return std::nullopt;
    std::size_t header = 0;
    std::uint32_t declaredBits = 0;
    if (withFileHeader) {
        if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return std::nullopt;
        declaredBits = ReadU32(data + 10);
        header = kFileHeaderSize;
    }
    // Only the header's own size field is known to be present after this; the other fields wait
    // until the whole header is checked.
    if (size < header + 4) return std::nullopt;
    const std::uint32_t headerSize = ReadU32(data + header);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return std::nullopt;
    if (size - header < headerSize) return std::nullopt;
    const std::uint8_t* h = data + header;

    BmpLayout layout;
    // Wide enough to take the absolute value of a height of -2147483648, which would overflow a
    // 32-bit int.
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
    // Height may be negative (top-down), width may not.
    if (planes != 1 || width <= 0 || height == 0) return std::nullopt;
    // Must come before the casts to int and the row arithmetic: with both sides at most 4096,
    // neither can overflow.
    if (!PictureSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(std::llabs(height))))
        return std::nullopt;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);

    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (core && bits == 16) return std::nullopt;
    std::size_t masksSize = 0;
    if (layout.compression == kBmpBitFields) {
        if (bits != 16 && bits != 32) return std::nullopt;
        // Headers of 52 bytes and up hold the masks themselves, at offset 40. After a 40-byte
        // header they follow as 12 extra bytes, which push the colour table back.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) layout.masks[i] = ReadU32(h + 40 + 4 * i);
        } else {
            masksSize = 12;
            if (size - header - headerSize < masksSize) return std::nullopt;
            for (int i = 0; i < 3; ++i) layout.masks[i] = ReadU32(h + headerSize + 4 * i);
        }
    } else if (layout.compression != kBmpRgb) {
        return std::nullopt;  // run-length, JPEG and PNG payloads are not read
    }

    if (bits <= 8) {
        // A count of 0 stands for a full table: at 4 bits that is 16 entries, and a declared 17 is
        // refused.
        const std::uint32_t full = 1u << bits;
        if (colorsUsed > full) return std::nullopt;
        layout.colorCount = colorsUsed ? colorsUsed : full;
    } else {
        if (colorsUsed > 256) return std::nullopt;
        layout.colorCount = colorsUsed;
    }
    // A .bmp file with a 40-byte header, no separate masks and 256 colours has its table at 14 +
    // 40 = 54, ending at 54 + 256 * 4 = 1078.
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
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    const unsigned long long stride = ((static_cast<unsigned long long>(width) * bits + 31) / 32) * 4;
    const unsigned long long needed = stride * static_cast<unsigned long long>(std::llabs(height));
    // bitsOffset is at most size on both paths above, so the subtraction cannot wrap.
    if (needed > size - layout.bitsOffset) return std::nullopt;
    layout.stride = static_cast<std::size_t>(stride);
    return layout;
}

// The sides are bounded first so that the product cannot overflow. At 4096 x 4096 x 4 it is
// exactly 64 MB, which is still accepted.
bool PictureSizeAllowed(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    return width * height * 4 <= kMaxPictureBytes;
}

// Does not bound the size it reports; that is left to PictureSizeAllowed. The outputs stay
// untouched when it returns false.
bool ReadPngSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height) {
    // Signature (8), then the IHDR chunk: length (4), type (4), width (4), height (4), ...
    if (!data || size < 24 || std::memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0) return false;
    if (std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    width = ReadBigEndian32(data + 16);
    height = ReadBigEndian32(data + 20);
    return true;
}

// Walks from chunk to chunk by their declared lengths without unpacking anything. The CRC bytes
// are stepped over, not compared, and whatever follows IEND is not looked at.
bool IsWellFormedPng(const std::uint8_t* data, std::size_t size) {
    if (!data || size < sizeof(kPngSignature) || std::memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0)
        return false;
    std::size_t pos = sizeof(kPngSignature);
    bool first = true;
    bool hasData = false;
    // 12 bytes are the smallest chunk: length, type and CRC around an empty body. pos never passes
    // size, because a step is taken only after the length was checked against what is left, so
    // size - pos cannot wrap.
    while (size - pos >= 12) {
        const std::uint32_t length = ReadBigEndian32(data + pos);
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        // The fixed length of 13 also guarantees that the eight size bytes read next lie inside
        // the chunk.
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            if (!PictureSizeAllowed(ReadBigEndian32(body), ReadBigEndian32(body + 4))) return false;
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            hasData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return hasData;
        }
        pos += 12 + static_cast<std::size_t>(length);
    }
    return false;  // cut short before IEND
}
