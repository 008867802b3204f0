// A window that asks before it closes, as an editor with unsaved text does, as another process:
//   ask_on_close_window TITLE EVENTS
// On WM_CLOSE the window puts up its own modal question "TITLE - save changes?" (a message box it
// owns, so the window is disabled while it is open). "Yes" or "No" closes the window, "Cancel"
// keeps it. Named events (made by the test) are set: EVENTS + "-ready" once the window shows,
// EVENTS + "-close" when a WM_CLOSE arrives. The program ends when its window is destroyed, or
// after 120 s. Exit code 0, or 2 for bad arguments, 3 when no window.
#include <windows.h>

#include <string>

#include "base/handle.h"
#include "helper_window.h"

namespace {

std::wstring g_title;
std::wstring g_events;
bool g_asking = false;

void Signal(const wchar_t* suffix) {
    base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (g_events + suffix).c_str()));
    if (event) ::SetEvent(event.Get());
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            Signal(L"-close");
            if (g_asking) return 0;
            g_asking = true;
            const std::wstring question = g_title + L" - save changes?";
            const int answer = ::MessageBoxW(window, L"Save the changes before closing?", question.c_str(),
                                             MB_YESNOCANCEL | MB_ICONQUESTION);
            g_asking = false;
            if (answer == IDYES || answer == IDNO) ::DestroyWindow(window);
            return 0;
        }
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
    if (argc != 3) return 2;
    g_title = argv[1];
    g_events = argv[2];

    constexpr wchar_t kClassName[] = L"QmoAskOnCloseWindow";
    if (!helper_window::RegisterWindowClass(kClassName, WindowProc)) return 3;
    HWND window = helper_window::ShowWindowOf(kClassName, argv[1], WS_OVERLAPPEDWINDOW, 0, 80, 80, 360, 200);
    if (window == nullptr) return 3;
    ::SetTimer(window, 1, 120000, nullptr);
    Signal(L"-ready");

    helper_window::RunMessageLoop();
    return 0;
}
