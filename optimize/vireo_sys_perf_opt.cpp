#include "optimize/vireo_sys_perf_opt.h"

#include <utility>

#include "app/ini_file.h"
#include "monitor/format/quantity_format.h"
#include "monitor/processes/process_actions.h"
#include "optimize/working_set_trimmer.h"
#include "uxframework/elements/notify.h"

namespace {

// The run of the worker on this thread; null on every other thread. The trimmer calls the
// progress callback on the thread that trims, so the callback finds its run here and never has
// to trust the pointer the trimmer hands back (which may belong to a dialog that has gone).
thread_local void* currentTrimRun = nullptr;

// Posted to the dialog by its initialisation: the worker starts once the dialog has been made and
// shown, so the trim does not compete with the UI thread while that thread builds the window.
constexpr UINT WM_TRIM_START = 0x8405;

}  // namespace

bool IsJustOptimized(int64_t freeTime, int64_t now) {
    if (freeTime == 0) return false;
    const uint64_t last = static_cast<uint64_t>(freeTime);
    const uint64_t current = static_cast<uint64_t>(now);
    if (current < last) return false;
    return (current - last) / 60 <= static_cast<uint64_t>(sysperfopt::kJustOptimizedMinutes);
}

CVireoSysPerfOpt::CVireoSysPerfOpt(SpeedUpDialogFlags* flags, std::wstring settingsPath, SpeedUpServices services)
    : CUxDialogImpl<CVireoSysPerfOpt>(0),
      flags_(flags),
      settingsPath_(std::move(settingsPath)),
      services_(std::move(services)),
      run_(std::make_shared<TrimRun>()) {
    run_->system = services_.trimSystem ? services_.trimSystem : SpeedUpServices::Default().trimSystem;
}

CVireoSysPerfOpt::~CVireoSysPerfOpt() {
    // The window goes while this class's handlers still run, so the run is let go properly.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Detach();
}

void CVireoSysPerfOpt::Detach() {
    run_->target.store(nullptr);
    CWorkingSetTrimmer::GetInstance().SetProgressCallback(nullptr, nullptr);
}

void CVireoSysPerfOpt::Close() {
    closing_ = true;
    Detach();
    if (flags_) flags_->progressDialogOpen = false;
    EndModal(0);
}

bool CVireoSysPerfOpt::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == static_cast<UINT_PTR>(CUxDialogView::kControlId) && header->code == UXN_CLICK) {
            const int id = reinterpret_cast<const UxNmItemClick*>(lParam)->itemId;
            const char* kind = reinterpret_cast<const UxNmItemClick*>(lParam)->className;
            if (id == sysperfopt::kCloseButton || id == sysperfopt::kResultOk || id == sysperfopt::kJustOptimizedOk) {
                Close();
                result = 0;
                return true;
            }
            // Keys come as clicks without a class (panels 1 and 2 share their ids but have one).
            if (kind && *kind == '\0' && (id == IDCANCEL || id == IDOK)) {
                if (id == IDCANCEL) {
                    OnCancelKey();
                } else {
                    OnDefaultKey();
                }
                result = 0;
                return true;
            }
        }
    }
    ProcessFrameMessage(message, wParam, lParam, result);
    if (CUxDialogImpl<CVireoSysPerfOpt>::ProcessMessage(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_TRIM_PROGRESS:
            OnTrimProgress(wParam);
            result = 0;
            return true;
        case WM_TRIM_START:
            if (trimPending_) {
                trimPending_ = false;
                if (!closing_) StartWorker();
            }
            result = 0;
            return true;
        case WM_TRIM_DONE:
            OnTrimDone(wParam);
            result = 0;
            return true;
        case WM_DESTROY:
            Detach();
            return false;
        default:
            return false;
    }
}

bool CVireoSysPerfOpt::IsWorking() const {
    return !closing_ && !resultShown_ && (trimPending_ || workerStarted_);
}

void CVireoSysPerfOpt::OnCancelKey() {
    // A dialog that is working is left open: its bar is what the user waits for.
    if (!IsWorking()) Close();
}

void CVireoSysPerfOpt::OnDefaultKey() {
    if (IsWorking()) return;
    // The OK of the panel shown; the bar that could not start has none, and Enter then leaves it.
    if (focus_.Focused() != 0) Close();
}

