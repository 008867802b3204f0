// Plays the host suite's tray program: shows no window, but registers and creates a top-level window
// of the tray's class and stays until that window is closed (30 s at most). It takes no arguments,
// like the real one; tests steer it through the environment it inherits:
//   QMO_FAKE_TRAY_CLASS    window class (default: the host tray's class)
//   QMO_FAKE_TRAY_STARTED  name of an event to set once the window exists
//   QMO_FAKE_TRAY_LOG      file that receives the command line it was started with
#include <windows.h>

#include <string>

#include "base/handle.h"
#include "base/strings.h"
#include "monitor/host_suite/contacts.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
    if (length == 0 || length >= 1024) return std::wstring();
    return std::wstring(buffer, length);
}

LRESULT CALLBACK TrayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain() {
    std::wstring windowClass = Environment(L"QMO_FAKE_TRAY_CLASS");
    if (windowClass.empty()) windowClass = host_suite::kTrayWindowClass;

    const std::wstring log = Environment(L"QMO_FAKE_TRAY_LOG");
    if (!log.empty()) {
        const std::string line = base::WideToUtf8(::GetCommandLineW());
        base::UniqueFile file(::CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (file) ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

    WNDCLASSW windowClassInfo{};
    windowClassInfo.lpfnWndProc = TrayWindowProc;
    windowClassInfo.hInstance = ::GetModuleHandleW(nullptr);
    windowClassInfo.lpszClassName = windowClass.c_str();
    if (!::RegisterClassW(&windowClassInfo)) return 3;
    HWND window = ::CreateWindowExW(0, windowClass.c_str(), L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    windowClassInfo.hInstance, nullptr);
    if (window == nullptr) return 3;
    ::SetTimer(window, 1, 30000, nullptr);

    const std::wstring started = Environment(L"QMO_FAKE_TRAY_STARTED");
    if (!started.empty()) {
        base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, started.c_str()));
        if (event) ::SetEvent(event.Get());
    }

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) {
            ::DestroyWindow(window);
            continue;
        }
        ::DispatchMessageW(&message);
    }
    return 0;
}
