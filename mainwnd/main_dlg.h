// ZMainDlg: the program's main window (layout 103): two tabs, "All Programs" with the live process
// list and "Opened Windows" with the window list, the figures and summary bands, the speed-up
// buttons, its timers, the requests of a second start and the host suite's quit event.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/command_line.h"
#include "base/handle.h"
#include "mainwnd/main_dlg_services.h"
#include "mainwnd/process_list_view.h"
#include "mainwnd/row_facts_prefetch.h"
#include "mainwnd/sort_rules.h"
#include "mainwnd/window_list_view.h"
#include "monitor/perf/collector.h"
#include "monitor/processes/wow64_guard.h"
#include "optimize/speedup_request.h"
#include "uxframework/host/dialog_impl.h"
#include "uxframework/host/round_rect_frame.h"

class CAppContext;
class CDebugLog;
class IShellLauncher;
class IUserPrompt;

class ZMainDlg : public CUxDialogImpl<ZMainDlg>, public CRoundRectFrameHelper<ZMainDlg>, public ISpeedUpHost {
public:
    static constexpr int kLayoutId = 103;

    // Element ids of layout 103.
    enum ElementId : int {
        kCloseButton = 100,
        kDiskIoText = 102,
        kCpuText = 104,
        kMemoryText = 105,
        kProgramCountText = 108,
        kMinimizeButton = 112,
        kNameHeader = 216,
        kCategoryHeader = 217,
        kCpuHeader = 218,
        kMemoryHeader = 219,
        kDiskIoHeader = 220,
        kSortArrow = 222,
        kHideSystemCheck = 223,
        kProductLink = 225,
        kProgramsBand = 801,
        kProgramsList = 802,
        kProgramsFooter = 803,
        kWindowsBand = 804,
        kWindowsList = 805,
        kNoWindowsLine = 806,
        kProgramsTabLink = 807,
        kWindowsTabLink = 808,
        kWindowsFooter = 810,
        kWindowsSpeedUpButton = 811,
        kProgramsSpeedUpButton = 812,
        kProgramsSummary = 813,
        kWindowsSummary = 814,
        kWindowCountText = 815,
        kHostSettingsButton = 816,
    };

    // Timers on the main window.
    enum TimerId : UINT_PTR {
        kProcessListTimer = 2,   // 3 s, programs tab only: refresh, re-sort, rebuild the list
        kFooterLinkTimer = 3,    // 2 s: the footer link's text
        kQuitEventTimer = 4,     // 500 ms: the host suite's quit event
        kSummaryTimer = 5,       // 60 s: the last speed-up's summary
        kSamplingTimer = 6,      // 1 s: processes sampled, opened windows rebuilt
        kStartSpeedUpTimer = 7,  // 2.5 s: the speed-up of run mode 10, once
        kRowFactsTimer = 8,      // shortest period, while rows wait for their facts: a few made per tick
        kFirstPaintTimer = 9,    // once, shortest period (timers come after paints): the work that waits for the first paint
    };
    // How long one tick of kRowFactsTimer spends making facts, at most one process over (ms).
    static constexpr double kRowFactsSliceMs = 4.0;
    // Posted by the thread that makes the first sample's row facts, after each batch.
    static constexpr UINT kRowFactsReadyMessage = WM_APP + 1;
    // While that thread works, kRowFactsTimer leaves the facts to it, unless it delivered nothing
    // for this long (a file that takes long to read): then the ticks make them too (ms).
    static constexpr ULONGLONG kPrefetchPatienceMs = 1000;
    // The "png" skins the window's first paint draws: that thread reads their pictures first.
    static std::vector<std::string_view> FirstPaintSkins();

    // The run mode (2 CPU, 3 memory, 10 memory and the speed-up at start) chooses the first sort.
    explicit ZMainDlg(int runMode, ZMainDlgServices services = {});
    ~ZMainDlg() override;

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The window's keys, before the message reaches the focused window: F5, Ctrl+Tab,
    // Ctrl+Shift+Tab, Ctrl+1 and Ctrl+2 wherever the focus is in the window; the list keys (moving,
    // Enter, Delete, the menu keys, typed text) go to the shown list when the focus is elsewhere in
    // the window.
    bool FilterMessage(MSG* message) override;

