/*
 * Builds the list of application windows in stages: enumerate the titled top-level windows, give
 * each an icon, join them with the host's usage table, then turn them into records with a state.
 * Everything that depends on the live window system goes through a WindowProbe, except for the
 * enumeration and style checks. The icon cache lives in the catalogue and carries over from one
 * refresh to the next, which limits how many messages are sent to other programs. The raw entries,
 * usage and records are rebuilt on each BuildWindowList.
 */
#include "monitor/windows/window_catalogue.h"

#include <shlwapi.h>

#include "base/handle32.h"
#include "base/strings.h"

namespace {

// Counts the terminator, so a longer title is cut to 259 characters.
constexpr int kTitleUnits = 260;

// Download-title beginnings compared exactly: "download" and "safe download" in Chinese, and
// "completed"; and the middle part of "<n> files are downloading".
constexpr std::wstring_view kDownloadPrefixes[] = {
    L"\u4E0B\u8F7D",
    L"\u5B89\u5168\u4E0B\u8F7D",
    L"\u5DF2\u5B8C\u6210",
};
constexpr std::wstring_view kDownloadingFiles = L"\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D";
constexpr std::wstring_view kDownloadWord = L"download";

// Null means either a failed or timed-out send or a window that answered with no icon;
// GetWindowSmallIcon treats both alike and tries its next source.
HICON SendIconMessage(HWND window, UINT message, WPARAM wParam) {
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG as well: a window that hangs between the check and the message is not waited for.
    if (!::SendMessageTimeoutW(window, message, wParam, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kIconMessageTimeoutMs,
                               &result)) {
        return nullptr;
    }
    return reinterpret_cast<HICON>(result);
}

struct Collection {
    const WindowProbe& probe;
    std::vector<RawWindowEntry> entries;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
    auto& collection = *reinterpret_cast<Collection*>(parameter);
    auto& entries = collection.entries;
    try {
        DWORD processId = static_cast<DWORD>(-1);
        ::GetWindowThreadProcessId(window, &processId);
        wchar_t title[kTitleUnits] = {};
        ::GetWindowTextW(window, title, kTitleUnits);
        title[kTitleUnits - 1] = L'\0';
        // The title test comes first and drops untitled windows before their styles are looked at.
        if (title[0] != L'\0' && IsAppWindow(window)) {
            RawWindowEntry entry;
            entry.window = window;
            entry.title = title;
            entry.hung = collection.probe.isHung(window);
            entry.processId = static_cast<int32_t>(processId);
            entries.push_back(std::move(entry));
        }
    } catch (...) {
        // Out of memory: keep what was collected and go on with the next window.
    }
    // Returning FALSE would end the enumeration, so skipped windows answer TRUE too.
    return TRUE;
}

const WindowUsageEntry* FindUsage(const std::vector<WindowUsageEntry>& usage, HWND window) {
    for (const WindowUsageEntry& entry : usage) {
        // The table holds handles as 32-bit values, so each is widened to a full HWND before
        // comparing.
        if (base::HandleFromLow32<HWND>(entry.window) == window) return &entry;
    }
    return nullptr;
}

}  // namespace

bool IsAppWindow(HWND window) {
    if (!::IsWindowVisible(window)) return false;
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    // Zero width disqualifies a window; the zeroed rectangle makes a failed GetWindowRect count as
    // zero width too.
    if (rect.left == rect.right) return false;
    const LONG exStyle = ::GetWindowLongW(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_TOOLWINDOW) return false;
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    return (exStyle & WS_EX_APPWINDOW) != 0 || (style & WS_CAPTION) != 0 || (style & WS_SYSMENU) != 0;
}

HICON GetClassSmallIcon(HWND window) { return reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM)); }

const WindowProbe& PlatformWindowProbe() {
    static const WindowProbe probe = {[](HWND window) { return ::IsHungAppWindow(window) != FALSE; }, SendIconMessage,
                                      GetClassSmallIcon};
    return probe;
}

HICON GetWindowSmallIcon(HWND window) { return GetWindowSmallIcon(window, PlatformWindowProbe()); }

HICON GetWindowSmallIcon(HWND window, const WindowProbe& probe) {
    // A window the platform already reports hung is asked nothing: each message would wait its
    // whole time-out. Its class icon needs no message.
    if (probe.isHung(window)) return probe.classIcon(window);
    // Up to three messages may be sent here, each with its own time-out, so an unresponsive but
    // not yet hung window can cost three waits.
    HICON icon = probe.sendIconMessage(window, WM_GETICON, ICON_SMALL);
    if (icon) return icon;
    icon = probe.classIcon(window);
    if (icon) return icon;
    icon = probe.sendIconMessage(window, WM_QUERYDRAGICON, 0);
    if (icon) return icon;
    return probe.sendIconMessage(window, WM_GETICON, ICON_SMALL);
}

void ReadHungAndIcon(HWND window, const WindowProbe& probe, bool& hung, HICON& icon) {
    // Hung first: a hung window would make each icon message wait out its time-out.
    hung = probe.isHung(window);
    icon = hung ? probe.classIcon(window) : GetWindowSmallIcon(window, probe);
}

std::vector<RawWindowEntry> CollectAppWindows(const WindowProbe& probe) {
    Collection collection{probe, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&collection));
    return std::move(collection.entries);
}

