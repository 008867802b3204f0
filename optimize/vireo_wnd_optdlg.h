// CVireoWndOptdlg: the one-click checklist (layout 203, rows from layout 204). It offers to release
// memory and to close the frozen windows and those unused for 30 minutes, works through the checked
// rows on a worker thread (the trim first, then each window: WM_CLOSE, or its process ended when it
// is frozen, then up to two seconds for it to go) with a progress bar and a status per row, and
// records what it freed.
//
// The worker works on copies of the checked rows held in a run record it shares with the dialog,
// never on the dialog or its rows, and reports each step with SendMessageW to the window handle
// captured when the run started. Stop sets the run's cancel flag, which the worker reads between
// steps and every 100 ms of a wait; a row whose wait it cuts short is ready again, not failed.
// Closing the dialog also sets it, stops the trim between processes and clears the handle, so the
// rest of the run is neither shown nor recorded; the object then waits for the worker (handling
// messages meanwhile) before it goes. A row acts only on the window and process it was made from.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "optimize/speedup_services.h"
#include "optimize/wnd_opt_item.h"
#include "uxframework/host/dialog_impl.h"
#include "uxframework/host/round_rect_frame.h"
#include "uxframework/listbox/listbox.h"

// Element ids of layouts 203 and 204.
namespace wndopt {
constexpr int kLayoutId = 203;
constexpr int kRowLayoutId = 204;
constexpr int kCloseButton = 102;
constexpr int kSummaryPanel = 226;
constexpr int kProcessingPanel = 227;
constexpr int kSummaryText = 228;
constexpr int kMainButton = 229;
constexpr int kStopLink = 230;
constexpr int kList = 231;
constexpr int kScanImage = 232;
constexpr int kCurrentItemText = 233;
constexpr int kProgressBar = 234;
constexpr int kStatusImage = 235;
constexpr int kTotalText = 236;
constexpr int kCheckAll = 237;
constexpr int kRowHeight = 27;
constexpr UINT_PTR kAnimationTimer = 1001;
constexpr UINT kAnimationMs = 100;
constexpr int kAnimationFrames = 12;
// Row template (204).
constexpr int kRowWindowPanel = 2;
constexpr int kRowWindowCheck = 3;
constexpr int kRowWindowIcon = 4;
constexpr int kRowWindowTitle = 5;
constexpr int kRowWindowState = 6;
constexpr int kRowWindowStatus = 7;
constexpr int kRowTitlePanel = 8;
constexpr int kRowTitleText = 1;
constexpr int kRowMemoryPanel = 9;
constexpr int kRowMemoryText = 10;
constexpr int kRowMemoryStatus = 11;
constexpr int kRowMemoryCheck = 12;
constexpr int kRowWindowProgram = 13;
// A window asked to close gets SpeedUpServices::closeWaitSteps looks this far apart to go.
constexpr DWORD kCloseWaitStepMs = 100;
// How long a closing dialog waits for a stopped worker (which ends within one trim or one step of
// a wait); past it the worker is left to end on its own, holding only its run record.
constexpr DWORD kWorkerStopBoundMs = 60000;
}  // namespace wndopt

class CVireoWndOptdlg : public CUxDialogImpl<CVireoWndOptdlg>, public CRoundRectFrameHelper<CVireoWndOptdlg> {
public:
    explicit CVireoWndOptdlg(std::wstring settingsPath, SpeedUpServices services = SpeedUpServices::Default());
    // Stops a running worker and waits for it (messages keep being handled), then destroys the
    // rows' icons.
    ~CVireoWndOptdlg() override;

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // When the window rows get their icons (from CopyWindowRowIcon): as the rows are built, or
    // once the dialog's window is up (a posted step of its loop, before its first paint), so that
    // asking the shell for a program's icon the first time does not lengthen the opening.
    enum class RowIcons { kWithRows, kOnceOpen };
    // The rows for these window records (before the window is made).
    void BuildRows(const std::vector<CWindowRecord>& records, RowIcons icons = RowIcons::kWithRows);
    // The same with rows made elsewhere (their icons become the dialog's).
    void SetRows(WndOptRows rows);

    // Ends the dialog as its close button does: a run at work is told to stop and no longer heard.
    void Close();

