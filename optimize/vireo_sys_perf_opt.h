// CVireoSysPerfOpt: the small progress dialog of a plain memory speed-up (layout 202). It trims
// the working sets of all processes on a worker thread while its bar moves, then shows what this
// run freed and what all runs have freed; within six minutes of the last speed-up it trims nothing
// and says so.
//
// The dialog can be closed while its worker trims. The worker never holds the dialog: it shares a
// small run record with it (the dialog's window handle, captured when the dialog starts) and sends
// to that handle only while it is set. Closing clears it and the trimmer's callback, so the rest
// of that run is neither shown nor recorded, and nothing waits for the worker.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "optimize/speedup_services.h"
#include "uxframework/host/dialog_impl.h"
#include "uxframework/host/keyboard_focus.h"
#include "uxframework/host/round_rect_frame.h"

struct TrimProgress;

// Element ids of layout 202.
namespace sysperfopt {
constexpr int kLayoutId = 202;
constexpr int kCloseButton = 102;
constexpr int kProgressPanel = 1;
constexpr int kResultPanel = 2;
constexpr int kJustOptimizedPanel = 3;
constexpr int kProgressBar = 101;
constexpr int kFreedText = 201;
constexpr int kHistoryText = 202;
constexpr int kResultOk = 203;
constexpr int kJustOptimizedOk = 301;
// Less than this many whole minutes since the last speed-up: nothing to trim yet.
constexpr int64_t kJustOptimizedMinutes = 5;
}  // namespace sysperfopt

// Whether a speed-up completed at `freeTime` (0: never) counts as just done at `now`: the clock
// has not gone back past it and at most five whole minutes (less than 360 seconds) have passed.
bool IsJustOptimized(int64_t freeTime, int64_t now);

class CVireoSysPerfOpt : public CUxDialogImpl<CVireoSysPerfOpt>, public CRoundRectFrameHelper<CVireoSysPerfOpt> {
public:
    // `flags`: the main window's dialog-open flags (progressDialogOpen is cleared by Close; may be
    // null). `settingsPath`: "vellum.ini".
    CVireoSysPerfOpt(SpeedUpDialogFlags* flags, std::wstring settingsPath,
                     SpeedUpServices services = SpeedUpServices::Default());
    ~CVireoSysPerfOpt() override;

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Clears the progress-dialog-open flag and ends the modal run. A trim still running goes on,
    // unseen: its progress and result are dropped.
    virtual void Close();

    // What the dialog did (tests and screenshots). The worker starts once the dialog is up: right
    // after its window was made, it has not started yet.
    bool WorkerStarted() const { return workerStarted_; }
    bool ResultShown() const { return resultShown_; }
    // A trim is asked for or running and its result is not shown yet: Esc, Alt+F4 and Enter then
    // do nothing (the close button still ends the dialog).
    bool IsWorking() const;
    // The id of the button the keyboard is on (0 while the bar runs).
    int FocusedButton() const { return focus_.Focused(); }

private:
    // What the worker shares with the dialog; it outlives whichever of the two ends last.
    // Its reports carry the address of the field they report, and the dialog reads the figure from
    // its own run, never from the message: a report of anybody else (another worker, another
    // program) names no field of this dialog's run, or one the worker has not filled yet.
    struct TrimRun {
        std::atomic<HWND> target{nullptr};
        std::shared_ptr<TrimSystem> system;
        std::atomic<int> progress{0};  // the last progress-bar value; WM_TRIM_PROGRESS names it
        uint64_t freed = 0;            // the result; WM_TRIM_DONE names it once `done` is set
        std::atomic<bool> done{false};
    };

    void OnInitDialog();
    // Esc (with Alt+F4 and WM_CLOSE) and Enter, which the host sends as clicks on 2 and 1.
    void OnCancelKey();
    void OnDefaultKey();
    // Starts the trim on its worker (once the dialog is up).
    void StartWorker();
    void OnTrimProgress(WPARAM field);
    void OnTrimDone(WPARAM field);
    // The dialog goes away: late reports of its worker find no window and no callback.
    void Detach();

    static DWORD WINAPI TrimWorker(void* parameter);
    static void ProgressCallback(const TrimProgress& progress, void* userData);

    SpeedUpDialogFlags* flags_ = nullptr;
    std::wstring settingsPath_;
    SpeedUpServices services_;
    std::shared_ptr<TrimRun> run_;
    bool trimPending_ = false;  // the initialisation asked for the worker; it starts once the loop runs
    bool workerStarted_ = false;
    bool resultShown_ = false;
    bool closing_ = false;
    UxKeyboardFocus focus_;  // the OK of the panel shown
};
