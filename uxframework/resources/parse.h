// Readers for the numeric attribute values of the XML resources: hexadecimal, RRGGBB colours and
// decimal integers with StrToIntA's rules. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Digit count meaning "read to the end of the text".
constexpr std::size_t kUnlimitedDigits = static_cast<std::size_t>(-1);

// Reads hexadecimal digits (0-9, a-f, A-F) from the start of `text`, at most `maxDigits` of them.
// A character among those that is not a hexadecimal digit makes the whole result 0, as does an
// empty text. More than eight digits wrap around (only the low 32 bits are kept).
std::uint32_t ParseHex(std::string_view text, std::size_t maxDigits = kUnlimitedDigits) noexcept;

// "RRGGBB" as a COLORREF value, RGB(RR, GG, BB) (red in the low byte). Each pair is read on its own with ParseHex, so a
// bad pair zeroes only its own component; a pair cut short by the end of the text uses the digits that exist.
std::uint32_t ParseColor(std::string_view text) noexcept;

// StrToIntA's reading of a decimal: an optional leading minus, then decimal digits up to the first
// other character; 0 when there are none. Values beyond 32 bits wrap around instead of overflowing.
int ParseDecimal(std::string_view text) noexcept;

// Null-safe view of an attribute text (TinyXML answers null for an absent attribute).
inline std::string_view AttrText(const char* text) noexcept {
    return text ? std::string_view(text) : std::string_view();
}