    // --- state, for the request, tests and screenshots ---
    const std::vector<CWndOptItem>& Rows() const { return rows_; }
    int FrozenCount() const { return frozenCount_; }
    int OfferedCount() const { return offeredCount_; }
    bool IsWorking() const { return working_; }
    bool IsCancelRequested() const { return run_ && run_->cancelRequested.load(); }
    uint64_t SessionTotal() const { return sessionTotal_; }
    int AnimationFrame() const { return animationFrame_; }
    double Progress() const { return progress_; }
    const std::wstring& MainButtonCaption() const { return buttonCaption_; }
    const std::wstring& SummaryMarkup() const { return summaryMarkup_; }
    const std::wstring& TotalMarkup() const { return totalMarkup_; }
    CUxListBox& List() { return list_; }
    // The row the keyboard is on (Up, Down, Home, End move it; Space flips its check box), -1
    // when no row can be checked.
    int FocusedRow() const { return focusedRow_; }
    // Waits (handling messages) for the last run's worker to end; true when it has.
    bool WaitForWorker(DWORD boundMs);

private:
    // What a run's worker shares with the dialog; it outlives whichever of the two ends last.
    struct WndOptRun {
        std::atomic<HWND> target{nullptr};
        std::atomic<bool> cancelRequested{false};
        // Set when the dialog goes (its close button, or a program that quits): the trim stops
        // between processes too, which Stop lets finish.
        std::atomic<bool> abandoned{false};
        std::vector<CWndOptItem> queue;
        uint64_t freed = 0;
        std::shared_ptr<TrimSystem> system;
        int closeWaitSteps = 0;
    };

    void OnInitDialog();
    void OnCommand(int id);
    void OnFillRow(int row, bool highlight);
    void OnRowClick(int row, int elementId);
    void OnCheckAll();
    // Keys: the list's focus and Space, Ctrl+A (Check All); Enter and Esc come as clicks on 1 and 2.
    bool OnKeyDown(WPARAM key);
    void OnDefaultKey();
    void OnCancelKey();
    void FocusRow(int row);
    // Flips a row's check box, as a click on it does; false when the row cannot change now.
    bool ToggleRow(int row);
    void OnOptimize();
    void OnTimer();
    void OnItemStart(WPARAM index, LPARAM copy);
    void OnItemDone(WPARAM index, LPARAM copy);
    void OnRunDone(WPARAM freedPointer, LPARAM cancelled);
    void OnDestroy();
    // Gives the window rows still waiting for their icons their icons (RowIcons::kOnceOpen).
    void LoadLateRowIcons();
    // The copy at `copy` in the current run's queue, or null (a message that is not from it).
    const CWndOptItem* QueuedCopy(WPARAM index, LPARAM copy) const;
    void UpdateControls();
    void SetSummary(const std::wstring& markup);
    void SetTotal(const std::wstring& markup);
    void SetMainButtonCaption(const std::wstring& caption);
    void SetProgressBar(int value);
    void RedrawRow(int row);
    void RedrawAllRows();
    int RemainingRows() const;
    // Ends the dialog from its close button: the run's worker is told to stop and is no longer heard.
    void StopListening();
    void DestroyRowIcons();

    static DWORD WINAPI OptimizeWorker(void* parameter);
    // One window row of a run, on the worker: checks that the row's window and process are
    // unchanged, asks the window to close (or ends a frozen window's process) and waits for it.
    static void CloseWindowRow(WndOptRun& run, CWndOptItem& item);

    std::wstring settingsPath_;
    SpeedUpServices services_;
    CUxListBox list_;
    std::vector<CWndOptItem> rows_;
    // The records of the window rows whose icons come once the window is up, by row index.
    std::vector<std::pair<size_t, CWindowRecord>> lateIcons_;
    int frozenCount_ = 0;
    int offeredCount_ = 0;
    int currentRow_ = 0;
    int queueLength_ = 0;
    int started_ = 0;
    double progress_ = 0;
    HANDLE worker_ = nullptr;
    std::shared_ptr<WndOptRun> run_;
    uint64_t sessionTotal_ = 0;
    int animationFrame_ = 0;
    bool working_ = false;
    bool closing_ = false;
    // A run ended with rows left open: the main button reads "Continue Optimize" while a row is
    // checked and "Done" while none is.
    bool moreToDo_ = false;
    int focusedRow_ = -1;
    std::wstring buttonCaption_;
    std::wstring summaryMarkup_;
    std::wstring totalMarkup_;
};
