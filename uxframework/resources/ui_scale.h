// The display scale: one DPI per window (96 is 100 %), the DPI the framework lays out and paints at
// on this thread, and the system's DPI services where they exist (older systems lack them).
#pragma once

#include <windows.h>

constexpr int kUxBaseDpi = 96;

// Sent by the system to child windows once their top-level window has taken a new DPI (Windows 10
// 1703 on); the dialog host sends it to its descendants itself, so older systems and Wine see it too.
constexpr UINT kUxDpiChangedAfterParent = 0x02E3;

// A length given in pixels at 96 DPI, in pixels at `dpi` (rounded to the nearest, as MulDiv).
int UxScaleValue(int pixels96, int dpi);

// The DPI that layout and painting use on this thread now: the innermost open UxDpiScope's, else 96.
int UxCurrentDpi();

// A length in pixels at 96 DPI, in pixels at the current DPI.
inline int UxScaled(int pixels96) { return UxScaleValue(pixels96, UxCurrentDpi()); }

// Makes `dpi` the current DPI of this thread until the scope ends; scopes nest.
class UxDpiScope {
public:
    explicit UxDpiScope(int dpi);
    ~UxDpiScope();
    UxDpiScope(const UxDpiScope&) = delete;
    UxDpiScope& operator=(const UxDpiScope&) = delete;

private:
    int previous_;
};

// A length read from a layout or style, kept in pixels at 96 DPI and read as pixels at the current
// DPI: every length a style or element holds is one, so scaling happens where it is read, never in
// the code that uses it. `Base()` is the 96-DPI value (for writing it back or comparing).
class UxLength {
public:
    constexpr UxLength() = default;
    constexpr explicit UxLength(int pixels96) : pixels96_(pixels96) {}
    UxLength& operator=(int pixels96) {
        pixels96_ = pixels96;
        return *this;
    }
    operator int() const { return UxScaled(pixels96_); }
    constexpr int Base() const { return pixels96_; }

private:
    int pixels96_ = 0;
};

// A rectangle or size given in 96-DPI pixels, at the current DPI (each edge scaled on its own, so
// adjacent rectangles stay adjacent).
RECT UxScaledRect(const RECT& rect96);
SIZE UxScaledSize(SIZE size96);
// A length at the current DPI back in 96-DPI pixels: rounded to the nearest, or up (so that scaling
// the answer again gives at least `pixels`: room measured at the current DPI stays room).
int UxUnscaled(int pixels);
int UxUnscaledUp(int pixels);

// The DPI of a window for the length of a scope: what the host windows open around their layout,
// painting and hit testing.
class UxWindowDpiScope : public UxDpiScope {
public:
    explicit UxWindowDpiScope(HWND window);
};

// The scope a window procedure opens around one message: the window's DPI, and after the
// window's last message (WM_NCDESTROY) what this thread kept of its DPI is dropped (its handle may
// come back for another window).
class UxWindowMessageDpiScope : public UxWindowDpiScope {
public:
    UxWindowMessageDpiScope(HWND window, UINT message);
    ~UxWindowMessageDpiScope();

private:
    HWND destroyed_;
};

// The system DPI (the screen's logical pixels per inch).
int UxSystemDpi();

// The DPI of the monitor a window is on: the DPI last announced to its top-level window by
// WM_DPICHANGED (UxRememberWindowDpi), else GetDpiForWindow where the system has it, else the
// system DPI. 96 for a null window.
int UxDpiForWindow(HWND window);

// Keeps the DPI that WM_DPICHANGED announced to a top-level window (a window property), so that the
// window and its children lay out at it from then on; UxForgetWindowDpi removes it (before the
// window is destroyed).
void UxRememberWindowDpi(HWND window, int dpi);
// The DPI remembered for a window's top-level window; 0 when none was announced.
int UxAnnouncedDpi(HWND window);
void UxForgetWindowDpi(HWND window);
// Drops what this thread keeps of a window's DPI (when the window is destroyed: its handle may
// come back for another window).
void UxForgetCachedWindowDpi(HWND window);

// The DPI a window made by the framework starts at: the owner's when there is one, else the
// monitor's nearest the point (GetDpiForMonitor where the system has it), else the system DPI.
int UxDpiForNewWindow(HWND owner, POINT where);

// Asks the system for per-monitor scaling of this process where the manifest was not read (a
// program loaded by a host, tests): per-monitor v2, else per-monitor, else system-aware, each only
// where the system has the call. Answers whether a call took effect. Harmless when already set.
bool UxEnableDpiAwareness();

// GetSystemMetricsForDpi where the system has it, else GetSystemMetrics scaled from the system DPI.
int UxSystemMetricForDpi(int index, int dpi);

// SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS) where the system has it, else the system's
// metrics with their fonts and sizes scaled from the system DPI to `dpi`.
NONCLIENTMETRICSW UxNonClientMetricsForDpi(int dpi);
