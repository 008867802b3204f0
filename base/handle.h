// One template for Win32 handles that are owned (closed on destruction) or borrowed, with a traits type per kind.
#pragma once

#include <windows.h>

#include <utility>

namespace base {

// Traits: `type`, `Invalid()` and `Close(type)`.
template <class Traits, bool Owning = true>
class Handle {
public:
    using type = typename Traits::type;

    Handle() noexcept = default;
    // Takes the value unchecked, so the traits must match the API's failure value:
    // INVALID_HANDLE_VALUE in a UniqueHandle would count as valid and be closed.
    explicit Handle(type value) noexcept : value_(value) {}
    ~Handle() { Reset(); }

    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Leaves the source invalid, so only one of the two closes the handle.
    Handle(Handle&& other) noexcept : value_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    type Get() const noexcept { return value_; }
    bool IsValid() const noexcept { return value_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    type Release() noexcept { return std::exchange(value_, Traits::Invalid()); }

    void Reset(type value = Traits::Invalid()) noexcept {
        // The new value is stored before the old one is closed. Passing the handle already held
        // would close it and keep the dead value.
        type old = std::exchange(value_, value);
        // Borrowed handles compile without the close, so replacing or destroying one leaves the
        // object to its owner.
        if constexpr (Owning) {
            if (old != Traits::Invalid()) Traits::Close(old);
        }
    }

    // For APIs that fill a handle through an out-parameter; closes the current one first.
    type* Put() noexcept {
        // The API writes straight into value_, past Reset, so a handle still held here would be
        // lost unclosed.
        Reset();
        return &value_;
    }

private:
    type value_ = Traits::Invalid();
};

// For calls that report failure as null, such as CreateMutexW and CreateFileMappingW.
struct KernelHandleTraits {
    using type = HANDLE;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::CloseHandle(h); }
};
// CreateFileW reports failure as INVALID_HANDLE_VALUE; null would count as valid here.
struct FileHandleTraits {
    using type = HANDLE;
    static type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(type h) noexcept { ::CloseHandle(h); }
};
struct RegKeyTraits {
    using type = HKEY;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::RegCloseKey(h); }
};
// DeleteObject fails on an object still selected into a DC, so deselect it before its owner goes.
template <class T>
struct GdiObjectTraits {
    using type = T;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::DeleteObject(h); }
};
// For DCs from CreateCompatibleDC; one from GetDC goes back through ReleaseDC instead.
struct MemoryDcTraits {
    using type = HDC;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::DeleteDC(h); }
};
// Shared icons, such as those from LoadIconW, must not be destroyed; they belong in a
// BorrowedIcon.
struct IconTraits {
    using type = HICON;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::DestroyIcon(h); }
};
// A menu assigned to a window is destroyed with that window, so Release() it after SetMenu.
struct MenuTraits {
    using type = HMENU;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::DestroyMenu(h); }
};
// FreeLibrary drops one reference; GetModuleHandleW adds none, so its result must not be owned
// here.
struct ModuleTraits {
    using type = HMODULE;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::FreeLibrary(h); }
};
// Holds the address from MapViewOfFile; the mapping handle is closed separately.
struct MappedViewTraits {
    using type = void*;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type p) noexcept { ::UnmapViewOfFile(p); }
};
// DestroyWindow works only on the thread that created the window, so the owner must be reset or
// destroyed there.
struct WindowTraits {
    using type = HWND;
    static type Invalid() noexcept { return nullptr; }
    static void Close(type h) noexcept { ::DestroyWindow(h); }
};

using UniqueHandle = Handle<KernelHandleTraits>;
using UniqueFile = Handle<FileHandleTraits>;
using UniqueRegKey = Handle<RegKeyTraits>;
using UniqueGdiObject = Handle<GdiObjectTraits<HGDIOBJ>>;
using UniqueFont = Handle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = Handle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = Handle<GdiObjectTraits<HBRUSH>>;
using UniquePen = Handle<GdiObjectTraits<HPEN>>;
using UniqueRegion = Handle<GdiObjectTraits<HRGN>>;
using UniqueMemoryDc = Handle<MemoryDcTraits>;
using UniqueIcon = Handle<IconTraits>;
using UniqueMenu = Handle<MenuTraits>;
using UniqueModule = Handle<ModuleTraits>;
using MappedView = Handle<MappedViewTraits>;
using UniqueWindow = Handle<WindowTraits>;

using BorrowedHandle = Handle<KernelHandleTraits, false>;
using BorrowedIcon = Handle<IconTraits, false>;

}  // namespace base
