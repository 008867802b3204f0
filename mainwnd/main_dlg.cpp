#include "mainwnd/main_dlg.h"

#include <windowsx.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "app/debug_log.h"
#include "app/ini_file.h"
#include "app/single_instance.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "base/startup_trace.h"
#include "mainwnd/flow_tray.h"
#include "mainwnd/optimize_summary.h"
#include "mainwnd/product_page.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/host_suite/contacts.h"
#include "monitor/host_suite/float_window_probe.h"
#include "monitor/host_suite/quit_event.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/paths/process_path.h"
#include "monitor/processes/process_actions.h"
#include "uxframework/elements/notify.h"
#include "uxframework/host/common_controls.h"
#include "uxframework/host/skinned_menu.h"
#include "uxframework/listbox/listbox_keys.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/skin_pool.h"

namespace {

constexpr UINT kProcessListPeriodMs = 3000;
constexpr UINT kFooterLinkPeriodMs = 2000;
constexpr UINT kQuitEventPeriodMs = 500;
constexpr UINT kSummaryPeriodMs = 60000;
constexpr UINT kSamplingPeriodMs = 1000;
constexpr UINT kStartSpeedUpDelayMs = 2500;
// A sample younger than this is shown by the three-second rebuild as it is.
constexpr ULONGLONG kRecentSampleMs = 1500;

constexpr int kFooterLinkString = 52;
constexpr int kProgramCountString = 512;
constexpr int kCpuUsageString = 513;
constexpr int kMemoryUsageString = 514;
constexpr int kDiskIoString = 515;
constexpr int kWindowCountString = 525;
constexpr int kProgramsShownAndHiddenString = 650;
constexpr int kCloseTipString = 533;
constexpr int kMinimizeTipString = 543;
constexpr int kSpeedUpTipString = 544;

constexpr WPARAM kMinimizeCommand = 0xF022;

// The window's own icons, big and small, from the executable's resources at the system's sizes
// (shared: the system keeps them).
constexpr int kBigIconId = 100;
constexpr int kSmallIconId = 101;
HICON LoadWindowIcon(int id, int sizeMetric) {
    const int size = ::GetSystemMetrics(sizeMetric);
    return static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
}

std::wstring TableText(int id) {
    const wchar_t* text = UxString::Get(id);
    return text ? text : L"";
}

// The instance name without the "#n" the performance data adds to repeated names.
std::wstring BaseInstanceName(const std::wstring& name) {
    const size_t hash = name.find(L'#');
    return hash == std::wstring::npos ? name : name.substr(0, hash);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool InPercentRange(double value) { return value >= 0.0 && value <= 100.0; }

// String 515 with the rate in place of its one "%I64u" (the table text is never a printf format).
std::wstring FormatDiskIoText(uint64_t rate) {
    std::wstring text = TableText(kDiskIoString);
    const size_t at = text.find(L"%I64u");
    if (at != std::wstring::npos) text.replace(at, 5, std::to_wstring(rate));
    return text;
}

}  // namespace

// ------------------------------------------------------------------------------- construction

ZMainDlg::ZMainDlg(int runMode, ZMainDlgServices services)
    : CUxDialogImpl<ZMainDlg>(kLayoutId),
      services_(std::move(services)),
      processView_(*this),
      windowView_(*this, services_.windowUsageMapping.empty() ? std::wstring(host_suite::kWindowUsageTableMapping)
                                                              : services_.windowUsageMapping) {
    sortColumn_ = runMode == kRunModeSpeedUpAtStart ? 3 : runMode;
    if (sortColumn_ < 0 || sortColumn_ >= kSortColumnCount) sortColumn_ = 3;
    startSpeedUp_ = runMode == kRunModeSpeedUpAtStart;
    refreshGuard_.Reset(::CreateEventW(nullptr, FALSE, TRUE, nullptr));
    settingsPath_ = services_.settingsPath.empty() ? VellumIniPath() : services_.settingsPath;
    // The first rows' facts are made while the window is built.
    StartRowFactsPrefetch();
}

ZMainDlg::~ZMainDlg() {
    // The thread of the row facts may still be taking the first sample with the collector.
    if (sampled_) ::WaitForSingleObject(sampled_.Get(), INFINITE);
    // It ends after its work, not held by a window that never painted or settled.
    if (painted_) ::SetEvent(painted_.Get());
    if (settled_) ::SetEvent(settled_.Get());
    // The window goes first, while the views it notifies still exist.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

IUserPrompt& ZMainDlg::Prompt() { return services_.prompt ? *services_.prompt : MessageBoxPrompt(); }
IShellLauncher& ZMainDlg::Shell() { return services_.shell ? *services_.shell : SystemShell(); }
CAppContext& ZMainDlg::Context() { return services_.context ? *services_.context : CAppContext::GetInstance(); }
CDebugLog& ZMainDlg::Log() { return CDebugLog::GetInstance(); }

std::wstring ZMainDlg::CachedProcessPath(uint32_t processId, bool mayQuery) {
    if (services_.cachedProcessPath) return services_.cachedProcessPath(processId, mayQuery);
    CProcessPathCache& cache = CProcessPathCache::GetInstance();
    if (mayQuery) return cache.GetPathById(processId);
    std::wstring path;
    return cache.Lookup(processId, path) ? path : std::wstring();
}

HICON ZMainDlg::DefaultRowIcon() {
    if (HICON icon = Context().DefaultIcon()) return icon;
    // Without the host suite's icon, the system's (shared, never destroyed).
    return ::LoadIconW(nullptr, IDI_APPLICATION);
}

int64_t ZMainDlg::Now() const { return services_.clock ? services_.clock() : static_cast<int64_t>(std::time(nullptr)); }

// ------------------------------------------------------------------------------- message map

bool ZMainDlg::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    ProcessFrameMessage(message, wParam, lParam, result);

    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->idFrom == static_cast<UINT_PTR>(CUxDialogView::kControlId) &&
            header->code == UXN_CLICK) {
            const auto* click = reinterpret_cast<const UxNmItemClick*>(lParam);
            if (OnElementClick(click->itemId)) {
                result = 0;
                return true;
            }
        }
    }

    if (CUxDialogImpl<ZMainDlg>::ProcessMessage(message, wParam, lParam, result)) return true;

    switch (message) {
        case WM_INITDIALOG:
            result = OnInitDialog() ? TRUE : FALSE;
            return true;
        case WM_TIMER:
            OnTimer(wParam);
            result = 0;
            return true;
        case WM_DESTROY:
            OnDestroy();
            return false;
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam, result);
        case kMsgActivate:
            BringToFront(wParam);
            result = 0;
            return true;
        case kRowFactsReadyMessage:
            OnRowFactsReady();
            result = 0;
            return true;
        case WM_ACTIVATE:
            // The keyboard starts in the shown list (a minimised window keeps no focus).
            if (LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0) return false;
            FocusShownList();
            result = 0;
            return true;
        case WM_MOUSEWHEEL:
            ForwardWheel(wParam, lParam);
            return false;
        case WM_COMMAND: {
            // After the end of the run was asked for, no command starts anything new.
            if (IsEnding() || lParam != 0) return false;
            const UINT command = LOWORD(wParam);
            if (command == ZProcessListView::kCloseProgramCommand ||
                command == ZProcessListView::kOpenDirectoryCommand || command == ZProcessListView::kPropertiesCommand) {
                processView_.OnMenuCommand(command);
            } else if (command == ZWindowListView::kCloseWindowCommand ||
                       command == ZWindowListView::kOpenWindowCommand ||
                       command == ZWindowListView::kCloseProgramCommand) {
                windowView_.OnMenuCommand(command);
            }
            return false;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header == nullptr) return false;
            if (header->idFrom == static_cast<UINT_PTR>(ZProcessListView::kControlId)) {
                return processView_.OnNotify(*header, lParam, result);
            }
            if (header->idFrom == static_cast<UINT_PTR>(ZWindowListView::kControlId)) {
                return windowView_.OnNotify(*header, lParam, result);
            }
            return false;
        }
        default:
            return false;
    }
}

