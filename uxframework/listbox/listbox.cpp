// The main window's list: right button routing and scroll keeping across resets.
#include "uxframework/listbox/listbox.h"

#include <windowsx.h>

#include "uxframework/listbox/listbox_layout.h"

bool CUxNetMonitorListBox::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result) {
    if (CUxListBox::ProcessWindowMessage(window, message, wParam, lParam, result)) return true;
    SetMsgHandled(true);
    switch (message) {
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:  // a quick second right click is still a right click
            OnRightButtonDown(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_RBUTTONUP:
            OnRightButtonUp(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_VSCROLL:
            lastScrollRequest_ = LOWORD(wParam);
            SetMsgHandled(false);
            break;
        default:
            SetMsgHandled(false);
            break;
    }
    return IsMsgHandled();
}

void CUxNetMonitorListBox::OnRightButtonDown(WPARAM keys, int x, int y) {
    int row = -1;
    POINT inRow{0, 0};
    CUxWindow* element = BeginPush(PushButton::Right, x, y, row, inRow);
    if (!element) return;
    CUxWindow::SendElementMessage(element, WM_RBUTTONDOWN, keys,
                                  MAKELPARAM(static_cast<WORD>(inRow.x), static_cast<WORD>(inRow.y)));
}

void CUxNetMonitorListBox::OnRightButtonUp(WPARAM keys, int x, int y) {
    int row = -1;
    bool click = false;
    CUxWindow* element = EndPush(PushButton::Right, row, click);
    if (!element || !click) return;
    element = SendReleaseInRow(element->GetHandle(), row, WM_RBUTTONUP, keys, x, y);
    if (!element) return;
    // A right click asks for the row's menu; it never follows a link.
    const int id = element->GetId();
    const HWND window = window_;
    if (id != 0) NotifyClick(ListRightClick, row, id);
    if (!::IsWindow(window) || window_ != window) return;
    RedrawRow(row, false);
}

void CUxNetMonitorListBox::ResetRows(int count) {
    CUxListBox::ResetRows(count);
    resetCount_ = count > 0 ? count : 0;
}

void CUxNetMonitorListBox::KeepScrollAfterReset(int rowHeight) {
    if (!window_ || !HasScrollBar()) return;
    // The bar still shows the state from before the reset (a reset does not lay out).
    const std::optional<ListScrollState> current = ReadScrollBar();
    if (!current) return;
    const std::optional<ListKeptScroll> kept = ListKeepScroll(*current, rowHeight);
    if (!kept) return;
    // The layout measures the new rows and pulls an offset past the end back to the real end, so
    // "at the end" holds whatever the rows' real heights are.
    offset_ = kept->atEnd ? -0x3FFFFFFF : -kept->position;
    RelayoutAndRepaint();
}
