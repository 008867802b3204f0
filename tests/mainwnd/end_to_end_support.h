// Pieces the end-to-end tests share: they start the real QuillonMemOpt.exe as another process, find
// its main window, read it from the screen and end it through the host suite's quit event.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "monitor/host_suite/contacts.h"

namespace end_to_end {

constexpr wchar_t kTitle[] = L"Quillon Memory Optimizer";
// The bound of every wait on the other process: generous, for a loaded machine.
constexpr DWORD kBound = 60000;

// Pumps this thread's messages until `condition` holds; false when it did not within the bound.
inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = kBound) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        PumpMessagesFor(50);
    }
    return true;
}

inline bool IsMainWindow(HWND window) {
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    return std::wstring(title) == kTitle;
}

namespace detail {

struct MainWindowSearch {
    DWORD processId;
    HWND found;
};

inline BOOL CALLBACK VisitForMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<MainWindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && ::IsWindowVisible(window) && IsMainWindow(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct DialogSearch {
    DWORD processId;
    std::vector<HWND> found;
};

inline BOOL CALLBACK VisitForDialogs(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    if (owner == search->processId && ::IsWindowVisible(window) && std::wstring(name).rfind(L"UxDialog.", 0) == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace detail

// The shown top-level windows of one process that the dialog host made (the main window too).
inline std::vector<HWND> DialogWindowsOf(DWORD processId) {
    detail::DialogSearch search{processId, {}};
    ::EnumWindows(&detail::VisitForDialogs, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The shown top-level window of the process titled as the main window, or null.
inline HWND MainWindowOf(DWORD processId) {
    detail::MainWindowSearch search{processId, nullptr};
    ::EnumWindows(&detail::VisitForMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window as the screen shows it.
inline base::MemoryCanvas CaptureWindow(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(rect.right - rect.left, rect.bottom - rect.top);
    if (!canvas) return canvas;
    base::WindowDc screen(nullptr);
    ::BitBlt(canvas.Dc(), 0, 0, canvas.Width(), canvas.Height(), screen.Get(), rect.left, rect.top, SRCCOPY);
    return canvas;
}

// Counts the pixels of a canvas area (client coordinates of the captured window) that pass a test.
inline int CountPixels(const base::MemoryCanvas& canvas, const RECT& area,
                       const std::function<bool(int, int, int)>& test) {
    int count = 0;
    for (int y = area.top; y < area.bottom && y < canvas.Height(); ++y) {
        for (int x = area.left; x < area.right && x < canvas.Width(); ++x) {
            const unsigned pixel = PixelAt(canvas, x, y);
            if (test((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)) ++count;
        }
    }
    return count;
}

// A press and release of the left button at a screen point, as the mouse makes them.
inline void RealClick(POINT screen) {
    ::SetCursorPos(screen.x, screen.y);
    PumpMessagesFor(100);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
    PumpMessagesFor(100);
}

inline POINT ScreenPoint(HWND window, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(window, &point);
    return point;
}

// Sets the host suite's quit event from another process, as the host suite does; the helper's
// exit code (0: the event existed and was set).
inline DWORD SetQuitEvent() {
    ChildProcess setter =
        StartProgram(TestProgramFolder() + L"\\set_event.exe", L"\"" + std::wstring(host_suite::kQuitEvent) + L"\"");
    return setter.process ? WaitPumping(setter, kBound) : 1;
}

// Ends a program a failed test left running.
inline void EndIfRunning(const ChildProcess& program) {
    if (program.process && ::WaitForSingleObject(program.process.Get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(program.process.Get(), 1);
        ::WaitForSingleObject(program.process.Get(), 30000);
    }
}

}  // namespace end_to_end
