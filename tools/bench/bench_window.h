// The benchmarks of the real main window, run in this process on its UI thread: the program's
// start-up, the window with its real resources and services, the refresh of timer 6, the repaint
// of the process list, the trim, the speed-up with a probe of the UI thread, and the first
// refresh after start (in a fresh process of its own).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_load.h"
#include "bench_measure.h"
#include "mainwnd/main_dlg.h"
#include "optimize/working_set_trimmer.h"

namespace bench {

// What the executable does before it shows its window: the skin, style and string tables (with
// the skin folder beside this program), the rich-edit library, COM.
void StartLikeTheProgram();

// The first visible top-level window of a process, or null.
HWND FindProcessWindow(DWORD processId);
// The name of the data source the collector of a window uses.
std::wstring SourceName(const ZMainDlg& dialog);

// The system's trim calls, timed: when the process ids were enumerated, when the first
// memory reading after the last working set came, and how many memory readings were made.
class TimedTrimSystem final : public TrimSystem {
public:
    void Reset();
    bool AvailablePhysicalMemory(uint64_t& bytes) override;
    bool EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) override;
    bool EnableDebugPrivilege() override;
    void EmptyProcessWorkingSet(uint32_t processId) override;

    int MemoryReadings() const { return memoryReadings_.load(); }
    double TrimStart() const { return trimStart_.load(); }
    double TrimEnd() const { return trimEnd_.load(); }
    // The time of the n-th memory reading (1-based), 0 when not yet made.
    double ReadingTime(int n) const;
    int Trimmed() const { return trimmed_.load(); }
    // Each working set's trim made to last this long as well (0: as the system makes it).
    void SetDelayPerProcess(DWORD ms) { delayMs_ = ms; }

private:
    std::atomic<int> memoryReadings_{0};
    std::atomic<int> trimmed_{0};
    std::atomic<double> trimStart_{0};
    std::atomic<double> trimEnd_{0};
    std::atomic<double> readingTimes_[8] = {};
    std::atomic<DWORD> delayMs_{0};
};

// The real main window with the program's own services; only the quit event's name and the
// settings file are the benchmark's own, and a speed-up uses the real dialogs with the timed
// trim calls.
class MainWindow {
public:
    MainWindow(const std::wstring& settingsPath, std::shared_ptr<TimedTrimSystem> trims);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates and shows the window at the top left; false when it cannot be made.
    bool Open();
    ZMainDlg& Dialog() { return *dialog_; }
    HWND Hwnd() const { return dialog_ ? dialog_->GetHwnd() : nullptr; }
    // An element click as the view reports it.
    void Click(int elementId, const char* className);
    const std::wstring& SettingsPath() const { return settingsPath_; }

private:
    std::wstring settingsPath_;
    std::shared_ptr<TimedTrimSystem> trims_;
    std::unique_ptr<ZMainDlg> dialog_;
};

struct RatioFigures {
    Figure measured;
    Figure baseline;
    Figure ratio;
    size_t processes = 0;  // the system's process list at the time
    std::wstring detail;
};

// Timer 6's process refresh (ZMainDlg::RefreshProcesses) against the raw process query, in
// `blocks` blocks of `pairs` alternating pairs; each block gives one ratio of medians.
RatioFigures MeasureRefresh(ZMainDlg& dialog, int blocks, int pairs);
// A full repaint of the visible process list (every visible row filled, drawn and copied to the
// window) against plain GDI drawing of the same texts and icons into a bitmap of the list's size.
RatioFigures MeasureRepaint(ZMainDlg& dialog, int blocks, int repeats);
// CWorkingSetTrimmer::Trim against a plain EmptyWorkingSet loop over the same processes.
RatioFigures MeasureTrim(int blocks, int pairs);

// One speed-up request through the main window, with the UI thread probed from another thread.
struct SpeedUpRun {
    bool ok = false;
    std::wstring problem;
    double requestMs = 0;                  // from the click on the speed-up button to the dialog closed
    double trimMs = 0;                     // the trim itself
    double maxLatencyWholeMs = 0;          // the longest wait for an answer over the whole request (judged)
    double maxLatencyTrimMs = 0;           // over the trim and the rest of the run (to the result)
    double worstSentAfterTrimStartMs = 0;  // when the probe that waited longest was sent
    int probes = 0;
    int trimmed = 0;
    double runMs = 0;           // the checklist's run: from its start to its end
    int animationChanges = 0;   // frames of the animation seen to change during the run
    double longestStillMs = 0;  // the longest stretch of the run without a frame change
    std::wstring longestWaits;  // the three longest waits, when each was sent and in which phase
};
// The plain speed-up (the progress dialog), closed once its result shows.
SpeedUpRun RunProgressSpeedUp(MainWindow& window, TimedTrimSystem& trims, const std::wstring& shotPrefix);
// The one-click checklist opened by a frozen window of `load`: its run (the trim, then the frozen
// program ended) is started, watched and the dialog closed. With `trimDelayMs` each working set's
// trim lasts that much longer than the system makes it (as long as one is expected to take on a real
// desktop; not measured).
SpeedUpRun RunChecklistSpeedUp(MainWindow& window, TimedTrimSystem& trims, ChildLoad& load, DWORD trimDelayMs,
                               const std::wstring& shotPrefix);

// The first refresh after start, in a fresh process each time (bench.exe --cold-child FILE).
RatioFigures MeasureCold(ChildLoad& load, int runs);
// The fresh process's side: writes "cold raw processes" to the file. Returns the exit code.
int RunColdChild(const std::wstring& resultPath);

// Where the time of a refresh and of a list repaint goes, per call (lines of text).
std::vector<std::wstring> ProfileRefresh(ZMainDlg& dialog, int repeats);
std::vector<std::wstring> ProfileRepaint(ZMainDlg& dialog, int repeats);
// What looking up the path of every process costs the first time, per call (FindProcessPath and
// its steps, and the WMI fallback where it fails).
std::vector<std::wstring> ProfilePaths(ZMainDlg& dialog);
// What each of the window's timers costs per tick, and timer 6's two halves.
std::vector<std::wstring> ProfileTimers(ZMainDlg& dialog, int repeats);
// What opening the progress dialog costs the UI thread, step by step (its trim held back).
std::vector<std::wstring> ProfileProgressDialog(MainWindow& window, int repeats);

// Writes the window's client area as a 32-bit BMP; false when it cannot be read or written.
bool SaveWindowBitmap(HWND window, const std::wstring& path);

}  // namespace bench
