// How "vellum.ini" numbers are read: at most 49 characters arrive through a 50-character buffer,
// then a signed 64-bit decimal conversion. Pure and free of Windows headers, so it also builds
// natively (for the fuzz harness); the character type is the caller's (UTF-16 wchar_t on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ini_number {

// The buffer the statistics are read into, in characters, its terminator included.
inline constexpr size_t kBufferChars = 50;

// Signed 64-bit decimal conversion: skips leading white space (space, tab, line feed, vertical tab,
// form feed, carriage return), accepts one sign, stops at the first character that is not an ASCII
// digit; 0 when no digit leads. Saturates at the type's limits instead of overflowing.
template <class Char>
int64_t ParseSignedDecimal64(const Char* text) noexcept {
    if (!text) return 0;
    while (*text == Char(' ') || (*text >= Char('\t') && *text <= Char('\r'))) ++text;
    bool negative = false;
    if (*text == Char('+') || *text == Char('-')) {
        negative = *text == Char('-');
        ++text;
    }
    // Accumulated as a negative number, so INT64_MIN is reachable.
    int64_t value = 0;
    for (; *text >= Char('0') && *text <= Char('9'); ++text) {
        const int digit = static_cast<int>(*text - Char('0'));
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}

// The value a stored text reads as: its first 49 characters (up to a NUL) in a zero-filled buffer
// of 50, converted as above.
template <class Char>
int64_t ReadStatisticsValue(const Char* text, size_t length) noexcept {
    Char buffer[kBufferChars] = {};
    for (size_t i = 0; i < length && i < kBufferChars - 1 && text[i] != Char(0); ++i) buffer[i] = text[i];
    return ParseSignedDecimal64(buffer);
}

}  // namespace ini_number
