/*
 * Times the program's own windows inside the benchmark process: refresh, repaint, trim, speed-up
 * requests and the first cold sample, with plain system calls or GDI drawing as the baseline.
 * Paired figures go through MeasureAlternating, which swaps the order of the sides and forms one
 * ratio per block. A speed-up request holds the window's thread in a modal dialog, so a controller
 * thread watches it and clicks through ClickRelay while UiProbe measures how fast that thread
 * answers. TimedTrimSystem's stamps mark the phases and must be reset before each request. Cold
 * samples come from child processes through a text file.
 */
#include "bench_window.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/startup.h"
#include "base/gdi_guards.h"
#include "base/message_pump.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "base/system_library.h"
#include "bench_report.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/paths/process_path.h"
#include "monitor/processes/privilege.h"
#include "monitor/perf/block_walker.h"
#include "monitor/perf/registry_source.h"
#include "monitor/perf/synth_source.h"
#include "monitor/processes/process_actions.h"
#include "optimize/speedup_services.h"
#include "optimize/vireo_sys_perf_opt.h"
#include "optimize/vireo_wnd_optdlg.h"
#include "uxframework/elements/notify.h"
#include "uxframework/skins/bootstrap.h"

namespace bench {

namespace {

// Layout 203: the scanning animation (element 232) lies in panel 227 ("10,8,…") of the body, below
// the 32-pixel header, at "5,0", 48 pixels square.
constexpr RECT kChecklistAnimation = {15, 40, 63, 88};
constexpr int kHideSystemCheck = 223;
constexpr int kProgressResultOk = 203;

// Waits (polling) until the condition holds; false after the bound.
template <class Condition>
bool WaitFor(Condition condition, DWORD boundMs, DWORD stepMs = 5) {
    // The difference of two unsigned tick counts stays right when the counter wraps round. The
    // condition is tested before the bound, so it runs at least once even with a bound of 0, and a
    // condition may store what it found, as the controllers do with the dialog's handle.
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > boundMs) return false;
        ::Sleep(stepMs);
    }
    return true;
}

// The ratio of the medians of one block.
double BlockRatio(const std::vector<double>& measured, const std::vector<double>& baseline) {
    // Medians of 6 ms and 4 ms give 1.5. A baseline median of 0, as from an empty set of samples
    // or a clock too coarse for it, gives 0 instead of a division by zero.
    const double base = Summarise(baseline).median;
    return base > 0 ? Summarise(measured).median / base : 0;
}

// Carried through EnumThreadWindows by address: the class name goes in, the first match comes out.
// It lives on the caller's stack, which is enough because the enumeration is finished when the
// call returns.
struct ClassSearch {
    const std::wstring* className;
    HWND found;
};

BOOL CALLBACK VisitThreadWindow(HWND window, LPARAM parameter) {
    auto* state = reinterpret_cast<ClassSearch*>(parameter);
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    // An invisible window does not count: a dialog exists for a while before it is shown, and the
    // controllers take the moment of the match as the time it appeared. Returning FALSE ends the
    // enumeration, so the first match is kept.
    if (*state->className == name && ::IsWindowVisible(window)) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

// A window of this process's thread with the given class.
HWND FindThreadWindow(DWORD threadId, const std::wstring& className) {
    ClassSearch search{&className, nullptr};
    ::EnumThreadWindows(threadId, VisitThreadWindow, reinterpret_cast<LPARAM>(&search));
    // Null when the thread has no visible window of that class at this moment; the controllers
    // therefore call this again and again under WaitFor.
    return search.found;
}

// An element click as the dialog's view reports it (what a click of the mouse on it sends).
void SendClick(HWND dialog, int elementId, const char* className) {
    // The message is sent, not posted, so this returns after the dialog's handler has finished.
    // For the speed-up button that means after the modal dialog has closed, which is why the time
    // around such a click is the time of the whole request.
    UxNmItemClick click = {};
    // The sender is taken to be the dialog's first child window, with the view's control id in
    // both the header and wParam, so that the handler sees the notification as one from the view.
    click.hdr.hwndFrom = ::GetWindow(dialog, GW_CHILD);
    click.hdr.idFrom = static_cast<UINT_PTR>(CUxDialogView::kControlId);
    click.hdr.code = UXN_CLICK;
    click.itemId = elementId;
    click.className = className;
    ::SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(CUxDialogView::kControlId), reinterpret_cast<LPARAM>(&click));
}

// Clicks asked for from a controller thread, made on the thread of the windows: the program reads
// a notification only when its own thread sends it, so the controller posts the click here and the
// window thread (in the dialog's modal loop) sends it, as the dialog's own view would.
class ClickRelay {
public:
    // Must be built on the thread that owns the dialogs: a window's posted messages are delivered
    // to the thread that created it, and that thread's message loop has to run Proc.
    ClickRelay() {
        // A static local registers the class once for the process; a second relay reuses the atom,
        // where a second RegisterClassW of the same name would fail.
        static const ATOM atom = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &ClickRelay::Proc;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QmoBenchClickRelay";
            return ::RegisterClassW(&windowClass);
        }();
        if (atom != 0) {
            // A message-only window: it is never shown and top-level enumerations do not list it,
            // so FindThreadWindow and FindProcessWindow cannot take it for a dialog.
            window_ = ::CreateWindowExW(0, L"QmoBenchClickRelay", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
        }
    }
    ~ClickRelay() {
        if (window_) ::DestroyWindow(window_);
    }
    ClickRelay(const ClickRelay&) = delete;
    ClickRelay& operator=(const ClickRelay&) = delete;

    // From any thread: the click is made once the window thread reads its messages.
    void Click(HWND dialog, int elementId, const char* className) {
        // The request lives on the heap because the controller goes on before the click is made.
        // Posting hands it over to Proc, which frees it; if there is no window or the post fails,
        // nobody else will, so it is deleted here and the click is lost without a word to the
        // caller.
        auto* request = new Request{dialog, elementId, className};
        if (!window_ || !::PostMessageW(window_, kRelayedClick, 0, reinterpret_cast<LPARAM>(request))) delete request;
    }

private:
    static constexpr UINT kRelayedClick = WM_APP + 71;
    struct Request {
        HWND dialog;
        int elementId;
        // Kept as a bare pointer across threads, so it must outlive the message; a string literal
        // does.
        const char* className;  // a literal
    };
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kRelayedClick) {
            // Takes ownership back at once, so the request is freed even when the dialog is gone
            // and no click is sent.
            std::unique_ptr<Request> request(reinterpret_cast<Request*>(lParam));
            // The dialog may have closed between the post and this moment.
            if (::IsWindow(request->dialog)) SendClick(request->dialog, request->elementId, request->className);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// A hash of a rectangle of a window's pixels, read back from the window.
uint32_t HashWindowPixels(HWND window, const RECT& rect) {
    // Returns 0 when the canvas or the window's DC cannot be had. The caller compares one hash
    // with the next, so a single failed reading counts as a change of the picture, and so does the
    // good one after it.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    if (!canvas) return 0;
    {
        base::WindowDc dc(window);
        if (!dc.Get()) return 0;
        ::BitBlt(canvas.Dc(), 0, 0, width, height, dc.Get(), rect.left, rect.top, SRCCOPY);
    }
    ::GdiFlush();
    // GDI may queue the copy; without the flush above, the loop could read the bitmap's memory
    // before the pixels have arrived. The hash then folds in one pixel at a time by xor and
    // multiply, so moving the same pixels about changes it too.
    uint32_t hash = 2166136261u;
    const DWORD* pixels = canvas.Bits();
    for (int i = 0; i < width * height; ++i) {
        // The top byte is masked off: a GDI copy leaves nothing meaningful there for a window's
        // pixels, and a stray value would look like movement.
        hash ^= pixels[i] & 0x00FFFFFF;
        hash *= 16777619u;
    }
    return hash;
}

// Sends WM_NULL to a window again and again from another thread and keeps how long each answer
// took: the UI thread's unresponsiveness as a user's input would meet it.
class UiProbe {
public:
    // Both in milliseconds of NowMs; sent + latency is the moment the answer came back.
    struct Sample {
        double sent;
        double latency;
    };

    // Must not be called while an earlier probe thread is still running, as assigning to a
    // joinable std::thread ends the process. finished_ is cleared before the thread starts, so
    // Stop cannot see a leftover true.
    void Start(HWND target) {
        stop_ = false;
        finished_ = false;
        thread_ = std::thread([this, target] {
            while (!stop_.load()) {
                // One probe at a time: the next goes out about a millisecond after the last was
                // answered. A UI thread busy for 200 ms thus yields one sample of up to 200 ms,
                // not many. The time-out of 30000 ms is also about the largest latency that can be
                // recorded.
                const double sent = NowMs();
                DWORD_PTR answer = 0;
                ::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
                const double latency = NowMs() - sent;
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    // The lock covers the push alone, so a reader waits for one insertion at most
                    // and never for a probe in flight.
                    samples_.push_back(Sample{sent, latency});
                }
                ::Sleep(1);
            }
            // Set as the thread's last act, after its last sample, so that the join in Stop
            // returns almost at once.
            finished_ = true;
        });
    }
    // Called on the probed thread, which answers the last probe while it waits.
    void Stop() {
        // The probe thread may be blocked in SendMessageTimeoutW, waiting for this very thread. A
        // plain join would hold both until the time-out, so messages are dispatched until the
        // thread reports its end. The 5 ms bound on each wait is needed because setting finished_
        // wakes nobody.
        stop_ = true;
        // Makes a second call harmless, such as the destructor's after an explicit Stop.
        if (!thread_.joinable()) return;
        while (!finished_.load()) {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        thread_.join();
    }
    ~UiProbe() { Stop(); }

    // The longest answer among the probes that were waiting at some moment within [from, to].
    double MaxLatency(double from, double to, int* count = nullptr, double* sentAt = nullptr) const {
        // A probe counts if its span from sending to answer overlaps the interval. With from = 100
        // and to = 200, one sent at 90 and answered at 105 counts; one sent at 80 and answered at
        // 90 does not. Returns 0 with no such probe, and sentAt is then left as the caller set it.
        std::lock_guard<std::mutex> hold(lock_);
        double longest = 0;
        int n = 0;
        for (const Sample& sample : samples_) {
            if (sample.sent > to || sample.sent + sample.latency < from) continue;
            if (sample.latency > longest) {
                longest = sample.latency;
                if (sentAt) *sentAt = sample.sent;
            }
            ++n;
        }
        if (count) *count = n;
        return longest;
    }
    // The `n` longest answers among the probes waiting within [from, to], longest first.
    std::vector<Sample> Longest(size_t n, double from, double to) const {
        // The matches are copied out under the lock and sorted after it is released, so the probe
        // thread is not held up by the sort. Fewer than n matches give a shorter list.
        std::vector<Sample> found;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const Sample& sample : samples_) {
                if (sample.sent <= to && sample.sent + sample.latency >= from) found.push_back(sample);
            }
        }
        std::sort(found.begin(), found.end(), [](const Sample& a, const Sample& b) { return a.latency > b.latency; });
        if (found.size() > n) found.resize(n);
        return found;
    }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{true};
    mutable std::mutex lock_;
    std::vector<Sample> samples_;
};

