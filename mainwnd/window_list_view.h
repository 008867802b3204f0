// ZWindowListView: the "Opened Windows" list of the main window (list box 809, rows of layout
// 201): the window catalogue it shows, filling a row from its window record, the row's links, the
// window menu and the close-window flow.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/handle.h"
#include "monitor/perf/collector.h"
#include "monitor/windows/window_catalogue.h"
#include "monitor/windows/window_record.h"
#include "uxframework/listbox/listbox.h"

class ZMainDlg;

// String ids of the close-window questions (window title, program file, process id), and of the
// message for a program that asks its user before its window closes (program file, window title).
inline constexpr int kFrozenWindowQuestion = 54;
inline constexpr int kCloseFailedQuestion = 55;
inline constexpr int kWaitingForAnswerMessage = 57;

// What the close-window flow does for a record: ask at once (a frozen window is never sent
// WM_CLOSE), or try WM_CLOSE first.
bool ClosesThroughProgramOnly(const CWindowRecord& record) noexcept;

// Brings a window to the front: SwitchToThisWindow of "USER32" when it exists, else restore, raise
// and activate. Fails quietly for a window that no longer exists.
void ActivateWindow(HWND window);

class ZWindowListView {
public:
    static constexpr int kControlId = 809;
    static constexpr unsigned kRowLayoutId = 201;
    static constexpr int kMenuResourceId = 201;
    static constexpr int kRowHeight = 32;

    // Window menu commands.
    static constexpr UINT kCloseWindowCommand = 32780;
    static constexpr UINT kOpenWindowCommand = 32781;
    static constexpr UINT kCloseProgramCommand = 32782;

    // Elements of the row layout.
    enum RowElement : int {
        kWindowIcon = 1001,
        kTitle = 1002,
        kOwnerIcon = 1003,
        kOwnerName = 1004,
        kStatus = 1005,
        kCloseLink = 1006,
        kMenuButton = 1007,
        kRowBackground = 1100,
    };

    ZWindowListView(ZMainDlg& owner, std::wstring usageMappingName);
    ZWindowListView(const ZWindowListView&) = delete;
    ZWindowListView& operator=(const ZWindowListView&) = delete;

    // Creates the list box inside `parent` (the host's view) with the row layout, its rows and the
    // window menu. False when the list window cannot be made (the list is then absent).
    bool Create(HWND parent);
    bool Exists() const { return list_.GetHwnd() != nullptr; }
    CUxNetMonitorListBox& List() { return list_; }

    // Enumerates the windows and rebuilds their records against the process records.
    void Refresh(const PerfRecordRefMap& processRecords, HWND mainWindow);
    // Shows the records: a redraw when their number is unchanged, else a reset of the list.
    void UpdateWindowList();
    const std::vector<CWindowRecord>& Records() const { return catalogue_.GetWindowRecords(); }
    int Count() const { return static_cast<int>(Records().size()); }

    // A notification of the list: fill (1), click (2), right click (7), key (8), row text (9). True
    // when handled.
    bool OnNotify(const NMHDR& header, LPARAM lParam, LRESULT& result);
    // The window menu's commands, on the copy of the record taken at the last click.
    void OnMenuCommand(UINT command);

    // Tries WM_CLOSE (not for a frozen window). A program that answers with a question of its own
    // gets that question brought to the front and the user is told to answer it there; a window
    // that hangs, or stays with nothing asking, gets the offer to close its program.
    void CloseWindowWithConfirm(const CWindowRecord& record);
    // The "Close Program of Window" flow for the program of a record; nothing when it has ended.
    void CloseOwnerProgram(const CWindowRecord& record);

    const CWindowRecord& GetCurrentWindow() const noexcept { return currentWindow_; }
    HMENU GetMenu() const noexcept { return popup_; }
    // The owner column's text: "friendly name（file name）" when the provider knows the file, else
    // the file name. Kept per path while a listed window's program has that path; a path without a
    // friendly name is asked again every kOwnerTextRetryRefreshes refreshes (the provider may know it
    // later).
    const std::wstring& OwnerText(const std::wstring& ownerPath);
    size_t OwnerTextCount() const noexcept { return ownerTexts_.size(); }
    static constexpr int kOwnerTextRetryRefreshes = 30;

private:
    LRESULT FillRow(UxNmListRow& record);
    LRESULT Click(const UxNmListClick& record);
    // The row's menu, at the cursor or, from the keyboard, at `at`.
    LRESULT RightClick(const UxNmListClick& record, std::optional<POINT> at = std::nullopt);
    // Enter switches to the row's window ("Open Window"), Delete is its "Close", the menu keys
    // open its menu at the row.
    LRESULT KeyDown(UxNmListKey& record);
    bool IsClickableRow(int row) const;
    void ShowMenu(std::optional<POINT> at = std::nullopt);
    // Tells the user that the program waits for an answer, then brings its question to the front.
    void TellWaitingForAnswer(const std::wstring& name, const std::wstring& title, HWND question);
    // Whether the record's program still runs under its id (after a fresh sample).
    bool OwnerStillRuns(const CWindowRecord& record);

    ZMainDlg& owner_;
    CWindowCatalogue catalogue_;
    CUxNetMonitorListBox list_;
    base::UniqueMenu menu_;
    HMENU popup_ = nullptr;
    CWindowRecord currentWindow_;
    struct OwnerTextEntry {
        std::wstring text;
        bool friendly = false;
    };
    std::unordered_map<std::wstring, OwnerTextEntry> ownerTexts_;
    // The window of the selected row when the records were last rebuilt: the selection follows it.
    HWND selectedWindow_ = nullptr;
    int selectedRow_ = -1;
    int refreshes_ = 0;
};