// ------------------------------------------------------------------------------- start-up

bool ZMainDlg::OnInitDialog() {
    CSingleInstanceGuard::GetInstance().PublishMainWindow(hwnd_);

    const std::wstring quitName =
        services_.quitEventName.empty() ? std::wstring(host_suite::kQuitEvent) : services_.quitEventName;
    quitEvent_ = CreateHostQuitEvent(quitName, Log());

    if (services_.ensureHostTray) ZFlowTray().EnsureHostTrayRunning();

    if (services_.initWow64) {
        services_.initWow64(wow64Guard_);
    } else {
        wow64Guard_.Init();
    }
    isWow64_ = wow64Guard_.IsWow64();
    if (sampled_) {
        // The thread of the row facts takes the first sample meanwhile.
        ::WaitForSingleObject(sampled_.Get(), INFINITE);
        sampled_.Reset();
    }
    if (sampleTaken_) {
        // That sample stands for the first refresh's own.
    } else if (services_.perfSource) {
        collector_.Init(services_.perfSource());
    } else {
        collector_.Init();
    }
    base::StartupMark("init: first sample there");

    if (isWow64_ && !services_.cachedProcessPath && !afterwardsOnThread_) {
        // Fills the path cache once; never waited for.
        base::UniqueHandle scan(::CreateThread(nullptr, 0, ProcessPathScanThread, nullptr, 0, nullptr));
    }

    // Ascending now, so that choosing the column makes the first sort descending.
    sortDirections_[static_cast<size_t>(sortColumn_)] = kSortAscending;
    SetSortColumn(sortColumn_);

    // The figures start at zero; a disk rate of zero never replaces the text later.
    SetTextIfChanged(kDiskIoText, FormatDiskIoText(0), lastDiskIo_);

    // What rows take from the disk is made on the thread of the row facts, or, for what it does not
    // make, after the first rows are painted, a few at a time.
    processView_.Cache().SetDeferred(true);
    RefreshProcesses();
    rowFactsPrefetch_.Attach(hwnd_, kRowFactsReadyMessage);

    processView_.Create(GetView().GetHwnd());
    base::StartupMark("init: rows made");
    RebuildProcessList();

    ::SetTimer(hwnd_, kProcessListTimer, kProcessListPeriodMs, nullptr);

    // Tooltips of the title-bar and speed-up buttons, from the string table.
    for (const auto& tip :
         {std::make_pair(kMinimizeButton, kMinimizeTipString), std::make_pair(kCloseButton, kCloseTipString),
          std::make_pair(kProgramsSpeedUpButton, kSpeedUpTipString),
          std::make_pair(kWindowsSpeedUpButton, kSpeedUpTipString)}) {
        SetElementAttribute(tip.first, "tip", base::WideToUtf8(TableText(tip.second)));
    }

    ProbeFloatWindowService();
    // The footer link opens the product page through the framework, which opens web addresses only.
    SetElementAttribute(kProductLink, "href", base::WideToUtf8(kProductPageAddress));
    SetTextIfChanged(kProductLink, TableText(kFooterLinkString), lastFooterLink_);

    ::SetTimer(hwnd_, kFooterLinkTimer, kFooterLinkPeriodMs, nullptr);
    ::SetTimer(hwnd_, kQuitEventTimer, kQuitEventPeriodMs, nullptr);

    tabGroups_ = {
        {0, {kProgramsBand, kProgramsList, kProgramsFooter}},
        {1, {kWindowsBand, kWindowsList, kWindowsFooter, kWindowsSpeedUpButton}},
    };
    ShowTab(0);
    SetTabLinks(0);

    // Once the first paint is over: the window's icons, the opened windows' page (on the other tab)
    // and the work held back for it.
    ::SetTimer(hwnd_, kFirstPaintTimer, USER_TIMER_MINIMUM, nullptr);
    ::SetTimer(hwnd_, kStartSpeedUpTimer, kStartSpeedUpDelayMs, nullptr);
    ::SetTimer(hwnd_, kSamplingTimer, kSamplingPeriodMs, nullptr);
    ::SetTimer(hwnd_, kSummaryTimer, kSummaryPeriodMs, nullptr);

    base::StartupMark("init: done");
    UpdateOptimizeSummary();
    return true;
}

// ------------------------------------------------------------------------------- timers

