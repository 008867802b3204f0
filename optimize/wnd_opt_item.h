// CWndOptItem, one row of the one-click checklist, the row builder (group titles, the memory row,
// then the unused and the frozen windows) and what a row shows for its check and status values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/processes/process_actions.h"
#include "monitor/windows/window_record.h"

enum ItemKind : int32_t { kItemGroupTitle = 0, kItemWindow = 1, kItemMemory = 3 };

enum CheckState : int32_t { kCheckOff = 0, kCheckOn = 1, kCheckDone = 2, kCheckFailed = 3 };

enum RowStatus : uint32_t {
    kStatusReadyToClose = 0,
    kStatusReadyToRelease = 1,
    kStatusClosing = 2,
    kStatusClosed = 3,
    kStatusReleased = 4,
    kStatusFailedToClose = 5,
    // The row's window or its process went (or the handle or id now names another one) before
    // the run came to it: nothing was done, and nothing failed.
    kStatusGone = 6,
};

struct CWndOptItem {
    int32_t kind = kItemGroupTitle;
    HWND window = nullptr;
    HICON icon = nullptr;  // owned by the dialog; copies in the work queue only borrow it
    std::wstring text;     // group title, window title or the memory row's text
    std::wstring path;     // executable of the window's process
    uint32_t processId = 0;
    int32_t checkState = kCheckOff;
    uint32_t windowState = 0;  // WindowState the row was made from: 1 frozen, 3 unused
    uint32_t rowStatus = kStatusReadyToClose;
    uint32_t rowIndex = 0;  // position in the checklist, set when queued
    // The window's process, opened when the row was made and shared by the row's copies: while it
    // is held its id cannot pass to a new process, so a run acts only on the process the user saw.
    // Null or not open when the process could not be opened.
    std::shared_ptr<CProcessTermination> process;

    // Every row but a group title can be checked and worked on.
    bool IsSelectable() const { return kind != kItemGroupTitle; }
    // The user may flip only the check states 0 and 1; 2 and 3 are final.
    bool IsOpen() const { return checkState == kCheckOff || checkState == kCheckOn; }
};

struct WndOptRows {
    std::vector<CWndOptItem> rows;
    int frozenCount = 0;   // frozen windows offered
    int offeredCount = 0;  // windows offered, frozen and unused together
};

// The checklist for the window records (in the window list's order): the memory group title and
// the memory row (checked, ready to release); when any window is offered, the window group title
// with their number, then one checked row for each unused window whose title is not a download's,
// then one for each frozen window. `iconFor` gives each window row its icon (owned by the rows).
WndOptRows BuildWndOptRows(const std::vector<CWindowRecord>& records,
                           const std::function<HICON(const CWindowRecord&)>& iconFor);

// Opens the process of every window row (CWndOptItem::process).
void OpenRowProcesses(std::vector<CWndOptItem>& rows);

// Whether a window row's window still exists, still belongs to the row's process id, and that
// process is still the one the row was made from (its held handle, when there is one, has not
// ended). Nothing may be done for a row that is not.
bool IsRowTargetUnchanged(const CWndOptItem& row);

// A copy of the icon a window row shows: the record's row icon, else its program's small icon,
// else the application's default icon; null when there is none.
HICON CopyWindowRowIcon(const CWindowRecord& record);

// The row the keyboard focus goes to from `current` by `step` (-1 Up, +1 Down; a larger step
// looks further in that direction, from the end for Home and End): the nearest selectable row in
// that direction, or `current` when there is none. From a `current` outside the rows, the first
// selectable row going down (the last going up); -1 when no row is selectable.
int StepSelectableRow(const std::vector<CWndOptItem>& rows, int current, int step);

// The program's name a window row shows beside the title: the file name of its executable.
std::wstring ProgramNameOfPath(const std::wstring& path);

// The sub-image of `listcheck` for a check state: 1 empty box, 0 ticked box, 2 green tick, 3 red
// cross.
int CheckImageFrame(int32_t checkState);

// The status text (string id) and its colour (RRGGBB) for a row status; anything unknown reads
// as closed.
struct RowStatusLook {
    int stringId;
    const char* color;
};
RowStatusLook LookOfRowStatus(uint32_t rowStatus);
