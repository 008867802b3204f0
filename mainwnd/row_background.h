// The background colour of a row of the main window's lists: selected, under the mouse, or plain.
#pragma once

#include <string>

#include "uxframework/listbox/listbox_notify.h"
#include "uxframework/resources/row_colors.h"

inline std::string RowBackgroundColor(const UxNmListRow& row) {
    return UxRowBackgroundText(row.isSelectedRow != 0, row.isHoverRow != 0);
}