void ZMainDlg::OnTimer(UINT_PTR id) {
    if (id == kFirstPaintTimer) {
        // Also for a window never shown: nothing then waits to be painted.
        ::KillTimer(hwnd_, kFirstPaintTimer);
        SetWindowIcons();
        MakeWindowsPage();
        base::StartupMark("first-paint work done");
        if (painted_) ::SetEvent(painted_.Get());
        return;
    }
    if (!::IsWindowVisible(hwnd_)) return;
    switch (id) {
        case kProcessListTimer:
            RunProcessListRefresh(true);
            break;
        case kFooterLinkTimer:
            SetTextIfChanged(kProductLink, TableText(kFooterLinkString), lastFooterLink_);
            break;
        case kQuitEventTimer:
            if (quitEvent_ && ::WaitForSingleObject(quitEvent_.Get(), 0) == WAIT_OBJECT_0) {
                ::ResetEvent(quitEvent_.Get());
                OnQuitRequest();
            }
            break;
        case kSummaryTimer:
            UpdateOptimizeSummary();
            break;
        case kSamplingTimer: {
            const bool hadCpuUsage = collector_.HasCpuUsage();
            RefreshProcesses();
            // The header is written when rows are filled; the CPU figure, which the first sample
            // cannot give, shows as soon as the second one has it.
            if (!hadCpuUsage && collector_.HasCpuUsage() && shownTab_ == 0) UpdateHeaderFigures();
            // The opened windows show on their own tab only; the speed-up request and a switch to
            // that tab rebuild them when they need them.
            if (shownTab_ == 1) RefreshWindowsPage();
            DropCachesOfEndedProcesses();
            if (!afterStartDone_) {
                base::StartupTraceWrite();
                afterStartDone_ = true;
                if (afterwardsOnThread_) {
                    ::SetEvent(settled_.Get());  // the thread of the row facts does the rest
                } else {
                    // Tooltips need the common controls once the pointer comes: loaded now, off
                    // this thread, well after the first paint.
                    UxPrepareCommonControls();
                    if (services_.afterStart) services_.afterStart();
                }
            }
            break;
        }
        case kRowFactsTimer:
            // The first sample's facts come from their thread; the ticks wait for it unless it
            // has stopped delivering.
            if (rowFactsPrefetch_.Running() && ::GetTickCount64() - prefetchProgressTick_ < kPrefetchPatienceMs) break;
            MakeWaitingRowFacts();
            break;
        case kStartSpeedUpTimer:
            // A speed-up the user started meanwhile stands for this one (its request would find
            // the dialog open). Otherwise put off while a menu or a message box is open.
            if (!startSpeedUp_ || speedUpRunning_) {
                startSpeedUp_ = false;
                ::KillTimer(hwnd_, kStartSpeedUpTimer);
            } else if (!InModalRun()) {
                startSpeedUp_ = false;
                ::KillTimer(hwnd_, kStartSpeedUpTimer);
                RequestSpeedUp();
            }
            break;
        default:
            break;
    }
}

void ZMainDlg::OnQuitRequest() {
    EndModal(0);
    // An open menu or speed-up dialog would hold the run until the user closes it: they are closed
    // at once (a checklist run is stopped as by its close button). An open message box ends the
    // run when it is answered.
    if (menuOpen_) ::EndMenu();
    CloseOpenSpeedUpDialogs();
}

void ZMainDlg::RunProcessListRefresh(bool reuseRecentSample) {
    if (!::IsWindowVisible(hwnd_)) return;
    // Rebuilds run on this thread only: the guard is clear only while one is under way, when this
    // call came from inside it. Waiting would not change that, so it is not waited for.
    if (::WaitForSingleObject(refreshGuard_.Get(), 0) != WAIT_OBJECT_0) return;
    // The one-second sampling has just taken the rows; another sample moments later would cost as
    // much again and give rates over a sliver of time.
    if (!reuseRecentSample || ::GetTickCount64() - lastSampleTick_ >= kRecentSampleMs) RefreshProcesses();
    RebuildProcessList();
}

// ------------------------------------------------------------------------------- processes

void ZMainDlg::RefreshProcesses() {
    processRows_.clear();
    if (sampleTaken_) {
        sampleTaken_ = false;  // taken on the thread of the row facts, moments ago
    } else {
        collector_.Refresh();
    }
    lastSampleTick_ = ::GetTickCount64();
    headerFiguresStale_ = true;
    processRecords_ = collector_.GetRecordRefs();
    processRows_.reserve(processRecords_.size());
    for (const auto& entry : processRecords_) processRows_.push_back(ProcessRow{entry.first, entry.second, {}});

    const std::wstring& mapping = services_.processTableMapping;
    ApplyHostProcessTable(processRecords_, mapping.empty() ? host_suite::kProcessTableMapping : mapping.c_str());
    FillMissingPaths();
    ArrangeRows();
    ScheduleRowFacts();
}

void ZMainDlg::ArrangeRows() {
    processRows_.clear();
    processRows_.reserve(processRecords_.size());
    for (const auto& entry : processRecords_) processRows_.push_back(ProcessRow{entry.first, entry.second, {}});
    if (hideSystem_) ApplyHideSystemPrograms();
    hiddenCount_ = static_cast<int>(processRecords_.size() - std::min(processRecords_.size(), processRows_.size()));
    for (ProcessRow& row : processRows_) {
        if (row.record != nullptr) row.displayName = processView_.DisplayNameOf(*row.record);
    }
    SortProcessRows(sortColumn_);
}

bool ZMainDlg::HasWaitingRowFacts() const {
    return !waitingPaths_.empty() || (hideSystem_ && !waitingVerdicts_.empty()) ||
           !processView_.Cache().Waiting().empty();
}

void ZMainDlg::ScheduleRowFacts() {
    if (!hwnd_) return;
    const bool waiting = HasWaitingRowFacts();
    if (waiting == rowFactsTimerSet_) return;
    if (waiting) {
        // A timer rather than a posted message: WM_TIMER comes after WM_PAINT, so the rows are
        // painted with what they have before the first facts are made.
        ::SetTimer(hwnd_, kRowFactsTimer, USER_TIMER_MINIMUM, nullptr);
    } else {
        ::KillTimer(hwnd_, kRowFactsTimer);
    }
    rowFactsTimerSet_ = waiting;
}

