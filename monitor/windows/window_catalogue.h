// The window catalogue: the opened top-level application windows of the desktop with their owning
// process, which of them are frozen or unused for 30 minutes, and the download-title test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "monitor/host_suite/contacts.h"
#include "monitor/host_suite/shared_tables.h"
#include "monitor/perf/process_record.h"
#include "monitor/windows/window_record.h"

// One window as the enumeration found it.
struct RawWindowEntry {
    HWND window = nullptr;
    std::wstring title;  // at most 259 characters
    HICON icon = nullptr;
    bool hung = false;
    int32_t processId = -1;  // -1 when the window's process could not be told
};

// Time-out of each icon message sent to another window.
inline constexpr UINT kIconMessageTimeoutMs = 100;

// A top-level window the user would call an application window: visible, wider than nothing, not a
// tool window, and with a caption, a system menu or the application-window style.
bool IsAppWindow(HWND window);

// What the catalogue asks of a window: the platform's answers, or a test's stand-ins.
struct WindowProbe {
    bool (*isHung)(HWND window);                                         // IsHungAppWindow
    HICON (*sendIconMessage)(HWND window, UINT message, WPARAM wParam);  // 100 ms at most, 0 when none
    HICON (*classIcon)(HWND window);                                     // asks the window nothing
};
const WindowProbe& PlatformWindowProbe();

// The window's small icon: its own (WM_GETICON), its class's, its drag icon, then its own once more.
// Every message gives up after 100 ms, and a window the platform reports hung is sent none (only
// its class icon is taken), so a frozen window does not stall the caller. 0 when none.
HICON GetWindowSmallIcon(HWND window);
HICON GetWindowSmallIcon(HWND window, const WindowProbe& probe);

// The small icon of the window's class; asks the window nothing.
HICON GetClassSmallIcon(HWND window);

// The hung flag and the icon of a listed window, in that order: a hung window is asked nothing.
void ReadHungAndIcon(HWND window, const WindowProbe& probe, bool& hung, HICON& icon);

// Every top-level window with a title that IsAppWindow accepts, in the platform's order, with its
// hung flag; no icon is asked for (CWindowIconCache gives them).
std::vector<RawWindowEntry> CollectAppWindows(const WindowProbe& probe = PlatformWindowProbe());

// The small icons of listed windows. An icon message to another program's window may wait its
// whole time-out (three of them per window), and the list is refreshed every second: so each
// window is asked once and its icon kept while it stays listed (asked again after a minute), and
// one refresh spends at most a budget on asking; windows past the budget show their last icon or
// their class icon (which asks the window nothing) until a later refresh asks them. Hung windows
// are asked nothing.
class CWindowIconCache {
public:
    static constexpr uint64_t kAskAgainMs = 60000;
    static constexpr uint64_t kBudgetMs = 150;

    // Gives each entry (its hung flag read) its icon; forgets windows no longer listed. `clock`
    // answers milliseconds.
    void Fill(std::vector<RawWindowEntry>& entries, const WindowProbe& probe, const std::function<uint64_t()>& clock);
    std::size_t Size() const noexcept { return icons_.size(); }

private:
    struct Known {
        int32_t processId;
        HICON icon;
        uint64_t askedAt;
    };
    std::map<HWND, Known> icons_;
};

// Copies the host suite's window usage table into entries (emptied first). False when the table is
// absent or cannot be read.
bool ReadWindowUsage(std::vector<WindowUsageEntry>& entries,
                     const wchar_t* mappingName = host_suite::kWindowUsageTableMapping);

// A title of a download in progress or just finished; such windows are never offered as unused.
bool IsDownloadWindow(std::wstring_view title);

// Answers the executable path of a process id, false when the id has no process record.
using OwnerPathLookup = std::function<bool(int32_t processId, std::wstring& path)>;