    // --- processes ---
    // One sample of the processes: host table, missing paths, "Hide System Programs", sorted rows.
    // Processes not seen before cost no file-system work here: their path lookup, row facts and
    // "Hide System Programs" verdict wait for MakeWaitingRowFacts, and their rows show what the
    // record says meanwhile.
    void RefreshProcesses();
    // One tick of kRowFactsTimer: path lookups, row facts and verdicts of waiting processes, the
    // visible rows first, for about kRowFactsSliceMs; then the rows are sorted and filtered again
    // and, on the programs tab, shown again (keeping the selected and expanded row).
    void MakeWaitingRowFacts();
    // Whether some process still waits for its path lookup, row facts or verdict.
    bool HasWaitingRowFacts() const;
    // What an action on a row needs at once: the path lookup of its process if it waits for one,
    // written into the item too.
    void SettleProcess(CProcessItem& item);
    // Shows processRows in the process list (holding the refresh lock), then sets the refresh guard.
    void RebuildProcessList();
    // The refresh and rebuild of the three-second timer, when the window is visible and no rebuild
    // is under way. `reuseRecentSample`: a sample taken within the last 1.5 s is shown as it is
    // (the timer's case); otherwise a new one is taken (after a user's action).
    void RunProcessListRefresh(bool reuseRecentSample = false);
    // Column c becomes the sort column with its next direction; the arrow moves there.
    void SetSortColumn(int column);
    // Sorts processRows on column c with its current direction.
    void SortProcessRows(int column);
    // The running programs (those shown, and how many "Hide System Programs" hides), CPU, memory
    // and disk I/O figures of the band (a text changes only when its figure is in range).
    void UpdateHeaderFigures();
    // A process that still runs under that id with that instance name (and path, when both are
    // known), after a fresh sample; null when it ended or the id now names another program.
    const CProcessPerfRecord* FindRunningProcess(int32_t processId, const std::wstring& name, const std::wstring& path);

    // --- page ---
    // Shows the element groups of tab t and hides the other's.
    void ShowTab(int tab);
    // The tab links' action: tab t shown with its link marked, the process list's rebuild running
    // only on tab 0, and the keyboard focus on the shown list.
    void SwitchToTab(int tab);
    // The list the shown tab shows (null when it is hidden or absent), and the focus put there (or
    // on the window when there is none).
    HWND ShownList();
    void FocusShownList();
    // F5: a new sample of the processes and the opened windows, shown at once.
    void RefreshNow();
    // Rebuilds the opened windows and their list, then the page around it (UpdateWindowsPage).
    void RefreshWindowsPage();
    // The window's icons (title bar, taskbar, task switcher). Set once the first paint is over: under
    // Wine each one set is turned into a window-manager property, a few milliseconds of the start.
    void SetWindowIcons();
    // The opened windows' first build, their list and its page, once: after the window's first
    // paint (the page is on the other tab), or sooner when something needs them (RefreshWindowsPage).
    void MakeWindowsPage();
    // The count line (815); the list (809) shown when there are opened windows, else the line that
    // says there is nothing to close (806). The tab works either way.
    void UpdateWindowsPage();
    // The speed-up request (buttons 811 / 812, run mode 10, a second start with -ONEKEYSPEEDUP).
    // One that comes while another runs finds its dialog open and does nothing.
    void RequestSpeedUp();
    // A second start's request: to the front, then by wParam 1001 sort by CPU, 1002 by memory,
    // 1003 the speed-up. Waits while a menu, message box or speed-up dialog of this window is open;
    // a speed-up asked for while one runs is dropped.
    void BringToFront(WPARAM request);

    // --- ISpeedUpHost ---
    void RefreshOpenedWindows() override;
    const std::vector<CWindowRecord>& OpenedWindows() const override;
    SpeedUpDialogFlags& DialogFlags() override { return dialogFlags_; }
    void UpdateOptimizeSummary() override;
    std::wstring SettingsPath() const override { return settingsPath_; }
    HWND DialogOwner() const override { return hwnd_; }