void ZMainDlg::MakeWaitingRowFacts() {
    ZProcessRowCache& cache = processView_.Cache();
    // The visible rows first, then the list's order, then every other record.
    std::vector<int32_t> order;
    const std::vector<CProcessItem>& shown = processView_.ShownRows();
    if (processView_.Exists() && shownTab_ == 0) {
        HWND list = processView_.List().GetHwnd();
        RECT client{};
        ::GetClientRect(list, &client);
        const int top = std::max(0, static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0)));
        const int visible = (client.bottom - client.top) / ZProcessListView::kRowHeight + 2;
        for (int row = top; row < top + visible && static_cast<size_t>(row) < shown.size(); ++row) {
            order.push_back(shown[static_cast<size_t>(row)].GetProcessId());
        }
    }
    for (const ProcessRow& row : processRows_) order.push_back(row.processId);
    for (const auto& entry : processRecords_) order.push_back(entry.first);

    LARGE_INTEGER frequency{}, start{}, now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    bool changed = false;
    bool outOfTime = false;
    for (int32_t id : order) {
        const auto found = processRecords_.find(id);
        if (found == processRecords_.end() || found->second == nullptr) continue;
        CProcessPerfRecord& record = *found->second;
        bool worked = false;
        if (waitingPaths_.erase(id) != 0) {
            if (record.GetPath().empty() && PathLookupDue(id, record)) LookUpPath(id, record);
            worked = true;
            windowsLackPaths_ = true;
        }
        const CProcessItem item(record);
        if (cache.Waiting().count(id) != 0) {
            cache.MakeFacts(item);
            worked = true;
        }
        if (waitingVerdicts_.erase(id) != 0 && hideSystem_ && !hiddenByPath_.count(record.GetPath())) {
            hiddenByPath_.emplace(record.GetPath(), IsHiddenSystemProgram(item, Context(), Log()));
            worked = true;
        }
        if (!worked) continue;
        changed = true;
        ::QueryPerformanceCounter(&now);
        if (static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart) >=
            kRowFactsSliceMs) {
            outOfTime = true;
            break;
        }
    }
    if (!outOfTime) {
        // What still waits belongs to processes that ended (or verdicts nobody needs now).
        std::vector<int32_t> gone;
        for (int32_t id : cache.Waiting()) {
            if (!processRecords_.count(id)) gone.push_back(id);
        }
        if (!gone.empty()) cache.Retain([&gone](int32_t id) { return std::find(gone.begin(), gone.end(), id) == gone.end(); });
        waitingPaths_.clear();
        waitingVerdicts_.clear();
    }
    if (changed) {
        // Names, paths and verdicts move rows: the order and the hidden rows follow them.
        ArrangeRows();
        headerFiguresStale_ = true;
        if (shownTab_ == 0 && ::IsWindowVisible(hwnd_) && ::WaitForSingleObject(refreshGuard_.Get(), 0) == WAIT_OBJECT_0) {
            RebuildProcessList();
        }
    }
    if (windowsLackPaths_ && waitingPaths_.empty()) {
        // The opened windows were built before these paths were known: their programs' files
        // are named now. On the programs tab nothing of them shows; the switch rebuilds them.
        windowsLackPaths_ = false;
        if (shownTab_ == 1) RefreshWindowsPage();
    }
    ScheduleRowFacts();
}

void ZMainDlg::SettleProcess(CProcessItem& item) {
    const int32_t id = item.GetProcessId();
    const auto found = processRecords_.find(id);
    if (found == processRecords_.end() || found->second == nullptr) return;
    CProcessPerfRecord& record = *found->second;
    if (waitingPaths_.erase(id) != 0 && record.GetPath().empty() && PathLookupDue(id, record)) LookUpPath(id, record);
    if (item.GetPath().empty() && BaseInstanceName(item.GetName()) == BaseInstanceName(record.GetName())) {
        item.SetPath(record.GetPath());
    }
}

void ZMainDlg::SettleWaitingPaths() {
    if (waitingPaths_.empty()) return;
    std::unordered_set<int32_t> waiting;
    waiting.swap(waitingPaths_);
    for (int32_t id : waiting) {
        const auto found = processRecords_.find(id);
        if (found == processRecords_.end() || found->second == nullptr) continue;
        if (found->second->GetPath().empty() && PathLookupDue(id, *found->second)) LookUpPath(id, *found->second);
    }
    ScheduleRowFacts();
}

bool ZMainDlg::PathLookupDue(int32_t processId, const CProcessPerfRecord& record) {
    const auto found = pathLookups_.find(processId);
    return found == pathLookups_.end() || found->second.name != record.GetName() ||
           (found->second.path.empty() && Now() >= found->second.retryAt);
}

void ZMainDlg::LookUpPath(int32_t processId, CProcessPerfRecord& record) {
    auto found = pathLookups_.find(processId);
    const bool changed = found == pathLookups_.end() || found->second.name != record.GetName();
    const int64_t now = Now();
    if (changed || (found->second.path.empty() && now >= found->second.retryAt)) {
        // A found path is kept for the life of the process. A lookup that found nothing (WMI
        // answered late under load, the process was still starting) is made again later, less
        // often each time, so a process that never answers costs little.
        std::wstring path;
        const auto prefetched = prefetchedPaths_.find(processId);
        if (prefetched != prefetchedPaths_.end()) {
            if (prefetched->second.first == record.GetName()) path = prefetched->second.second;
            prefetchedPaths_.erase(prefetched);
        }
        if (path.empty() && !FindProcessPath(static_cast<uint32_t>(processId), record.GetName(), path)) {
            path = CachedProcessPath(static_cast<uint32_t>(processId), true);
        }
        PathLookup lookup;
        if (!changed) lookup = found->second;
        lookup.name = record.GetName();
        lookup.path = std::move(path);
        if (lookup.path.empty()) {
            lookup.retryWait =
                lookup.retryWait == 0 ? kFirstPathRetrySeconds : std::min(lookup.retryWait * 2, kLastPathRetrySeconds);
            lookup.retryAt = now + lookup.retryWait;
        }
        found = pathLookups_.insert_or_assign(processId, std::move(lookup)).first;
    }
    if (!found->second.path.empty()) record.SetPath(found->second.path);
}

