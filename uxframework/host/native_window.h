// CUxNativeWindow: the thin native-window base of the framework's windows (dialog hosts, their
// views, list boxes). It binds the object to its window on the first message and sends every
// message through one ordered message map, ProcessMessage; unhandled messages get default
// processing. Also registers window classes under generated names.
#pragma once

#include <windows.h>

#include <string>

class CUxNativeWindow {
public:
    CUxNativeWindow() = default;
    CUxNativeWindow(const CUxNativeWindow&) = delete;
    CUxNativeWindow& operator=(const CUxNativeWindow&) = delete;

    // The message map: tries the class's handlers in order; true when one handled the message,
    // with its answer in `result`. Unhandled messages go to DefWindowProcW.
    virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A window that still exists is detached from the object (its last messages get default
    // processing) and destroyed.
    virtual ~CUxNativeWindow();
    // The window procedure the classes of these windows are registered with.
    virtual WNDPROC GetWindowProc() const { return &CUxNativeWindow::WindowProc; }
    // Called after WM_NCDESTROY, when the handle has been forgotten; does nothing here.
    virtual void OnFinalMessage(HWND window) { (void)window; }

    HWND GetHwnd() const { return hwnd_; }
    bool IsWindow() const { return hwnd_ != nullptr && ::IsWindow(hwnd_); }

    // Creates the window of a class registered with CUxNativeWindow::WindowProc (RegisterUxClass)
    // and binds it to this object. `rect` null: CW_USEDEFAULT placement. Null on failure or when
    // the object already has a window.
    HWND CreateNative(const wchar_t* className, HWND parent, const RECT* rect, const wchar_t* text, DWORD style,
                      DWORD exStyle, UINT_PTR idOrMenu);

    // Registers a window class with the given class style, the arrow cursor and the
    // COLOR_WINDOW + 1 background under a name made from `prefix` and a process-wide counter, so
    // every call yields a class of its own. Returns the name (empty on failure).
    static std::wstring RegisterUxClass(const wchar_t* prefix, UINT classStyle);

    // The module that owns the registered classes (the executable).
    static HINSTANCE GetModuleInstance();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND hwnd_ = nullptr;
};
