// A top-level window that reports what it is sent, for the main window's close-window tests:
//   close_probe_window MODE TITLE EVENTS
// MODE "closes": WM_CLOSE destroys the window; "refuses": WM_CLOSE is ignored. Named events (made
// by the test) are set: EVENTS + "-ready" once the window shows, EVENTS + "-close" when a WM_CLOSE
// arrives, EVENTS + "-app" when a WM_APP arrives (posted messages come in order, so a test that
// posts WM_APP and waits for it knows every earlier posted message was handled). The program ends
// when its window is destroyed, or after 120 s. Exit code 0, or 2 for bad arguments, 3 when no window.
#include <windows.h>

#include <string>

#include "base/handle.h"
#include "helper_window.h"

namespace {

bool g_refuseClose = false;
std::wstring g_events;

void Signal(const wchar_t* suffix) {
    base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (g_events + suffix).c_str()));
    if (event) ::SetEvent(event.Get());
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            Signal(L"-close");
            if (g_refuseClose) return 0;
            break;
        case WM_APP:
            Signal(L"-app");
            return 0;
        case WM_TIMER:
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring mode = argv[1];
    if (mode != L"closes" && mode != L"refuses") return 2;
    g_refuseClose = mode == L"refuses";
    g_events = argv[3];

    constexpr wchar_t kClassName[] = L"QmoCloseProbeWindow";
    if (!helper_window::RegisterWindowClass(kClassName, WindowProc)) return 3;
    HWND window = helper_window::ShowWindowOf(kClassName, argv[2], WS_OVERLAPPEDWINDOW, 0, 60, 60, 360, 200);
    if (window == nullptr) return 3;
    ::SetTimer(window, 1, 120000, nullptr);
    Signal(L"-ready");

    helper_window::RunMessageLoop();
    return 0;
}
