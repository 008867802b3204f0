// The WM_NOTIFY records a skinned list box sends to its parent, and its private window messages.
#pragma once

#include <windows.h>

#include <cstdint>

// Notification codes (NMHDR::code); the header names the list window and its control id.
enum UxListNotifyCode : UINT {
    ListFillRow = 1,       // UxNmListRow: fill the row template for a row about to be drawn
    ListClick = 2,         // UxNmListClick: an element of a row was clicked
    ListMeasureRow = 3,    // UxNmListRow: how high is this row
    ListMaxRowHeight = 4,  // UxNmListMaxRowHeight: the largest height any row will have
    ListDoubleClick = 5,   // UxNmListClick: an element of a row was double-clicked
    ListRightClick = 7,    // UxNmListClick: an element of a row was right-clicked
    ListKeyDown = 8,       // UxNmListKey: a key the list does not use itself, for the focused row
    ListRowText = 9,       // UxNmListRowText: the text a row shows, for typing to find a row
};

// Codes 1 and 3. The owner writes the row's height into `height` (0 on entry).
struct UxNmListRow {
    NMHDR hdr;
    std::int32_t row;
    std::int32_t isHoverRow;     // 1 when the mouse is over this row
    std::int32_t isSelectedRow;  // 1 when this row is the selected one
    std::int32_t height;
};

// Codes 2, 5 and 7.
struct UxNmListClick {
    NMHDR hdr;
    std::int32_t row;
    std::int32_t elementId;
};

// Code 8. Sent for the keys the list does not use for moving the focused row (Enter, Delete, ...);
// the context-menu key and Shift+F10 both arrive as VK_APPS. The owner sets `handled` to 1 when it
// acted on the key (the list then gives it no default processing).
struct UxNmListKey {
    NMHDR hdr;
    std::int32_t row;        // the focused (selected) row, or -1
    std::int32_t key;        // virtual-key code
    std::int32_t modifiers;  // UxListKeyModifiers bits held with the key
    std::int32_t handled;    // 0 on entry
};

enum UxListKeyModifiers : std::int32_t {
    ListKeyShift = 1,
    ListKeyControl = 2,
};

// Code 9. The owner copies the start of what row `row` shows as its name (at least the first
// characters; the list compares only as many as were typed) into `text`, terminated; an empty text
// never matches.
struct UxNmListRowText {
    NMHDR hdr;
    std::int32_t row;
    wchar_t text[128];
};

// Code 4. The owner writes the height (0 on entry).
struct UxNmListMaxRowHeight {
    NMHDR hdr;
    std::int32_t height;
};

// Private messages of the list window (beyond the standard LB_* ones it answers).
// UXLB_REDRAW: lParam 1 repaints every row (wParam nonzero lays the rows out first); lParam 0
// repaints row wParam alone.
constexpr UINT UXLB_REDRAW = 0x1B2;
// UXLB_SETREDRAW: wParam 0 defers all layout and painting until it is switched on again; answers
// the previous setting.
constexpr UINT UXLB_SETREDRAW = 0x1B5;
// UXLB_ENSUREVISIBLE: scrolls row wParam into view.
constexpr UINT UXLB_ENSUREVISIBLE = 0x1B6;