// The phases of one speed-up request, as times of the probe's clock (0: not reached).
struct RequestPhases {
    double click = 0;      // the speed-up button clicked
    double shown = 0;      // the dialog's window seen visible
    double runStart = 0;   // the trim (the progress dialog) or the run (the checklist) began
    double runEnd = 0;     // and ended
    double closeAsked = 0; // the close button clicked
    double end = 0;        // the request returned: the dialog has closed
};

// Tests the ends of the phases in time order and names the first one that `at` has not reached; an
// end of 0 was not reached and is passed over. With shown = 120 and runStart = 620, 100 gives
// "opening" and 300 gives "shown, before the run".
const wchar_t* PhaseAt(const RequestPhases& phases, double at) {
    if (phases.shown > 0 && at < phases.shown) return L"opening";
    if (phases.runStart > 0 && at < phases.runStart) return L"shown, before the run";
    if (phases.runEnd > 0 && at < phases.runEnd) return L"the run";
    if (phases.closeAsked > 0 && at < phases.closeAsked) return L"the result";
    return L"closing";
}

// The three longest waits of a request: how long, when the probe went (from the click) and in
// which phase the UI thread answered it.
std::wstring LongestWaitsText(const UiProbe& probe, const RequestPhases& phases) {
    std::wstring text;
    for (const UiProbe::Sample& sample : probe.Longest(3, phases.click, phases.end)) {
        if (!text.empty()) text += L", ";
        // The phase is looked up at the time of the answer, not of the sending: a probe sent at
        // +100 ms that took 50 ms, with the dialog shown at +120 ms, is reported under the phase
        // after "opening".
        text += base::FormatW(L"%.1f ms sent at +%.0f ms (answered in %ls)", sample.latency, sample.sent - phases.click,
                              PhaseAt(phases, sample.sent + sample.latency));
    }
    return text;
}

// The data source the collector itself would choose: the registry's block when it carries the
// process object, else the synthesised one.
std::unique_ptr<IPerfDataSource> SystemSource() {
    // The block is fetched once here just to make the choice; the chosen source is asked afresh
    // later.
    auto registry = std::make_unique<CPerfRegistrySource>();
    std::vector<uint8_t> buffer(CPerfDataCollector::kInitialBufferSize);
    DWORD size = static_cast<DWORD>(buffer.size());
    LONG status = registry->Query(buffer.data(), &size);
    // Each ERROR_MORE_DATA doubles the buffer until it has reached kMaxBufferSize. The size is set
    // anew before each query, because the call uses it for both the room offered and the length
    // returned.
    while (status == ERROR_MORE_DATA && buffer.size() < CPerfDataCollector::kMaxBufferSize) {
        buffer.resize(buffer.size() * 2);
        size = static_cast<DWORD>(buffer.size());
        status = registry->Query(buffer.data(), &size);
    }
    // A successful answer is not enough: a registry block without the process object would give an
    // empty process list, so the synthesised source is used then as well.
    if (status == ERROR_SUCCESS && PerfBlockHasProcessObject(buffer.data(), size)) return registry;
    return std::make_unique<CPerfSynthSource>();
}

// A source that answers nothing until it is opened: the window starts without a sample, so the
// first sample it takes finds every cache cold.
class GatedSource final : public IPerfDataSource {
public:
    // The flag is shared with whoever opens the gate, so it stays valid whichever of the two goes
    // first. It is atomic, so the source may be queried on another thread than the one that opens
    // it.
    GatedSource(std::unique_ptr<IPerfDataSource> inner, std::shared_ptr<std::atomic<bool>> open)
        : inner_(std::move(inner)), open_(std::move(open)) {}
    LONG Query(BYTE* buffer, DWORD* size) override {
        if (!open_->load()) return ERROR_NOT_READY;
        return inner_->Query(buffer, size);
    }
    LONG Lend(const uint8_t** data, DWORD* size) override {
        if (!open_->load()) return ERROR_NOT_READY;
        return inner_->Lend(data, size);
    }
    // Answered even while the gate is shut, since the kind is a fixed property of the inner source
    // and not a sample.
    PerfSourceKind Kind() const noexcept override { return inner_->Kind(); }

private:
    std::unique_ptr<IPerfDataSource> inner_;
    std::shared_ptr<std::atomic<bool>> open_;
};

// Runs `measured` and `baseline` in `blocks` blocks of `pairs` alternating pairs (neither side
// always first) and sets the figures' medians and their ratio, one ratio of medians per block.
// `betweenBlocks`, when given, runs after each block.
void MeasureAlternating(int blocks, int pairs, const std::function<void()>& measuredSide,
                        const std::function<void()>& baselineSide, RatioFigures& figures,
                        const std::function<void()>& betweenBlocks = nullptr) {
    std::vector<double> allMeasured, allBaseline, ratios;
    for (int block = 0; block < blocks; ++block) {
        std::vector<double> measured, baseline;
        for (int pair = 0; pair < pairs; ++pair) {
            for (int side = 0; side < 2; ++side) {
                // True when the baseline's turn comes: pair 0 runs baseline then measured, pair 1
                // measured then baseline, and so on. Whatever one side leaves behind for the next,
                // such as warm caches, thus falls on both about equally.
                const bool baselineRuns = (side == 0) == (pair % 2 == 0);
                const double start = NowMs();
                (baselineRuns ? baselineSide : measuredSide)();
                (baselineRuns ? baseline : measured).push_back(NowMs() - start);
            }
        }
        // One ratio per block, from that block's own medians, so a slow stretch of the machine
        // hits both sides of the same ratio. The spread of `ratio` shows how far the blocks agree;
        // it need not equal the overall measured median divided by the overall baseline median.
        ratios.push_back(BlockRatio(measured, baseline));
        allMeasured.insert(allMeasured.end(), measured.begin(), measured.end());
        allBaseline.insert(allBaseline.end(), baseline.begin(), baseline.end());
        // Outside the timed calls, so the messages pumped here are charged to neither side.
        if (betweenBlocks) betweenBlocks();
    }
    figures.measured = Summarise(allMeasured);
    figures.baseline = Summarise(allBaseline);
    figures.ratio = Summarise(ratios);
}

}  // namespace