// Makes the window records from the raw entries, in order: the main window, every other window of
// the program's own process (ownProcessId; 0 for none: its message boxes and dialogs come and go
// and are not the user's to close from here) and windows of "dwm.exe" are skipped; a window whose
// process has no record stops the build (the records made so far stay) and -1 is returned. Windows
// unused for 1800 seconds or more become Unused unless they are frozen. secondsByWindow gets each
// listed window's seconds without use. Returns the number of raw entries.
int BuildWindowRecords(const std::vector<RawWindowEntry>& rawEntries, const std::vector<WindowUsageEntry>& usage,
                       HWND mainWindow, uint32_t ownProcessId, const OwnerPathLookup& lookup,
                       std::vector<CWindowRecord>& records, std::map<HWND, uint32_t>& secondsByWindow);

// True when a record is frozen, or unused with a title that is not a download's.
bool AnyWindowToClose(const std::vector<CWindowRecord>& records);

// The catalogue the main window keeps: the raw entries of the last enumeration, the window records
// shown, the usage entries of the last read and each window's seconds without use.
class CWindowCatalogue {
public:
    explicit CWindowCatalogue(std::wstring usageMappingName = host_suite::kWindowUsageTableMapping)
        : usageMappingName_(std::move(usageMappingName)) {}

    // Replaces the raw entries with a new enumeration, their icons from the icon cache.
    void EnumerateWindows();
    // What the windows are asked (tests hand in stand-ins), and the clock of the icon cache
    // (milliseconds; the system's tick count unless set).
    void SetProbe(const WindowProbe& probe) { probe_ = probe; }
    void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
    const CWindowIconCache& GetIconCache() const noexcept { return icons_; }

    // Rebuilds the window records; the owners' paths come from the process records (a map from
    // process id to a record, a record pointer or a smart pointer). The windows of the main
    // window's process are left out. The number of raw entries, or -1 when a window's process has
    // no record yet (the next refresh of the records will have it).
    template <class RecordMap>
    int BuildWindowList(const RecordMap& processRecords, HWND mainWindow) {
        return BuildWindowList(OwnerPathsFrom(processRecords), mainWindow);
    }
    int BuildWindowList(const OwnerPathLookup& lookup, HWND mainWindow);

    // Rebuilds the list, then tells whether a window is frozen or unused (downloads aside).
    template <class RecordMap>
    bool HasWindowsToClose(const RecordMap& processRecords, HWND mainWindow) {
        BuildWindowList(processRecords, mainWindow);
        return AnyWindowToClose(records_);
    }

    const std::vector<RawWindowEntry>& GetRawEntries() const noexcept { return rawEntries_; }
    const std::vector<CWindowRecord>& GetWindowRecords() const noexcept { return records_; }
    const std::vector<WindowUsageEntry>& GetUsageEntries() const noexcept { return usage_; }
    const std::map<HWND, uint32_t>& GetUnusedSecondsByWindow() const noexcept { return secondsByWindow_; }

    // The path lookup over a records map.
    template <class RecordMap>
    static OwnerPathLookup OwnerPathsFrom(const RecordMap& processRecords) {
        return [&processRecords](int32_t processId, std::wstring& path) {
            using Key = typename RecordMap::key_type;
            const auto found = processRecords.find(static_cast<Key>(processId));
            if (found == processRecords.end()) return false;
            const CProcessPerfRecord* record = ConstRecordPointer(found->second);
            if (record == nullptr) return false;
            path = record->GetPath();
            return true;
        };
    }

private:
    // A record behind a map value: the record itself, a pointer or a smart pointer.
    template <class Value>
    static const CProcessPerfRecord* ConstRecordPointer(const Value& value) {
        if constexpr (std::is_convertible_v<const Value&, const CProcessPerfRecord&>) {
            return &static_cast<const CProcessPerfRecord&>(value);
        } else {
            return value ? &*value : nullptr;
        }
    }

    std::wstring usageMappingName_;
    WindowProbe probe_ = PlatformWindowProbe();
    std::function<uint64_t()> clock_;
    CWindowIconCache icons_;
    std::vector<RawWindowEntry> rawEntries_;
    std::vector<CWindowRecord> records_;
    std::vector<WindowUsageEntry> usage_;
    std::map<HWND, uint32_t> secondsByWindow_;
};
