// Shared pieces of the leaf-control tests: loading an element from XML text, placing it, white DIB
// canvases with pixel predicates, and a pair of real windows (a dialog and the host inside it) that
// record the notifications elements send.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "common/bitmap_file.h"
#include "uxframework/elements/notify.h"
#include "uxframework/elements/position.h"
#include "uxframework/elements/window.h"
#include "ux_test_support.h"

namespace control_test {

using ux_test::LoadXml;
using ux_test::WhiteCanvas;

// Places the element as a container whose area is (x, y, x + cx, y + cy) does: the origin from the
// element's position items, the area's size as the available size.
inline void Place(CUxWindow& element, int x, int y, int cx, int cy) {
    const POINT origin = ResolvePosOrigin(element.GetPosition(), RECT{x, y, x + cx, y + cy});
    WINDOWPOS pos{nullptr, nullptr, origin.x, origin.y, cx, cy, 0};
    CUxWindow::SendElementMessage(&element, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

inline LRESULT Mouse(CUxWindow& element, UINT message, int x, int y) {
    return CUxWindow::SendElementMessage(&element, message, 0, MAKELPARAM(x, y));
}

inline int Red(unsigned p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int Green(unsigned p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int Blue(unsigned p) { return static_cast<int>(p & 0xFF); }

// Pixels inside `r` (clipped to the canvas) for which `test` holds.
inline int Count(const base::MemoryCanvas& canvas, RECT r, const std::function<bool(unsigned)>& test) {
    ::GdiFlush();
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > canvas.Width()) r.right = canvas.Width();
    if (r.bottom > canvas.Height()) r.bottom = canvas.Height();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (test(PixelAt(canvas, x, y))) ++n;
    return n;
}

inline bool NotWhite(unsigned p) { return p != 0xFFFFFFu; }
inline bool Dark(unsigned p) { return Red(p) < 90 && Green(p) < 90 && Blue(p) < 90; }

// One notification as a window received it.
struct Received {
    HWND window = nullptr;  // the receiver
    HWND from = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
    int itemId = 0;
    std::string className;
    UINT element = 0;
    RECT rect{0, 0, 0, 0};
};

// A top-level "dialog" window with a child host window (control id `hostId`) inside it. Both
// record every WM_NOTIFY they receive.
class HostWindows {
public:
    explicit HostWindows(int hostId = 77) {
        static const wchar_t* kClass = L"QmoLeafControlTestWindow";
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &HostWindows::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            return ::RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        dialog_.Reset(::CreateWindowExW(0, kClass, L"dialog", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
        host_.Reset(::CreateWindowExW(0, kClass, L"host", WS_CHILD | WS_VISIBLE, 0, 0, 380, 260, dialog_.Get(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(hostId)),
                                      ::GetModuleHandleW(nullptr), nullptr));
        EXPECT_TRUE(dialog_ && host_);
        Log().clear();
    }
    ~HostWindows() { Log().clear(); }

    HWND Dialog() const { return dialog_.Get(); }
    HWND Host() const { return host_.Get(); }

    static std::vector<Received>& Log() {
        static std::vector<Received> log;
        return log;
    }
    static std::vector<Received> Of(HWND window, UINT code) {
        std::vector<Received> found;
        for (const Received& r : Log())
            if (r.window == window && r.code == code) found.push_back(r);
        return found;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NOTIFY && lParam) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            Received r;
            r.window = window;
            r.from = header->hwndFrom;
            r.idFrom = header->idFrom;
            r.code = header->code;
            if (header->code == UXN_CLICK) {
                const auto* click = reinterpret_cast<const UxNmItemClick*>(lParam);
                r.itemId = click->itemId;
                r.className = click->className ? click->className : "";
            } else if (header->code == UXN_REDRAW) {
                const auto* redraw = reinterpret_cast<const UxNmRedraw*>(lParam);
                r.element = redraw->element;
                r.rect = redraw->rect;
            } else if (header->code == UXN_REALWND_MOVED) {
                const auto* moved = reinterpret_cast<const UxNmRealWndMoved*>(lParam);
                r.itemId = moved->itemId;
                r.rect = moved->rect;
            }
            Log().push_back(r);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    base::UniqueWindow dialog_;
    base::UniqueWindow host_;
};

}  // namespace control_test
