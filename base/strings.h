// UTF-8/UTF-16 conversion and printf-style formatting into std::wstring.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "base/ascii_case.h"

namespace base {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// printf-style formatting with the Windows run time's rules: in a wide format "%s" takes a wide
// string and "%I64d" a 64-bit integer.
std::wstring FormatW(const wchar_t* format, ...);
std::wstring FormatV(const wchar_t* format, va_list args);

// AsciiLower and EqualsIgnoreAsciiCase come from base/ascii_case.h.

}  // namespace base
