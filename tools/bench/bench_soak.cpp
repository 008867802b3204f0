#include "bench_soak.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

#include "base/message_pump.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "bench_load.h"
#include "bench_measure.h"
#include "bench_window.h"

namespace bench {

namespace {

constexpr UINT_PTR kProcessListTimer = 2;
constexpr UINT_PTR kSamplingTimer = 6;
const int kSortHeaders[] = {216, 218, 219, 220};
constexpr int kProgramsTabLink = 807;
constexpr int kWindowsTabLink = 808;

struct Counters {
    uint64_t privateBytes = 0;
    uint64_t workingSet = 0;
    ObjectCounts objects;
    size_t rowFacts = 0;
    size_t rowIcons = 0;
    int processes = 0;
    int windows = 0;
};

Counters Take(ZMainDlg& dialog) {
    Counters counters;
    counters.privateBytes = CommittedPrivateBytes(::GetCurrentProcess());
    counters.workingSet = WorkingSetBytes(::GetCurrentProcess());
    counters.objects = CountOwnObjects();
    counters.rowFacts = dialog.GetProcessView().Cache().Size();
    counters.rowIcons = dialog.GetProcessView().Cache().Icons().Size();
    counters.processes = dialog.GetCollector().GetProcessCount();
    counters.windows = dialog.GetWindowView().Count();
    return counters;
}

std::wstring Delta(int64_t from, int64_t to) {
    const int64_t delta = to - from;
    return base::FormatW(delta >= 0 ? L"+%I64d" : L"%I64d", delta);
}

// Starts short-lived children, each from a folder and a file name of its own (a program run from
// a temporary folder), and removes their folders once they have ended.
class Churn {
public:
    Churn(ChildLoad& load, DWORD intervalMs) : load_(load), intervalMs_(intervalMs) {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH, temp);
        root_ = base::JoinPath(temp, base::FormatW(L"qmo-bench-soak-%lu", ::GetCurrentProcessId()));
        ::CreateDirectoryW(root_.c_str(), nullptr);
        source_ = base::JoinPath(ProgramFolder(), L"bench_child.exe");
    }
    ~Churn() {
        Stop();
        RemoveFolders(true);
        ::RemoveDirectoryW(root_.c_str());
    }

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int Started() const { return started_.load(); }
    int Failed() const { return failed_.load(); }

private:
    struct Child {
        base::UniqueHandle process;
        std::wstring folder;
        std::wstring file;
    };

    void Run() {
        unsigned seed = 12345;
        while (!stop_.load()) {
            seed = seed * 1103515245u + 12345u;
            const int n = started_.load() + failed_.load();
            const std::wstring folder = base::JoinPath(root_, base::FormatW(L"run%05d", n));
            const std::wstring file = base::JoinPath(folder, base::FormatW(L"soakprog%d.exe", n % 97));
            ::CreateDirectoryW(folder.c_str(), nullptr);
            const DWORD lifetime = 1500 + (seed >> 8) % 4000;
            // Mostly windows (they feed both lists), some idle, now and then a window that hangs.
            const wchar_t* mode = n % 40 == 39 ? L"hang" : (n % 3 == 0 ? L"idle" : L"window");
            base::UniqueHandle process;
            if (::CopyFileW(source_.c_str(), file.c_str(), FALSE)) {
                process = load_.LaunchChild(mode, base::FormatW(L"Soak window %d", n), lifetime, file);
            }
            if (process) {
                ++started_;
                children_.push_back(Child{std::move(process), folder, file});
            } else {
                ++failed_;
                ::DeleteFileW(file.c_str());
                ::RemoveDirectoryW(folder.c_str());
            }
            RemoveFolders(false);
            for (DWORD slept = 0; slept < intervalMs_ && !stop_.load(); slept += 50) ::Sleep(50);
        }
    }

