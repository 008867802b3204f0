// Plays a copy of the program for the single-instance tests:
//   instance_probe MUTEX MAPPING READY_EVENT QUIT_EVENT [COMMAND_LINE]
// runs the single-instance check with the given object names and command-line text (empty when
// not given), signals READY_EVENT and, when it is the first copy, stays alive until QUIT_EVENT is
// set (60 s at most). A later copy forwards the text as the program does. Exit code 0 for the first
// copy, 1 for a later one, 2 for bad arguments.
//
// With QMO_PROBE_RELAY set (a window handle, in decimal) the first copy also plays the main window:
// it makes a window, publishes it in the record before signalling READY_EVENT, and posts every
// forwarded message it receives (2024-2026, with its wParam) on to that window.
#include <windows.h>

#include <cwchar>

#include "app/single_instance.h"
#include "helper_window.h"

namespace {

HWND g_relay = nullptr;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kMsgActivate && message <= kMsgRun2) {
        if (g_relay) ::PostMessageW(g_relay, message, wParam, lParam);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND RelayWindow() {
    wchar_t text[32] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"QMO_PROBE_RELAY", text, 32);
    if (length == 0 || length >= 32) return nullptr;
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(text, nullptr, 10)));
}

// Handles this thread's messages until `quit` is set or the bound has passed.
void WaitPumping(HANDLE quit, DWORD boundMs) {
    const ULONGLONG end = ::GetTickCount64() + boundMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return;
        const DWORD waited = ::MsgWaitForMultipleObjects(1, &quit, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (waited == WAIT_OBJECT_0) return;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && argc != 6) return 2;
    CSingleInstanceGuard guard;
    const bool first = guard.Check(argc == 6 ? argv[5] : L"", argv[1], argv[2]);
    HWND window = nullptr;
    g_relay = RelayWindow();
    if (first && g_relay && helper_window::RegisterWindowClass(L"QmoInstanceProbe", ProbeWindowProc)) {
        window = helper_window::ShowWindowOf(L"QmoInstanceProbe", L"instance probe", WS_OVERLAPPEDWINDOW, 0, 40, 40,
                                             300, 200);
        if (window) guard.PublishMainWindow(window);
    }
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (ready) ::SetEvent(ready);
    if (first && quit) WaitPumping(quit, 60000);
    if (window) ::DestroyWindow(window);
    if (!first) guard.Release();
    if (ready) ::CloseHandle(ready);
    if (quit) ::CloseHandle(quit);
    return first ? 0 : 1;
}
