// The WM_NOTIFY records that elements and host windows send to their dialogs: click, native child
// moved, mouse entered / left the host, tab change, and the repaint request.
#pragma once

#include <windows.h>

#include <cstdint>

// Notification codes (NMHDR::code).
enum UxNotifyCode : UINT {
    UXN_CLICK = 1,          // UxNmItemClick: an element with an id (or a rich-text link) was clicked
    UXN_REALWND_MOVED = 2,  // UxNmRealWndMoved: the native window behind a "realwnd" moved
    UXN_MOUSE_ENTER = 3,    // NMHDR only: the mouse entered the host window
    UXN_MOUSE_LEAVE = 4,    // NMHDR only: the mouse left the host window
    UXN_TAB_CHANGING = 5,   // UxNmTabChanging: a tab is about to be selected; the receiver may veto
    UXN_REDRAW = 1000,      // UxNmRedraw: an element asks its host to repaint a rectangle
};

struct UxNmItemClick {
    NMHDR hdr;
    std::int32_t itemId;
    const char* className;  // the element's tag, a string with static lifetime
};

struct UxNmRealWndMoved {
    NMHDR hdr;
    std::int32_t itemId;
    RECT rect;
};

struct UxNmTabChanging {
    NMHDR hdr;
    std::int32_t itemId;
    std::int32_t newIndex;
    std::int32_t oldIndex;
    std::int32_t veto;  // 0 on entry; set nonzero to refuse the change
};

// Sent with the header's window null and its id the element's id.
struct UxNmRedraw {
    NMHDR hdr;
    std::uint32_t element;  // element handle
    RECT rect;
};
