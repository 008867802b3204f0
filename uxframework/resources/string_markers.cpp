// "%strN%" substitution in one pass over the text.
#include "uxframework/resources/string_markers.h"

#include <cstdint>

std::optional<std::wstring> SubstituteStringMarkers(std::wstring_view text,
                                                    const std::function<const wchar_t*(int)>& lookup,
                                                    std::size_t maxLength) {
    static constexpr std::wstring_view kMarker = L"%str";
    const std::size_t limit = text.size() > maxLength ? text.size() : maxLength;
    std::wstring result;
    std::size_t copied = 0;  // text before this index is in the result
    std::size_t start = 0;
    for (;;) {
        const std::size_t marker = text.find(kMarker, start);
        if (marker == std::wstring_view::npos) break;
        // The number after "%str", read like StrToIntA: an optional minus, then digits.
        std::size_t end = marker + kMarker.size();
        const bool negative = end < text.size() && text[end] == L'-';
        if (negative) ++end;
        std::uint32_t number = 0;
        for (; end < text.size() && text[end] >= L'0' && text[end] <= L'9'; ++end) {
            number = number * 10u + static_cast<std::uint32_t>(text[end] - L'0');
        }
        const int id = static_cast<int>(negative ? 0u - number : number);
        if (id <= 0) break;
        const std::size_t close = text.find(L'%', end);
        if (close == std::wstring_view::npos) break;
        const wchar_t* replacement = lookup ? lookup(id) : nullptr;
        const std::wstring_view value = replacement ? std::wstring_view(replacement) : std::wstring_view();
        if (result.size() + (marker - copied) + value.size() > limit) return std::nullopt;
        result.append(text.data() + copied, marker - copied);
        result.append(value.data(), value.size());
        // The search goes on after the marker, so inserted text is never searched and a short
        // replacement cannot make it skip the markers that follow.
        copied = close + 1;
        start = close + 1;
    }
    if (result.size() + (text.size() - copied) > limit) return std::nullopt;
    result.append(text.data() + copied, text.size() - copied);
    return result;
}
