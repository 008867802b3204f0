// What the main window's lists share for their keys: where the keyboard opens a row's menu, and a
// row's name handed to the list for typing to find it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "uxframework/listbox/listbox_notify.h"
#include "uxframework/resources/ui_scale.h"

// The menu of a row opened from the keyboard: its top-left corner under the row's first line (at
// most `lineHeight` below the row's top), where the row's name starts; screen coordinates. No
// value for a row the list does not have. Both lengths are pixels at 96 DPI, taken at the list's
// DPI (the list sends its notifications inside its DPI scope).
inline std::optional<POINT> RowMenuPoint(HWND list, int row, int lineHeight) {
    constexpr int kNameLeft = 50;
    RECT rect{};
    if (list == nullptr || ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row),
                                          reinterpret_cast<LPARAM>(&rect)) == LB_ERR) {
        return std::nullopt;
    }
    POINT point{rect.left + UxScaled(kNameLeft), rect.top + std::min<LONG>(UxScaled(lineHeight), rect.bottom - rect.top)};
    ::ClientToScreen(list, &point);
    return point;
}

// The row's name into the list's record (cut to the record's size).
inline void SetRowText(UxNmListRowText& record, const std::wstring& text) {
    ::lstrcpynW(record.text, text.c_str(), static_cast<int>(std::size(record.text)));
}
