// Outside text wrapped in a bidi isolate, without the controls that could reach out of it.
#include "uxframework/resources/outside_text.h"

namespace {

bool IsDirectionalControl(wchar_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::wstring UxOutsideText(std::wstring_view text) {
    if (text.empty()) return std::wstring();
    std::wstring shown;
    shown.reserve(text.size() + 2);
    shown += kUxFirstStrongIsolate;
    for (wchar_t c : text) {
        if (IsDirectionalControl(c)) {
            shown += kUxReplacementCharacter;
        } else if (IsLineBreak(c)) {
            shown += L' ';
        } else {
            shown += c;
        }
    }
    shown += kUxPopDirectionalIsolate;
    return shown;
}
