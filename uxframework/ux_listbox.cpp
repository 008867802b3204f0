// The main window's list: right button routing and scroll keeping across resets.
#include "uxframework/ux_listbox.h"

#include <windowsx.h>

#include "uxframework/listbox_layout.h"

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
    CUxWindow* element = PressRow(x, y, row, inRow);
    if (!element || element->IsDisabled(true) || ::GetCapture() == window_) return;
    ::SetCapture(window_);
    captured_ = true;
    hoverElement_ = element->GetHandle();
    pushedElement_ = element->GetHandle();
    pushedBy_ = PushButton::Right;
    pushedRow_ = row;
    CUxWindow::SendElementMessage(element, WM_RBUTTONDOWN, keys,
                                  MAKELPARAM(static_cast<WORD>(inRow.x), static_cast<WORD>(inRow.y)));
}

void CUxNetMonitorListBox::OnRightButtonUp(WPARAM keys, int x, int y) {
    if (captured_) {
        captured_ = false;
        if (::GetCapture() == window_) ::ReleaseCapture();
    }
    if (pushedBy_ != PushButton::Right) return;
    CUxWindow* element = FindElement(pushedElement_);
    const int row = pushedRow_;
    const bool click =
        element && pushedElement_ == hoverElement_ && hoverRow_ == row && IsValidIndex(row) && templateLoaded_;
    pushedElement_ = 0;
    pushedRow_ = -1;
    pushedBy_ = PushButton::None;
    if (!element || !click) return;

    const UINT handle = element->GetHandle();
    PrepareTemplate(row);
    element = FindElement(handle);
    if (!element || !IsValidIndex(row)) return;
    const RECT& rect = items_[static_cast<std::size_t>(row)].rect;
    CUxWindow::SendElementMessage(element, WM_RBUTTONUP, keys,
                                  MAKELPARAM(static_cast<WORD>(x - rect.left), static_cast<WORD>(y - rect.top)));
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
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(window_, SB_VERT, &info)) return;
    ListScrollState current;
    current.min = info.nMin;
    current.max = info.nMax;
    current.page = static_cast<int>(info.nPage);
    current.pos = info.nPos;
    const std::optional<ListKeptScroll> kept = ListKeepScroll(current, rowHeight);
    if (!kept) return;
    // The layout measures the new rows and pulls an offset past the end back to the real end, so
    // "at the end" holds whatever the rows' real heights are.
    offset_ = kept->atEnd ? -0x3FFFFFFF : -kept->position;
    RelayoutAndRepaint();
}
