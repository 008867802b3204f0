// A child process of the benchmarks, as small as a program can be:
//   bench_child MODE PARENT_PID READY_SEMAPHORE STOP_EVENT LIFETIME_MS [TITLE]
// MODE "idle": no window; waits. "window": one captioned window titled TITLE that handles its
// messages. "hang": the same window, which stops handling messages once it is up (the system then
// reports it hung). "sampler": no window; once a second it asks for the system's process list
// (NtQuerySystemInformation into a buffer it keeps), the least a once-a-second refresh does. Once up, the child
// releases the named semaphore once; it ends when the named event is set, when the parent process ends, when its window
// is closed, or after LIFETIME_MS (0: no limit). Exit code 0, or 2 for bad arguments.
#include <windows.h>
#include <winternl.h>

#include <cwchar>
#include <vector>

namespace {

void QueryProcessList(std::vector<unsigned char>& buffer) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG returned = 0;
        const NTSTATUS status = ::NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                           static_cast<ULONG>(buffer.size()), &returned);
        if (status >= 0) return;
        buffer.resize(buffer.size() * 2 > returned ? buffer.size() * 2 : returned + returned / 4);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QmoBenchChildWindow";
    if (!::RegisterClassExW(&windowClass)) return nullptr;
    return ::CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 320, 160,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
}

}  // namespace

// A windows-subsystem program: no console (and no console host process) comes with it.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const int argc = __argc;
    wchar_t** argv = __wargv;
    if (argc < 6) return 2;
    const wchar_t* mode = argv[1];
    const DWORD parentId = std::wcstoul(argv[2], nullptr, 10);
    const DWORD lifetime = std::wcstoul(argv[5], nullptr, 10);
    const bool sampler = std::wcscmp(mode, L"sampler") == 0;
    const bool idle = sampler || std::wcscmp(mode, L"idle") == 0;
    const bool hang = std::wcscmp(mode, L"hang") == 0;
    if (!idle && !hang && std::wcscmp(mode, L"window") != 0) return 2;

    HANDLE waits[2] = {::OpenEventW(SYNCHRONIZE, FALSE, argv[4]), ::OpenProcess(SYNCHRONIZE, FALSE, parentId)};
    if (!waits[0] || !waits[1]) return 2;
    HWND window = nullptr;
    if (!idle) {
        window = MakeWindow(argc > 6 ? argv[6] : L"bench child");
        if (!window) return 2;
        ::UpdateWindow(window);
    }
    if (HANDLE ready = ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, argv[3])) {
        ::ReleaseSemaphore(ready, 1, nullptr);
        ::CloseHandle(ready);
    }

    if (sampler) {
        std::vector<unsigned char> buffer(256 * 1024);
        while (::WaitForMultipleObjects(2, waits, FALSE, 1000) == WAIT_TIMEOUT) QueryProcessList(buffer);
        ::CloseHandle(waits[0]);
        ::CloseHandle(waits[1]);
        return 0;
    }

    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD timeout = INFINITE;
        if (lifetime != 0) {
            const DWORD elapsed = ::GetTickCount() - start;
            if (elapsed >= lifetime) break;
            timeout = lifetime - elapsed;
        }
        if (idle || hang) {
            // A hung window's thread no longer looks at its messages.
            if (::WaitForMultipleObjects(2, waits, FALSE, timeout) != WAIT_TIMEOUT) break;
            continue;
        }
        const DWORD result = ::MsgWaitForMultipleObjects(2, waits, FALSE, timeout, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 2) {
            if (result == WAIT_TIMEOUT) continue;
            break;
        }
        MSG message;
        bool quit = false;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (quit) break;
    }
    if (window && ::IsWindow(window)) ::DestroyWindow(window);
    ::CloseHandle(waits[0]);
    ::CloseHandle(waits[1]);
    return 0;
}
