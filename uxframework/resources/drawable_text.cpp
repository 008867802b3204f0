// Isolate marks kept or left out by what the system's text drawing makes of them.
#include "uxframework/resources/drawable_text.h"

#include <windows.h>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/resources/font_pool.h"

namespace {

bool IsIsolateMark(wchar_t c) { return c >= 0x2066 && c <= 0x2069; }

int DrawnWidth(HDC dc, const wchar_t* text) {
    RECT rect{0, 0, 0, 0};
    ::DrawTextW(dc, text, -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return rect.right - rect.left;
}

// Compares "AB" with and without isolate marks between the letters: equal widths mean the marks
// take no room, while a system that draws them as glyphs gives a wider text. Without a device
// context the answer is false, so the marks are left out.
bool MeasureIsolates() {
    base::WindowDc screen(nullptr);
    base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
    if (!dc) return false;
    base::SelectGuard font(dc.Get(), UxFontPool::GetFont(0));
    return DrawnWidth(dc.Get(), L"A\u2068\u2066\u2067B\u2069\u2069\u2069") == DrawnWidth(dc.Get(), L"AB");
}

}  // namespace

bool UxSystemDrawsIsolates() {
    // Measured on the first call and kept for the whole process, so later font changes do not
    // alter the answer.
    static const bool draws = MeasureIsolates();
    return draws;
}

std::wstring UxWithoutIsolates(std::wstring_view text) {
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text) {
        if (!IsIsolateMark(c)) kept += c;
    }
    return kept;
}

std::wstring UxDrawableText(std::wstring_view text) {
    return UxSystemDrawsIsolates() ? std::wstring(text) : UxWithoutIsolates(text);
}