std::vector<std::string_view> ZMainDlg::FirstPaintSkins() {
    // The title bar's buttons, the figures band's badge and speed-up button, the sort arrow, the
    // "Hide System Programs" box and the rows' settings button.
    return {"closebtn", "minbtn", "btn_onekey_speedup", "mainbadge", "listsort", "listcheck", "netsetting"};
}

void ZMainDlg::StartRowFactsPrefetch() {
    // The system's processes only: a test's data source names processes of its own.
    if (!services_.prefetchRowFacts || services_.perfSource) return;
    ZRowFactsPrefetch::Job job;
    // The thread takes the window's first sample (the collector's start and its first query are a
    // good part of the start-up) while the window is built, then makes the facts of its processes.
    sampled_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!sampled_) return;
    const HANDLE sampled = sampled_.Get();
    job.sample = [this, sampled] {
        // The window's own collector takes its first sample here, on the thread; the UI thread
        // touches it only once the event is set (OnInitDialog waits for it).
        std::vector<PrefetchProcess> processes;
        sampleTaken_ = SUCCEEDED(collector_.Init());
        if (sampleTaken_) {
            collector_.Refresh();
            for (const auto& entry : collector_.GetRecordRefs()) {
                if (entry.second != nullptr) processes.emplace_back(*entry.second);
            }
        }
        base::StartupMark("thread: sampled");
        ::SetEvent(sampled);
        // The most memory first: the list's first rows (its sort at start) are in the first batch.
        std::stable_sort(processes.begin(), processes.end(), [](const PrefetchProcess& a, const PrefetchProcess& b) {
            return a.record.GetWorkingSet() > b.record.GetWorkingSet();
        });
        return processes;
    };
    // The pictures of the window's first paint are read here while the window is built (the first
    // one loads GDI+'s decoders), so its layout, which measures them, and its first paint find them
    // read. Under Wow64 the version reads of some programs' files load the common controls library
    // with the file-system redirection off, holding the loader (and the window being built) for
    // tens of milliseconds: loaded first, as usual.
    job.prepare = [pictures = UxSkinPool::PictureIds(FirstPaintSkins()), dpi = UxSystemDpi()] {
        if (pictures.empty()) {
            UxWarmPictureDecoder();
        } else {
            UxPngPool::Instance().Prefetch(pictures, dpi);
        }
        base::StartupMark("thread: pictures read");
        BOOL wow64 = FALSE;
        if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) UxEnsureCommonControls();
    };
    // The host suite's context (and its library) stays the UI thread's.
    job.defaultIcon = [icon = DefaultRowIcon()] { return icon; };
    job.initWow64 = services_.initWow64;
    // Under Wow64 the facts' file is the one the path cache knows, as for the rows.
    if (!services_.cachedProcessPath) job.knownPath = [](uint32_t processId) {
        std::wstring path;
        return CProcessPathCache::GetInstance().Lookup(processId, path) ? path : std::wstring();
    };
    // Afterwards the same thread fills the Wow64 path cache (the start-up scan) once the window's
    // first paint is over and, once the window has settled (its first sampling tick, or its end),
    // loads the common controls and runs the owner's start-up work: no other thread is started for
    // them. The thread waits on copies of the events, which stay valid if the window goes first.
    settled_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    painted_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto gateOf = [](const base::UniqueHandle& event) {
        HANDLE gate = nullptr;
        if (event) {
            ::DuplicateHandle(::GetCurrentProcess(), event.Get(), ::GetCurrentProcess(), &gate, SYNCHRONIZE, FALSE, 0);
        }
        return std::make_shared<base::UniqueHandle>(gate);
    };
    auto settledGate = gateOf(settled_);
    auto paintedGate = gateOf(painted_);
    if (*settledGate && *paintedGate) {
        job.afterwards = [settledGate, paintedGate, afterStart = services_.afterStart,
                          scan = !services_.cachedProcessPath] {
            BOOL wow64 = FALSE;
            if (scan && ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
                ::WaitForSingleObject(paintedGate->Get(), INFINITE);
                ProcessPathScanThread(nullptr);
            }
            ::WaitForSingleObject(settledGate->Get(), INFINITE);
            UxEnsureCommonControls();
            if (afterStart) afterStart();
        };
    }
    const bool afterwards = static_cast<bool>(job.afterwards);
    if (rowFactsPrefetch_.Start(std::move(job))) {
        prefetchProgressTick_ = ::GetTickCount64();
        afterwardsOnThread_ = afterwards;
    } else {
        sampled_.Reset();  // the window takes its first sample itself
    }
}

void ZMainDlg::OnRowFactsReady() {
    std::vector<std::unique_ptr<RowFactsBatch>> batches = rowFactsPrefetch_.Take();
    base::StartupMark("row facts adopted");
    if (batches.empty()) return;
    prefetchProgressTick_ = ::GetTickCount64();
    ZProcessRowCache& cache = processView_.Cache();
    const auto sameProcess = [this](int32_t processId, const std::wstring& name) {
        const auto running = processRecords_.find(processId);
        return running != processRecords_.end() && running->second != nullptr && running->second->GetName() == name;
    };
    for (std::unique_ptr<RowFactsBatch>& batch : batches) {
        // Facts of processes this window's sample does not show under that id and name are dropped.
        for (auto it = batch->facts.begin(); it != batch->facts.end();) {
            it = sameProcess(it->first, it->second.name) ? std::next(it) : batch->facts.erase(it);
        }
        for (const PrefetchProcess& process : batch->processes) {
            if (!process.pathFound) continue;
            // Only for records still without a path (their lookup has not been made meanwhile).
            const CProcessPerfRecord& record = process.record;
            if (!sameProcess(record.GetProcessId(), record.GetName()) ||
                !processRecords_.at(record.GetProcessId())->GetPath().empty()) {
                continue;
            }
            prefetchedPaths_[record.GetProcessId()] = {record.GetName(), record.GetPath()};
        }
        cache.Adopt(std::move(batch->facts), std::move(batch->icons));
    }
    // The paths and verdicts of the rows now, rather than at the next tick: the rows change once.
    if (HasWaitingRowFacts()) MakeWaitingRowFacts();
}