namespace {

// The same scheme as ClassSearch, but matched by owning process and over all top-level windows of
// the desktop.
struct OwnerSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK VisitProcessWindow(HWND window, LPARAM parameter) {
    auto* state = reinterpret_cast<OwnerSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == state->processId && ::IsWindowVisible(window)) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Returns the first visible top-level window of the process, or null while it has none. A process
// with several visible windows gives the one the enumeration meets first, so this suits programs
// that show a single window.
HWND FindProcessWindow(DWORD processId) {
    OwnerSearch search{processId, nullptr};
    ::EnumWindows(VisitProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// ------------------------------------------------------------------------------- set-up

void StartLikeTheProgram() {
    // The skin is looked for beside the benchmark's own executable, so its res folder must be
    // there as it is for the program.
    UxBootstrap(base::JoinPath(base::ModuleFolder(), L"res\\revuziva"));
    // Loading this library registers the rich edit window class that layouts may need. The static
    // makes it happen once, and the handle is never freed, so the class stays available while
    // windows live.
    static HMODULE richEdit = base::LoadSystemLibrary(L"RICHED20.DLL");
    (void)richEdit;
    InitializeProcessCom();
}

std::wstring SourceName(const ZMainDlg& dialog) {
    // The cast is there because the collector is reached through a non-const accessor; the
    // collector's kind is just read.
    switch (const_cast<ZMainDlg&>(dialog).GetCollector().GetSourceKind()) {
        case PerfSourceKind::kRegistry:
            return L"registry";
        case PerfSourceKind::kSynthesized:
            return L"synthesised";
        case PerfSourceKind::kRecorded:
            return L"recorded";
        case PerfSourceKind::kNone:
            break;
    }
    return L"none";
}

// ------------------------------------------------------------------------------- timed trims

void TimedTrimSystem::Reset() {
    // Call before each request and while no trim is running: the waits in the controllers count
    // readings from 0, and a trimEnd_ left from the last request would keep the new one from being
    // stamped. The delay per process is not touched here, so it has to be set back separately.
    memoryReadings_ = 0;
    trimmed_ = 0;
    trimStart_ = 0;
    trimEnd_ = 0;
    for (auto& time : readingTimes_) time = 0;
}

// Trims are followed through the order of these calls. For a request with one reading, the
// enumeration and a second reading, trimStart_ is the enumeration and trimEnd_ the second reading.
// If another reading comes before those, the third ends the trim and a fourth changes only the
// count and its own time.
bool TimedTrimSystem::AvailablePhysicalMemory(uint64_t& bytes) {
    const bool read = WindowsTrimSystem().AvailablePhysicalMemory(bytes);
    const double now = NowMs();
    // The count goes up before the time is stored, so another thread that sees n readings may
    // still find 0 as the time of the nth; RunChecklistSpeedUp allows for that.
    const int n = ++memoryReadings_;
    if (n <= 8) readingTimes_[n - 1] = now;
    // Only the first reading after the enumeration ends the trim; later ones find trimEnd_ set and
    // leave it. Zero serves as "not yet" for both stamps.
    if (trimStart_.load() != 0 && trimEnd_.load() == 0) trimEnd_ = now;
    return read;
}

bool TimedTrimSystem::EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) {
    // Stamped before the real call, so the time of the enumeration is part of the trim.
    trimStart_ = NowMs();
    return WindowsTrimSystem().EnumerateProcessIds(ids, capacity, bytesReturned);
}

bool TimedTrimSystem::EnableDebugPrivilege() { return WindowsTrimSystem().EnableDebugPrivilege(); }

void TimedTrimSystem::EmptyProcessWorkingSet(uint32_t processId) {
    WindowsTrimSystem().EmptyProcessWorkingSet(processId);
    // The sleep runs on the trimming thread and stretches the trim by the delay for each process:
    // 10 ms over 150 processes adds at least 1.5 s, long enough to watch the animation and the UI
    // thread meanwhile.
    if (const DWORD delay = delayMs_.load()) ::Sleep(delay);
    ++trimmed_;
}

// Counts from 1, as the comments on the readings do; a reading that has not happened, or one past
// the eight kept, gives 0.
double TimedTrimSystem::ReadingTime(int n) const { return n >= 1 && n <= 8 ? readingTimes_[n - 1].load() : 0; }

// ------------------------------------------------------------------------------- the window

MainWindow::MainWindow(const std::wstring& settingsPath, std::shared_ptr<TimedTrimSystem> trims)
    : settingsPath_(settingsPath), trims_(std::move(trims)) {}

// The dialog goes first, then the thread's queue is pumped for a moment, so that messages its
// destruction leaves behind are handled here and not in the next measurement.
MainWindow::~MainWindow() {
    dialog_.reset();
    base::PumpMessagesFor(50);
}

bool MainWindow::Open() {
    ZMainDlgServices services;
    // The host suite's quit event would also end a copy of the program started by the benchmark.
    services.quitEventName = base::FormatW(L"qmo-bench-quit-%lu", ::GetCurrentProcessId());
    services.settingsPath = settingsPath_;
    // A copy for the lambda to hold: the dialog keeps the speed-up function, which then needs
    // neither this object nor its members, and the timed system lives as long as a request may use
    // it.
    std::shared_ptr<TimedTrimSystem> trims = trims_;
    services.speedUp = [trims](ISpeedUpHost& host) {
        SpeedUpServices speedUp = SpeedUpServices::Default();
        // Everything but the trim system is the program's default, so the request is the real one
        // with time stamps added. Without a timed system the default trims are used.
        if (trims) speedUp.trimSystem = trims;
        RunSpeedUpRequest(host, speedUp);
    };
    dialog_ = std::make_unique<ZMainDlg>(3, std::move(services));
    // On failure the dialog object stays, but without a window; the caller has to stop at false
    // and not measure it.
    if (!dialog_->Create(nullptr, nullptr)) return false;
    ::SetWindowPos(dialog_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    base::PumpMessagesFor(100);
    return true;
}

// Blocks until the click is fully handled; for the speed-up button, until its dialog has closed.
void MainWindow::Click(int elementId, const char* className) { SendClick(Hwnd(), elementId, className); }

// ------------------------------------------------------------------------------- refresh

RatioFigures MeasureRefresh(ZMainDlg& dialog, int blocks, int pairs) {
    // The measured side is a whole refresh of the program's list, the baseline just the system
    // query for the process list, so the ratio tells how many queries' worth of time a refresh
    // costs. The check box is put back at the end, leaving the dialog as later measurements expect
    // it.
    RatioFigures figures;
    RawProcessQuery raw;
    raw.Query();
    // "Hide System Programs" checked: the refresh applies its rule too (a click on the check box).
    dialog.SetElementChecked(kHideSystemCheck, true);
    // Setting the check mark alone does not go through the dialog's click handler; the click sent
    // after it does. The same pair of steps undoes it below.
    SendClick(dialog.GetHwnd(), kHideSystemCheck, "check");
    for (int i = 0; i < 3; ++i) dialog.RefreshProcesses();  // warm
    MeasureAlternating(
        blocks, pairs, [&] { dialog.RefreshProcesses(); }, [&] { raw.Query(); }, figures,
        [] { base::PumpMessagesFor(100); });  // the window's own messages between blocks
    dialog.SetElementChecked(kHideSystemCheck, false);
    SendClick(dialog.GetHwnd(), kHideSystemCheck, "check");
    figures.processes = raw.Count();
    figures.detail = base::FormatW(L"%d rows in the list", static_cast<int>(dialog.GetProcessRows().size()));
    return figures;
}

// ------------------------------------------------------------------------------- repaint

namespace {

// What a visible process row shows, for the plain drawing.
struct PlainRow {
    // Position and texts are copied so that the baseline does no look-up while timed. The icon is
    // a borrowed handle from the list's row cache and is not destroyed here.
    RECT rect;
    HICON icon;
    std::wstring name, description, cpu, memory, diskIo;
};

// Draws the rows with plain GDI calls: background, separator, icon, the texts in two fonts, the
// close link and the menu button's picture.
void DrawPlainRows(HDC dc, const RECT& client, const std::vector<PlainRow>& rows, HFONT normal, HFONT bold,
                   HDC buttonDc) {
    ::SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    ::SetBkMode(dc, TRANSPARENT);
    for (const PlainRow& row : rows) {
        const int top = row.rect.top;
        // The separator is the lowest pixel line of the row: a row from 0 to 60 has it from 59 to
        // 60. An opaque ExtTextOutW with no text is used as a plain rectangle fill.
        RECT line{row.rect.left, row.rect.bottom - 1, row.rect.right, row.rect.bottom};
        ::SetBkColor(dc, RGB(0xE5, 0xE5, 0xE5));
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
        ::DrawIconEx(dc, 10, top + 12, row.icon, 32, 32, 0, nullptr, DI_NORMAL);
        ::SelectObject(dc, bold);
        ::SetTextColor(dc, RGB(0x33, 0x33, 0x33));
        RECT name{50, top + 10, 370, top + 26};
        ::DrawTextW(dc, row.name.c_str(), static_cast<int>(row.name.size()), &name,
                    DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(dc, normal);
        ::SetTextColor(dc, RGB(0x80, 0x80, 0x80));
        RECT description{50, top + 32, 370, top + 46};
        ::DrawTextW(dc, row.description.c_str(), static_cast<int>(row.description.size()), &description,
                    DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SetTextColor(dc, RGB(0x33, 0x33, 0x33));
        const std::wstring* figures[3] = {&row.cpu, &row.memory, &row.diskIo};
        for (int i = 0; i < 3; ++i) {
            // Three columns 100 pixels wide: 370 to 470, 470 to 570 and 570 to 670.
            RECT cell{370 + 100 * i, top + 22, 470 + 100 * i, top + 36};
            ::DrawTextW(dc, figures[i]->c_str(), static_cast<int>(figures[i]->size()), &cell,
                        DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        }
        ::SetTextColor(dc, RGB(0x2F, 0x7B, 0xD7));
        RECT close{700, top + 22, 730, top + 36};
        ::DrawTextW(dc, L"Close", 5, &close, DT_SINGLELINE | DT_NOPREFIX);
        // The menu button: a 16-pixel picture with transparency, as the row's gear.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::AlphaBlend(dc, 735, top + 22, 16, 16, buttonDc, 0, 0, 16, 16, blend);
    }
    ::GdiFlush();
}

}  // namespace

RatioFigures MeasureRepaint(ZMainDlg& dialog, int blocks, int repeats) {
    // Compares the list's full rebuild with drawing the same visible rows by direct GDI calls. The
    // rows are collected once, before the timing, and both sides end with a GDI flush, so queued
    // drawing is charged to the side that asked for it.
    RatioFigures figures;
    ZProcessListView& view = dialog.GetProcessView();
    CUxNetMonitorListBox& list = view.List();
    HWND listWindow = list.GetHwnd();
    if (!listWindow) {
        figures.detail = L"no process list";
        return figures;
    }
    // A user's view of the list: refreshed, at the top.
    dialog.RunProcessListRefresh();
    base::PumpMessagesFor(300);
    RECT client{};
    ::GetClientRect(listWindow, &client);

    // The same visible texts and icons, read from the row facts the list itself uses (no disk).
    std::vector<PlainRow> rows;
    const std::vector<CProcessItem>& shown = view.ShownRows();
    // Bounded by both counts, since the window's item count and the view's rows are two separate
    // lists and the index is used in each.
    for (int i = 0; i < list.GetItemCount() && static_cast<size_t>(i) < shown.size(); ++i) {
        RECT rect{};
        // Keeps rows that are at least partly in view. In a client area 400 high, a row from 380
        // to 440 stays and one from 400 to 460 is dropped.
        if (!list.GetItemRect(i, rect) || rect.bottom <= 0 || rect.top >= client.bottom) continue;
        const ProcessRowFacts& facts = view.Cache().Facts(shown[static_cast<size_t>(i)]);
        const CProcessItem& item = shown[static_cast<size_t>(i)];
        rows.push_back(PlainRow{rect, facts.icon, facts.displayName, facts.description, item.GetCpuText(),
                                item.GetMemoryText(), item.GetDiskIoText()});
    }
    base::MemoryCanvas target;
    {
        base::WindowDc screen(nullptr);
        // Made compatible with the screen, so the plain drawing works in the pixel format that a
        // window would have. It covers the whole client area, as the rows keep their window
        // coordinates.
        target = base::MemoryCanvas(screen.Get(), client.right, client.bottom);
    }
    // A premultiplied 32-bit picture with a transparent border, for the menu button.
    base::MemoryCanvas button = base::MemoryCanvas::CreateDib(16, 16);
    if (button.Bits()) {
        for (int i = 0; i < 16 * 16; ++i) {
            const int x = i % 16, y = i / 16;
            // An opaque square of 10 by 10 pixels (3 to 12 each way) within a clear border.
            // AlphaBlend expects colours already multiplied by their alpha: at alpha FF they stay
            // as they are, and at alpha 0 the whole pixel has to be 0.
            button.Bits()[i] = (x > 2 && x < 13 && y > 2 && y < 13) ? 0xFF7A8A9Au : 0x00000000u;
        }
    }
    base::UniqueFont normal(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    base::UniqueFont bold(::CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));

    MeasureAlternating(
        blocks, repeats,
        [&] {
            // What the list does for every rebuild: every row asked for again, drawn and copied
            // to the window, and whatever paint that leaves pending.
            list.RedrawAll();
            ::UpdateWindow(listWindow);
            ::GdiFlush();
        },
        [&] { DrawPlainRows(target.Dc(), client, rows, normal.Get(), bold.Get(), button.Dc()); }, figures,
        [] { base::PumpMessagesFor(100); });
    // Queried after the timing, for the process count in the report alone.
    RawProcessQuery raw;
    raw.Query();
    figures.processes = raw.Count();
    figures.detail = base::FormatW(L"%d rows, %d visible, list %ld × %ld px", list.GetItemCount(),
                                   static_cast<int>(rows.size()), client.right, client.bottom);
    return figures;
}

// ------------------------------------------------------------------------------- trim

RatioFigures MeasureTrim(int blocks, int pairs) {
    RatioFigures figures;
    // The least code that does the same job: list the ids, open each process with the two rights
    // EmptyWorkingSet needs, empty it, close it. Processes that refuse to be opened are skipped.
    // The returned size is in bytes, so 400 bytes mean 100 ids.
    const auto plainLoop = [] {
        DWORD ids[1024];
        DWORD bytes = 0;
        if (!::EnumProcesses(ids, sizeof(ids), &bytes)) return;
        for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
            HANDLE process = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
            if (!process) continue;
            ::EmptyWorkingSet(process);
            ::CloseHandle(process);
        }
    };
    CWorkingSetTrimmer& trimmer = CWorkingSetTrimmer::GetInstance();
    // One untimed round of each side first: the first trim meets working sets that have grown
    // freely, while later ones find little left to remove. Without this the first pair would
    // measure a different job from the rest.
    trimmer.Trim(false);
    plainLoop();
    MeasureAlternating(
        blocks, pairs, [&] { trimmer.Trim(false); }, plainLoop, figures);
    RawProcessQuery raw;
    raw.Query();
    figures.processes = raw.Count();
    return figures;
}

// ------------------------------------------------------------------------------- speed-up

SpeedUpRun RunProgressSpeedUp(MainWindow& window, TimedTrimSystem& trims, const std::wstring& shotPrefix) {
    // Three threads take part. This one owns the windows and is held inside window.Click until the
    // dialog has closed; the controller finds the dialog, waits for the trim and asks for the
    // closing click; the probe measures how quickly this thread answers. The results are put
    // together after both others have ended.
    SpeedUpRun run;
    // A fresh settings file: the last speed-up is not "just done", and the checklist is on.
    ::DeleteFileW(window.SettingsPath().c_str());
    trims.Reset();
    // Taken here because the controller has to search the windows of this thread, not of its own.
    const DWORD uiThread = ::GetCurrentThreadId();
    const std::wstring dialogClass = CVireoSysPerfOpt::WindowClassName();
    UiProbe probe;
    probe.Start(window.Hwnd());
    // The UI thread answers the probe until the click (a Sleep here would be a wait of the
    // benchmark's own, counted against the request).
    base::PumpMessagesFor(20);

    // Read by this thread while or after the controller writes them, hence atomic. `problem` is a
    // plain string: the controller alone writes it, and it is read after the join.
    std::atomic<bool> closed{false};
    std::atomic<double> shown{0};
    std::atomic<double> closeAsked{0};
    std::wstring problem;
    // Declared before the controller, on the window thread, so it exists for as long as the
    // controller may click.
    ClickRelay relay;
    std::thread controller([&] {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = FindThreadWindow(uiThread, dialogClass)) != nullptr; }, 60000, 1)) {
            problem = L"the progress dialog did not open";
            return;
        }
        shown = NowMs();
        // The trim ends with its second memory reading; the result shows right after.
        if (!WaitFor([&] { return trims.MemoryReadings() >= 2; }, 120000)) problem = L"the trim did not end";
        ::Sleep(300);
        if (!shotPrefix.empty()) SaveWindowBitmap(dialog, shotPrefix + L"_progress_result.bmp");
        closeAsked = NowMs();
        relay.Click(dialog, kProgressResultOk, "button");
        // Says that the controller got as far as asking for the click. That the dialog really
        // closed shows in window.Click returning.
        closed = true;
    });
    // The whole request, from the click on the speed-up button until the dialog has closed.
    const double start = NowMs();
    window.Click(ZMainDlg::kProgramsSpeedUpButton, "imgbtn");
    const double end = NowMs();
    // The probe is stopped before the join, since stopping it dispatches messages on this thread.
    probe.Stop();
    controller.join();

    run.requestMs = end - start;
    run.trimMs = trims.TrimEnd() - trims.TrimStart();
    run.trimmed = trims.Trimmed();
    run.maxLatencyWholeMs = probe.MaxLatency(start, end, &run.probes);
    // From the start of the trim until the result is on screen (the second reading and a moment).
    double worstSent = 0;
    // The extra 100 ms take in the moment in which the result is put on screen after the last
    // reading, where a blocked UI thread would still be noticed.
    run.maxLatencyTrimMs = probe.MaxLatency(trims.TrimStart(), trims.TrimEnd() + 100, nullptr, &worstSent);
    run.worstSentAfterTrimStartMs = worstSent - trims.TrimStart();
    run.longestWaits = LongestWaitsText(
        probe, RequestPhases{start, shown.load(), trims.TrimStart(), trims.TrimEnd(), closeAsked.load(), end});
    run.problem = problem;
    run.ok = closed.load() && problem.empty() && trims.TrimStart() > 0;
    return run;
}

SpeedUpRun RunChecklistSpeedUp(MainWindow& window, TimedTrimSystem& trims, ChildLoad& load, DWORD trimDelayMs,
                               const std::wstring& shotPrefix) {
    // The number of unresponsive programs to start. Each gets its own title from its index,
    // beginning with "Bench frozen window 1".
    constexpr int frozenWindows = 1;
    SpeedUpRun run;
    ::DeleteFileW(window.SettingsPath().c_str());
    // A frozen window opens the checklist; its run trims every process, then ends that program.
    std::vector<base::UniqueHandle> frozen;
    for (int i = 0; i < frozenWindows; ++i) {
        frozen.push_back(load.StartWindowChild(L"hang", base::FormatW(L"Bench frozen window %d", i + 1), 0));
        if (!frozen.back()) {
            run.problem = L"a frozen window's program did not start";
            return run;
        }
    }
    // Windows calls a window hung only after it has failed to answer for some seconds, so the
    // state is waited for, up to 60 s. Messages are pumped meanwhile to keep the main window
    // itself from looking hung.
    const DWORD waitStart = ::GetTickCount();
    bool allHung = false;
    while (!allHung && ::GetTickCount() - waitStart < 60000) {
        base::PumpMessagesFor(100);
        // Assumed true for this pass and refuted by any program whose window is absent or still
        // answers.
        allHung = true;
        for (const base::UniqueHandle& child : frozen) {
            HWND frozenWindow = FindProcessWindow(::GetProcessId(child.Get()));
            if (!frozenWindow || !::IsHungAppWindow(frozenWindow)) allHung = false;
        }
    }
    if (!allHung) {
        run.problem = L"the windows did not become frozen";
        return run;
    }
    // Reset after the wait, so that the counts and stamps belong to the request alone. The delay
    // is set for this run and put back to 0 after it, because Reset leaves it in place for later
    // trims.
    trims.Reset();
    trims.SetDelayPerProcess(trimDelayMs);
    const DWORD uiThread = ::GetCurrentThreadId();
    const std::wstring dialogClass = CVireoWndOptdlg::WindowClassName();
    UiProbe probe;
    probe.Start(window.Hwnd());
    // The UI thread answers the probe until the click (a Sleep here would be a wait of the
    // benchmark's own, counted against the request).
    base::PumpMessagesFor(20);

    std::atomic<double> runStart{0};
    std::atomic<double> runEnd{0};
    std::atomic<double> shown{0};
    std::atomic<double> closeAsked{0};
    // Filled by the controller and read after the join, so it needs no lock.
    std::vector<double> changes;
    std::wstring problem;
    ClickRelay relay;
    std::thread controller([&] {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = FindThreadWindow(uiThread, dialogClass)) != nullptr; }, 60000, 1)) {
            problem = L"the checklist did not open";
            return;
        }
        shown = NowMs();
        ::Sleep(500);
        if (!shotPrefix.empty()) SaveWindowBitmap(dialog, shotPrefix + L"_checklist.bmp");
        // The picture before the start is the first to compare with. It is hashed before the
        // click, so the first frame that differs from the resting state counts as a change.
        uint32_t last = HashWindowPixels(dialog, kChecklistAnimation);
        runStart = NowMs();
        relay.Click(dialog, wndopt::kMainButton, "button");
        // With no prefix the picture counts as taken already, so none is saved. Otherwise one is
        // saved once, at the first look more than 150 ms into the run.
        bool shot = shotPrefix.empty();
        // The worker reads the memory before its rows, the trim twice, and once more at its end.
        const double bound = NowMs() + 120000;
        // Looks about every 5 ms plus the time of the hash itself. Frames that follow each other
        // faster are seen as one change, so the count of changes is a lower bound.
        while (trims.MemoryReadings() < 4 && NowMs() < bound) {
            const uint32_t hash = HashWindowPixels(dialog, kChecklistAnimation);
            if (hash != last) {
                changes.push_back(NowMs());
                last = hash;
            }
            if (!shot && NowMs() - runStart.load() > 150) {
                SaveWindowBitmap(dialog, shotPrefix + L"_checklist_running.bmp");
                shot = true;
            }
            ::Sleep(5);
        }
        if (trims.MemoryReadings() < 4) problem = L"the run did not end";
        // The fourth reading's own time is more exact than the moment this loop noticed it. The
        // current time stands in when the reading never came, or when its count is visible but its
        // time is not stored yet.
        runEnd = trims.ReadingTime(4) > 0 ? trims.ReadingTime(4) : NowMs();
        ::Sleep(400);
        if (!shotPrefix.empty()) SaveWindowBitmap(dialog, shotPrefix + L"_checklist_done.bmp");
        closeAsked = NowMs();
        relay.Click(dialog, wndopt::kCloseButton, "imgbtn");
    });
    // The whole request, from the click on the speed-up button until the dialog has closed.
    const double start = NowMs();
    window.Click(ZMainDlg::kProgramsSpeedUpButton, "imgbtn");
    const double end = NowMs();
    probe.Stop();
    controller.join();
    trims.SetDelayPerProcess(0);
    // The run ends the frozen programs; up to 10 s are given to each so that none is still
    // shutting down when the next measurement begins. Nothing is ended by force here.
    for (const base::UniqueHandle& child : frozen) ::WaitForSingleObject(child.Get(), 10000);

    run.requestMs = end - start;
    run.trimMs = trims.TrimEnd() - trims.TrimStart();
    run.trimmed = trims.Trimmed();
    run.runMs = runEnd.load() - runStart.load();
    run.maxLatencyWholeMs = probe.MaxLatency(start, end, &run.probes);
    double worstSent = 0;
    // Here the interval is the whole run of the checklist, not the trim alone, though the field is
    // the same as for the progress dialog. The time in the next line still counts from the trim,
    // so it is negative when the worst probe went out before the trim began.
    run.maxLatencyTrimMs = probe.MaxLatency(runStart.load(), runEnd.load() + 100, nullptr, &worstSent);
    run.worstSentAfterTrimStartMs = worstSent - trims.TrimStart();
    run.longestWaits = LongestWaitsText(
        probe, RequestPhases{start, shown.load(), runStart.load(), runEnd.load(), closeAsked.load(), end});
    run.animationChanges = static_cast<int>(changes.size());
    // The start and end of the run bound the gaps as well. Changes at 40, 80 and 200 ms in a run
    // of 230 ms leave gaps of 40, 40, 120 and 30 ms, so 120 is kept. With no change at all the
    // whole run counts as still.
    double previous = runStart.load();
    for (double change : changes) {
        run.longestStillMs = std::max(run.longestStillMs, change - previous);
        previous = change;
    }
    run.longestStillMs = std::max(run.longestStillMs, runEnd.load() - previous);
    run.problem = problem;
    // No separate check for the closing click is needed: the controller's one early return sets a
    // problem.
    run.ok = problem.empty() && trims.TrimStart() > 0;
    return run;
}