// Each refresh builds a new map from the windows it sees and swaps it in, so windows that have
// closed drop out of the cache by themselves.
void CWindowIconCache::Fill(std::vector<RawWindowEntry>& entries, const WindowProbe& probe,
                            const std::function<uint64_t()>& clock) {
    const uint64_t start = clock();
    std::map<HWND, Known> kept;
    for (RawWindowEntry& entry : entries) {
        auto found = icons_.find(entry.window);
        // A handle now used by another process's window is another window.
        if (found != icons_.end() && found->second.processId != entry.processId) found = icons_.end();
        const bool known = found != icons_.end();
        const uint64_t now = clock();
        // The test of known must come first: found may be the end iterator, which must not be
        // dereferenced.
        const bool fresh = known && now - found->second.askedAt < kAskAgainMs;
        // The budget is checked before asking, not during it, so the last window asked can overrun
        // it by its own time-outs; the windows after it take the fallback below.
        if (!entry.hung && !fresh && now - start < kBudgetMs) {
            entry.icon = GetWindowSmallIcon(entry.window, probe);
            // A null icon is remembered as well, so a window without one is not asked again until
            // kAskAgainMs has passed.
            kept[entry.window] = Known{entry.processId, entry.icon, now};
            continue;
        }
        // Hung, asked lately, or past this refresh's budget: what is known, else the class icon.
        entry.icon = known ? found->second.icon : probe.classIcon(entry.window);
        // The old askedAt is kept, so a window passed over for the budget is still due at the next
        // refresh. An unknown window is not entered, as its class icon is only a stopgap.
        if (known) kept[entry.window] = found->second;
    }
    icons_.swap(kept);
}

bool ReadWindowUsage(std::vector<WindowUsageEntry>& entries, const wchar_t* mappingName) {
    return ReadHostWindowUsageTable(entries, mappingName) == HostTableStatus::Read;
}

bool IsDownloadWindow(std::wstring_view title) {
    for (std::wstring_view prefix : kDownloadPrefixes) {
        // substr shortens to what the title has, so a title shorter than the prefix simply
        // compares unequal.
        if (title.substr(0, prefix.size()) == prefix) return true;
    }
    if (title.size() >= kDownloadWord.size() &&
        base::EqualsIgnoreAsciiCase(title.substr(0, kDownloadWord.size()), kDownloadWord)) {
        return true;
    }
    return title.find(kDownloadingFiles) != std::wstring_view::npos;
}

// The result counts the raw entries, not the records: with five entries, of which one is the main
// window and one belongs to dwm.exe, three records are made and 5 is returned. A failed owner
// look-up returns -1 and leaves the records built so far in place.
int BuildWindowRecords(const std::vector<RawWindowEntry>& rawEntries, const std::vector<WindowUsageEntry>& usage,
                       HWND mainWindow, uint32_t ownProcessId, const OwnerPathLookup& lookup,
                       std::vector<CWindowRecord>& records, std::map<HWND, uint32_t>& secondsByWindow) {
    records.clear();
    secondsByWindow.clear();
    for (const RawWindowEntry& entry : rawEntries) {
        if (entry.window == mainWindow) continue;
        // An id of 0 means the own process is unknown, and then this filter is off.
        if (ownProcessId != 0 && static_cast<uint32_t>(entry.processId) == ownProcessId) continue;
        std::wstring path;
        if (!lookup(entry.processId, path)) return -1;
        if (base::EqualsIgnoreAsciiCase(::PathFindFileNameW(path.c_str()), L"dwm.exe")) continue;
        CWindowRecord record;
        record.window = entry.window;
        record.title = entry.title;
        record.icon = entry.icon;
        record.state = entry.hung ? WindowState::Frozen : WindowState::Normal;
        record.processId = entry.processId;
        record.ownerPath = std::move(path);
        const WindowUsageEntry* found = FindUsage(usage, entry.window);
        // A window missing from the usage table counts as unused for 0 seconds.
        record.unusedSeconds = found ? found->unusedSeconds : 0;
        secondsByWindow[entry.window] = record.unusedSeconds;
        // Only a Normal window can become Unused, so a hung one stays Frozen however long it has
        // been idle; exactly kUnusedWindowSeconds is already enough.
        if (record.state == WindowState::Normal && record.unusedSeconds >= kUnusedWindowSeconds) {
            record.state = WindowState::Unused;
        }
        records.push_back(std::move(record));
    }
    return static_cast<int>(rawEntries.size());
}

bool AnyWindowToClose(const std::vector<CWindowRecord>& records) {
    for (const CWindowRecord& record : records) {
        // The download exception covers unused windows only; a frozen one counts whatever its
        // title.
        if (record.state == WindowState::Frozen) return true;
        if (record.state == WindowState::Unused && !IsDownloadWindow(record.title)) return true;
    }
    return false;
}

void CWindowCatalogue::EnumerateWindows() {
    rawEntries_.clear();
    rawEntries_ = CollectAppWindows(probe_);
    // Without a clock of its own the catalogue uses the 64-bit tick count, which does not wrap in
    // practice, so the cache's unsigned time differences hold.
    icons_.Fill(rawEntries_, probe_, clock_ ? clock_ : [] { return static_cast<uint64_t>(::GetTickCount64()); });
}

int CWindowCatalogue::BuildWindowList(const OwnerPathLookup& lookup, HWND mainWindow) {
    records_.clear();
    EnumerateWindows();
    usage_.clear();
    // The result is not checked: the list is built even when the table cannot be read.
    ReadWindowUsage(usage_, usageMappingName_.c_str());
    DWORD ownProcessId = 0;
    // With no main window the id stays 0, and BuildWindowRecords leaves out no window as the
    // program's own.
    if (mainWindow != nullptr) ::GetWindowThreadProcessId(mainWindow, &ownProcessId);
    return BuildWindowRecords(rawEntries_, usage_, mainWindow, ownProcessId, lookup, records_, secondsByWindow_);
}
