/*
 * Converts lengths between 96-DPI pixels and the DPI in force on the current thread, and finds out
 * which DPI a window has. A scope object looks up the window's DPI, stores it in a thread-local
 * value for the scaling functions to read, and puts the old one back when it closes. Window
 * lookups go through a per-thread cache, then the DPI recorded as a property on the top-level
 * window, then the system's own calls. Newer system functions are looked up by name at run time,
 * with fallbacks where they are absent.
 */
#include "uxframework/resources/ui_scale.h"

#include <cstddef>
#include <unordered_map>

#include <initializer_list>

namespace {

// Stays positive: it starts at 96, UxDpiScope replaces values of 0 or less, and closing a scope
// restores an earlier value. UxUnscaled and UxUnscaledUp divide by it without a check.
thread_local int g_currentDpi = kUxBaseDpi;

// Looking the function up at run time lets the program start on systems whose user32.dll lacks it;
// a direct import would fail at load. Callers must handle null.
template <typename Function>
Function UserFunction(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

}  // namespace

// MulDiv works through a 64-bit product and rounds halves away from zero: 5 pixels at 144 DPI are
// 7.5, so 8. A DPI of 0 or less leaves the length unscaled.
int UxScaleValue(int pixels96, int dpi) {
    if (dpi == kUxBaseDpi || dpi <= 0) return pixels96;
    return MulDiv(pixels96, dpi, kUxBaseDpi);
}

int UxCurrentDpi() { return g_currentDpi; }

UxDpiScope::UxDpiScope(int dpi) : previous_(g_currentDpi) {
    g_currentDpi = dpi > 0 ? dpi : kUxBaseDpi;
}

// Scopes must close in the reverse order of opening, on the thread that opened them, or an
// outdated DPI is restored.
UxDpiScope::~UxDpiScope() { g_currentDpi = previous_; }

int UxSystemDpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return kUxBaseDpi;
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kUxBaseDpi;
}

namespace {

constexpr wchar_t kAnnouncedDpiProperty[] = L"QmoUxDpi";

// The DPI of each window this thread has asked about. Every message of a framework window asks,
// and the answer takes the top-level window, a window property and the system's DPI of the window:
// under Wine each of those is a request to the server, tens of microseconds a message (a list of
// 200 rows measured each one through a message). A window's DPI changes only by WM_DPICHANGED,
// which announces it (UxRememberWindowDpi): that, and every forgetting, empties the cache.
constexpr std::size_t kMaxCachedWindows = 256;
thread_local std::unordered_map<HWND, int> g_windowDpi;

}  // namespace

