// The footprint baseline of the benchmarks: a minimal Win32 program with one empty window of the
// main window's size, as plain as such a program is written.
//   bench_minimal_window TITLE PARENT_PID [shellicon]
// With "shellicon" it also asks the shell once for its own file's icon (SHGetFileInfo), the call
// the program makes for its row icons, and shows it as the window's icon. It ends when its window
// is closed or when the parent process ends.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    if (__argc < 3) return 2;
    HANDLE parent = ::OpenProcess(SYNCHRONIZE, FALSE, std::wcstoul(__wargv[2], nullptr, 10));
    if (!parent) return 2;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QmoBenchMinimalWindow";
    if (!::RegisterClassExW(&windowClass)) return 2;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, __wargv[1], WS_POPUP | WS_VISIBLE, 0, 0, 800, 570,
                                    nullptr, nullptr, instance, nullptr);
    if (!window) return 2;
    if (__argc > 3 && std::wcscmp(__wargv[3], L"shellicon") == 0) {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        SHFILEINFOW info = {};
        if (::SHGetFileInfoW(path, 0, &info, sizeof(info), SHGFI_ICON) && info.hIcon) {
            ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(info.hIcon));
        }
    }

    for (;;) {
        const DWORD result = ::MsgWaitForMultipleObjects(1, &parent, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::CloseHandle(parent);
                return 0;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    ::CloseHandle(parent);
    return 0;
}
