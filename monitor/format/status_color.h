// Colours handed to elements as text: six hexadecimal digits RRGGBB.
#pragma once

#include <windows.h>

#include <string>

#include "base/strings.h"

inline std::wstring ColorToHexText(COLORREF color) {
    return base::FormatW(L"%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}