    // The folders of children that have ended (all of them when `all`, after they end).
    void RemoveFolders(bool all) {
        for (auto it = children_.begin(); it != children_.end();) {
            if (all) ::WaitForSingleObject(it->process.Get(), 10000);
            if (::WaitForSingleObject(it->process.Get(), 0) == WAIT_OBJECT_0 && ::DeleteFileW(it->file.c_str())) {
                ::RemoveDirectoryW(it->folder.c_str());
                it = children_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ChildLoad& load_;
    DWORD intervalMs_;
    std::wstring root_;
    std::wstring source_;
    std::deque<Child> children_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> started_{0};
    std::atomic<int> failed_{0};
};

void HandlePending() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

bool RunSoak(const SoakOptions& options, Report& report) {
    ChildLoad load;
    Progress(base::FormatW(L"soak: starting %d idle children", options.baseChildren));
    if (!load.AddIdle(options.baseChildren)) {
        report.Note(L"Soak: the idle children did not start.");
        return false;
    }
    const std::wstring settings = base::JoinPath(ProgramFolder(), L"bench_soak.ini");
    ::DeleteFileW(settings.c_str());
    MainWindow window(settings, nullptr);
    if (!window.Open()) {
        report.Note(L"Soak: the main window could not be made.");
        return false;
    }
    ZMainDlg& dialog = window.Dialog();
    base::PumpMessagesFor(2000);
    const std::wstring source = SourceName(dialog);
    const Counters start = Take(dialog);

    Churn churn(load, options.churnIntervalMs);
    churn.Start();
    const int warmUp = std::max(1, options.refreshes / 10);
    Counters afterWarmUp;
    int walked = 0;
    int notWalked = 0;
    int scrolls = 0;
    const double began = NowMs();
    HWND hwnd = window.Hwnd();
    HWND list = dialog.GetProcessView().List().GetHwnd();
    for (int i = 0; i < options.refreshes; ++i) {
        if (!::IsWindow(hwnd)) break;
        // Timer 6's work: the processes sampled, the opened windows rebuilt.
        ::SendMessageW(hwnd, WM_TIMER, kSamplingTimer, 0);
        if (dialog.GetCollector().GetLastSample().result == PerfSampleResult::kWalked) {
            ++walked;
        } else {
            ++notWalked;
        }
        // Timer 2's: the list rebuilt and repainted (with the sample just taken).
        if (i % 3 == 2) ::SendMessageW(hwnd, WM_TIMER, kProcessListTimer, 0);
        // The user scrolls through the list, so every process's row is drawn now and then.
        if (i % 5 == 0 && list) {
            if (++scrolls % 12 == 0) {
                ::SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
            } else {
                ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA)), 0);
            }
        }
        // Another sort now and then, and a look at the opened windows.
        if (i % 250 == 100) window.Click(kSortHeaders[(i / 250) % 4], "text");
        if (i % 500 == 200) window.Click(kWindowsTabLink, "text");
        if (i % 500 == 260) window.Click(kProgramsTabLink, "text");
        HandlePending();
        if (i + 1 == warmUp) afterWarmUp = Take(dialog);
        if ((i + 1) % 1000 == 0) {
            Progress(base::FormatW(L"soak: %d refreshes, %d children started", i + 1, churn.Started()));
        }
    }
    const double seconds = (NowMs() - began) / 1000.0;
    churn.Stop();
    if (!options.shotPrefix.empty()) SaveWindowBitmap(hwnd, options.shotPrefix + L"_soak_end.bmp");
    const bool alive = ::IsWindow(hwnd) != FALSE;
    const Counters end = alive ? Take(dialog) : Counters{};
    const int driven = walked + notWalked;

    const auto line = [&](const wchar_t* name, int64_t a, int64_t b, int64_t c, const std::wstring& unit) {
        Row row;
        row.figure = std::wstring(L"Soak: ") + name;
        row.processes = base::FormatW(L"%d → %d (%d idle children + the short-lived ones)", start.processes,
                                      end.processes, options.baseChildren);
        row.source = source;
        row.measured = base::FormatW(L"start %I64d%ls, after warm-up %I64d%ls, end %I64d%ls", a, unit.c_str(), b,
                                     unit.c_str(), c, unit.c_str());
        row.baseline = L"its own start";
        row.ratio = L"warm-up → end " + Delta(b, c);
        return row;
    };
    constexpr uint64_t kKb = 1024;
    Row memory = line(L"private bytes (committed private regions)", static_cast<int64_t>(start.privateBytes / kKb),
                      static_cast<int64_t>(afterWarmUp.privateBytes / kKb),
                      static_cast<int64_t>(end.privateBytes / kKb), L" KB");
    memory.goal = L"no growth beyond the caches' bounds";
    Row workingSet =
        line(L"working set", static_cast<int64_t>(start.workingSet / kKb),
             static_cast<int64_t>(afterWarmUp.workingSet / kKb), static_cast<int64_t>(end.workingSet / kKb), L" KB");
    workingSet.goal = memory.goal;
    Row handles = line(L"kernel handles (probed)", start.objects.probedHandles, afterWarmUp.objects.probedHandles,
                       end.objects.probedHandles, L"");
    handles.goal = memory.goal;
    Row gdi = line(L"GDI objects (probed)", start.objects.probedGdi, afterWarmUp.objects.probedGdi,
                   end.objects.probedGdi, L"");
    gdi.goal = memory.goal;
    // Each icon holds three GDI bitmaps here (colour, mask and alpha), so the icons the bounded
    // caches keep show in this count as well; they are judged in the USER row and the caches' row,
    // and the GDI objects without them must stay flat.
    constexpr int64_t kBitmapsPerIcon = 3;
    const auto gdiWithoutIcons = [](const Counters& c) {
        return static_cast<int64_t>(c.objects.probedGdi) -
               kBitmapsPerIcon * static_cast<int64_t>(c.objects.probedIcons);
    };
    gdi.measured += base::FormatW(L"; without the icons' bitmaps %I64d → %I64d → %I64d", gdiWithoutIcons(start),
                                  gdiWithoutIcons(afterWarmUp), gdiWithoutIcons(end));
    gdi.ratio += L" (without the icons' bitmaps " + Delta(gdiWithoutIcons(afterWarmUp), gdiWithoutIcons(end)) + L")";
    Row user = line(L"USER objects (probed: windows + menus + icons)", start.objects.probedUser(),
                    afterWarmUp.objects.probedUser(), end.objects.probedUser(), L"");
    user.goal = memory.goal;
    user.measured += base::FormatW(L"; icons %u → %u → %u", start.objects.probedIcons, afterWarmUp.objects.probedIcons,
                                   end.objects.probedIcons);
    Row caches = line(L"row facts / row icons kept", static_cast<int64_t>(start.rowFacts),
                      static_cast<int64_t>(afterWarmUp.rowFacts), static_cast<int64_t>(end.rowFacts), L"");
    caches.measured += base::FormatW(L"; icons %u → %u → %u", static_cast<unsigned>(start.rowIcons),
                                     static_cast<unsigned>(afterWarmUp.rowIcons), static_cast<unsigned>(end.rowIcons));
    caches.goal = L"bounded by the rows (+64)";
    Row refreshes;
    refreshes.figure = L"Soak: refreshes walked";
    refreshes.processes = memory.processes;
    refreshes.source = source;
    refreshes.measured = base::FormatW(L"%d of %d driven (%d not walked) in %.0f s; %d children started (%d failed)",
                                       walked, driven, notWalked, seconds, churn.Started(), churn.Failed());
    refreshes.baseline = L"—";
    refreshes.ratio = L"—";
    refreshes.goal = base::FormatW(L"≥ %d, every one walked, no crash", options.refreshes);
    const bool complete = alive && driven == options.refreshes && notWalked == 0;
    refreshes.verdict = complete ? L"met" : L"missed";