void ZMainDlg::FillMissingPaths() {
    const bool deferred = processView_.Cache().IsDeferred();
    for (ProcessRow& row : processRows_) {
        CProcessPerfRecord* record = row.record;
        if (record == nullptr || row.processId == 0 || row.processId == 4 || !record->GetPath().empty()) continue;
        if (deferred && PathLookupDue(row.processId, *record)) {
            // Asked for later, a few at a time: the rows show meanwhile.
            waitingPaths_.insert(row.processId);
            continue;
        }
        LookUpPath(row.processId, *record);
    }
    // Lookups of processes that ended go, once they clearly outnumber the running ones.
    if (pathLookups_.size() > processRecords_.size() + 64) {
        for (auto it = pathLookups_.begin(); it != pathLookups_.end();) {
            it = processRecords_.count(it->first) ? std::next(it) : pathLookups_.erase(it);
        }
    }
}

void ZMainDlg::DropCachesOfEndedProcesses() {
    // After both lists were rebuilt, outside painting: what the shared caches keep for programs
    // that ended goes, so thousands of short-lived programs do not pile up icons and answers.
    ::DropCachesOfEndedProcesses(processRecords_);
    if (hiddenByPath_.size() > processRecords_.size() + 64) {
        std::unordered_set<std::wstring> livePaths;
        for (const auto& entry : processRecords_) {
            if (entry.second != nullptr) livePaths.insert(entry.second->GetPath());
        }
        for (auto it = hiddenByPath_.begin(); it != hiddenByPath_.end();) {
            it = livePaths.count(it->first) ? std::next(it) : hiddenByPath_.erase(it);
        }
    }
}

void ZMainDlg::ApplyHideSystemPrograms() {
    std::vector<ProcessRow> kept;
    kept.reserve(processRows_.size());
    for (const ProcessRow& row : processRows_) {
        if (row.record == nullptr) continue;
        bool hidden = row.processId == 0 || row.processId == 4;
        if (!hidden) {
            const std::wstring& path = row.record->GetPath();
            auto found = hiddenByPath_.find(path);
            if (found == hiddenByPath_.end() && processView_.Cache().IsDeferred()) {
                // Shown until its verdict is made (after its path lookup).
                waitingVerdicts_.insert(row.processId);
                kept.push_back(row);
                continue;
            }
            if (waitingPaths_.count(row.processId) != 0) {
                // The verdict of an empty path says nothing about this process yet.
                waitingVerdicts_.insert(row.processId);
                kept.push_back(row);
                continue;
            }
            if (found == hiddenByPath_.end()) {
                found = hiddenByPath_.emplace(path, IsHiddenSystemProgram(CProcessItem(*row.record), Context(), Log()))
                            .first;
            }
            hidden = found->second;
        }
        if (!hidden) kept.push_back(row);
    }
    processRows_ = std::move(kept);
}

void ZMainDlg::RebuildProcessList() {
    {
        std::lock_guard<std::recursive_mutex> lock(refreshLock_);
        processView_.ShowRows(processRows_);
    }
    ::SetEvent(refreshGuard_.Get());
}

void ZMainDlg::SetSortColumn(int column) {
    if (!ChooseSortColumn(sortDirections_, column)) return;
    sortColumn_ = column;
    ShowElement(kSortArrow, true);
    SetElementAttribute(kSortArrow, "pos", SortArrowPosition(column));
    SetElementIntAttribute(kSortArrow, "sub", sortDirections_[static_cast<size_t>(column)]);
}

void ZMainDlg::SortProcessRows(int column) {
    if (column < 0 || column >= kSortColumnCount) return;
    SortRowsByColumn(processRows_, column, sortDirections_[static_cast<size_t>(column)]);
}

const CProcessPerfRecord* ZMainDlg::FindRunningProcess(int32_t processId, const std::wstring& name,
                                                       const std::wstring& path) {
    RefreshProcesses();
    const auto found = processRecords_.find(processId);
    if (found == processRecords_.end() || found->second == nullptr) return nullptr;
    const CProcessPerfRecord& record = *found->second;
    if (!name.empty() && BaseInstanceName(record.GetName()) != BaseInstanceName(name)) return nullptr;
    if (!path.empty() && !record.GetPath().empty() && !SamePath(path, record.GetPath())) return nullptr;
    return &record;
}

void ZMainDlg::SetTextIfChanged(int id, const std::wstring& text, std::wstring& last) {
    if (text == last) return;
    if (SetElementText(id, text)) last = text;
}

void ZMainDlg::UpdateHeaderFigures() {
    // Rows are filled many times per sample (every repaint, hover included); the figures change
    // only with a new sample.
    if (!headerFiguresStale_) return;
    headerFiguresStale_ = false;
    // With "Hide System Programs" the figure is what the list shows, and the hidden ones are named.
    const int count = collector_.GetProcessCount();
    const int hidden = std::min(hiddenCount_, count);
    SetTextIfChanged(kProgramCountText,
                     hidden > 0 ? FormatTableString(kProgramsShownAndHiddenString,
                                                    {std::to_wstring(count - hidden), std::to_wstring(hidden)})
                                : FormatTableString(kProgramCountString, {std::to_wstring(count)}),
                     lastProgramCount_);
    // The first sample has no rates yet: its figure would read as 100 %.
    const double cpu = collector_.GetCpuUsage();
    if (collector_.HasCpuUsage() && InPercentRange(cpu)) {
        SetTextIfChanged(kCpuText, FormatTableString(kCpuUsageString, {std::to_wstring(static_cast<int>(cpu))}),
                         lastCpu_);
    }
    const double memory = collector_.GetMemoryUsage();
    if (InPercentRange(memory)) {
        SetTextIfChanged(kMemoryText,
                         FormatTableString(kMemoryUsageString, {std::to_wstring(static_cast<int>(memory))}),
                         lastMemory_);
    }
    if (const uint64_t diskIo = collector_.GetTotalDiskIo(); diskIo != 0) {
        SetTextIfChanged(kDiskIoText, FormatDiskIoText(diskIo), lastDiskIo_);
    }
}

// ------------------------------------------------------------------------------- page

void ZMainDlg::ShowTab(int tab) {
    for (const auto& group : tabGroups_) {
        for (int id : group.second) ShowElement(id, group.first == tab);
    }
    shownTab_ = tab;
}

