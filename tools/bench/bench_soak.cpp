#include "bench_soak.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <vector>
#include <thread>

#include "base/message_pump.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "bench_load.h"
#include "bench_measure.h"
#include "bench_window.h"
#include "monitor/host_suite/app_context.h"

namespace bench {

namespace {

constexpr UINT_PTR kProcessListTimer = 2;
constexpr UINT_PTR kSamplingTimer = 6;
const int kSortHeaders[] = {216, 218, 219, 220};
constexpr int kProgramsTabLink = 807;
constexpr int kWindowsTabLink = 808;

// Each icon holds three GDI bitmaps here (colour, mask and alpha).
constexpr int64_t kBitmapsPerIcon = 3;

// How much each figure may grow through the second half of the soak (see RunSoak).
constexpr int64_t kAllowedPrivateKb = 2048;
constexpr int64_t kAllowedWorkingSetKb = 4096;
constexpr int64_t kAllowedHandles = 16;
constexpr int64_t kAllowedGdi = 16;
constexpr int64_t kAllowedLooseIcons = 4;
constexpr int64_t kAllowedWindowsAndMenus = 4;
// What each cache may keep beyond the live processes at any checkpoint. The caches fill up to a
// clean-up point of their own and drop what ended processes left there; this bound is the soak's, so
// a cache that never drops anything, or only far later than now, fails the full soak.
constexpr int64_t kAllowedCacheExcess = 128;

struct Counters {
    int refresh = 0;  // how many refreshes had been driven when they were taken
    uint64_t privateBytes = 0;
    uint64_t workingSet = 0;
    ObjectCounts objects;
    size_t rowFacts = 0;
    size_t rowIcons = 0;      // the process rows' icon cache
    size_t contextIcons = 0;  // the small file icons of the application context (window rows)
    int processes = 0;
    int windows = 0;
    int soakHandles = 0;  // process handles of the short-lived children, held by the soak itself