// ------------------------------------------------------------------------------- cold

int RunColdChild(const std::wstring& resultPath) {
    // Runs in a process of its own, because caches are cold once in a process's life. The window
    // is built behind a closed gate, the gate is opened, and the next refresh is the first to see
    // any process. The exit code is 0, or 3 without a window and 4 without a result file.
    StartLikeTheProgram();
    auto open = std::make_shared<std::atomic<bool>>(false);
    ZMainDlgServices services;
    services.quitEventName = base::FormatW(L"qmo-bench-quit-%lu", ::GetCurrentProcessId());
    services.settingsPath = base::JoinPath(base::ModuleFolder(), L"bench_cold.ini");
    // A factory: the dialog asks for the source itself. The flag is captured by value as a shared
    // pointer, so opening it here reaches the source held inside.
    services.perfSource = [open] { return std::make_unique<GatedSource>(SystemSource(), open); };
    ZMainDlg dialog(3, services);
    if (!dialog.Create(nullptr, nullptr)) return 3;
    ::SetWindowPos(dialog.GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    base::PumpMessagesFor(300);

    RawProcessQuery raw;
    std::vector<double> rawTimes;
    // Not recorded: the first query may have to size its buffer, which the cold refresh is not to
    // be compared with.
    raw.Query();
    // Five raw queries are timed before the cold refresh and five after it, so the median stands
    // for the machine's state on both sides of the one cold call.
    for (int i = 0; i < 5; ++i) {
        const double start = NowMs();
        raw.Query();
        rawTimes.push_back(NowMs() - start);
    }
    *open = true;
    const double start = NowMs();
    // Must be the first refresh after the gate opens, with no message pumping in between: a timer
    // of the window could otherwise take the sample and warm the caches untimed.
    dialog.RefreshProcesses();
    const double cold = NowMs() - start;
    for (int i = 0; i < 5; ++i) {
        const double rawStart = NowMs();
        raw.Query();
        rawTimes.push_back(NowMs() - rawStart);
    }
    const double warmStart = NowMs();
    dialog.RefreshProcesses();
    const double warm = NowMs() - warmStart;

    FILE* file = _wfopen(resultPath.c_str(), L"w");
    if (!file) return 4;
    // Cold ms, raw median ms, process count, warm ms, source kind, collector's process count.
    // MeasureCold reads the fields in this order and drops the line unless all six are there, so
    // both formats have to change together.
    std::fprintf(file, "%f %f %u %f %d %d\n", cold, Summarise(rawTimes).median, static_cast<unsigned>(raw.Count()),
                 warm, static_cast<int>(dialog.GetCollector().GetSourceKind()),
                 dialog.GetCollector().GetProcessCount());
    std::fclose(file);
    return 0;
}

RatioFigures MeasureCold(ChildLoad& load, int runs) {
    RatioFigures figures;
    std::vector<double> cold, raw, ratios, warm;
    std::wstring source;
    const std::wstring exe = base::JoinPath(base::ModuleFolder(), L"bench.exe");
    // One fresh process per run, each with a result file of its own name. A run that fails is left
    // out and not repeated, so the figures may rest on fewer than `runs` samples.
    for (int i = 0; i < runs; ++i) {
        const std::wstring result = base::JoinPath(base::ModuleFolder(), base::FormatW(L"bench_cold_%d.txt", i));
        ::DeleteFileW(result.c_str());
        base::UniqueHandle child = load.Launch(exe, L"--cold-child \"" + result + L"\"");
        // A child still busy after 180 s is ended by force, so that it does not load the machine
        // during the runs that follow. Its exit code is not asked for: a missing or incomplete
        // result file says enough.
        if (!child || ::WaitForSingleObject(child.Get(), 180000) != WAIT_OBJECT_0) {
            if (child) ::TerminateProcess(child.Get(), 1);
            continue;
        }
        FILE* file = _wfopen(result.c_str(), L"r");
        if (!file) continue;
        double coldMs = 0, rawMs = 0, warmMs = 0;
        unsigned processes = 0;
        int kind = 0, records = 0;
        // The check on rawMs also protects the division below.
        if (std::fscanf(file, "%lf %lf %u %lf %d %d", &coldMs, &rawMs, &processes, &warmMs, &kind, &records) == 6 &&
            rawMs > 0) {
            cold.push_back(coldMs);
            raw.push_back(rawMs);
            warm.push_back(warmMs);
            // Each run is divided by the raw time of the same process and moment. A cold refresh
            // of 90 ms over a raw query of 3 ms gives 30.
            ratios.push_back(coldMs / rawMs);
            // The last good run's count and source are the ones reported.
            figures.processes = processes;
            source = kind == static_cast<int>(PerfSourceKind::kRegistry) ? L"registry" : L"synthesised";
        }
        std::fclose(file);
        ::DeleteFileW(result.c_str());
    }
    figures.measured = Summarise(cold);
    figures.baseline = Summarise(raw);
    figures.ratio = Summarise(ratios);
    const Figure warmFigure = Summarise(warm);
    figures.detail = source + L"; the second refresh of the same process: " + FormatMs(warmFigure.median);
    return figures;
}

// ------------------------------------------------------------------------------- pictures

bool SaveWindowBitmap(HWND window, const std::wstring& path) {
    // Copies the window's pixels as they are on its surface, so the controllers can call this from
    // another thread while the dialog runs. Returns false for an empty client area, which includes
    // a minimised window, and when a GDI or file step fails.
    RECT client{};
    if (!::GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const int width = client.right;
    const int height = client.bottom;
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    if (!canvas) return false;
    {
        base::WindowDc dc(window);
        if (!dc.Get()) return false;
        ::BitBlt(canvas.Dc(), 0, 0, width, height, dc.Get(), 0, 0, SRCCOPY);
    }
    ::GdiFlush();
    DWORD* pixels = canvas.Bits();
    // A copy from a window leaves the fourth byte undefined in practice, often 0, which viewers
    // that honour alpha would show as transparent. Here each pixel is made opaque.
    for (int i = 0; i < width * height; ++i) pixels[i] |= 0xFF000000u;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A negative height declares the rows as stored from the top down; with a positive one the
    // picture would appear upside down.
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // Four bytes a pixel need no padding at the end of a row. A client area of 100 by 50 gives
    // 20000 bytes of pixels behind 54 bytes of headers, so a file of 20054.
    const DWORD pixelBytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    BITMAPFILEHEADER header = {};
    // The letters "BM", the signature of a bitmap file, as a little-endian word.
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info);
    header.bfSize = header.bfOffBits + pixelBytes;
    base::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // The writes run in file order and stop at the first that fails; false may therefore leave a
    // partial file behind.
    return ::WriteFile(file.Get(), &header, sizeof(header), &written, nullptr) &&
           ::WriteFile(file.Get(), &info, sizeof(info), &written, nullptr) &&
           ::WriteFile(file.Get(), pixels, pixelBytes, &written, nullptr);
}

}  // namespace bench

