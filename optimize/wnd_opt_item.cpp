/*
 * Turns window records into the rows of the checklist and answers the questions asked about a row
 * later: whether its target is still the same, where the focus goes next, and which image, text
 * and colour it shows. The builder leaves each window row without a process handle; a separate
 * pass over the finished rows opens them, and the target check then uses the handle when it is
 * open. The functions keep no state of their own between calls, so everything they learn is in the
 * rows.
 */
#include "optimize/wnd_opt_item.h"

#include "monitor/host_suite/app_context.h"
#include "monitor/processes/process_actions.h"
#include "monitor/windows/file_icon.h"
#include "monitor/windows/window_catalogue.h"

namespace {

// String table ids of the row texts.
constexpr int kMemoryGroupTitle = 75;  // "Optimize System Memory (1)"
constexpr int kWindowGroupTitle = 76;  // "Suggested Windows to Close (%d)"
constexpr int kMemoryRowText = 77;

// Frozen records fail this test whatever their title, so a record gets at most one row although
// the builder goes through the records twice.
bool IsOfferedUnused(const CWindowRecord& record) {
    return record.state == WindowState::Unused && !IsDownloadWindow(record.title);
}

CWndOptItem WindowRow(const CWindowRecord& record, const std::function<HICON(const CWindowRecord&)>& iconFor) {
    CWndOptItem row;
    row.kind = kItemWindow;
    row.window = record.window;
    row.text = record.title;
    row.path = record.ownerPath;
    row.processId = static_cast<uint32_t>(record.processId);
    row.windowState = static_cast<uint32_t>(record.state);
    row.checkState = kCheckOn;
    row.rowStatus = kStatusReadyToClose;
    row.icon = iconFor ? iconFor(record) : nullptr;
    return row;
}

}  // namespace

WndOptRows BuildWndOptRows(const std::vector<CWindowRecord>& records,
                           const std::function<HICON(const CWindowRecord&)>& iconFor) {
    WndOptRows result;

    CWndOptItem memoryTitle;
    memoryTitle.kind = kItemGroupTitle;
    memoryTitle.text = FormatTableString(kMemoryGroupTitle);
    result.rows.push_back(memoryTitle);

    CWndOptItem memory;
    memory.kind = kItemMemory;
    memory.text = FormatTableString(kMemoryRowText);
    memory.checkState = kCheckOn;
    memory.rowStatus = kStatusReadyToRelease;
    result.rows.push_back(memory);

    // Counting comes first because the group title shows the number and precedes the rows. These
    // conditions must match those of the two loops below, or the title and the rows disagree. For
    // example, one unused and two frozen windows give frozenCount 2, offeredCount 3 and six rows:
    // two for memory, the title and three windows.
    for (const CWindowRecord& record : records) {
        if (record.state == WindowState::Frozen) {
            ++result.frozenCount;
            ++result.offeredCount;
        } else if (IsOfferedUnused(record)) {
            ++result.offeredCount;
        }
    }
    if (result.offeredCount > 0) {
        CWndOptItem windowTitle;
        windowTitle.kind = kItemGroupTitle;
        windowTitle.text = FormatTableString(kWindowGroupTitle, {std::to_wstring(result.offeredCount)});
        result.rows.push_back(windowTitle);
    }
    for (const CWindowRecord& record : records) {
        if (IsOfferedUnused(record)) result.rows.push_back(WindowRow(record, iconFor));
    }
    for (const CWindowRecord& record : records) {
        if (record.state == WindowState::Frozen) result.rows.push_back(WindowRow(record, iconFor));
    }
    return result;
}

void OpenRowProcesses(std::vector<CWndOptItem>& rows) {
    for (CWndOptItem& row : rows) {
        // A process object that failed to open still counts as set, so a second call does not
        // retry it.
        if (row.kind != kItemWindow || row.process) continue;
        row.process = std::make_shared<CProcessTermination>(CProcessTermination::Open(row.processId));
    }
}

bool IsRowTargetUnchanged(const CWndOptItem& row) {
    if (row.window == nullptr || !::IsWindow(row.window)) return false;
    // Stays 0 if the window goes between the two calls, which then fails the comparison with a
    // nonzero process id.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(row.window, &owner);
    if (owner != row.processId) return false;
    // Without an open handle, the window and process id comparisons above are the whole check.
    if (row.process && row.process->IsOpen()) {
        DWORD exitCode = 0;
        if (!::GetExitCodeProcess(row.process->Handle(), &exitCode) || exitCode != STILL_ACTIVE) return false;
    }
    return true;
}

HICON CopyWindowRowIcon(const CWindowRecord& record) {
    HICON source = GetRowIcon(record);
    if (!source) source = GetFileSmallIcon(record.ownerPath);
    if (!source) source = CAppContext::GetInstance().DefaultIcon();
    // The dialog owns the row icons, so each row takes a copy and leaves the source to its holder.
    return source ? ::CopyIcon(source) : nullptr;
}

int StepSelectableRow(const std::vector<CWndOptItem>& rows, int current, int step) {
    const int count = static_cast<int>(rows.size());
    const auto selectable = [&](int row) { return rows[static_cast<size_t>(row)].IsSelectable(); };
    int found = -1;
    if (current < 0 || current >= count) {
        // No focus yet: the first (or last) selectable row.
        for (int i = 0; i < count; ++i) {
            const int row = step < 0 ? count - 1 - i : i;
            if (selectable(row)) return row;
        }
        return -1;
    }
    const int direction = step < 0 ? -1 : 1;
    int remaining = step < 0 ? -step : step;
    // `found` keeps the last selectable row passed, so a step larger than the rows left ends on
    // the furthest one. With rows title, memory, title, window, window and current 1, step 1 skips
    // the title and gives 3, step 10 gives 4, and step -1 finds only a title and stays at 1.
    for (int row = current + direction; row >= 0 && row < count && remaining > 0; row += direction) {
        if (!selectable(row)) continue;
        found = row;
        --remaining;
    }
    return found >= 0 ? found : current;
}

std::wstring ProgramNameOfPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    // Without a separator the whole text is the name; a path ending in one gives an empty name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The frames are not in the order of the check states: off (0) takes frame 1 and on (1) takes
// frame 0, so the value cannot be used as the frame directly.
int CheckImageFrame(int32_t checkState) {
    switch (checkState) {
        case kCheckOff:
            return 1;
        case kCheckOn:
            return 0;
        case kCheckDone:
            return 2;
        case kCheckFailed:
            return 3;
        default:
            return 1;
    }
}

// The colour points to a string literal, so it stays valid after the return. A new status needs
// its own case here, or it shows as closed.
RowStatusLook LookOfRowStatus(uint32_t rowStatus) {
    switch (rowStatus) {
        case kStatusReadyToClose:
            return {69, "CC6600"};  // "Ready to Close"
        case kStatusReadyToRelease:
            return {70, "CC6600"};  // "Ready to Release"
        case kStatusClosing:
            return {73, "00CCFF"};  // "Closing"
        case kStatusClosed:
            return {72, "00CC00"};  // "Closed"
        case kStatusReleased:
            return {71, "00CC00"};  // "Released"
        case kStatusFailedToClose:
            return {74, "FC0300"};  // "Failed to Close"
        case kStatusGone:
            return {58, "808080"};  // "Already Closed"
        default:
            return {72, "00CC00"};
    }
}
