// The "vellum.ini" number rule over arbitrary UTF-16 text (two bytes per unit): the first 49
// characters of a 50-character buffer, then the signed 64-bit decimal conversion, compared with the
// C library's strtoll on the same characters (which saturates the same way and knows the same white
// space in the "C" locale). Characters outside ASCII are never digits, signs or white space.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ini_number.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const int64_t value = ini_number::ReadStatisticsValue(text.c_str(), text.size());

    // The reference: what arrives in the buffer, as narrow text for strtoll.
    std::string narrow;
    for (size_t i = 0; i < text.size() && i < ini_number::kBufferChars - 1 && text[i] != 0; ++i) {
        narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : 'x');
    }
    errno = 0;
    const long long expected = std::strtoll(narrow.c_str(), nullptr, 10);
    Check(value == expected);

    // Read directly, without the buffer, a text short enough gives the same value.
    if (text.size() < ini_number::kBufferChars) {
        const std::u16string terminated = text + u'\0';
        Check(ini_number::ParseSignedDecimal64(terminated.c_str()) == value);
    }
    return 0;
}