    // --- nested modal runs (menus, message boxes, speed-up dialogs) ---
    // While one is open, a second start's request waits and the start-up speed-up is put off;
    // both run once the last one has closed. A quit request closes an open menu at once.
    class ModalScope {
    public:
        explicit ModalScope(ZMainDlg& owner, bool menu = false);
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        ZMainDlg& owner_;
        bool menu_;
    };
    bool InModalRun() const noexcept { return modalDepth_ > 0; }
    // Shows a context menu at the cursor, or at `at` (screen coordinates) when the keyboard asked
    // for it (or through the services); the command comes as WM_COMMAND.
    void TrackMenu(HMENU menu, std::optional<POINT> at = std::nullopt);
    // Where the last menu was shown (screen coordinates).
    POINT LastMenuPosition() const noexcept { return lastMenuPosition_; }

    // --- what the views use ---
    IUserPrompt& Prompt();
    IShellLauncher& Shell();
    CAppContext& Context();
    CDebugLog& Log();
    CWow64Guard& Wow64Guard() noexcept { return wow64Guard_; }
    bool IsWow64() const noexcept { return isWow64_; }
    // Under Wow64, the path the process path cache knows for a process (with mayQuery, one query
    // for an id it does not know yet); empty when it has none.
    std::wstring CachedProcessPath(uint32_t processId, bool mayQuery);
    // The icon of rows without one: the host's default icon, else the system's application icon.
    HICON DefaultRowIcon();

    // --- state, for the views and for tests ---
    int GetSortColumn() const noexcept { return sortColumn_; }
    const SortDirections& GetSortDirections() const noexcept { return sortDirections_; }
    bool IsHidingSystemPrograms() const noexcept { return hideSystem_; }
    // How many processes of the last sample "Hide System Programs" left out.
    int GetHiddenProcessCount() const noexcept { return hiddenCount_; }
    const std::vector<ProcessRow>& GetProcessRows() const noexcept { return processRows_; }
    const PerfRecordRefMap& GetProcessRecords() const noexcept { return processRecords_; }
    CPerfDataCollector& GetCollector() noexcept { return collector_; }
    ZProcessListView& GetProcessView() noexcept { return processView_; }
    ZWindowListView& GetWindowView() noexcept { return windowView_; }
    int GetShownTab() const noexcept { return shownTab_; }
    bool IsStartSpeedUpPending() const noexcept { return startSpeedUp_; }
    HANDLE GetQuitEvent() const noexcept { return quitEvent_.Get(); }
    // Second-start requests held while a modal run is open, oldest first (at most one per kind).
    const std::vector<WPARAM>& PendingRequests() const noexcept { return pendingRequests_; }
    // The summary last written into the rich texts 813 and 814.
    const std::wstring& GetSummaryText() const noexcept { return lastSummary_; }
    const ZMainDlgServices& Services() const noexcept { return services_; }

private:
    bool OnInitDialog();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    bool OnSysCommand(WPARAM command, LRESULT& result);
    bool OnElementClick(int elementId);
    void ForwardWheel(WPARAM wParam, LPARAM lParam);
    void OnQuitRequest();
    void DeferRequest(WPARAM request);
    void LeaveModalRun();
    void SetTabLinks(int tab);
    void ApplyHideSystemPrograms();
    void DropCachesOfEndedProcesses();
    void FillMissingPaths();
    // Every waiting path lookup at once (before the opened windows are built from the records).
    void SettleWaitingPaths();
    bool PathLookupDue(int32_t processId, const CProcessPerfRecord& record);
    void LookUpPath(int32_t processId, CProcessPerfRecord& record);
    // Starts the thread that takes the first sample and makes its row facts (the most memory first).
    void StartRowFactsPrefetch();
    // Takes what that thread delivered: its paths for the lookups, its facts for the list's cache;
    // then the waiting rows are settled at once.
    void OnRowFactsReady();
    // The rows of the current records: "Hide System Programs", the hidden count, names, sort.
    void ArrangeRows();
    void ScheduleRowFacts();
    void SetTextIfChanged(int id, const std::wstring& text, std::wstring& last);
    int64_t Now() const;

