// CRoundRectFrameHelper<T>: mixin of a dialog host class that clips the window's corners with a
// two-step stair on every WM_SIZE, a step being a pixel at 96 DPI at the window's scale. The rows
// of that region are a pure function.
#pragma once

#include <windows.h>

#include <array>

// The five rectangles (right and bottom exclusive) whose union is the clipped-corner region of
// the rectangle (x0, y0, x1, y1): the middle rows across the whole width, the outer rows two
// pixels in from each side, the rows next to them one pixel in; each "pixel" `step` pixels.
std::array<RECT, 5> ClippedCornerRows(const RECT& rect, int step = 1);

// The region made of those rows; null when it cannot be made.
HRGN CreateClippedCornerRegion(const RECT& rect, int step = 1);

// The stair's step at the current DPI (ui_scale.h): one pixel at 96 DPI, scaled.
int ClippedCornerStep();

// T is the dialog class; it passes its WM_SIZE here from its message map. The message is never
// marked handled.
template <class T>
class CRoundRectFrameHelper {
public:
    bool ProcessFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)lParam;
        (void)result;
        if (message == WM_SIZE) OnFrameSize(wParam);
        return false;
    }

    int GetFrameWidth() const { return lastWidth_; }
    int GetFrameHeight() const { return lastHeight_; }

private:
    void OnFrameSize(WPARAM kind) {
        if (kind == SIZE_MINIMIZED) return;
        HWND window = static_cast<T*>(this)->GetHwnd();
        if (!window) return;
        RECT client{};
        ::GetClientRect(window, &client);
        const int width = client.right - client.left;
        const int height = client.bottom - client.top;
        const int step = ClippedCornerStep();
        if (width == lastWidth_ && height == lastHeight_ && step == lastStep_) return;
        // The client rectangle in window coordinates (with no non-client area it is the window).
        POINT origin{0, 0};
        ::ClientToScreen(window, &origin);
        RECT windowRect{};
        ::GetWindowRect(window, &windowRect);
        ::OffsetRect(&client, origin.x - windowRect.left, origin.y - windowRect.top);
        if (HRGN region = CreateClippedCornerRegion(client, step)) {
            // The window owns the region from here on.
            if (!::SetWindowRgn(window, region, FALSE)) ::DeleteObject(region);
        }
        lastWidth_ = width;
        lastHeight_ = height;
        lastStep_ = step;
    }

    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int lastStep_ = 0;
};
