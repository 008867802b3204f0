// The BMP reader over arbitrary bytes, as a file and as a resource: every part it accepts must lie
// inside the data and the picture must be one the size bound allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "uxframework/resources/picture_check.h"

namespace {

void Check(const std::vector<std::uint8_t>& data, bool withFileHeader) {
    const std::uint8_t* bytes = data.empty() ? nullptr : data.data();
    const std::optional<BmpLayout> layout = ParseBmp(bytes, data.size(), withFileHeader);
    if (!layout) return;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(layout->height)));
    if (!PictureSizeAllowed(static_cast<std::uint64_t>(layout->width), rows)) __builtin_trap();
    const std::uint64_t entry = layout->colorTableTriples ? 3 : 4;
    if (layout->colorTableOffset + layout->colorCount * entry > data.size()) __builtin_trap();
    if (layout->bitsOffset > data.size() || layout->stride * rows > data.size() - layout->bitsOffset) __builtin_trap();
    if (layout->stride < (static_cast<std::uint64_t>(layout->width) * layout->bitCount + 7) / 8) __builtin_trap();
    // What CreateBitmapFromBmp reads: the colour table and every row.
    volatile std::uint8_t sum = 0;
    for (std::uint64_t i = 0; i < layout->colorCount * entry; ++i) sum = sum + data[layout->colorTableOffset + i];
    if (rows > 0) sum = sum + data[layout->bitsOffset + layout->stride * rows - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so AddressSanitizer sees any read past the end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    Check(bytes, true);
    Check(bytes, false);
    return 0;
}