void CVireoSysPerfOpt::OnInitDialog() {
    using namespace sysperfopt;
    CWorkingSetTrimmer::GetInstance().SetProgressCallback(&CVireoSysPerfOpt::ProgressCallback, run_.get());
    run_->target.store(hwnd_);

    const int64_t freeTime = CIniFile(settingsPath_).ReadInt64(vellum::kFreeMemSection, vellum::kFreeTimeKey);
    ShowElement(kProgressPanel, false);
    ShowElement(kResultPanel, false);
    ShowElement(kJustOptimizedPanel, false);
    const int64_t now = services_.now ? services_.now() : SpeedUpServices::Default().now();
    ShowElement(IsJustOptimized(freeTime, now) ? kJustOptimizedPanel : kProgressPanel, true);

    focus_.SetOrder(GetView(), {kResultOk, kJustOptimizedOk});
    if (!IsElementVisible(kJustOptimizedPanel, false)) {
        trimPending_ = true;
        ::PostMessageW(hwnd_, WM_TRIM_START, 0, 0);
    } else {
        focus_.FocusOn(GetView(), kJustOptimizedOk);
    }
    SetElementIntAttribute(kProgressBar, "value", 0);
}

void CVireoSysPerfOpt::StartWorker() {
    auto* parameter = new std::shared_ptr<TrimRun>(run_);
    speedup_detail::WorkerStarting();
    HANDLE thread = ::CreateThread(nullptr, 0, &CVireoSysPerfOpt::TrimWorker, parameter, 0, nullptr);
    if (thread) {
        // Nobody waits for the worker.
        ::CloseHandle(thread);
        workerStarted_ = true;
    } else {
        // The dialog stays on the bar at 0 until it is closed.
        delete parameter;
        speedup_detail::WorkerEnded();
    }
}

void CVireoSysPerfOpt::OnTrimProgress(WPARAM field) {
    if (closing_ || resultShown_ || !workerStarted_) return;
    if (field != reinterpret_cast<WPARAM>(&run_->progress)) return;  // not this dialog's worker
    const int value = run_->progress.load();
    if (value > 0) SetElementIntAttribute(sysperfopt::kProgressBar, "value", value);
}

void CVireoSysPerfOpt::OnTrimDone(WPARAM field) {
    using namespace sysperfopt;
    // One result per run, and only for a run this dialog started and still shows, from its worker
    // once that has finished.
    if (closing_ || resultShown_ || !workerStarted_) return;
    if (field != reinterpret_cast<WPARAM>(&run_->freed) || !run_->done.load()) return;
    const uint64_t freed = run_->freed;
    resultShown_ = true;
    SetElementIntAttribute(kProgressBar, "value", 100);
    const int64_t now = services_.now ? services_.now() : SpeedUpServices::Default().now();
    const uint64_t total = CWorkingSetTrimmer::RecordFreedMemory(settingsPath_, now, freed, freed, true);
    std::wstring totalText;
    std::wstring freedText;
    FormatByteSize(total, totalText);
    FormatByteSize(freed, freedText);
    SetElementText(kHistoryText, FormatTableString(524, {totalText}));
    SetElementText(kFreedText, FormatTableString(523, {freedText}));
    ShowElement(kProgressPanel, false);
    ShowElement(kResultPanel, true);
    ShowElement(kJustOptimizedPanel, false);
    focus_.FocusOn(GetView(), kResultOk);
}

DWORD WINAPI CVireoSysPerfOpt::TrimWorker(void* parameter) {
    {
        std::unique_ptr<std::shared_ptr<TrimRun>> holder(static_cast<std::shared_ptr<TrimRun>*>(parameter));
        TrimRun& run = **holder;
        currentTrimRun = &run;
        run.freed = CWorkingSetTrimmer::GetInstance().Trim(true, *run.system);
        run.done.store(true);
        currentTrimRun = nullptr;
        // The dialog may be gone by now: then there is no window to tell, and the result is dropped.
        if (HWND target = run.target.load()) {
            ::SendMessageW(target, WM_TRIM_DONE, reinterpret_cast<WPARAM>(&run.freed), 0);
        }
    }
    speedup_detail::WorkerEnded();
    return 0;
}

void CVireoSysPerfOpt::ProgressCallback(const TrimProgress& progress, void* userData) {
    if (!userData) return;
    // Reports of a trim that is not this kind of worker's, or of another dialog's worker, are not
    // for the dialog registered now.
    auto* run = static_cast<TrimRun*>(currentTrimRun);
    if (!run || run != userData) return;
    const std::optional<int> value = CWorkingSetTrimmer::ProgressPercent(progress.total, progress.done);
    if (!value) return;
    run->progress.store(*value);
    if (HWND target = run->target.load()) {
        ::SendMessageW(target, WM_TRIM_PROGRESS, reinterpret_cast<WPARAM>(&run->progress), 0);
    }
}