void ZMainDlg::SwitchToTab(int tab) {
    if (tab == 0) {
        SetTabLinks(0);
        ::SetTimer(hwnd_, kProcessListTimer, kProcessListPeriodMs, nullptr);
        ShowTab(0);
        // The list was not rebuilt while the other tab showed: it catches up now.
        RunProcessListRefresh();
    } else {
        SetTabLinks(1);
        ::KillTimer(hwnd_, kProcessListTimer);
        ShowTab(1);
        // Not rebuilt while the programs tab showed.
        RefreshWindowsPage();
    }
    FocusShownList();
}

HWND ZMainDlg::ShownList() {
    HWND list = shownTab_ == 0 ? processView_.List().GetHwnd() : windowView_.List().GetHwnd();
    return list != nullptr && ::IsWindowVisible(list) ? list : nullptr;
}

void ZMainDlg::FocusShownList() {
    if (!hwnd_ || IsEnding()) return;
    HWND list = ShownList();
    ::SetFocus(list != nullptr ? list : hwnd_);
}

void ZMainDlg::RefreshNow() {
    RunProcessListRefresh();
    RefreshWindowsPage();
}

bool ZMainDlg::FilterMessage(MSG* message) {
    if (message == nullptr || !hwnd_ || IsEnding() || !::IsWindowEnabled(hwnd_)) return false;
    if (message->hwnd != hwnd_ && !::IsChild(hwnd_, message->hwnd)) return false;
    const UINT kind = message->message;
    if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_CHAR) return false;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;

    if (kind == WM_KEYDOWN && !alt) {
        const WPARAM key = message->wParam;
        if (key == VK_F5 && !control) {
            RefreshNow();
            return true;
        }
        if (control && key == VK_TAB) {
            // Two tabs: forwards and backwards both go to the other one.
            const int tab = 1 - shownTab_;
            const CUxWindow* link = FindElement(tab == 0 ? kProgramsTabLink : kWindowsTabLink);
            if (link == nullptr || !link->IsDisabled(true)) SwitchToTab(tab);
            return true;
        }
        if (control && !shift && (key == '1' || key == '2' || key == VK_NUMPAD1 || key == VK_NUMPAD2)) {
            const int tab = key == '1' || key == VK_NUMPAD1 ? 0 : 1;
            // A tab whose link is disabled cannot be chosen with the mouse either.
            const CUxWindow* link = FindElement(tab == 0 ? kProgramsTabLink : kWindowsTabLink);
            if (link == nullptr || !link->IsDisabled(true)) SwitchToTab(tab);
            return true;
        }
    }

    // The list keys belong to the shown list wherever the focus is in the window.
    HWND list = ShownList();
    if (list == nullptr || message->hwnd == list) return false;
    bool listKey = false;
    if (kind == WM_CHAR) {
        listKey = message->wParam >= 0x20 && message->wParam != 0x7F && !control && !alt;
    } else if (kind == WM_SYSKEYDOWN) {
        listKey = message->wParam == VK_F10 && shift;
    } else {
        listKey = IsListNavigationKey(static_cast<int>(message->wParam)) || message->wParam == VK_RETURN ||
                  message->wParam == VK_DELETE || message->wParam == VK_APPS;
    }
    if (!listKey) return false;
    ::SetFocus(list);
    message->hwnd = list;
    return false;
}

void ZMainDlg::SetTabLinks(int tab) {
    SetElementAttribute(kProgramsTabLink, "class", tab == 0 ? "linktextclicked" : "linktext");
    SetElementAttribute(kWindowsTabLink, "class", tab == 0 ? "linktext" : "linktextclicked");
}

void ZMainDlg::SetWindowIcons() {
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadWindowIcon(kBigIconId, SM_CXICON)));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadWindowIcon(kSmallIconId, SM_CXSMICON)));
}

