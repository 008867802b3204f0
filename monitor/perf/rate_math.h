// Rate arithmetic of the process records, pure so tests and harnesses call it directly.
#pragma once

#include <cstdint>

// floor(a × b / c) from the full 128-bit product, so a large count times a large frequency cannot
// wrap; UINT64_MAX when the quotient does not fit in 64 bits. c must not be 0.
constexpr uint64_t MulDivSaturating(uint64_t a, uint64_t b, uint64_t c) noexcept {
    // The product as two 64-bit halves, from 32-bit pieces.
    const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    const uint64_t low = (lowLow & 0xFFFFFFFFu) | (middle << 32);
    const uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    if (high >= c) return UINT64_MAX;  // the quotient needs more than 64 bits
    // Long division of high:low by c, one bit at a time; the remainder stays below c.
    uint64_t quotient = 0;
    uint64_t remainder = high;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (remainder >> 63) != 0;  // the shifted remainder is 2^64 or more
        remainder = (remainder << 1) | ((low >> bit) & 1u);
        quotient <<= 1;
        if (carry || remainder >= c) {
            remainder -= c;
            quotient |= 1u;
        }
    }
    return quotient;
}
