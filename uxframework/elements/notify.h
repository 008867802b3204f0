// The WM_NOTIFY records that elements and host windows send to their dialogs: click, native child
// moved, mouse entered / left the host, tab change, and the repaint request; and how a window tells
// such a record from one another program sent.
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

// WM_NOTIFY carries a pointer into the sender's memory, so only notifications of this thread can be
// read: any program that can send or post to a window could otherwise make it read (and write, for
// the records that answer) wherever it likes.
//
// Sends `header` (the start of a record) as WM_NOTIFY with `id` to `window`, marked as this
// thread's own for as long as the call lasts.
LRESULT SendUxNotify(HWND window, WPARAM id, NMHDR* header);
// Whether the WM_NOTIFY being handled now may be read: sent by this thread, and not null. A
// notification handled inside a message of another thread (a worker's report, say) counts as this
// thread's only when its record is one SendUxNotify is sending now.
bool IsOwnNotify(LPARAM lParam);
// Makes this thread drop every posted WM_NOTIFY before it is dispatched (nothing posts one; only
// another program would). Installs one message hook per thread, kept until the thread ends.
void DropPostedNotifications();