void ZMainDlg::MakeWindowsPage() {
    if (windowsPageMade_) return;
    windowsPageMade_ = true;
    windowView_.Refresh(processRecords_, hwnd_);
    if (!windowView_.Create(GetView().GetHwnd())) return;
    // The list's window comes after the layout: it takes its element's place now (it is born
    // hidden, and shows where its element does, below).
    if (const CUxWindow* place = FindElement(ZWindowListView::kControlId)) {
        const RECT rect = place->GetRect();
        ::SetWindowPos(windowView_.List().GetHwnd(), nullptr, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateWindowsPage();
}

void ZMainDlg::RefreshWindowsPage() {
    MakeWindowsPage();
    // The opened windows name their programs' files: the paths that wait are looked up now.
    SettleWaitingPaths();
    windowsLackPaths_ = false;
    {
        std::lock_guard<std::recursive_mutex> lock(refreshLock_);
        windowView_.Refresh(processRecords_, hwnd_);
        windowView_.UpdateWindowList();
    }
    UpdateWindowsPage();
}

void ZMainDlg::UpdateWindowsPage() {
    const int count = windowView_.Count();
    const std::wstring text = FormatTableCountString(kWindowCountString, count, {std::to_wstring(count)});
    if (text != lastWindowCount_ && SetElementRichText(kWindowCountText, text)) lastWindowCount_ = text;
    const int state = count != 0 ? 1 : 0;
    if (state != windowListState_) {
        ShowElement(ZWindowListView::kControlId, state != 0);
        ShowElement(kNoWindowsLine, state == 0);
        windowListState_ = state;
    }
}

void ZMainDlg::RefreshOpenedWindows() {
    // The speed-up request asks for this the moment the button is clicked: a sample the one-second
    // timer took less than a period ago still names the windows' programs, and another one would
    // keep the click waiting for a whole process query. The windows themselves are always read anew.
    if (lastSampleTick_ == 0 || ::GetTickCount64() - lastSampleTick_ >= kSamplingPeriodMs) RefreshProcesses();
    RefreshWindowsPage();
}

const std::vector<CWindowRecord>& ZMainDlg::OpenedWindows() const { return windowView_.Records(); }

void ZMainDlg::UpdateOptimizeSummary() {
    const std::wstring text = ReadOptimizeSummary(settingsPath_, Now());
    if (text == lastSummary_) return;
    SetElementRichText(kProgramsSummary, text);
    SetElementRichText(kWindowsSummary, text);
    lastSummary_ = text;
}

bool ZMainDlg::OnElementClick(int elementId) {
    switch (elementId) {
        case kCloseButton:
            EndModal(0);
            return true;
        case kMinimizeButton:
            ::SendMessageW(hwnd_, WM_SYSCOMMAND, kMinimizeCommand, 0);
            return true;
        case kNameHeader:
        case kCategoryHeader:
        case kCpuHeader:
        case kMemoryHeader:
        case kDiskIoHeader: {
            const int column = elementId == kNameHeader ? 0 : elementId - kCategoryHeader + 1;
            SetSortColumn(column);
            SortProcessRows(column);
            RebuildProcessList();
            return true;
        }
        case kSortArrow:
            SetSortColumn(sortColumn_);
            SortProcessRows(sortColumn_);
            // Shown at once rather than at the next timer's rebuild.
            RebuildProcessList();
            return true;
        case kHideSystemCheck:
            hideSystem_ = IsElementChecked(kHideSystemCheck);
            RunProcessListRefresh();
            return true;
        case kProgramsTabLink:
            SwitchToTab(0);
            return true;
        case kWindowsTabLink:
            SwitchToTab(1);
            return true;
        case kWindowsSpeedUpButton:
        case kProgramsSpeedUpButton:
            RequestSpeedUp();
            return true;
        case kHostSettingsButton: {
            const std::wstring program = base::JoinPath(Context().InstallPath(), host_suite::kSettingsProgram);
            ::ShellExecuteW(nullptr, L"open", program.c_str(), host_suite::kSettingsArguments, nullptr, SW_SHOW);
            return true;
        }
        default:
            return false;
    }
}

// ------------------------------------------------------------------------------- requests

void ZMainDlg::RequestSpeedUp() {
    // Its dialog is open: the request would do nothing (and must not be kept for later).
    if (speedUpRunning_) return;
    ModalScope modal(*this);
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(speedUpRunning_);
    if (services_.speedUp) {
        services_.speedUp(*this);
    } else {
        RunSpeedUpRequest(*this);
    }
}

void ZMainDlg::BringToFront(WPARAM request) {
    // A second start's speed-up while one runs finds its dialog open: nothing to do, now or later.
    if (request == kForwardSpeedUp && speedUpRunning_) return;
    if (InModalRun()) {
        // Carried out once the open menu, message box or dialog has closed.
        DeferRequest(request);
        return;
    }
    if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    const DWORD thisThread = ::GetCurrentThreadId();
    HWND foreground = ::GetForegroundWindow();
    const DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const bool attached = foregroundThread != 0 && foregroundThread != thisThread &&
                          ::AttachThreadInput(thisThread, foregroundThread, TRUE) != FALSE;
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    const UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, flags);
    ::SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    ::SetForegroundWindow(hwnd_);
    if (attached) ::AttachThreadInput(thisThread, foregroundThread, FALSE);

    if (request == kForwardSortByCpu || request == kForwardSortByMemory) {
        const int column = request == kForwardSortByCpu ? 2 : 3;
        sortDirections_[static_cast<size_t>(column)] = kSortAscending;
        SetSortColumn(column);
        SortProcessRows(column);
        RebuildProcessList();
    } else if (request == kForwardSpeedUp) {
        RequestSpeedUp();
    }
}

void ZMainDlg::DeferRequest(WPARAM request) {
    // Anybody may post these while a dialog is open: the last request of each kind is all that is
    // kept (their order too), so the queue never holds more than one per kind. Any other wParam
    // only brings the window to the front, as a plain request does.
    if (request != kForwardSortByCpu && request != kForwardSortByMemory && request != kForwardSpeedUp) request = 0;
    pendingRequests_.erase(std::remove(pendingRequests_.begin(), pendingRequests_.end(), request),
                           pendingRequests_.end());
    pendingRequests_.push_back(request);
}

ZMainDlg::ModalScope::ModalScope(ZMainDlg& owner, bool menu) : owner_(owner), menu_(menu) {
    ++owner_.modalDepth_;
    if (menu_) owner_.menuOpen_ = true;
}

ZMainDlg::ModalScope::~ModalScope() {
    if (menu_) owner_.menuOpen_ = false;
    if (--owner_.modalDepth_ == 0) owner_.LeaveModalRun();
}

void ZMainDlg::LeaveModalRun() {
    std::vector<WPARAM> pending;
    pending.swap(pendingRequests_);
    if (IsEnding() || !hwnd_) return;
    // Posted rather than run here: the caller is still inside the handler that opened the run.
    for (WPARAM request : pending) ::PostMessageW(hwnd_, kMsgActivate, request, 0);
}

void ZMainDlg::TrackMenu(HMENU menu, std::optional<POINT> at) {
    if (menu == nullptr || IsEnding()) return;
    ModalScope modal(*this, true);
    POINT position{};
    if (at) {
        position = *at;
    } else {
        ::GetCursorPos(&position);
    }
    lastMenuPosition_ = position;
    if (services_.trackMenu) {
        services_.trackMenu(menu, hwnd_);
        return;
    }
    ::SetForegroundWindow(hwnd_);
    UxTrackPopupMenu(menu, TPM_RIGHTBUTTON, position.x, position.y, hwnd_);
    // Lets the menu close properly when the window was not in the foreground.
    ::PostMessageW(hwnd_, WM_NULL, 0, 0);
}

// ------------------------------------------------------------------------------- system

bool ZMainDlg::OnSysCommand(WPARAM command, LRESULT& result) {
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            EndModal(0);
            return false;
        case SC_MAXIMIZE:
            result = 0;
            return true;
        default:
            return false;
    }
}

void ZMainDlg::ForwardWheel(WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    for (HWND list : {processView_.List().GetHwnd(), windowView_.List().GetHwnd()}) {
        if (list == nullptr || !::IsWindowVisible(list)) continue;
        RECT rect{};
        ::GetWindowRect(list, &rect);
        if (::PtInRect(&rect, point)) ::SendMessageW(list, WM_MOUSEWHEEL, wParam, lParam);
    }
}

void ZMainDlg::OnDestroy() {
    for (UINT_PTR id :
         {kProcessListTimer, kFooterLinkTimer, kQuitEventTimer, kSummaryTimer, kSamplingTimer, kStartSpeedUpTimer,
          kRowFactsTimer, kFirstPaintTimer}) {
        ::KillTimer(hwnd_, id);
    }
    if (menuOpen_) ::EndMenu();
    collector_.Uninit();
    processRecords_.clear();
    processRows_.clear();
}
