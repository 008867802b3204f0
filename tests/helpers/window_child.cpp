// Shows one top-level window for the window tests, as another process:
//   window_child MODE TITLE MILLISECONDS
// MODE "normal": an ordinary captioned window that pumps its messages and ends after the time.
// MODE "hang": the same window, which stops pumping messages after a moment (so the system reports
// it hung) and ends after the time.
// MODE "noclose": an ordinary window that ignores WM_CLOSE and ends after the time.
// MODE "kinds": one window of each kind in kWindowKinds, titled "TITLE:kind" (the "untitled" one
// has no title), pumping their messages, for the tests of which windows count as application windows.
// The window has a small icon of its own and in its class. Exit code 0, or 2 for bad arguments, 3 when no window.
#include <windows.h>

#include <string>

#include "helper_window.h"

namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
bool ignoreClose = false;

struct WindowKind {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
    int width;
    bool visible;
};

constexpr WindowKind kWindowKinds[] = {
    {L"captioned", WS_OVERLAPPEDWINDOW, 0, 320, true},
    {L"caption-only", WS_POPUP | WS_CAPTION, 0, 320, true},
    {L"hidden", WS_OVERLAPPEDWINDOW, 0, 320, false},
    {L"tool", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 320, true},
    {L"tool-app", WS_POPUP | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, 320, true},
    {L"popup-sysmenu", WS_POPUP | WS_SYSMENU, 0, 320, true},
    {L"popup", WS_POPUP, 0, 320, true},
    {L"popup-app", WS_POPUP, WS_EX_APPWINDOW, 320, true},
    {L"no-width", WS_POPUP | WS_SYSMENU, 0, 0, true},
    {L"untitled", WS_OVERLAPPEDWINDOW, 0, 320, true},
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kLifetimeTimer) ::DestroyWindow(window);
            return 0;
        case WM_CLOSE:
            if (ignoreClose) return 0;
            break;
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
    DWORD lifetime = 0;
    if (!helper_window::ParseMilliseconds(argv[3], lifetime)) return 2;
    if (mode != L"normal" && mode != L"hang" && mode != L"noclose" && mode != L"kinds") return 2;
    ignoreClose = mode == L"noclose";

    constexpr wchar_t kClassName[] = L"QmoTestWindowChild";
    if (!helper_window::RegisterWindowClass(kClassName, WindowProc)) return 3;
    const HICON smallIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));

    const auto makeWindow = [&](const std::wstring& title, DWORD style, DWORD exStyle, int width, bool visible) {
        HWND made = helper_window::ShowWindowOf(kClassName, title.c_str(), style, exStyle, 40, 40, width, 200, false);
        if (made == nullptr) return made;
        ::SendMessageW(made, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
        if (visible) {
            ::ShowWindow(made, SW_SHOWNOACTIVATE);
            ::UpdateWindow(made);
        }
        return made;
    };

    HWND window = nullptr;
    if (mode == L"kinds") {
        for (const WindowKind& kind : kWindowKinds) {
            const std::wstring title =
                std::wstring(kind.name) == L"untitled" ? std::wstring() : std::wstring(argv[2]) + L":" + kind.name;
            HWND made = makeWindow(title, kind.style, kind.exStyle, kind.width, kind.visible);
            if (made == nullptr) return 3;
            if (window == nullptr) window = made;  // the first one carries the lifetime
        }
    } else {
        window = makeWindow(argv[2], WS_OVERLAPPEDWINDOW, 0, 320, true);
        if (window == nullptr) return 3;
    }

    if (mode == L"hang") {
        // Let the window settle, then never look at the queue again.
        const DWORD start = ::GetTickCount();
        MSG msg;
        while (::GetTickCount() - start < 300) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            ::Sleep(10);
        }
        ::Sleep(lifetime);
        return 0;
    }

    ::SetTimer(window, kLifetimeTimer, lifetime, nullptr);
    helper_window::RunMessageLoop();
    return 0;
}
