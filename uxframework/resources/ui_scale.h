// The display scale: one DPI per window (96 is 100 %), the DPI the framework lays out and paints at
// on this thread, and the system's DPI services where they exist (older systems lack them).
#pragma once

#include <windows.h>

constexpr int kUxBaseDpi = 96;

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

// The system DPI (the screen's logical pixels per inch).
int UxSystemDpi();

// The DPI of the monitor a window is on: GetDpiForWindow where the system has it, else the system
// DPI. 96 for a null window.
int UxDpiForWindow(HWND window);

// GetSystemMetricsForDpi where the system has it, else GetSystemMetrics scaled from the system DPI.
int UxSystemMetricForDpi(int index, int dpi);