namespace bench {

// ------------------------------------------------------------------------------- profiles

namespace {

// Samples are in milliseconds and the text in microseconds. Each sample may cover several calls: a
// median of 0.4 ms over 20 calls reads as 20.0 µs. The count shown is of samples, not of calls.
std::wstring ProfileLine(const wchar_t* what, const std::vector<double>& samples, int callsPerSample = 1) {
    const Figure figure = Summarise(samples);
    return base::FormatW(L"%ls: %.1f µs per call (median of %u; min %.1f, max %.1f µs)", what,
                         figure.median * 1000 / callsPerSample, static_cast<unsigned>(figure.runs),
                         figure.min * 1000 / callsPerSample, figure.max * 1000 / callsPerSample);
}

}  // namespace

// Times a refresh from the inside out, each step on its own in every round. The later steps
// contain the earlier ones: Lend does the snapshot and the build, the collector queries and walks,
// and RefreshProcesses is the whole. The lines are therefore to be compared, not added up.
std::vector<std::wstring> ProfileRefresh(ZMainDlg& dialog, int repeats) {
    std::vector<std::wstring> lines;
    RawProcessQuery raw;
    CPerfSynthSource synth;
    // Reused from round to round, so that later rounds can do without growing the buffers again.
    std::vector<uint8_t> scratch;
    PerfSynthSnapshot snapshot;
    std::vector<double> rawTimes, snapshotTimes, buildTimes, queryTimes, collectorTimes, refreshTimes, tableTimes;
    raw.Query();
    for (int i = 0; i < repeats; ++i) {
        double start = NowMs();
        raw.Query();
        rawTimes.push_back(NowMs() - start);

        start = NowMs();
        ReadPerfSynthSnapshot(snapshot, scratch);
        snapshotTimes.push_back(NowMs() - start);

        start = NowMs();
        // Kept in a variable until the end of the round, so freeing the block is not counted as
        // part of building it.
        const std::vector<uint8_t> built = BuildSynthesizedProcessBlock(snapshot);
        buildTimes.push_back(NowMs() - start);

        const uint8_t* lent = nullptr;
        DWORD size = 0;
        start = NowMs();
        synth.Lend(&lent, &size);
        queryTimes.push_back(NowMs() - start);

        start = NowMs();
        dialog.GetCollector().Refresh();
        collectorTimes.push_back(NowMs() - start);

        start = NowMs();
        // The time includes copying the map. The host table is applied to the copy, which leaves
        // the collector's own records as they were.
        PerfRecordRefMap records = dialog.GetCollector().GetRecordRefs();
        ApplyHostProcessTable(records);
        tableTimes.push_back(NowMs() - start);

        start = NowMs();
        dialog.RefreshProcesses();
        refreshTimes.push_back(NowMs() - start);
    }
    lines.push_back(base::FormatW(L"Refresh profile at %u processes:", static_cast<unsigned>(raw.Count())));
    lines.push_back(ProfileLine(L"raw NtQuerySystemInformation(SystemProcessInformation)", rawTimes));
    lines.push_back(
        ProfileLine(L"ReadPerfSynthSnapshot (process list, idle times, computer name, copies)", snapshotTimes));
    lines.push_back(ProfileLine(L"BuildSynthesizedProcessBlock", buildTimes));
    lines.push_back(ProfileLine(L"CPerfSynthSource::Lend (both; the collector walks the block where it is)", queryTimes));
    lines.push_back(ProfileLine(L"CPerfDataCollector::Refresh (query and walk)", collectorTimes));
    lines.push_back(ProfileLine(L"record map copy and the host table (absent here)", tableTimes));
    lines.push_back(ProfileLine(L"ZMainDlg::RefreshProcesses (all of it)", refreshTimes));
    return lines;
}

// Splits a repaint into steps by playing the list's part for each visible row: have the owner fill
// the template, lay it out, draw it, copy it to the window. Then RedrawAll is timed whole and in
// parts. The per-row times are summed over the visible rows in each round, and ProfileLine divides
// by that number.
std::vector<std::wstring> ProfileRepaint(ZMainDlg& dialog, int repeats) {
    std::vector<std::wstring> lines;
    ZProcessListView& view = dialog.GetProcessView();
    CUxNetMonitorListBox& list = view.List();
    HWND listWindow = list.GetHwnd();
    if (!listWindow) return lines;
    RECT client{};
    ::GetClientRect(listWindow, &client);
    std::vector<int> visible;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        RECT rect{};
        if (list.GetItemRect(i, rect) && rect.bottom > 0 && rect.top < client.bottom) visible.push_back(i);
    }
    base::MemoryCanvas canvas;
    {
        base::WindowDc screen(nullptr);
        // One canvas serves for all rows, drawn one after the other at the top. Only the first
        // record.height lines of its 100 are copied to the window.
        canvas = base::MemoryCanvas(screen.Get(), client.right, 100);
    }
    CUxDialog& rowTemplate = list.GetTemplate();
    const int elementIds[] = {203, 204, 205, 206, 208, 209, 210, 211, 212, 202};
    std::vector<double> fills, layouts, draws, redrawAll, update, blits, withLayout, withoutLayout, frameChange,
        frameUpdate, measures;
    std::vector<std::vector<double>> elementDraws(std::size(elementIds));
    const int rows = static_cast<int>(visible.size());
    for (int r = 0; r < repeats; ++r) {
        double fillSum = 0, layoutSum = 0, drawSum = 0, blitSum = 0;
        // One sum per element of elementIds, over all visible rows. An id the template does not
        // have keeps a sum of 0 and still gets its line in the report.
        std::vector<double> elementSums(std::size(elementIds), 0.0);
        for (int row : visible) {
            UxNmListRow record{};
            record.hdr.hwndFrom = listWindow;
            record.hdr.idFrom = ZProcessListView::kControlId;
            record.hdr.code = ListFillRow;
            record.row = row;
            LRESULT result = 0;
            double start = NowMs();
            // The view is called directly, not through a message, so the time is that of the
            // owner's filling alone. It also leaves the row's height in the record, which the
            // layout and the copy below rely on.
            view.OnNotify(record.hdr, reinterpret_cast<LPARAM>(&record), result);
            fillSum += NowMs() - start;

            WINDOWPOS pos{};
            pos.cx = client.right;
            pos.cy = record.height;
            pos.flags = SWP_SHOWWINDOW;
            start = NowMs();
            // The template has no window of its own; this message with the new size makes it lay
            // out its children, as a real window's resize would.
            CUxWindow::SendElementMessage(&rowTemplate, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
            layoutSum += NowMs() - start;

            start = NowMs();
            // The flush that follows belongs to the timing: without it the drawing could be still
            // queued and be charged to the next step.
            rowTemplate.RedrawRegion(canvas.Dc(), nullptr);
            ::GdiFlush();
            drawSum += NowMs() - start;

            for (size_t e = 0; e < std::size(elementIds); ++e) {
                CUxWindow* element = rowTemplate.FindChildById(elementIds[e]);
                if (!element) continue;
                start = NowMs();
                element->RedrawRegion(canvas.Dc(), nullptr);
                ::GdiFlush();
                elementSums[e] += NowMs() - start;
            }

            // Fetched before the clock starts and released after it is read, so the figure is of
            // the copy alone.
            HDC target = ::GetDC(listWindow);
            start = NowMs();
            ::BitBlt(target, 0, 0, client.right, record.height, canvas.Dc(), 0, 0, SRCCOPY);
            ::GdiFlush();
            blitSum += NowMs() - start;
            ::ReleaseDC(listWindow, target);
        }
        fills.push_back(fillSum);
        layouts.push_back(layoutSum);
        draws.push_back(drawSum);
        blits.push_back(blitSum);
        for (size_t e = 0; e < elementSums.size(); ++e) elementDraws[e].push_back(elementSums[e]);

        double start = NowMs();
        list.RedrawAll();
        redrawAll.push_back(NowMs() - start);
        // RedrawAll's parts: the private redraw with and without a new layout, the frame change.
        constexpr UINT kPrivateRedraw = 0x1B2;
        start = NowMs();
        ::SendMessageW(listWindow, kPrivateRedraw, 1, 1);
        withLayout.push_back(NowMs() - start);
        start = NowMs();
        ::SendMessageW(listWindow, kPrivateRedraw, 0, 1);
        withoutLayout.push_back(NowMs() - start);
        start = NowMs();
        ::SetWindowPos(listWindow, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        frameChange.push_back(NowMs() - start);
        start = NowMs();
        ::UpdateWindow(listWindow);
        frameUpdate.push_back(NowMs() - start);
        // One record for all items, with the row changed each time. It goes to the list's parent
        // by WM_NOTIFY, and the sample covers all items of the list and not just the visible ones.
        UxNmListRow measure{};
        measure.hdr.hwndFrom = listWindow;
        measure.hdr.idFrom = ZProcessListView::kControlId;
        measure.hdr.code = ListMeasureRow;
        start = NowMs();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            measure.row = i;
            ::SendMessageW(::GetParent(listWindow), WM_NOTIFY, ZProcessListView::kControlId,
                           reinterpret_cast<LPARAM>(&measure));
        }
        measures.push_back(NowMs() - start);
        start = NowMs();
        ::UpdateWindow(listWindow);
        ::GdiFlush();
        update.push_back(NowMs() - start);
    }
    // The owner's writes into the template, one kind at a time (the values of the first row).
    if (!visible.empty()) {
        const CProcessItem& item = view.ShownRows()[static_cast<size_t>(visible.front())];
        const ProcessRowFacts& facts = view.Cache().Facts(item);
        struct Write {
            const wchar_t* what;
            std::function<void()> call;
        };
        // The attribute takes the icon handle as decimal text. Windows handles have 32 significant
        // bits even in a 64-bit process, so the narrowing to int loses nothing.
        const std::string icon = std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(facts.icon)));
        // The lambdas capture `item`, `facts` and `icon` by reference, so they must be run within
        // this block. The two entries that only make a text show how much of the matching
        // SetElementText call is formatting.
        const Write writes[] = {
            {L"ShowElement(202)", [&] { list.ShowElement(202, false); }},
            {L"SetElementText(205, name)", [&] { list.SetElementText(205, facts.displayName); }},
            {L"SetElementAttributeW(205, tip)", [&] { list.SetElementAttributeW(205, "tip", facts.displayName); }},
            {L"SetElementAttribute(206, pos)", [&] { list.SetElementAttribute(206, "pos", "50,32,370,46"); }},
            {L"SetElementAttribute(206, class)", [&] { list.SetElementAttribute(206, "class", "filename"); }},
            {L"SetElementText(208, cpu text)", [&] { list.SetElementText(208, item.GetCpuText()); }},
            {L"  GetCpuText alone", [&] { (void)item.GetCpuText(); }},
            {L"  GetMemoryText alone", [&] { (void)item.GetMemoryText(); }},
            {L"SetElementText(215, process id)",
             [&] { list.SetElementText(215, FormatTableString(511, {std::to_wstring(item.GetProcessId())})); }},
            {L"SetElementAttribute(204, iconhandle)", [&] { list.SetElementAttribute(204, "iconhandle", icon); }},
            {L"SetElementAttribute(201, crbg)", [&] { list.SetElementAttribute(201, "crbg", "FFFFFF"); }},
            {L"UpdateHeaderFigures", [&] { dialog.UpdateHeaderFigures(); }},
            {L"ZProcessRowCache::Facts (warm)", [&] { view.Cache().Facts(item); }},
        };
        for (const Write& write : writes) {
            std::vector<double> times;
            for (int r = 0; r < repeats; ++r) {
                const double start = NowMs();
                // A single write is too short to time well, so each sample covers 20, and
                // ProfileLine is given the same 20 to divide by; the two numbers must stay equal.
                for (int k = 0; k < 20; ++k) write.call();
                times.push_back(NowMs() - start);
            }
            lines.push_back(ProfileLine(write.what, times, 20));
        }
    }
    lines.push_back(base::FormatW(L"Repaint profile, %d visible rows (per row unless said):", rows));
    lines.push_back(ProfileLine(L"the owner fills the row (ListFillRow)", fills, rows));
    lines.push_back(ProfileLine(L"the row template is laid out", layouts, rows));
    lines.push_back(ProfileLine(L"the row template is drawn", draws, rows));
    for (size_t e = 0; e < std::size(elementIds); ++e) {
        const std::wstring what = base::FormatW(L"  element %d drawn alone", elementIds[e]);
        lines.push_back(ProfileLine(what.c_str(), elementDraws[e], rows));
    }
    lines.push_back(ProfileLine(L"one row copied to the window", blits, rows));
    lines.push_back(ProfileLine(L"CUxListBox::RedrawAll (all rows), per call", redrawAll));
    lines.push_back(ProfileLine(L"UpdateWindow afterwards, per call", update));
    lines.push_back(ProfileLine(L"  private redraw with a new layout (every row measured)", withLayout));
    lines.push_back(ProfileLine(L"  private redraw without a layout", withoutLayout));
    lines.push_back(ProfileLine(L"  SetWindowPos(SWP_FRAMECHANGED)", frameChange));
    lines.push_back(ProfileLine(L"  UpdateWindow after it", frameUpdate));
    lines.push_back(ProfileLine(L"  ListMeasureRow sent to the view for every row", measures));
    return lines;
}

