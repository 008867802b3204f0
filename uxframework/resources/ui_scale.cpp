#include "uxframework/resources/ui_scale.h"

namespace {

thread_local int g_currentDpi = kUxBaseDpi;

template <typename Function>
Function UserFunction(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

}  // namespace

int UxScaleValue(int pixels96, int dpi) {
    if (dpi == kUxBaseDpi || dpi <= 0) return pixels96;
    return MulDiv(pixels96, dpi, kUxBaseDpi);
}

int UxCurrentDpi() { return g_currentDpi; }

UxDpiScope::UxDpiScope(int dpi) : previous_(g_currentDpi) {
    g_currentDpi = dpi > 0 ? dpi : kUxBaseDpi;
}

UxDpiScope::~UxDpiScope() { g_currentDpi = previous_; }

int UxSystemDpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return kUxBaseDpi;
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kUxBaseDpi;
}

int UxDpiForWindow(HWND window) {
    if (window == nullptr) return kUxBaseDpi;
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        UINT dpi = getDpiForWindow(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    return UxSystemDpi();
}

int UxSystemMetricForDpi(int index, int dpi) {
    static const auto getSystemMetricsForDpi =
        UserFunction<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi != nullptr) return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    return MulDiv(GetSystemMetrics(index), dpi, UxSystemDpi());
}
