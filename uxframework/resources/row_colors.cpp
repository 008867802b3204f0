/*
 * Reads the style pool at each call, so a reloaded style table shows at the next query; nothing is
 * cached here.
 */
#include "uxframework/resources/row_colors.h"

#include <cstdio>

#include "uxframework/resources/style.h"

namespace {

constexpr const char* kRowClass = "listrow";
constexpr const char* kSelectedRowClass = "listrowselected";

COLORREF OrDefault(COLORREF color, COLORREF fallback) { return UxStyle::IsSet(color) ? color : fallback; }

}  // namespace

COLORREF UxRowBackground(bool selected, bool hover) {
    if (selected) {
        // Get answers an unknown name with the empty-named style, so Has is asked first; otherwise
        // that style's background would colour the row.
        if (!UxStylePool::Has(kSelectedRowClass)) return kUxRowSelectedColor;
        return OrDefault(UxStylePool::Get(kSelectedRowClass).background, kUxRowSelectedColor);
    }
    const bool known = UxStylePool::Has(kRowClass);
    if (hover) return known ? OrDefault(UxStylePool::Get(kRowClass).hoverBackground, kUxRowHoverColor) : kUxRowHoverColor;
    return known ? OrDefault(UxStylePool::Get(kRowClass).background, kUxRowPlainColor) : kUxRowPlainColor;
}

std::string UxRowBackgroundText(bool selected, bool hover) {
    const COLORREF color = UxRowBackground(selected, hover);
    char text[8];
    // A COLORREF holds red in its low byte, so the channels are printed singly: the built-in hover
    // gives "EAF3FC", which with its terminator fits the buffer.
    std::snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}