// Times each step of finding a program's path, once per process in the collector's records, so the
// samples differ by process and not by repetition.
std::vector<std::wstring> ProfilePaths(ZMainDlg& dialog) {
    std::vector<std::wstring> lines;
    std::vector<double> privilege, open, moduleName, imageName, normalise, whole;
    int failed = 0;
    double wmi = 0;
    int wmiCalls = 0;
    for (const auto& entry : dialog.GetCollector().GetRecords()) {
        const uint32_t id = static_cast<uint32_t>(entry.first);
        // Ids 0 and 4 are the idle process and the System process of Windows, which have no
        // program file to look up.
        if (id == 0 || id == 4) continue;
        double start = NowMs();
        EnableDebugPrivilege();
        privilege.push_back(NowMs() - start);
        start = NowMs();
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
        open.push_back(NowMs() - start);
        wchar_t buffer[MAX_PATH + 1] = {};
        start = NowMs();
        // A process that could not be opened gives length 0, so NormaliseNtPath is timed on an
        // empty text. These near-zero samples stay in the medians of the steps after the opening.
        const DWORD length = process ? ::GetModuleFileNameExW(process.Get(), nullptr, buffer, MAX_PATH) : 0;
        moduleName.push_back(NowMs() - start);
        // In characters on the way in and overwritten by the call with the length found, so it has
        // to be set anew for each process.
        DWORD size = MAX_PATH;
        wchar_t image[MAX_PATH + 1] = {};
        start = NowMs();
        if (process) ::QueryFullProcessImageNameW(process.Get(), 0, image, &size);
        imageName.push_back(NowMs() - start);
        std::wstring normalised;
        start = NowMs();
        NormaliseNtPath(std::wstring(buffer, length), normalised);
        normalise.push_back(NowMs() - start);
        std::wstring path;
        start = NowMs();
        const bool found = FindProcessPath(id, entry.second->GetName(), path);
        whole.push_back(NowMs() - start);
        if (!found) {
            ++failed;
            // The fallback goes through WMI and is slow, so it is tried for the first three
            // failures alone and reported as a mean.
            if (wmiCalls < 3) {
                start = NowMs();
                CProcessPathCache::GetInstance().GetPathById(id);
                wmi += NowMs() - start;
                ++wmiCalls;
            }
        }
    }
    lines.push_back(base::FormatW(L"Path look-ups of %u processes (%d not found by FindProcessPath):",
                                  static_cast<unsigned>(whole.size()), failed));
    lines.push_back(ProfileLine(L"EnableDebugPrivilege", privilege));
    lines.push_back(ProfileLine(L"OpenProcess(QUERY_INFORMATION | VM_READ)", open));
    lines.push_back(ProfileLine(L"GetModuleFileNameExW", moduleName));
    lines.push_back(ProfileLine(L"QueryFullProcessImageNameW (for comparison)", imageName));
    lines.push_back(ProfileLine(L"NormaliseNtPath", normalise));
    lines.push_back(ProfileLine(L"FindProcessPath (all of it)", whole));
    if (wmiCalls > 0) {
        lines.push_back(base::FormatW(L"WMI fallback (CProcessPathCache::GetPathById): %.1f ms per call (%d calls)",
                                      wmi / wmiCalls, wmiCalls));
    }
    return lines;
}

