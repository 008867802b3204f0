// Pieces every window-showing helper program shares: its window class, a shown window that does
// not take the focus from the test, the message loop, and its millisecond arguments.
#pragma once

#include <windows.h>

#include <cwchar>

namespace helper_window {

// Registers `className` with `procedure`, the arrow cursor, the window colour and the application
// icon (large and small). False when the class could not be registered.
inline bool RegisterWindowClass(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.lpszClassName = className;
    return ::RegisterClassExW(&windowClass) != 0;
}

// A window of a registered class, shown without taking the activation and painted; null when it
// could not be made (then nothing is shown).
inline HWND ShowWindowOf(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                         int width, int height, bool visible = true) {
    HWND window = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr && visible) {
        ::ShowWindow(window, SW_SHOWNOACTIVATE);
        ::UpdateWindow(window);
    }
    return window;
}

// Runs this thread's messages until WM_QUIT.
inline void RunMessageLoop() {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// A whole decimal number of milliseconds; false for anything else.
inline bool ParseMilliseconds(const wchar_t* text, DWORD& value) {
    wchar_t* end = nullptr;
    value = std::wcstoul(text, &end, 10);
    return end != text && *end == L'\0';
}

}  // namespace helper_window