    ZMainDlgServices services_;
    CPerfDataCollector collector_;
    PerfRecordRefMap processRecords_;
    std::vector<ProcessRow> processRows_;
    ZProcessListView processView_;
    ZWindowListView windowView_;

    int sortColumn_ = 3;
    SortDirections sortDirections_{kSortNone, kSortNone, kSortNone, kSortNone, kSortNone};
    bool hideSystem_ = false;
    int hiddenCount_ = 0;
    bool startSpeedUp_ = false;
    int shownTab_ = 0;
    bool headerFiguresStale_ = true;  // a sample was taken since the header figures were written
    base::UniqueHandle refreshGuard_;
    std::recursive_mutex refreshLock_;
    base::UniqueHandle quitEvent_;
    CWow64Guard wow64Guard_;
    bool isWow64_ = false;
    std::map<int, std::vector<int>> tabGroups_;
    std::wstring settingsPath_;
    SpeedUpDialogFlags dialogFlags_;

    // Paths looked up for records that had none, by process id: a found path is looked up once per
    // process; a lookup that found nothing again after 2 s, then twice as long each time, up to
    // 5 minutes.
    static constexpr int64_t kFirstPathRetrySeconds = 2;
    static constexpr int64_t kLastPathRetrySeconds = 300;
    struct PathLookup {
        std::wstring name;     // the instance name the lookup was made for
        std::wstring path;     // empty: not found
        int64_t retryAt = 0;   // when a lookup that found nothing is made again (seconds)
        int64_t retryWait = 0;
    };
    std::unordered_map<int32_t, PathLookup> pathLookups_;
    // "Hide System Programs" verdicts by path (ids 0 and 4 are always hidden).
    std::unordered_map<std::wstring, bool> hiddenByPath_;
    // Processes whose path lookup or verdict waits for kRowFactsTimer (the row facts' own list is
    // the cache's).
    std::unordered_set<int32_t> waitingPaths_;
    std::unordered_set<int32_t> waitingVerdicts_;
    bool rowFactsTimerSet_ = false;
    ZRowFactsPrefetch rowFactsPrefetch_;
    // Set by that thread once it has taken the window's first sample (the collector is the UI
    // thread's only after that); whether it did.
    base::UniqueHandle sampled_;
    bool sampleTaken_ = false;
    bool afterStartDone_ = false;  // the first sampling tick's one-time work was done
    // Set at the first sampling tick (or the window's end): the thread of the row facts then does
    // the start-up work that waits for it (when afterwardsOnThread_).
    base::UniqueHandle settled_;
    // Set once the window's first paint is over (or at its end). Under Wow64 the thread's start-up
    // scan of the process paths waits for it: the scan loads WMI's libraries, holding the loader,
    // and keeps the Wine server busy while the window is laid out, shown and painted.
    base::UniqueHandle painted_;
    bool afterwardsOnThread_ = false;
    ULONGLONG prefetchProgressTick_ = 0;  // when the thread started or last delivered
    // Paths that thread found for records without one, by process id, with the instance name they
    // were found for: the next lookup of the process takes them instead of asking the system.
    std::unordered_map<int32_t, std::pair<std::wstring, std::wstring>> prefetchedPaths_;
    bool windowsLackPaths_ = false;  // paths were looked up since the opened windows were built

    // Last texts written, so unchanged figures cause no repaint.
    std::wstring lastProgramCount_, lastCpu_, lastMemory_, lastDiskIo_, lastSummary_, lastWindowCount_, lastFooterLink_;
    int windowListState_ = -1;  // 1 shown, 0 hidden, -1 not set yet
    bool windowsPageMade_ = false;

    ULONGLONG lastSampleTick_ = 0;
    POINT lastMenuPosition_{0, 0};
    int modalDepth_ = 0;
    bool menuOpen_ = false;
    bool speedUpRunning_ = false;
    std::vector<WPARAM> pendingRequests_;
};