    // Kernel handles of the program: the soak's own handles of its children left out.
    int64_t Handles() const { return static_cast<int64_t>(objects.probedHandles) - soakHandles; }
    int64_t CachedIcons() const { return static_cast<int64_t>(rowIcons + contextIcons); }
    // Live icon objects that no cache of the program says it holds: a leaked icon shows here.
    int64_t LooseIcons() const { return static_cast<int64_t>(objects.probedIcons) - CachedIcons(); }
    // GDI objects without the bitmaps of the icons the caches hold (a leaked icon's bitmaps stay).
    int64_t GdiWithoutCachedIcons() const {
        return static_cast<int64_t>(objects.probedGdi) - kBitmapsPerIcon * CachedIcons();
    }
    int64_t WindowsAndMenus() const { return static_cast<int64_t>(objects.probedWindows) + objects.probedMenus; }
};

Counters Take(ZMainDlg& dialog, int refresh, int soakHandles) {
    Counters counters;
    counters.refresh = refresh;
    counters.privateBytes = CommittedPrivateBytes(::GetCurrentProcess());
    counters.workingSet = WorkingSetBytes(::GetCurrentProcess());
    counters.objects = CountOwnObjects();
    counters.rowFacts = dialog.GetProcessView().Cache().Size();
    counters.rowIcons = dialog.GetProcessView().Cache().Icons().Size();
    counters.contextIcons = dialog.Context().SmallFileIconCount();
    counters.processes = dialog.GetCollector().GetProcessCount();
    counters.windows = dialog.GetWindowView().Count();
    counters.soakHandles = soakHandles;
    return counters;
}

// Where the checkpoints of the second half lie: after refresh n/2, 5n/8, 3n/4, 7n/8 and n.
constexpr int kCheckpoints = 5;
int CheckpointRefresh(int refreshes, int k) {
    const int half = refreshes / 2;
    return half + (refreshes - half) * k / (kCheckpoints - 1);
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
    // Process handles of children this object holds now.
    int Held() const { return held_.load(); }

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
                held_ = static_cast<int>(children_.size());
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
        held_ = static_cast<int>(children_.size());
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
    std::atomic<int> held_{0};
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
    const Counters start = Take(dialog, 0, 0);

    Churn churn(load, options.churnIntervalMs);
    churn.Start();
    std::vector<Counters> checkpoints;
    int driven = 0;
    int walked = 0;
    int notWalked = 0;
    int unsampled = 0;
    int scrolls = 0;
    const double began = NowMs();
    HWND hwnd = window.Hwnd();
    HWND list = dialog.GetProcessView().List().GetHwnd();
    for (int i = 0; i < options.refreshes; ++i) {
        if (!::IsWindow(hwnd)) break;
        // Timer 6's work: the processes sampled, the opened windows rebuilt. The collector numbers
        // its samples, so a refresh that took none shows (the last sample's result would not).
        const uint64_t before = dialog.GetCollector().GetLastSample().sequence;
        ::SendMessageW(hwnd, WM_TIMER, kSamplingTimer, 0);
        ++driven;
        const PerfSampleInfo& sample = dialog.GetCollector().GetLastSample();
        if (sample.sequence == before) {
            ++unsampled;
        } else if (sample.result == PerfSampleResult::kWalked) {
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
        while (checkpoints.size() < kCheckpoints &&
               i + 1 >= CheckpointRefresh(options.refreshes, static_cast<int>(checkpoints.size()))) {
            checkpoints.push_back(Take(dialog, i + 1, churn.Held()));
        }
        if ((i + 1) % 1000 == 0) {
            Progress(base::FormatW(L"soak: %d refreshes, %d children started", i + 1, churn.Started()));
        }
    }
    const double seconds = (NowMs() - began) / 1000.0;
    churn.Stop();
    if (!options.shotPrefix.empty()) SaveWindowBitmap(hwnd, options.shotPrefix + L"_soak_end.bmp");
    const bool alive = ::IsWindow(hwnd) != FALSE;
    const Counters end = alive ? Take(dialog, driven, churn.Held()) : Counters{};

    Row refreshes;
    refreshes.figure = L"Soak: refreshes sampled and walked";
    refreshes.processes = base::FormatW(L"%d → %d (%d idle children + the short-lived ones)", start.processes,
                                        end.processes, options.baseChildren);
    refreshes.source = source;
    refreshes.measured =
        base::FormatW(L"%d of %d driven (%d took no sample, %d not walked) in %.0f s; %d children started (%d failed)",
                      walked, driven, unsampled, notWalked, seconds, churn.Started(), churn.Failed());
    refreshes.baseline = L"—";
    refreshes.ratio = L"—";
    refreshes.goal = base::FormatW(L"%d, each one sampled once and walked, no crash", options.refreshes);
    const bool complete = alive && driven == options.refreshes && walked == driven &&
                          checkpoints.size() == static_cast<size_t>(kCheckpoints);
    refreshes.verdict = complete ? L"met" : L"missed";
    report.Add(refreshes);
    bool allMet = complete;

    // Every figure is judged by how it grew through the second half of the soak, when the caches
    // have long been filled and the load is steady: the lowest of the last two checkpoints against
    // the highest of the first two. A leak grows through all of them; a figure that goes up and down
    // with the children starting and ending does not. The bounds are the soak's own, near zero: one
    // object lost per refresh is far above them (a quarter of the refreshes lie between the pairs).
    struct Judged {
        const wchar_t* figure;
        int64_t (*value)(const Counters&);
        int64_t allowed;  // in the figure's own unit
        const wchar_t* unit;
    };
    const Judged judged[] = {
        {L"private bytes (committed private regions)",
         [](const Counters& c) { return static_cast<int64_t>(c.privateBytes / 1024); }, kAllowedPrivateKb, L" KB"},
        {L"working set", [](const Counters& c) { return static_cast<int64_t>(c.workingSet / 1024); },
         kAllowedWorkingSetKb, L" KB"},
        {L"kernel handles (probed, without the soak's own handles of its children)",
         [](const Counters& c) { return c.Handles(); }, kAllowedHandles, L""},
        {L"GDI objects (probed, without the bitmaps of the icons the caches hold)",
         [](const Counters& c) { return c.GdiWithoutCachedIcons(); }, kAllowedGdi, L""},
        {L"icons no cache holds (probed icons − the caches' icon counts)",
         [](const Counters& c) { return c.LooseIcons(); }, kAllowedLooseIcons, L""},
        {L"windows and menus (probed)", [](const Counters& c) { return c.WindowsAndMenus(); }, kAllowedWindowsAndMenus,
         L""},
    };
    for (const Judged& j : judged) {
        Row row;
        row.figure = std::wstring(L"Soak: ") + j.figure;
        row.processes = refreshes.processes;
        row.source = source;
        row.measured = base::FormatW(L"start %I64d%ls; through the second half", j.value(start), j.unit);
        for (const Counters& c : checkpoints) {
            row.measured += base::FormatW(L" %ls%I64d", &c == &checkpoints.front() ? L"" : L"→ ", j.value(c));
        }
        row.measured += j.unit;
        row.baseline = L"its own second half";
        row.goal = base::FormatW(L"growth ≤ %I64d%ls", j.allowed, j.unit);
        if (checkpoints.size() == static_cast<size_t>(kCheckpoints)) {
            const int64_t early = std::max(j.value(checkpoints[0]), j.value(checkpoints[1]));
            const int64_t late = std::min(j.value(checkpoints[3]), j.value(checkpoints[4]));
            row.ratio = Delta(early, late) + j.unit;
            row.verdict = late - early <= j.allowed ? L"met" : L"missed";
        } else {
            row.ratio = L"—";
            row.verdict = L"missed (the soak ended before its second half)";
        }
        allMet = allMet && row.verdict == L"met";
        report.Add(row);
    }
    // The caches, by what they keep against the processes that run (a short soak ends before they
    // reach their clean-up point, so their growth says nothing).
    const struct {
        const wchar_t* figure;
        int64_t (*value)(const Counters&);
    } caches[] = {
        {L"row facts kept", [](const Counters& c) { return static_cast<int64_t>(c.rowFacts); }},
        {L"icons the caches hold (process rows + window rows)", [](const Counters& c) { return c.CachedIcons(); }},
    };
    for (const auto& cache : caches) {
        Row row;
        row.figure = std::wstring(L"Soak: ") + cache.figure;
        row.processes = refreshes.processes;
        row.source = source;
        row.measured =
            base::FormatW(L"start %I64d (%d processes); through the second half", cache.value(start), start.processes);
        int64_t worstExcess = std::numeric_limits<int64_t>::min();
        for (const Counters& c : checkpoints) {
            row.measured +=
                base::FormatW(L" %ls%I64d (%d)", &c == &checkpoints.front() ? L"" : L"→ ", cache.value(c), c.processes);
            worstExcess = std::max(worstExcess, cache.value(c) - c.processes);
        }
        row.baseline = L"the processes running at each checkpoint";
        row.goal = base::FormatW(L"≤ the processes + %I64d at every checkpoint", kAllowedCacheExcess);
        if (checkpoints.size() == static_cast<size_t>(kCheckpoints)) {
            row.ratio = base::FormatW(L"at most the processes %ls%I64d", worstExcess >= 0 ? L"+ " : L"", worstExcess);
            row.verdict = worstExcess <= kAllowedCacheExcess ? L"met" : L"missed";
        } else {
            row.ratio = L"—";
            row.verdict = L"missed (the soak ended before its second half)";
        }
        allMet = allMet && row.verdict == L"met";
        report.Add(row);
    }

    report.Note(base::FormatW(
        L"Soak checkpoints after refreshes %d, %d, %d, %d and %d; cached icons (process rows + window rows) %I64d at "
        L"the start, %I64d at the end; the soak's own handles of its children %d at the end.",
        CheckpointRefresh(options.refreshes, 0), CheckpointRefresh(options.refreshes, 1),
        CheckpointRefresh(options.refreshes, 2), CheckpointRefresh(options.refreshes, 3),
        CheckpointRefresh(options.refreshes, 4), start.CachedIcons(), end.CachedIcons(), end.soakHandles));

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
    return allMet;
}

}  // namespace bench
