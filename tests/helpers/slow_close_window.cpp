// Shows one captioned window that takes its time to close, as another process:
//   slow_close_window TITLE CLOSE_DELAY_MS LIFETIME_MS [CLOSE_EVENT]
// On WM_CLOSE the window sets the named event CLOSE_EVENT (when given; so a test knows the request
// has arrived), keeps pumping its messages and destroys itself CLOSE_DELAY_MS later. Without a
// close request it ends after LIFETIME_MS. Exit code 0, 2 for bad arguments, 3 when no window.
#include <windows.h>

#include <cwchar>
#include <string>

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

bool ParseMilliseconds(const wchar_t* text, DWORD& value) {
    wchar_t* end = nullptr;
    value = std::wcstoul(text, &end, 10);
    return end != text && *end == L'\0';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    DWORD lifetime = 0;
    if (!ParseMilliseconds(argv[2], closeDelay) || !ParseMilliseconds(argv[3], lifetime)) return 2;
    if (argc == 5) closeEvent = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);

    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.lpszClassName = L"QmoSlowCloseWindow";
    if (!::RegisterClassExW(&windowClass)) return 3;

    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW, 60, 60, 320, 200,
                                    nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 3;
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::UpdateWindow(window);
    ::SetTimer(window, kLifetimeTimer, lifetime, nullptr);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (closeEvent) ::CloseHandle(closeEvent);
    return 0;
}