// The whole cache goes, not just this window's entry, because child windows take their DPI from
// the same top-level window and have entries of their own. The cache emptied is the calling
// thread's.
void UxRememberWindowDpi(HWND window, int dpi) {
    if (window == nullptr || dpi <= 0) return;
    ::SetPropW(window, kAnnouncedDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
    g_windowDpi.clear();
}

void UxForgetWindowDpi(HWND window) {
    if (window != nullptr) ::RemovePropW(window, kAnnouncedDpiProperty);
    g_windowDpi.clear();
}

void UxForgetCachedWindowDpi(HWND window) { g_windowDpi.erase(window); }

// The property is read from the root window, so a child gets its top-level window's value. A
// missing property reads as null and so gives 0, as does a value outside 1 to 65535.
int UxAnnouncedDpi(HWND window) {
    if (window == nullptr) return 0;
    HWND root = ::GetAncestor(window, GA_ROOT);
    if (root == nullptr) return 0;
    const auto announced = reinterpret_cast<INT_PTR>(::GetPropW(root, kAnnouncedDpiProperty));
    return announced > 0 && announced <= 0xFFFF ? static_cast<int>(announced) : 0;
}

namespace {

// The announced DPI comes first, so it overrides what GetDpiForWindow reports. That call returns 0
// for an invalid window, which falls through to the system DPI.
int AskDpiForWindow(HWND window) {
    if (const int announced = UxAnnouncedDpi(window); announced > 0) return announced;
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        UINT dpi = getDpiForWindow(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    return UxSystemDpi();
}

}  // namespace

int UxDpiForWindow(HWND window) {
    if (window == nullptr) return kUxBaseDpi;
    const auto found = g_windowDpi.find(window);
    if (found != g_windowDpi.end()) return found->second;
    const int dpi = AskDpiForWindow(window);
    // A full cache is emptied outright instead of evicting one entry; the cost is only that
    // windows are asked about again.
    if (g_windowDpi.size() >= kMaxCachedWindows) g_windowDpi.clear();
    g_windowDpi.emplace(window, dpi);
    return dpi;
}

int UxSystemMetricForDpi(int index, int dpi) {
    static const auto getSystemMetricsForDpi =
        UserFunction<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi != nullptr) return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    // The plain metric is in system-DPI pixels, hence the division by that DPI: 17 at a system DPI
    // of 96 becomes 26 at 144 (25.5 rounded).
    return MulDiv(GetSystemMetrics(index), dpi, UxSystemDpi());
}

RECT UxScaledRect(const RECT& rect96) {
    const int dpi = UxCurrentDpi();
    return RECT{UxScaleValue(rect96.left, dpi), UxScaleValue(rect96.top, dpi), UxScaleValue(rect96.right, dpi),
                UxScaleValue(rect96.bottom, dpi)};
}

SIZE UxScaledSize(SIZE size96) { return SIZE{UxScaled(size96.cx), UxScaled(size96.cy)}; }

int UxUnscaled(int pixels) {
    const int dpi = UxCurrentDpi();
    if (dpi == kUxBaseDpi) return pixels;
    return MulDiv(pixels, kUxBaseDpi, dpi);
}

int UxUnscaledUp(int pixels) {
    const int dpi = UxCurrentDpi();
    if (dpi == kUxBaseDpi || pixels <= 0) return pixels;
    // Adding dpi - 1 before dividing rounds up, and the 64-bit product keeps large lengths from
    // overflowing. At 240 DPI, 6 pixels give (576 + 239) / 240 = 3, which scales back to 8;
    // rounding to the nearest would give 2, which scales back to only 5.
    const long long up = (static_cast<long long>(pixels) * kUxBaseDpi + dpi - 1) / dpi;
    return static_cast<int>(up);
}

UxWindowDpiScope::UxWindowDpiScope(HWND window) : UxDpiScope(UxDpiForWindow(window)) {}

UxWindowMessageDpiScope::UxWindowMessageDpiScope(HWND window, UINT message)
    : UxWindowDpiScope(window), destroyed_(message == WM_NCDESTROY ? window : nullptr) {}

UxWindowMessageDpiScope::~UxWindowMessageDpiScope() {
    // Done after the message is handled, because opening this scope has itself put the window in
    // the cache. This body runs before the base destructor restores the previous DPI.
    if (destroyed_ != nullptr) UxForgetCachedWindowDpi(destroyed_);
}

namespace {

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Answers 0 whenever the monitor's DPI can't be had, which UxDpiForNewWindow takes as the sign to
// use the system DPI.
int MonitorDpi(HMONITOR monitor) {
    if (monitor == nullptr) return 0;
    static const auto getDpiForMonitor = []() -> GetDpiForMonitorFunction {
        // shcore.dll exists from Windows 8.1 on; loaded once and kept.
        HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (shcore == nullptr) return nullptr;
        return reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    if (getDpiForMonitor == nullptr) return 0;
    UINT x = 0;
    UINT y = 0;
    if (FAILED(getDpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) || y == 0) return 0;
    return static_cast<int>(y);
}

}  // namespace

int UxDpiForNewWindow(HWND owner, POINT where) {
    if (owner != nullptr) return UxDpiForWindow(owner);
    const int dpi = MonitorDpi(::MonitorFromPoint(where, MONITOR_DEFAULTTOPRIMARY));
    return dpi > 0 ? dpi : UxSystemDpi();
}

bool UxEnableDpiAwareness() {
    using SetContextFunction = BOOL(WINAPI*)(HANDLE);
    using SetAwareFunction = BOOL(WINAPI*)();
    // Tried from the most capable mode down, stopping at the first call that succeeds. A refusal
    // of both contexts still leads on to SetProcessDPIAware.
    static const auto setContext = UserFunction<SetContextFunction>("SetProcessDpiAwarenessContext");
    if (setContext != nullptr) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 (-4), then _PER_MONITOR_AWARE (-3).
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return true;
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3)))) return true;
    }
    static const auto setAware = UserFunction<SetAwareFunction>("SetProcessDPIAware");
    return setAware != nullptr && setAware();
}

NONCLIENTMETRICSW UxNonClientMetricsForDpi(int dpi) {
    using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = UserFunction<ForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (forDpi != nullptr &&
        forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
        return metrics;
    }
    // Starts again from zero so that nothing a failed call may have written survives; cbSize must
    // then be set again, as the system checks it.
    metrics = NONCLIENTMETRICSW{};
    metrics.cbSize = sizeof(metrics);
    // On failure the caller gets a structure that is zero except for cbSize.
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return metrics;
    const int system = UxSystemDpi();
    if (system == dpi) return metrics;
    auto scale = [&](auto& value) { value = MulDiv(value, dpi, system); };
    scale(metrics.iBorderWidth);
    scale(metrics.iScrollWidth);
    scale(metrics.iScrollHeight);
    scale(metrics.iCaptionWidth);
    scale(metrics.iCaptionHeight);
    scale(metrics.iSmCaptionWidth);
    scale(metrics.iSmCaptionHeight);
    scale(metrics.iMenuWidth);
    scale(metrics.iMenuHeight);
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                           &metrics.lfStatusFont, &metrics.lfMessageFont}) {
        // MulDiv keeps the sign, which matters because a negative lfHeight means character height
        // rather than cell height: -12 at 96 DPI becomes -18 at 144.
        scale(font->lfHeight);
    }
    return metrics;
}
