// The native-window base: binding, the window procedure and class registration.
#include "uxframework/host/native_window.h"

#include <atomic>
#include <cwchar>

#include "uxframework/elements/notify.h"
#include "uxframework/resources/ui_scale.h"

namespace {

// The object whose window is being created on this thread: the first message binds it (some
// messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE).
thread_local CUxNativeWindow* t_creating = nullptr;

// The extra window bytes of our classes hold the object pointer.
constexpr int kObjectSlot = 0;

CUxNativeWindow* BoundObject(HWND window) {
    return reinterpret_cast<CUxNativeWindow*>(::GetWindowLongPtrW(window, kObjectSlot));
}

}  // namespace

bool CUxNativeWindow::ProcessMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

CUxNativeWindow::~CUxNativeWindow() {
    if (hwnd_ && ::IsWindow(hwnd_)) {
        // The derived parts are gone: the last messages must not reach this object.
        ::SetWindowLongPtrW(hwnd_, kObjectSlot, 0);
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
}

HINSTANCE CUxNativeWindow::GetModuleInstance() { return ::GetModuleHandleW(nullptr); }

std::wstring CUxNativeWindow::RegisterUxClass(const wchar_t* prefix, UINT classStyle) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[96];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%ls.%lu.%u", prefix ? prefix : L"UxWindow",
                  static_cast<unsigned long>(::GetCurrentProcessId()), ++counter);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &CUxNativeWindow::WindowProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    if (!::RegisterClassExW(&wc)) return std::wstring();
    return name;
}

HWND CUxNativeWindow::CreateNative(const wchar_t* className, HWND parent, const RECT* rect, const wchar_t* text,
                                   DWORD style, DWORD exStyle, UINT_PTR idOrMenu) {
    if (hwnd_ || !className || !*className) return nullptr;
    // The windows of this thread read WM_NOTIFY records: none may come by the queue.
    DropPostedNotifications();
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
    if (rect) {
        x = rect->left;
        y = rect->top;
        cx = rect->right - rect->left;
        cy = rect->bottom - rect->top;
    }
    CUxNativeWindow* const previous = t_creating;
    t_creating = this;
    HWND window = ::CreateWindowExW(exStyle, className, text, style, x, y, cx, cy, parent,
                                    reinterpret_cast<HMENU>(idOrMenu), GetModuleInstance(), this);
    t_creating = previous;
    // A window destroyed during its own creation has already been forgotten (hwnd_ is null).
    if (!window) return nullptr;
    return hwnd_;
}

LRESULT CALLBACK CUxNativeWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CUxNativeWindow* self = BoundObject(window);
    if (!self && t_creating) {
        self = t_creating;
        t_creating = nullptr;
        self->hwnd_ = window;
        ::SetWindowLongPtrW(window, kObjectSlot, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    // A record of another thread or program is never read (its pointer means nothing here, or
    // whatever its sender wants); it is answered with 0, as one nobody handles.
    if (message == WM_NOTIFY && !IsOwnNotify(lParam)) return 0;

    LRESULT result = 0;
    bool handled = false;
    // Everything a framework window does for a message (layout, painting, hit testing, measuring)
    // happens at the DPI of the monitor the window is on.
    UxWindowMessageDpiScope dpi(window, message);
    try {
        handled = self->ProcessMessage(message, wParam, lParam, result);
    } catch (...) {
        // Nothing may unwind through the system's window procedure caller.
        handled = false;
    }
    if (!handled) result = ::DefWindowProcW(window, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        UxForgetWindowDpi(window);
        ::SetWindowLongPtrW(window, kObjectSlot, 0);
        if (self->hwnd_ == window) self->hwnd_ = nullptr;
        self->OnFinalMessage(window);
    }
    return result;
}
