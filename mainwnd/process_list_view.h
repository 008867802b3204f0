// ZProcessListView: the "All Programs" list of the main window (list box 113, rows of layout 200):
// the rows it shows, filling a row from its process, the row's links, the expanded row and the
// process menu with its commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/handle.h"
#include "mainwnd/process_row_facts.h"
#include "mainwnd/sort_rules.h"
#include "monitor/processes/process_item.h"
#include "uxframework/listbox/listbox.h"

class ZMainDlg;

class ZProcessListView {
public:
    static constexpr int kControlId = 113;
    static constexpr unsigned kRowLayoutId = 200;
    static constexpr int kMenuResourceId = 102;
    static constexpr int kRowHeight = 55;
    static constexpr int kExpandedRowHeight = 100;
    // The row height the scroll position is kept with across resets.
    static constexpr int kNominalRowHeight = 50;

    // Process menu commands.
    static constexpr UINT kCloseProgramCommand = 32775;
    static constexpr UINT kOpenDirectoryCommand = 32783;
    static constexpr UINT kPropertiesCommand = 32784;

    // Elements of the row layout.
    enum RowElement : int {
        kRowBackground = 201,
        kExpandedPart = 202,
        kIcon = 204,
        kName = 205,
        kDescription = 206,
        kCpu = 208,
        kMemory = 209,
        kDiskIo = 210,
        kCloseLink = 211,
        kMenuButton = 212,
        kPathText = 213,
        kOpenDirectoryLink = 214,
        kProcessIdText = 215,
    };

    explicit ZProcessListView(ZMainDlg& owner);
    ZProcessListView(const ZProcessListView&) = delete;
    ZProcessListView& operator=(const ZProcessListView&) = delete;

    // Creates the list box inside `parent` (the host's view) with the row layout and the process
    // menu. False when the list window cannot be made (the list is then absent).
    bool Create(HWND parent);
    bool Exists() const { return list_.GetHwnd() != nullptr; }
    CUxNetMonitorListBox& List() { return list_; }

    // Shows these rows in this order: a redraw when their number is unchanged, else a reset that
    // keeps the scroll position. The expanded and the selected row stay with their processes.
    void ShowRows(const std::vector<ProcessRow>& rows);
    // The name a row shows for a record (the program file's name, or the instance name), from the
    // row facts: what the name column sorts on.
    const std::wstring& DisplayNameOf(const CProcessPerfRecord& record);
    // The rows as the list shows them (copies made when they were shown).
    const std::vector<CProcessItem>& ShownRows() const { return shown_; }

    // A notification of the list: fill (1), click (2), measure (3), largest height (4), right click
    // (7), key (8), row text (9). True when handled, with the answer in `result`.
    bool OnNotify(const NMHDR& header, LPARAM lParam, LRESULT& result);
    // The process menu's commands, on the copy taken when the menu opened.
    void OnMenuCommand(UINT command);

    int GetExpandedRow() const noexcept { return expandedRow_; }
    const CProcessItem& GetMenuProcess() const noexcept { return menuProcess_; }
    HMENU GetMenu() const noexcept { return popup_; }
    ZProcessRowCache& Cache() noexcept { return cache_; }
    const ZProcessRowCache& Cache() const noexcept { return cache_; }

private:
    LRESULT FillRow(UxNmListRow& record);
    LRESULT Click(const UxNmListClick& record);
    // The row's menu, at the cursor or, from the keyboard, at `at`.
    LRESULT RightClick(const UxNmListClick& record, std::optional<POINT> at = std::nullopt);
    // Enter expands or collapses the row as a click on it does, Delete is its "Close", the menu
    // keys open its menu at the row.
    LRESULT KeyDown(UxNmListKey& record);
    bool IsClickableRow(int row) const;
    // The facts an action on a row needs, made now when the row still waits for them (its path
    // lookup first, written into the shown row).
    const ProcessRowFacts& SettledFacts(CProcessItem& item);
    void ToggleExpansion(int row);
    void ShowMenuFor(const CProcessItem& item, std::optional<POINT> at = std::nullopt);
    // The "Close" flow for a row or menu item: asks, terminates, refreshes the list; nothing is
    // asked when the process is gone.
    void CloseProgram(const CProcessItem& item);
    // The item with its path as the actions use it (under Wow64 the path cache's, else its own).
    CProcessItem WithActionPath(const CProcessItem& item);
    std::wstring ResolvePath(const CProcessItem& item);
    // Runs file-system work with the Wow64 redirection off (under Wow64), and on again after it.
    // Never around a message loop or a shell icon request.
    void WithFileSystem(const std::function<void()>& work);

    ZMainDlg& owner_;
    CUxNetMonitorListBox list_;
    base::UniqueMenu menu_;
    HMENU popup_ = nullptr;  // first popup of menu_
    std::vector<CProcessItem> shown_;
    int expandedRow_ = -1;
    // The row state (0 collapsed, 1 expanded) whose positions the template holds; -1 none yet.
    int templateState_ = -1;
    int32_t expandedProcessId_ = -1;
    CProcessItem menuProcess_;
    ZProcessRowCache cache_;
    base::UniqueMemoryDc measureDc_;
};
