// The PNG container check over arbitrary bytes: a file it passes must declare a size the bound
// allows, and it never reads past the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uxframework/resources/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const bool wellFormed = IsWellFormedPng(p, bytes.size());
    std::uint32_t width = 0, height = 0;
    const bool sized = ReadPngSize(p, bytes.size(), width, height);
    if (wellFormed && (!sized || !PictureSizeAllowed(width, height))) __builtin_trap();
    return 0;
}
