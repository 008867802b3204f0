// CWindowRecord: one opened top-level window as the window list and the one-click speed-up show it,
// with its state (normal, frozen, unused for 30 minutes) and the state's text and colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

enum class WindowState : int32_t { Normal = 0, Frozen = 1, Unused = 3 };

// Seconds without use from which a window counts as unused.
inline constexpr uint32_t kUnusedWindowSeconds = 1800;

class CWindowRecord {
public:
    // String id of the state's text: 51 "Frozen", 50 "Normal Active", 56 "30 minutes unused"; 0 for
    // a state that has no text.
    int GetStatusStringId() const noexcept;
    // The state's text from the string table (empty when it has none).
    std::wstring GetStatusText() const;
    // The state's colour: red when frozen, blue when active, green when unused, else black.
    COLORREF GetStatusColor() const noexcept;

    HWND window = nullptr;
    std::wstring title;
    HICON icon = nullptr;  // the window's own small icon, owned by the window
    WindowState state = WindowState::Normal;
    int32_t processId = -1;
    std::wstring ownerPath;  // may be empty
    uint32_t unusedSeconds = 0;
};