// Sends WM_TIMER straight to the dialog, which runs the handler before SendMessageW returns. The
// time is thus that of the handler, without the wait for a real timer.
std::vector<std::wstring> ProfileTimers(ZMainDlg& dialog, int repeats) {
    std::vector<std::wstring> lines;
    HWND hwnd = dialog.GetHwnd();
    const struct {
        UINT_PTR id;
        const wchar_t* what;
    } timers[] = {{6, L"timer 6 on the programs tab (processes sampled; the opened windows are rebuilt on their own tab only)"},
                  {2, L"timer 2 (process list rebuilt with the last sample)"},
                  {3, L"timer 3 (footer link)"},
                  {4, L"timer 4 (quit event)"},
                  {5, L"timer 5 (summary)"}};
    for (const auto& timer : timers) {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            if (timer.id == 2) ::SendMessageW(hwnd, WM_TIMER, 6, 0);  // a recent sample, as every 3 s
            const double start = NowMs();
            ::SendMessageW(hwnd, WM_TIMER, timer.id, 0);
            times.push_back(NowMs() - start);
            // Paints and messages caused by the handler are dealt with here, outside the timing,
            // so they do not fall into the next sample.
            base::PumpMessagesFor(20);
        }
        lines.push_back(ProfileLine(timer.what, times));
    }
    std::vector<double> processes, windows;
    for (int i = 0; i < repeats; ++i) {
        double start = NowMs();
        dialog.RefreshProcesses();
        processes.push_back(NowMs() - start);
        start = NowMs();
        dialog.RefreshWindowsPage();
        windows.push_back(NowMs() - start);
        base::PumpMessagesFor(20);
    }
    lines.push_back(ProfileLine(L"  timer 6: RefreshProcesses", processes));
    lines.push_back(ProfileLine(L"  timer 6: RefreshWindowsPage", windows));
    // The same calls after a pause of a second, as the timer makes them; the raw query likewise.
    RawProcessQuery raw;
    raw.Query();
    std::vector<double> pausedRaw, pausedRefresh, threadCpu;
    // A quarter of the repeats but at least three, as each round waits two seconds: 40 repeats
    // give 10 rounds, 8 give 3.
    for (int i = 0; i < std::max(3, repeats / 4); ++i) {
        base::PumpMessagesFor(1000);
        double start = NowMs();
        raw.Query();
        pausedRaw.push_back(NowMs() - start);
        // A second pause, so that the refresh does not profit from the raw query made just before
        // it.
        base::PumpMessagesFor(1000);
        FILETIME created, exited, kernelBefore, userBefore, kernelAfter, userAfter;
        ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernelBefore, &userBefore);
        start = NowMs();
        dialog.RefreshProcesses();
        pausedRefresh.push_back(NowMs() - start);
        ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernelAfter, &userAfter);
        // Joins the two halves of a FILETIME, counted in units of 100 ns; dividing by 1e4 gives
        // the milliseconds ProfileLine expects.
        const auto ticks = [](const FILETIME& t) {
            return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        };
        // Kernel and user time together. Where this is well below the elapsed time above, the
        // thread was waiting or displaced and not computing.
        threadCpu.push_back((ticks(kernelAfter) - ticks(kernelBefore) + ticks(userAfter) - ticks(userBefore)) / 1e4);
    }
    lines.push_back(ProfileLine(L"  raw query after a second's pause", pausedRaw));
    lines.push_back(ProfileLine(L"  RefreshProcesses after a second's pause", pausedRefresh));
    lines.push_back(ProfileLine(L"  the same in the thread's CPU time (10 ms ticks)", threadCpu));
    return lines;
}

