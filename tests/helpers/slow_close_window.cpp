// Shows one captioned window that takes its time to close, as another process:
//   slow_close_window TITLE CLOSE_DELAY_MS LIFETIME_MS [CLOSE_EVENT]
// On WM_CLOSE the window sets the named event CLOSE_EVENT (when given; so a test knows the request
// has arrived), keeps pumping its messages and destroys itself CLOSE_DELAY_MS later. Without a
// close request it ends after LIFETIME_MS. Exit code 0, 2 for bad arguments, 3 when no window.
#include <windows.h>

#include "helper_window.h"

namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
DWORD closeDelay = 0;
HANDLE closeEvent = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kLifetimeTimer || wParam == kCloseTimer) ::DestroyWindow(window);
            return 0;
        case WM_CLOSE:
            if (closeEvent) ::SetEvent(closeEvent);
            ::SetTimer(window, kCloseTimer, closeDelay, nullptr);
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
    if (argc != 4 && argc != 5) return 2;
    DWORD lifetime = 0;
    if (!helper_window::ParseMilliseconds(argv[2], closeDelay) ||
        !helper_window::ParseMilliseconds(argv[3], lifetime)) {
        return 2;
    }
    if (argc == 5) closeEvent = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);

    constexpr wchar_t kClassName[] = L"QmoSlowCloseWindow";
    if (!helper_window::RegisterWindowClass(kClassName, WindowProc)) return 3;

    HWND window = helper_window::ShowWindowOf(kClassName, argv[1], WS_OVERLAPPEDWINDOW, 0, 60, 60, 320, 200);
    if (window == nullptr) return 3;
    ::SetTimer(window, kLifetimeTimer, lifetime, nullptr);

    helper_window::RunMessageLoop();
    if (closeEvent) ::CloseHandle(closeEvent);
    return 0;
}
