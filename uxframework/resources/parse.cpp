// Readers for hexadecimal, colour and decimal attribute values.
#include "uxframework/resources/parse.h"

namespace {

int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Each digit shifts the earlier ones up by four bits, so "123456789" loses its first digit and
// gives 0x23456789.
std::uint32_t ParseHex(std::string_view text, std::size_t maxDigits) noexcept {
    std::uint32_t value = 0;
    const std::size_t count = text.size() < maxDigits ? text.size() : maxDigits;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) return 0;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::uint32_t ParseColor(std::string_view text) noexcept {
    auto pair = [text](std::size_t start) -> std::uint32_t {
        // substr throws when the start lies past the end, which would terminate the program in a
        // noexcept function. With this check "FF8" gives 0x0008FF: red FF, green 8, blue 0.
        if (start >= text.size()) return 0;
        return ParseHex(text.substr(start), 2);
    };
    return pair(0) | (pair(2) << 8) | (pair(4) << 16);
}

int ParseDecimal(std::string_view text) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Unsigned, because signed overflow would be undefined. "-12px" stops at the p with 12, and 0
    // - 12 wraps to 0xFFFFFFF4, which is -12 as an int.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}