namespace {

// Trim calls that wait, at the enumeration, until the profile lets them go.
class HeldTrimSystem final : public TrimSystem {
public:
    // A manual-reset event: once set it stays set, so a trim that reaches the enumeration after
    // Release passes straight through.
    HeldTrimSystem() : release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void Release() { ::SetEvent(release_.Get()); }
    bool AvailablePhysicalMemory(uint64_t& bytes) override {
        // Reports success with nothing free, and below no processes at all, so a released trim
        // runs to its end without touching any process.
        bytes = 0;
        return true;
    }
    bool EnumerateProcessIds(uint32_t*, uint32_t, uint32_t& bytesReturned) override {
        ::WaitForSingleObject(release_.Get(), 60000);
        // Set after the wait, which ends at Release or after 60 s; the bound keeps the worker from
        // hanging if the event is never set.
        bytesReturned = 0;
        return true;
    }
    bool EnableDebugPrivilege() override { return true; }
    void EmptyProcessWorkingSet(uint32_t) override {}

private:
    base::UniqueHandle release_;
};

}  // namespace

// Opens the progress dialog by hand, without its modal loop, to time each step on the way to its
// first paint. Disabling and enabling the main window, which a modal run adds, is timed on its own
// first.
std::vector<std::wstring> ProfileProgressDialog(MainWindow& window, int repeats) {
    std::vector<std::wstring> lines;
    std::vector<double> refresh, load, create, show, disable, enable;
    for (int i = 0; i < repeats; ++i) {
        double start0 = NowMs();
        ::EnableWindow(window.Hwnd(), FALSE);
        ::UpdateWindow(window.Hwnd());
        disable.push_back(NowMs() - start0);
        start0 = NowMs();
        ::EnableWindow(window.Hwnd(), TRUE);
        ::UpdateWindow(window.Hwnd());
        enable.push_back(NowMs() - start0);
        base::PumpMessagesFor(50);
        // A new one for each round, because the event inside stays set once released. It holds the
        // worker's trim back until the dialog has been painted, so that trimming and its result do
        // not disturb the times.
        auto held = std::make_shared<HeldTrimSystem>();
        SpeedUpServices services = SpeedUpServices::Default();
        services.trimSystem = held;
        double start = NowMs();
        window.Dialog().RefreshOpenedWindows();
        refresh.push_back(NowMs() - start);
        {
            // The dialog is given the address of the flags, so they are declared first and outlive
            // it.
            SpeedUpDialogFlags flags;
            start = NowMs();
            CVireoSysPerfOpt dialog(&flags, window.SettingsPath(), services);
            dialog.LoadLayerResource(sysperfopt::kLayoutId);
            load.push_back(NowMs() - start);
            start = NowMs();
            dialog.Create(window.Hwnd(), nullptr);
            create.push_back(NowMs() - start);
            start = NowMs();
            ::ShowWindow(dialog.GetHwnd(), SW_SHOW);
            ::UpdateWindow(dialog.GetHwnd());
            ::GdiFlush();
            show.push_back(NowMs() - start);
            // Must come before the dialog is closed: the worker started by its creation may be
            // waiting on the event. The pumping after it lets the worker finish and its messages
            // be handled while the dialog still exists.
            held->Release();
            base::PumpMessagesFor(100);
            dialog.Close();
        }
        base::PumpMessagesFor(100);
    }
    lines.push_back(L"Opening the progress dialog (per step):");
    lines.push_back(ProfileLine(L"the host's opened windows refreshed (RefreshOpenedWindows)", refresh));
    lines.push_back(ProfileLine(L"CVireoSysPerfOpt made, layout 202 loaded", load));
    lines.push_back(ProfileLine(L"its window created (WM_INITDIALOG starts the worker)", create));
    lines.push_back(ProfileLine(L"shown and painted", show));
    lines.push_back(ProfileLine(L"the main window disabled (as a modal run does) and repainted", disable));
    lines.push_back(ProfileLine(L"and enabled again", enable));
    return lines;
}

}  // namespace bench