    // Growth from the warm-up to the end, against what the bounded caches may still add.
    const auto judge = [](Row& row, int64_t growth, int64_t allowed) {
        row.verdict = growth <= allowed ? L"met" : L"missed";
    };
    judge(memory, static_cast<int64_t>(end.privateBytes) - static_cast<int64_t>(afterWarmUp.privateBytes), 8ll << 20);
    judge(workingSet, static_cast<int64_t>(end.workingSet) - static_cast<int64_t>(afterWarmUp.workingSet), 16ll << 20);
    judge(handles, static_cast<int64_t>(end.objects.probedHandles) - afterWarmUp.objects.probedHandles, 64);
    judge(gdi, gdiWithoutIcons(end) - gdiWithoutIcons(afterWarmUp), 64);
    // The row caches may still fill up to the rows + 64 after the warm-up, one icon per kept row.
    const int64_t rowCacheRoom =
        std::max<int64_t>(0, static_cast<int64_t>(end.processes) + 64 - static_cast<int64_t>(afterWarmUp.rowFacts));
    judge(user, static_cast<int64_t>(end.objects.probedUser()) - afterWarmUp.objects.probedUser(), 64 + rowCacheRoom);
    judge(caches, static_cast<int64_t>(end.rowFacts), end.processes + 64);
    for (Row* row : {&refreshes, &memory, &workingSet, &handles, &gdi, &user, &caches}) report.Add(*row);

    report.Note(base::FormatW(
        L"Soak counters as the platform reports them (start → end): GetProcessHandleCount %u → %u, the process "
        L"list's handle count %u → %u, GetGuiResources GDI %u → %u and USER %u → %u; GetProcessMemoryInfo "
        L"PrivateUsage %ls. Where these are 0 the platform does not provide them, and the probed counts stand in: "
        L"kernel handles by GetHandleInformation over every handle value, GDI objects by GetObjectType over every "
        L"16-bit GDI handle, USER objects by IsWindow (this process's windows), IsMenu and GetIconInfo over every "
        L"16-bit USER handle; private bytes as the sum of committed private regions (VirtualQuery).",
        start.objects.reportedHandles, end.objects.reportedHandles, start.objects.listedHandles,
        end.objects.listedHandles, start.objects.reportedGdi, end.objects.reportedGdi, start.objects.reportedUser,
        end.objects.reportedUser, FormatBytes(ReportedPrivateUsage(::GetCurrentProcess())).c_str()));
    report.Note(base::FormatW(
        L"Soak: %d refreshes of timer 6 sent to the window (%d of timer 2), the list scrolled "
        L"%d times, sorted and its tabs switched now and then; %d short-lived children (1.5–5.5 s, "
        L"windows, idle, one in 40 a window that stops answering), each started from a new folder under %%TEMP%%.",
        driven, driven / 3, scrolls, churn.Started()));
    return complete;
}

}  // namespace bench
