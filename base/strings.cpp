/*
 * Converts between UTF-8 and UTF-16 and formats wide text in two passes: the first call measures,
 * the second fills a buffer of that size. Empty input, or a first pass that reports zero or an
 * error, gives an empty string.
 */
#include "base/strings.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace base {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    // The size is passed explicitly, so the text needs no terminator and the length counts none.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring result(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string result(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

std::wstring FormatV(const wchar_t* format, va_list args) {
    if (!format) return {};
    va_list count_args;
    // Measuring uses up a va_list, so it runs on a copy and args is still fresh for the second
    // pass.
    va_copy(count_args, args);
    // The run time's own wide formatter (not a C99 one): "%s" is a wide string here.
    const int length = ::_vscwprintf(format, count_args);
    va_end(count_args);
    if (length <= 0) return {};
    // The extra element holds the terminator, which the returned string leaves out.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    ::_vsnwprintf(buffer.data(), buffer.size(), format, args);
    return std::wstring(buffer.data(), static_cast<size_t>(length));
}

std::wstring FormatW(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring result = FormatV(format, args);
    va_end(args);
    return result;
}

}  // namespace base
