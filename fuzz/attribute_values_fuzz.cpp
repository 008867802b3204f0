// The readers of attribute values (hexadecimal, colours, StrToIntA decimals) and the style
// vocabulary over arbitrary text, checked against straightforward models of the rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_text.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/style_attributes.h"
#include "uxframework/resources/text_mode.h"

namespace {

// StrToIntA: an optional minus, then digits up to the first other character, kept modulo 2^32.
std::uint32_t ModelDecimal(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    std::uint64_t value = 0;
    // Masking after every digit keeps value below 2^32, so the multiplication by ten cannot
    // overflow 64 bits: "4294967297" ends as 1.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + (text[i] - '0')) & 0xFFFFFFFFu;
    // Negation modulo 2^32: "-1" gives 0xFFFFFFFF. The mask matters for "-0", where the
    // subtraction alone leaves 0x100000000.
    return static_cast<std::uint32_t>(negative ? (0x100000000ull - value) & 0xFFFFFFFFu : value);
}

const char* const kStyleNames[] = {"name",    "skin",       "textmode",    "crbg",      "crbghover", "crtext",
                                   "crhover", "crdisabled", "font",        "hoverfont", "x-margin",  "y-margin",
                                   "margin",  "spacing",    "linespacing", "cursor",    "crtbg",     "Name"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_text::Reader reader(data, size);
    // The first byte sets a digit limit of 0 to 11, the second picks the style name, and the rest
    // is the text for the readers.
    const std::size_t maxDigits = reader.Byte() % 12;
    const std::uint8_t nameIndex = reader.Byte();
    const std::string text(reader.Rest());

    const std::uint32_t decimal = static_cast<std::uint32_t>(ParseDecimal(text));
    if (decimal != ModelDecimal(text)) __builtin_trap();

    const std::uint32_t all = ParseHex(text);
    const std::uint32_t some = ParseHex(text, maxDigits);
    // A limit no shorter than the text cuts nothing off, so it must give the same value as no
    // limit.
    if (maxDigits >= text.size() && some != all) __builtin_trap();
    const std::uint32_t color = ParseColor(text);
    if (color > 0xFFFFFFu) __builtin_trap();
    // A colour is modelled as three two-digit pairs, the first in the low byte: "FF8000" must read
    // as 0x0080FF. A pair that starts past the end counts as 0, and the test also keeps substr
    // from throwing.
    const auto pair = [&text](std::size_t at) { return at < text.size() ? ParseHex(text.substr(at), 2) : 0u; };
    if (color != (pair(0) | (pair(2) << 8) | (pair(4) << 16))) __builtin_trap();

    const char* name = kStyleNames[nameIndex % (sizeof(kStyleNames) / sizeof(kStyleNames[0]))];
    if (const std::optional<UxStyleAttribute> read = ReadStyleAttribute(name, text)) {
        // The reader must already return a mode that UxSafeTextMode leaves unchanged.
        if (read->field == UxStyleField::kTextMode && UxSafeTextMode(read->number) != read->number) __builtin_trap();
        if (read->pixels > kMaxStyleLength || read->pixels < -kMaxStyleLength) __builtin_trap();
        if ((read->field == UxStyleField::kFont || read->field == UxStyleField::kHoverFont) && read->number > 0xFFFF)
            __builtin_trap();
    }
    return 0;
}
