// The background colour of a row of the main window's lists: selected, under the mouse, or plain.
#pragma once

#include "uxframework/listbox/listbox_notify.h"

inline const char* RowBackgroundColor(const UxNmListRow& row) noexcept {
    if (row.isSelectedRow) return "ECF9FF";
    if (row.isHoverRow) return "F5FBFF";
    return "FFFFFF";
}
