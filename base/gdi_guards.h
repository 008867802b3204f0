// Scope guards that restore device-context state: selected objects, colours, modes, clip regions, paint DCs.
#pragma once

#include <windows.h>

#include "base/handle.h"

namespace base {

// Selects an object into a DC and re-selects the previous one on destruction.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectGuard() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Saves text colour, background colour and mode, and restores them.
class TextStateGuard {
public:
    explicit TextStateGuard(HDC dc) noexcept
        : dc_(dc), text_(::GetTextColor(dc)), back_(::GetBkColor(dc)), mode_(::GetBkMode(dc)) {}
    ~TextStateGuard() {
        ::SetTextColor(dc_, text_);
        ::SetBkColor(dc_, back_);
        ::SetBkMode(dc_, mode_);
    }
    TextStateGuard(const TextStateGuard&) = delete;
    TextStateGuard& operator=(const TextStateGuard&) = delete;

private:
    HDC dc_;
    COLORREF text_;
    COLORREF back_;
    int mode_;
};

// Saves the whole DC state (SaveDC/RestoreDC): clip region, objects, origins.
class SavedDc {
public:
    explicit SavedDc(HDC dc) noexcept : dc_(dc), id_(::SaveDC(dc)) {}
    ~SavedDc() {
        if (id_) ::RestoreDC(dc_, id_);
    }
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;

private:
    HDC dc_;
    int id_;
};

// BeginPaint/EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &ps_); }
    ~PaintDc() { ::EndPaint(window_, &ps_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const noexcept { return dc_; }
    const PAINTSTRUCT& Paint() const noexcept { return ps_; }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

// GetDC/ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory DC with a compatible (or DIB) bitmap selected into it for its whole life.
class MemoryCanvas {
public:
    MemoryCanvas() = default;
    // A compatible bitmap of the given size, for off-screen drawing of a window.
    MemoryCanvas(HDC reference, int width, int height) noexcept;
    // A top-down 32-bit DIB section; Bits() gives its pixels (BGRA, row after row).
    static MemoryCanvas CreateDib(int width, int height) noexcept;

    MemoryCanvas(MemoryCanvas&& other) noexcept;
    MemoryCanvas& operator=(MemoryCanvas&& other) noexcept;
    ~MemoryCanvas();

    HDC Dc() const noexcept { return dc_.Get(); }
    HBITMAP Bitmap() const noexcept { return bitmap_.Get(); }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    DWORD* Bits() const noexcept { return bits_; }
    explicit operator bool() const noexcept { return dc_ && bitmap_; }

private:
    void Deselect() noexcept;

    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
    DWORD* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace base
