// bench: what the program costs, each figure against a baseline measured in the same run.
//   bench [--quick] [--server-pid N] [--only SECTIONS] [--shots PREFIX]
//   bench --soak [--refreshes N] [--quick] [--shots PREFIX]
//   bench --profile [--quick]   where the time of a refresh and of a list repaint goes
// Prints one Markdown table on standard output, or into the file of --out FILE (progress on
// standard error). SECTIONS is a comma
// list of idle, peer, startup, refresh, cold, trim, speedup, repaint, curve. --quick runs everything once with small
// counts and short durations (it proves the benchmark works; its figures mean little).
// --server-pid names the Linux process of the Wine server, whose CPU is then shown beside the
// program's. Every child process the benchmark starts runs in a job that ends it with the
// benchmark; the table says which data source was in use and how many processes ran.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cwchar>
#include <set>
#include <string>

#include "base/message_pump.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "bench_curve.h"
#include "bench_load.h"
#include "bench_measure.h"
#include "bench_peer.h"
#include "bench_report.h"
#include "bench_soak.h"
#include "bench_startup.h"
#include "bench_stall.h"
#include "bench_window.h"
#include "monitor/host_suite/contacts.h"

namespace bench {
namespace {

// What ParseOptions fills and wmain acts on. An empty string or set means that the option was not
// given: with coldChild, out and shotPrefix empty, no cold child runs, no output file is named and
// no picture prefix is passed on. Where several modes are given, wmain tests them in a fixed
// order: cold child, soak, profile, and the benchmark table last.
struct Options {
    bool quick = false;
    bool soak = false;
    bool profile = false;
    // wmain compares against this same 10000 to tell that no number was asked for, and then lets
    // --quick shorten the soak to 600. The two numbers have to change together.
    int refreshes = 10000;
    // Passed on even when it is 0. MeasureIdle keeps a server figure only when both of its
    // readings come back non-negative, so without one the row simply leaves the server's line out.
    int serverPid = 0;
    std::set<std::wstring> only;
    std::wstring shotPrefix;
    std::wstring coldChild;
    std::wstring out;
    std::vector<std::wstring> notes;  // --note: lines for the notes under the table (the machine)

    // An empty set selects everything. A name that no section asks for is accepted without
    // complaint and selects nothing, so "--only idel" runs none of the sections that are guarded
    // by this call.
    bool Runs(const wchar_t* section) const { return only.empty() || only.count(section) != 0; }
};

// Walks the arguments once from argv[1] and returns false at the first one it does not know; what
// was stored before that stays in `options`. Options that take a value step `i` past it, so the
// value is never looked at as an option itself.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // An option that needs a value but stands last fails its own test, falls through the rest
        // of the chain and ends in the final else, so "--out" alone is a usage error. The value is
        // taken whatever it looks like: "--out --quick" names a file "--quick" and leaves quick
        // off.
        const bool hasValue = i + 1 < argc;
        if (arg == L"--quick") {
            options.quick = true;
        } else if (arg == L"--soak") {
            options.soak = true;
        } else if (arg == L"--profile") {
            options.profile = true;
        } else if (arg == L"--refreshes" && hasValue) {
            // wcstol gives 0 for text that is no number, and std::max then makes it 1, so neither
            // 0, a negative number nor "abc" can ask for a soak without refreshes.
            options.refreshes = std::max(1, static_cast<int>(std::wcstol(argv[++i], nullptr, 10)));
        } else if (arg == L"--server-pid" && hasValue) {
            options.serverPid = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
        } else if (arg == L"--shots" && hasValue) {
            options.shotPrefix = argv[++i];
        } else if (arg == L"--note" && hasValue) {
            options.notes.push_back(argv[++i]);
        } else if (arg == L"--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == L"--cold-child" && hasValue) {
            options.coldChild = argv[++i];
        } else if (arg == L"--only" && hasValue) {
            // Splits at the commas and drops empty pieces. "idle,,cold" inserts "idle" (0 to 4),
            // skips the empty piece at 5, then inserts "cold" (6 to 10); `at` becomes 11, past the
            // length of 10, and the loop ends. A second --only adds to the first, because the set
            // is not cleared.
            std::wstring list = argv[++i];
            size_t at = 0;
            while (at <= list.size()) {
                // With no further comma, find returns npos; std::min turns that into the end of
                // the text, so the last piece is cut like the others.
                const size_t comma = std::min(list.find(L',', at), list.size());
                if (comma > at) options.only.insert(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            return false;
        }
    }
    return true;
}

std::wstring Verdict(bool met) { return met ? L"met" : L"missed"; }

// The longest the UI thread may keep a speed-up request waiting: two frames.
constexpr double kLongestWaitMs = 33.0;

// The total is printed as it was counted, not added up from the other two numbers, so the text
// also shows when other processes came or went: 98 in total with 46 of the prefix's own and 50
// children means two more were running.
std::wstring ProcessesText(size_t processes, size_t prefixOwn, int children) {
    return base::FormatW(L"%u (prefix's own %u incl. the benchmark, + %d idle children)",
                         static_cast<unsigned>(processes), static_cast<unsigned>(prefixOwn), children);
}

// ------------------------------------------------------------------------------- idle and footprint

struct IdleFigures {
    // The CPU figures are percentages of one core over the wall time between the two samples, so a
    // process busy on two cores would show about 200.
    Figure cpuPercent;
    Figure serverPercent;
    Figure baselineCpuPercent;
    Figure samplerCpuPercent;  // a process that only queries the process list once a second
    // The excess is summarised from the difference within each run, not taken from the two
    // summaries. What shifts both programs alike in one run cancels out that way.
    Figure programPrivate, baselinePrivate, privateExcess;
    Figure iconBaselinePrivate, iconExcess;  // the minimal program that also asked the shell for an icon
    Figure programWorkingSet, baselineWorkingSet, workingSetRatio;
    // Taken from the second sample of the latest run that got that far, so it includes the
    // processes which that run launched for itself.
    size_t processes = 0;
    int runs = 0;
    // Empty when nothing went wrong. Once set it is not cleared by a later run, and AddIdleRows
    // then marks its three rows "not measured", although the figures of completed runs are still
    // summarised and shown.
    std::wstring problem;
};

// The real program, started as a user starts it, at rest on its programs tab; beside it, started
// at the same moment, the minimal one-window program. Both measured over the same period.
IdleFigures MeasureIdle(ChildLoad& load, int runs, DWORD seconds, DWORD settleMs, int serverPid) {
    IdleFigures figures;
    std::vector<double> samplerCpu;
    // One entry for each run that reached its measurements, except that `server` and `wsRatio` can
    // be shorter: they take a value only when their readings are usable.
    std::vector<double> cpu, server, baselineCpu, programPrivate, baselinePrivate, excess, programWs, baselineWs,
        wsRatio, iconPrivate, iconExcess;
    const std::wstring folder = ProgramFolder();
    for (int run = 0; run < runs; ++run) {
        base::UniqueHandle program = load.Launch(ProgramExecutable(), L"");
        base::UniqueHandle minimal =
            load.Launch(base::JoinPath(folder, L"bench_minimal_window.exe"),
                        base::FormatW(L"\"Bench minimal window\" %lu", ::GetCurrentProcessId()));
        base::UniqueHandle withIcon =
            load.Launch(base::JoinPath(folder, L"bench_minimal_window.exe"),
                        base::FormatW(L"\"Bench minimal window with an icon\" %lu shellicon", ::GetCurrentProcessId()));
        // The sampler goes through the same period as the program, so its CPU share shows what
        // merely asking for the process list costs under the conditions of that very run.
        base::UniqueHandle sampler = load.LaunchChild(L"sampler", std::wstring(), 0);
        if (!program || !minimal || !withIcon || !sampler) {
            figures.problem = L"the program or the minimal window program did not start";
            break;
        }
        const DWORD programId = ::GetProcessId(program.Get());
        const DWORD minimalId = ::GetProcessId(minimal.Get());
        HWND programWindow = nullptr;
        HWND minimalWindow = nullptr;
        const DWORD waitStart = ::GetTickCount();
        // Polls every 100 ms for up to two minutes, looking only for the window still missing. The
        // unsigned subtraction gives the right elapsed time even when GetTickCount wraps to 0
        // during the wait.
        while ((!programWindow || !minimalWindow) && ::GetTickCount() - waitStart < 120000) {
            if (!programWindow) programWindow = FindProcessWindow(programId);
            if (!minimalWindow) minimalWindow = FindProcessWindow(minimalId);
            ::Sleep(100);
        }
        if (!programWindow || !minimalWindow) {
            figures.problem = L"a window did not show";
            break;
        }
        ::Sleep(settleMs);  // the first timers and paints are over

        // Both ends of the period are read in the same order: process list, server, clock. Each of
        // the three spans is thus shifted by about the same amount, and dividing the CPU times by
        // `wallMs` stays fair although the readings themselves take time.
        const auto before = SampleProcesses();
        const double serverBefore = LinuxProcessCpuSeconds(serverPid);
        const double start = NowMs();
        ::Sleep(seconds * 1000);
        const auto after = SampleProcesses();
        const double serverAfter = LinuxProcessCpuSeconds(serverPid);
        const double wallMs = NowMs() - start;
        // Works on the growth of a process's CPU time between the samples. The times are in units
        // of 100 ns, so dividing by 1e4 gives milliseconds: a growth of 3,000,000 units is 300 ms,
        // and over a wall time of 60,000 ms that is 0.5 %.
        const auto cpuOf = [&](DWORD id) {
            const auto a = before.find(id);
            const auto b = after.find(id);
            if (a == before.end() || b == after.end()) return -1.0;
            return static_cast<double>(b->second.cpuTime100ns - a->second.cpuTime100ns) / 1e4 / wallMs * 100.0;
        };
        cpu.push_back(cpuOf(programId));
        baselineCpu.push_back(cpuOf(minimalId));
        samplerCpu.push_back(cpuOf(::GetProcessId(sampler.Get())));
        // The server's times are in seconds, hence the factor 1000 before dividing by the
        // milliseconds of wall time. A negative reading means there is none, and the run adds no
        // server value.
        if (serverBefore >= 0 && serverAfter >= 0)
            server.push_back((serverAfter - serverBefore) * 1000.0 / wallMs * 100);

        // The memory is read after the second CPU sample, so the work of these queries, some of
        // which falls on the Wine server, is not counted in the CPU figures of the period.
        base::UniqueHandle programQuery(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, programId));
        base::UniqueHandle minimalQuery(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, minimalId));
        const double pp = static_cast<double>(CommittedPrivateBytes(programQuery.Get()));
        const double bp = static_cast<double>(CommittedPrivateBytes(minimalQuery.Get()));
        const double pw = static_cast<double>(WorkingSetBytes(programQuery.Get()));
        const double bw = static_cast<double>(WorkingSetBytes(minimalQuery.Get()));
        base::UniqueHandle iconQuery(
            ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ::GetProcessId(withIcon.Get())));
        const double ip = static_cast<double>(CommittedPrivateBytes(iconQuery.Get()));
        iconPrivate.push_back(ip);
        iconExcess.push_back(pp - ip);
        programPrivate.push_back(pp);
        baselinePrivate.push_back(bp);
        excess.push_back(pp - bp);
        programWs.push_back(pw);
        baselineWs.push_back(bw);
        // A working set of 0 means it could not be read. Dividing by it would put an infinite or
        // undefined ratio into the summary, so the run adds none.
        if (bw > 0) wsRatio.push_back(pw / bw);
        figures.processes = after.size();

        // The program ends as the host suite ends it; the minimal one by its window.
        if (HANDLE quit = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, host_suite::kQuitEvent)) {
            ::SetEvent(quit);
            ::CloseHandle(quit);
        }
        ::PostMessageW(minimalWindow, WM_CLOSE, 0, 0);
        // A program that ignores its quit event for 30 seconds is ended by force and reported, but
        // the run still counts and the loop goes on: its figures were stored before the program
        // was asked to end.
        if (::WaitForSingleObject(program.Get(), 30000) != WAIT_OBJECT_0) {
            figures.problem = L"the program did not end on its quit event";
            ::TerminateProcess(program.Get(), 1);
        }
        // The minimal program is only a yardstick, so having to end it by force after 30 seconds
        // is not noted as a problem.
        if (::WaitForSingleObject(minimal.Get(), 30000) != WAIT_OBJECT_0) ::TerminateProcess(minimal.Get(), 1);
        ::TerminateProcess(withIcon.Get(), 0);
        ::TerminateProcess(sampler.Get(), 0);
        ::WaitForSingleObject(sampler.Get(), 30000);
        ::WaitForSingleObject(withIcon.Get(), 30000);
        ++figures.runs;
    }
    // Reached after a break as well, so the runs completed before a failed launch still give
    // figures. If the first run fails, the vectors are empty, which is why AddIdleRows asks
    // valid() before it judges a median.
    figures.cpuPercent = Summarise(cpu);
    figures.serverPercent = Summarise(server);
    figures.baselineCpuPercent = Summarise(baselineCpu);
    figures.samplerCpuPercent = Summarise(samplerCpu);
    figures.programPrivate = Summarise(programPrivate);
    figures.baselinePrivate = Summarise(baselinePrivate);
    figures.privateExcess = Summarise(excess);
    figures.iconBaselinePrivate = Summarise(iconPrivate);
    figures.iconExcess = Summarise(iconExcess);
    figures.programWorkingSet = Summarise(programWs);
    figures.baselineWorkingSet = Summarise(baselineWs);
    figures.workingSetRatio = Summarise(wsRatio);
    return figures;
}

// Turns one IdleFigures into three rows: CPU, private bytes and working set. It measures nothing
// itself; the caller passes the texts for load and source, since the same figures are taken once
// without idle children and once beside them.
void AddIdleRows(Report& report, const IdleFigures& idle, const std::wstring& processes, const std::wstring& source,
                 DWORD seconds) {
    Row cpu;
    cpu.figure = base::FormatW(L"CPU of the running program at rest on the programs tab, %lu s", seconds);
    cpu.processes = processes;
    cpu.source = source;
    cpu.measured = PercentText(idle.cpuPercent) + L" of one core";
    if (idle.serverPercent.valid()) {
        cpu.measured += L"\n(Wine server meanwhile, all its clients: " + PercentText(idle.serverPercent) + L")";
    }
    cpu.baseline = base::FormatW(L"wall time (%lu s); the minimal window program: ", seconds) +
                   PercentText(idle.baselineCpuPercent) +
                   L"\na process that only asks for the process list once a second (the floor of a "
                   L"once-a-second sample): " +
                   PercentText(idle.samplerCpuPercent);
    cpu.ratio = L"—";
    cpu.goal = L"< 1 % of one core";
    // A problem outranks the numbers: a median below 1 % counts as met only if no run reported
    // trouble. Without a problem, a figure that is not valid is judged as missed.
    cpu.verdict = idle.problem.empty() ? Verdict(idle.cpuPercent.valid() && idle.cpuPercent.median < 1.0)
                                       : L"not measured: " + idle.problem;
    report.Add(cpu);

    Row memory;
    memory.figure = base::FormatW(L"Private bytes after %lu s (sum of committed private regions)", seconds);
    memory.processes = processes;
    memory.source = source;
    memory.measured = MegabyteText(idle.programPrivate);
    memory.baseline = L"minimal one-window program: " + MegabyteText(idle.baselinePrivate) +
                      L"\nthe same after one SHGetFileInfo(SHGFI_ICON): " + MegabyteText(idle.iconBaselinePrivate);
    // Two excesses are shown, but the verdict below rests on the first, against the plain minimal
    // program. The second tells how much of it remains once the cost of asking the shell for an
    // icon is in the baseline too.
    memory.ratio =
        L"excess " + MegabyteText(idle.privateExcess) + L"\nover the second: " + MegabyteText(idle.iconExcess);
    memory.goal = L"≤ baseline + 4 MB";
    // A megabyte is 1024 * 1024 bytes here, so the allowance is 4,194,304 bytes, and an excess of
    // exactly that much still meets the goal.
    constexpr double kAllowed = 4.0 * 1024 * 1024;
    if (!idle.problem.empty()) {
        memory.verdict = L"not measured: " + idle.problem;
    } else if (idle.privateExcess.valid() && idle.privateExcess.median <= kAllowed) {
        memory.verdict = L"met";
    } else {
        memory.verdict = L"missed";
    }
    report.Add(memory);

    Row workingSet;
    workingSet.figure = base::FormatW(L"Working set after %lu s", seconds);
    workingSet.processes = processes;
    workingSet.source = source;
    workingSet.measured = MegabyteText(idle.programWorkingSet);
    workingSet.baseline = L"minimal one-window program: " + MegabyteText(idle.baselineWorkingSet);
    workingSet.ratio = RatioText(idle.workingSetRatio);
    workingSet.goal = L"reported";
    // The working set has no limit to keep, so its verdict is never "met" or "missed".
    workingSet.verdict = idle.problem.empty() ? L"reported" : L"not measured: " + idle.problem;
    report.Add(workingSet);
}

// ------------------------------------------------------------------------------- the main run

int RunBenchmarks(const Options& options) {
    Report report;
    const bool quick = options.quick;
    // Totals of idle children, not steps: a full run has 50, then starts 150 more to reach 200,
    // and later fills up to 400. They have to rise, because addIdle can add children but not take
    // them away.
    const int counts[3] = {quick ? 5 : 50, quick ? 10 : 200, quick ? 20 : 400};
    const int repaintRows = quick ? 30 : 300;
    // Each ratio comes from one block, so a full run gives seven ratios to take the median of, and
    // a quick run a single one. `pairs` is how often the measured code and its baseline alternate
    // within a block.
    const int blocks = quick ? 1 : 7;
    const int pairs = quick ? 3 : 15;
    const int idleRuns = quick ? 1 : 3;
    const DWORD idleSeconds = quick ? 3 : 60;
    const DWORD settleMs = quick ? 1000 : 5000;
    const int speedUpRuns = quick ? 1 : 5;
    const int coldRuns = quick ? 1 : 5;

    // Counted before ChildLoad exists and anything is launched. Taken later, the number would
    // include the benchmark's own children, and the texts of ProcessesText would count them twice.
    RawProcessQuery raw;
    raw.Query();
    const size_t prefixOwn = raw.Count();
    std::wstring source;
    {
        // This collector lives only in this block: it is asked which source it chose and is gone
        // before anything is measured. Once the main window is open, `source` is replaced by what
        // the window's dialog uses.
        CPerfDataCollector collector;
        collector.Init();
        source = collector.GetSourceKind() == PerfSourceKind::kRegistry ? L"registry" : L"synthesised";
    }
    Progress(base::FormatW(L"%u processes of the prefix's own; data source %ls", static_cast<unsigned>(prefixOwn),
                           source.c_str()));

    // One load serves the whole run and grows from section to section, so the order of the
    // sections below decides how many children each one runs beside.
    ChildLoad load;
    // Queries the process list anew at each call, so the text shows the number at that moment.
    // Where it is passed as an argument, the count is taken before the called function starts
    // anything.
    const auto processes = [&] {
        RawProcessQuery query;
        query.Query();
        return ProcessesText(query.Count(), prefixOwn, load.IdleCount());
    };

    // Runs before the first idle child is started and before the benchmark opens its own window,
    // so neither disturbs the figures. The same measurement is repeated further down at the second
    // load.
    if (options.Runs(L"idle")) {
        Progress(L"idle and footprint, no extra load");
        const IdleFigures idle = MeasureIdle(load, idleRuns, idleSeconds, settleMs, options.serverPid);
        AddIdleRows(report, idle, ProcessesText(idle.processes, prefixOwn, 0), source + L" (as chosen on this machine)",
                    idleSeconds);
    }
    // Declared outside the section because the same settings serve the second peer measurement,
    // beside the idle children. It uses the times of the idle section, but two runs instead of
    // three.
    PeerOptions peer;
    peer.runs = quick ? 1 : 2;
    peer.seconds = idleSeconds;
    peer.settleMs = settleMs;
    peer.serverPid = options.serverPid;
    if (options.Runs(L"peer")) {
        Progress(L"beside the peer, no extra load");
        AddPeerRows(report, load, peer, processes(), source + L" (as chosen on this machine)");
    }

    if (options.Runs(L"startup")) {
        Progress(L"start-up against Notepad and Task Manager");
        // Eleven runs: on a shared machine one start in three or four is slowed by something else,
        // and the median of five moved by a tenth between runs.
        const StartupFigures startup = MeasureStartup(load, quick ? 1 : 11);
        report.Add(StartupRow(startup, processes()));
        report.Note(startup.detail + L".");
        if (!startup.profile.empty()) report.Note(startup.profile + L".");
    }

    // The window and this function share the trim system: the window's requests go through it,
    // while the speed-up runs below get the same object to time the trims and to add a delay to
    // them.
    auto trims = std::make_shared<TimedTrimSystem>();
    // Any settings left by an earlier run are deleted before the window reads them, so that each
    // run starts from the same state. It does no harm if the file is not there.
    const std::wstring settings = base::JoinPath(ProgramFolder(), L"bench_vellum.ini");
    ::DeleteFileW(settings.c_str());
    MainWindow window(settings, trims);
    // The sections below are built around this window, so the run stops here. Rows measured so
    // far, such as idle and startup, are still printed along with the notes, and the exit code is
    // 1.
    if (!window.Open()) {
        report.Note(L"The main window could not be made: nothing else was measured.");
        for (const std::wstring& note : options.notes) report.Note(note);
        report.Print(options.out);
        return 1;
    }
    // The window lives on this thread, so its timers and paints run only while messages are
    // pumped. This lets it settle before the first refresh is timed.
    base::PumpMessagesFor(quick ? 1500 : 3000);
    source = SourceName(window.Dialog());
    // One entry for each load measured, in rising order. The growth row at the end compares the
    // first with the third and needs all three.
    std::vector<RatioFigures> refreshes;

    // `children` only goes into the texts; the caller must have brought the load to that number
    // first. The figures are also kept in `refreshes` for the growth row.
    const auto refreshRow = [&](int children) {
        Progress(base::FormatW(L"refresh at + %d", children));
        RatioFigures figures = MeasureRefresh(window.Dialog(), blocks, pairs);
        Row row;
        row.figure =
            L"One refresh of the process figures (timer 6: ZMainDlg::RefreshProcesses), warm, "
            L"\"Hide System Programs\" on";
        row.processes = ProcessesText(figures.processes, prefixOwn, children) + L"; " + figures.detail;
        row.source = source;
        row.measured = TimeText(figures.measured);
        row.baseline =
            L"raw NtQuerySystemInformation(SystemProcessInformation), reused buffer: " + TimeText(figures.baseline);
        row.ratio = RatioText(figures.ratio);
        row.goal = L"≤ 2×";
        row.verdict = Verdict(figures.ratio.valid() && figures.ratio.median <= 2.0);
        report.Add(row);
        refreshes.push_back(figures);
    };

    // `target` is the total wanted: with 50 children running, addIdle(200) starts 150. If enough
    // are running already it returns true at once, without starting any or waiting.
    const auto addIdle = [&](int target) {
        const int more = target - load.IdleCount();
        if (more <= 0) return true;
        Progress(base::FormatW(L"starting %d idle children (to + %d)", more, target));
        const bool started = load.AddIdle(more);
        base::PumpMessagesFor(1500);  // the window catches up with them (and stays responsive)
        return started;
    };

    // The first two loads are started whichever sections were chosen, because most of the sections
    // that follow are meant to run beside them.
    bool loadOk = addIdle(counts[0]);
    if (options.Runs(L"refresh") && loadOk) refreshRow(counts[0]);
    // Once a start has failed, `loadOk` stays false: the && keeps further children from being
    // started, and the sections that depend on the load are skipped instead of being reported
    // under a wrong number.
    loadOk = loadOk && addIdle(counts[1]);
    if (!loadOk) report.Note(L"Not every idle child started; the rows that need them were left out.");
    if (options.Runs(L"refresh") && loadOk) refreshRow(counts[1]);

    if (options.Runs(L"cold") && loadOk) {
        Progress(L"first refresh after start");
        const RatioFigures cold = MeasureCold(load, coldRuns);
        Row row;
        row.figure = L"The first refresh after start (cold caches, a fresh process each run)";
        row.processes = ProcessesText(cold.processes, prefixOwn, counts[1]);
        row.source = source;
        row.measured = TimeText(cold.measured);
        row.baseline = L"the same raw query in that process: " + TimeText(cold.baseline);
        row.ratio = RatioText(cold.ratio);
        row.goal = L"≤ 2×";
        // A cold ratio that is not valid reads "not measured", unlike the warm refresh, where it
        // counts as missed.
        row.verdict = cold.ratio.valid() ? Verdict(cold.ratio.median <= 2.0) : L"not measured";
        report.Add(row);
        report.Note(L"First refresh after start: " + cold.detail + L".");
    }

    if (options.Runs(L"trim") && loadOk) {
        Progress(L"trim");
        // Uses its own small number of pairs, 5 in a full run instead of 15, since one trim goes
        // through every process.
        const RatioFigures trim = MeasureTrim(blocks, quick ? 2 : 5);
        Row row;
        row.figure = L"Trimming every process (CWorkingSetTrimmer::Trim)";
        row.processes = ProcessesText(trim.processes, prefixOwn, counts[1]);
        row.source = L"—";
        row.measured = TimeText(trim.measured);
        row.baseline = L"EnumProcesses + OpenProcess + EmptyWorkingSet loop: " + TimeText(trim.baseline);
        row.ratio = RatioText(trim.ratio);
        row.goal = L"≤ 1.2×";
        row.verdict = Verdict(trim.ratio.valid() && trim.ratio.median <= 1.2);
        report.Add(row);
    }

    if (options.Runs(L"speedup") && loadOk) {
        Progress(L"speed-up: progress dialog");
        std::vector<double> whole, during, requests, trimTimes;
        std::wstring timeline, waits;
        int trimmed = 0;
        std::wstring problem;
        for (int i = 0; i < speedUpRuns; ++i) {
            // A picture is asked for in the first run only; the later runs get an empty prefix.
            const SpeedUpRun run = RunProgressSpeedUp(window, *trims, i == 0 ? options.shotPrefix : std::wstring());
            base::PumpMessagesFor(300);
            // A failed run is left out and the next one still tried. Its reason appears only if no
            // run succeeded: the verdict falls back to `problem` when there is no valid figure, so
            // four good runs out of five give an ordinary verdict.
            if (!run.ok) {
                problem = run.problem;
                continue;
            }
            whole.push_back(run.maxLatencyWholeMs);
            during.push_back(run.maxLatencyTrimMs);
            requests.push_back(run.requestMs);
            timeline += base::FormatW(L" trim %.1f ms, longest wait %.1f ms sent %.1f ms after the trim began;",
                                      run.trimMs, run.maxLatencyTrimMs, run.worstSentAfterTrimStartMs);
            waits += L" " + run.longestWaits + L";";
            trimTimes.push_back(run.trimMs);
            // Overwritten by each run that succeeds, so the row names the count of the last one,
            // not a sum or a median.
            trimmed = run.trimmed;
        }
        const Figure wholeFigure = Summarise(whole);
        Row row;
        row.figure =
            L"Longest UI-thread wait over a whole speed-up request: the click, the progress dialog opening, its "
            L"trim of every process, the result, the dialog closed (WM_NULL probes from another thread)";
        row.processes = processes() + base::FormatW(L"; %d trimmed", trimmed);
        row.source = source;
        row.measured = L"over the whole request: " + TimeText(wholeFigure) +
                       L"\nof which during the trim and until its result shows: " + TimeText(Summarise(during));
        row.baseline = L"trim " + TimeText(Summarise(trimTimes)) + L"; request " + TimeText(Summarise(requests));
        row.ratio = L"—";
        row.goal = L"< 33 ms (two frames) over the whole request";
        row.verdict = wholeFigure.valid() ? Verdict(wholeFigure.median < kLongestWaitMs) : L"not measured: " + problem;
        report.Add(row);
        report.Note(L"Progress dialog runs:" + timeline);
        report.Note(L"Progress dialog, the longest waits of each request:" + waits);
        report.Note(
            L"The progress dialog has no animation: with more than 200 processes its bar does not move until "
            L"the trim ends (one step rounds to 0 %), as designed; the checklist row shows the animation.");

        // On this platform emptying a working set costs next to nothing, so a run is over in less
        // than one frame of the animation; a second series gives each process's trim 5 ms (what
        // one is expected to take on a real desktop; not measured), so the run lasts about a second.
        for (const DWORD delay : {DWORD{0}, DWORD{5}}) {
            Progress(base::FormatW(L"speed-up: checklist, %lu ms added per trimmed process", delay));
            // Fresh for each delay, including a `problem` that hides the outer one, so neither the
            // progress dialog's failure nor that of the other series can appear in this row.
            std::vector<double> cWhole, cDuring, runMs, still, frames;
            std::wstring problem, cWaits;
            for (int i = 0; i < speedUpRuns; ++i) {
                // Pictures are taken only in the delayed series, where the run lasts long enough
                // for the dialog to be seen at work.
                const SpeedUpRun run = RunChecklistSpeedUp(window, *trims, load, delay,
                                                           i == 0 && delay != 0 ? options.shotPrefix : std::wstring());
                base::PumpMessagesFor(300);
                if (!run.ok) {
                    problem = run.problem;
                    continue;
                }
                cWaits += L" " + run.longestWaits + L";";
                cWhole.push_back(run.maxLatencyWholeMs);
                cDuring.push_back(run.maxLatencyTrimMs);
                runMs.push_back(run.runMs);
                still.push_back(run.longestStillMs);
                // Converts to changes per second: 9 changes in a run of 1000 ms give 9.0, close to
                // the timer's 10. A run of length 0 counts as 0 rather than dividing by it.
                frames.push_back(run.runMs > 0 ? run.animationChanges * 1000.0 / run.runMs : 0);
            }
            const Figure cWholeFigure = Summarise(cWhole);
            const Figure stillFigure = Summarise(still);
            const Figure runFigure = Summarise(runMs);
            Row checklist;
            checklist.figure =
                delay == 0 ? std::wstring(
                                 L"Longest UI-thread wait over a whole one-click checklist request (the click, "
                                 L"the checklist opening, its run: the trim of every process, then the frozen "
                                 L"program ended; the dialog closed), and its animation")
                           : base::FormatW(
                                 L"The same with each process's trim lasting %lu ms longer (a run of about "
                                 L"a second; 5 ms is what a trim is expected to take on a real desktop, not measured)",
                                 delay);
            checklist.processes = processes();
            checklist.source = source;
            checklist.measured = L"over the whole request: " + TimeText(cWholeFigure) + L"\nof which during the run: " +
                                 TimeText(Summarise(cDuring)) + L"\nanimation: " +
                                 base::FormatW(L"%.1f", Summarise(frames).median) +
                                 L" frame changes/s seen (its timer: 10/s), longest still " + TimeText(stillFigure);
            checklist.baseline = L"run " + TimeText(runFigure);
            checklist.ratio = L"—";
            checklist.goal =
                L"< 33 ms (two frames) over the whole request; the animation keeps moving (no still stretch > 250 ms)";
            // Three cases. Without a good run there is nothing to judge. Below a median run of 250
            // ms the longest still stretch could hardly exceed its limit of 250 ms, so only the
            // wait is judged and the verdict says so. From 250 ms on, both limits must hold: a
            // wait of 20 ms with a still stretch of 300 ms is "missed".
            if (!cWholeFigure.valid()) {
                checklist.verdict = L"not measured: " + problem;
            } else if (runFigure.median < 250.0) {
                checklist.verdict = Verdict(cWholeFigure.median < kLongestWaitMs) +
                                    L" (the run is shorter than three frames: the animation cannot be judged)";
            } else {
                checklist.verdict = Verdict(cWholeFigure.median < kLongestWaitMs && stillFigure.median <= 250.0);
            }
            report.Add(checklist);
            report.Note(base::FormatW(L"Checklist (%lu ms added per process), the longest waits of each request:", delay) +
                        cWaits);
        }
    }

    if (options.Runs(L"idle") && loadOk) {
        Progress(base::FormatW(L"idle and footprint at + %d", counts[1]));
        ::ShowWindow(window.Hwnd(), SW_HIDE);  // the benchmark's own window rests (its timers skip)
        // MeasureIdle sleeps on this thread and pumps no messages, so the window goes unserved for
        // minutes. The pumping afterwards lets it work off what has gathered before the next
        // section uses it.
        const IdleFigures idle = MeasureIdle(load, idleRuns, idleSeconds, settleMs, options.serverPid);
        ::ShowWindow(window.Hwnd(), SW_SHOWNA);
        base::PumpMessagesFor(500);
        AddIdleRows(report, idle, ProcessesText(idle.processes, prefixOwn, counts[1]), source, idleSeconds);
    }
    if (options.Runs(L"peer") && loadOk) {
        Progress(base::FormatW(L"beside the peer at + %d", counts[1]));
        ::ShowWindow(window.Hwnd(), SW_HIDE);
        AddPeerRows(report, load, peer, processes(), source);
        ::ShowWindow(window.Hwnd(), SW_SHOWNA);
        base::PumpMessagesFor(500);
    }

    if (options.Runs(L"repaint")) {
        // As many idle children as make the list this long.
        for (int attempt = 0; attempt < 3 && loadOk; ++attempt) {
            // Refreshes the list, counts its rows and starts as many children as are missing: with
            // 200 children and 210 rows shown, 300 wanted means a target of 290, so 90 more. The
            // next pass checks whether they really appeared; after three passes the repaint is
            // measured with whatever is there.
            window.Dialog().RunProcessListRefresh();
            const int shown = static_cast<int>(window.Dialog().GetProcessView().ShownRows().size());
            if (shown >= repaintRows) break;
            loadOk = addIdle(load.IdleCount() + repaintRows - shown);
        }
        Progress(L"repaint");
        const RatioFigures repaint = MeasureRepaint(window.Dialog(), blocks, pairs);
        // Saved after the measurement, so that drawing and writing the picture is not part of the
        // timed repaints.
        if (!options.shotPrefix.empty()) SaveWindowBitmap(window.Hwnd(), options.shotPrefix + L"_main_window.bmp");
        Row row;
        row.figure =
            L"Full repaint of the visible process list (every visible row filled, drawn, copied to the "
            L"window)";
        row.processes = ProcessesText(repaint.processes, prefixOwn, load.IdleCount()) + L"; " + repaint.detail;
        row.source = source;
        row.measured = TimeText(repaint.measured);
        row.baseline = L"the same texts and icons drawn with plain GDI into a bitmap of the list's size: " +
                       TimeText(repaint.baseline) + L"; one frame: 16 ms";
        // Besides the ratio to plain GDI, the median is set against one frame of 16 ms: a repaint
        // of 4 ms shows as 0.25×.
        row.ratio =
            RatioText(repaint.ratio) + base::FormatW(L"; against the frame %.2f×", repaint.measured.median / 16.0);
        row.goal = L"≤ 3× and < 16 ms";
        // Both limits must hold. A repaint can be within three times its baseline and still miss
        // by taking 16 ms or more.
        row.verdict = Verdict(repaint.ratio.valid() && repaint.ratio.median <= 3.0 && repaint.measured.median < 16.0);
        report.Add(row);
    }

    if (options.Runs(L"refresh")) {
        // The largest load comes this late because children are not taken away again: started
        // earlier, it would weigh on the sections that are meant to run at the second load.
        // Children added for the repaint count towards it.
        loadOk = loadOk && addIdle(counts[2]);
        if (loadOk) refreshRow(counts[2]);
        // Needs all three loads, so nothing is added if a start failed on the way. The middle
        // ratio is shown in the row but does not enter the growth.
        if (refreshes.size() == 3 && refreshes[0].ratio.valid() && refreshes[2].ratio.valid()) {
            // A ratio that stays level means the refresh grows no faster than the raw query does.
            // From 1.50 at the smallest load to 1.80 at the largest is a growth of 1.20 and meets
            // the goal; 1.50 to 2.00 is 1.33 and misses it.
            const double growth = refreshes[2].ratio.median / refreshes[0].ratio.median;
            Row row;
            row.figure = L"Refresh ratio from the smallest to the largest load (linear cost)";
            row.processes = base::FormatW(L"%u → %u", static_cast<unsigned>(refreshes[0].processes),
                                          static_cast<unsigned>(refreshes[2].processes));
            row.source = source;
            row.measured = base::FormatW(L"%.2f× → %.2f× → %.2f×", refreshes[0].ratio.median, refreshes[1].ratio.median,
                                         refreshes[2].ratio.median);
            row.baseline = L"the raw query at each load";
            row.ratio = base::FormatW(L"%.2f× growth", growth);
            row.goal = L"the ratio does not grow (≤ 1.25× growth, the noise of this machine)";
            row.verdict = Verdict(growth <= 1.25);
            report.Add(row);
        }
    }

    // Last of the sections, since its loads go up to 1000, far beyond what the others are meant to
    // run beside.
    if (options.Runs(L"curve") && loadOk) {
        CurveOptions curve;
        curve.loads = quick ? std::vector<int>{5, 10, 20, 40} : std::vector<int>{50, 100, 200, 400, 700, 1000};
        curve.blocks = blocks;
        curve.pairs = pairs;
        AddCostCurveRows(report, window, load, curve, prefixOwn, source);
    }

    Progress(L"ending the load");
    load.EndAll();
    report.Note(
        L"Times are QueryPerformanceCounter wall times on the UI thread; each block alternates the measured "
        L"code and its baseline, and each ratio is one block's ratio of medians.");
    report.Note(
        L"Under Wine the program's CPU time leaves out the work the Wine server does for it (on Windows that "
        L"is the program's own kernel time); the server's CPU over the same period is shown beside it when "
        L"its process was named.");
    report.Note(
        L"Private bytes: GetProcessMemoryInfo's PrivateUsage is 0 under Wine; the sum of committed private "
        L"regions (VirtualQueryEx) stands in, for the program and its baseline alike.");
    for (const std::wstring& note : options.notes) report.Note(note);
    report.Print(options.out);
    // The exit code tells whether the figures could be taken, not whether the goals were reached:
    // it is 1 when the report lists a figure as not measured, and each of those is named in the
    // progress output.
    const std::vector<std::wstring> missing = report.NotMeasured();
    for (const std::wstring& figure : missing) Progress(L"not measured: " + figure);
    return missing.empty() ? 0 : 1;
}

// Where the stacks of the process's running threads start: each thread's TEB names the allocation
// of its stack (DeallocationStack). Read from a process of this program's own bitness.
std::set<const void*> RunningThreadStacks(HANDLE process) {
    // Stays empty if the query function or the snapshot is not to be had. PrivateAllocations still
    // works then, but can mark no allocation as a running thread's stack.
    std::set<const void*> stacks;
    using QueryThread = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    // Looked up at run time in ntdll, which is loaded in every Windows process. The step through
    // void (*)() avoids a compiler warning about casting between unlike function types.
    const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    base::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));  // INVALID_HANDLE_VALUE on failure
    if (!query || !snapshot) return stacks;
    const DWORD owner = ::GetProcessId(process);
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry)) {
        // A thread snapshot covers the whole system whatever process id it is given, so the
        // threads of other processes have to be skipped here.
        if (entry.th32OwnerProcessID != owner) continue;
        base::UniqueHandle thread(::OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
        // Must match the memory layout of ThreadBasicInformation, since the system fills it as raw
        // bytes. Only `teb` is read, but the other members give it its place and the structure its
        // size.
        struct {
            LONG exitStatus;
            void* teb;
            void* client[2];
            ULONG_PTR affinity;
            LONG priority;
            LONG basePriority;
        } basic{};
        // A thread may have ended since the snapshot, in which case it cannot be opened and is
        // passed over. A negative status from the query means failure.
        if (!thread || query(thread.Get(), 0 /* ThreadBasicInformation */, &basic, sizeof(basic), nullptr) < 0 ||
            !basic.teb) {
            continue;
        }
        // The place of DeallocationStack within the TEB depends on the pointer size. It is chosen
        // by this program's own, which is why the other process must have the same bitness.
        constexpr size_t kDeallocationStack = sizeof(void*) == 8 ? 0x1478 : 0xE0C;
        void* stack = nullptr;
        SIZE_T read = 0;
        if (::ReadProcessMemory(process, static_cast<const uint8_t*>(basic.teb) + kDeallocationStack, &stack,
                                sizeof(stack), &read) &&
            read == sizeof(stack) && stack) {
            // This is the base address of the stack's whole reservation, the same value that
            // VirtualQueryEx reports as AllocationBase. PrivateAllocations relies on that when it
            // looks its allocations up in this set.
            stacks.insert(stack);
        }
    }
    return stacks;
}

// The committed private memory of a process by allocation (largest first), with the stacks told
// apart: a running thread's, and guarded allocations no running thread has as its stack (under
// Wine, the stacks of the thread that ended last stay until another thread ends).
std::vector<std::wstring> PrivateAllocations(HANDLE process, const wchar_t* who) {
    struct Allocation {
        uint64_t committed = 0;
        bool guarded = false;
    };
    // Keyed by the base of the allocation, because one allocation can show up as several regions.
    // A stack with 8 KB in use and a guard page of 4 KB comes as two committed regions and is
    // added up to 12 KB under one key.
    std::map<const void*, Allocation> allocations;
    MEMORY_BASIC_INFORMATION info;
    const uint8_t* address = nullptr;
    // Goes through the address space region by region from 0. VirtualQueryEx returns 0 beyond the
    // last user address, or when the process cannot be queried, and that ends the walk.
    while (::VirtualQueryEx(process, address, &info, sizeof(info)) == sizeof(info)) {
        // Counts only memory that is both committed and private: reserved ranges, mapped files and
        // program images stay out.
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            Allocation& allocation = allocations[info.AllocationBase];
            allocation.committed += info.RegionSize;
            if (info.Protect & PAGE_GUARD) allocation.guarded = true;
        }
        const uint8_t* next = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
        // Ends the walk if the next address would not lie higher, as when the sum wraps around at
        // the top of the address space; otherwise the loop could go on forever.
        if (next <= address) break;
        address = next;
    }
    const std::set<const void*> stacks = RunningThreadStacks(process);
    std::vector<std::pair<uint64_t, const void*>> sorted;
    uint64_t total = 0;
    for (const auto& entry : allocations) {
        sorted.emplace_back(entry.second.committed, entry.first);
        total += entry.second.committed;
    }
    // Sorting through reverse iterators puts the largest size first. The size is the first half of
    // each pair, so the address decides only between equal sizes.
    std::sort(sorted.rbegin(), sorted.rend());
    std::vector<std::wstring> lines;
    lines.push_back(base::FormatW(L"%ls: %u allocations, %ls committed private; %u running threads", who,
                                  static_cast<unsigned>(sorted.size()), FormatBytes(total).c_str(),
                                  static_cast<unsigned>(stacks.size())));
    std::wstring top = L"  largest:";
    // Names at most the 16 largest, while the total and the count in the line above cover all of
    // them.
    for (size_t i = 0; i < sorted.size() && i < 16; ++i) {
        const void* base = sorted[i].second;
        // The running stacks are tested first, because they usually have a guard page too and
        // would otherwise be taken for stacks without a thread.
        const wchar_t* kind = stacks.count(base)               ? L" (a running thread's stack)"
                              : allocations[base].guarded ? L" (guarded, no running thread's stack)"
                                                          : L"";
        top += base::FormatW(L" %ls at %p%ls;", FormatBytes(sorted[i].first).c_str(), base, kind);
    }
    lines.push_back(top);
    return lines;
}

// Where the program's private memory is, beside the minimal window program's.
std::vector<std::wstring> ProfileFootprint(ChildLoad& load, DWORD settleMs) {
    std::vector<std::wstring> lines;
    const std::wstring folder = ProgramFolder();
    base::UniqueHandle program = load.Launch(ProgramExecutable(), L"");
    base::UniqueHandle minimal = load.Launch(base::JoinPath(folder, L"bench_minimal_window.exe"),
                                             base::FormatW(L"\"Bench minimal window\" %lu", ::GetCurrentProcessId()));
    // The point is the comparison, so without both programs no lines are returned and the report
    // simply lacks this part.
    if (!program || !minimal) return lines;
    ::Sleep(settleMs);
    for (auto [process, who] : {std::pair{program.Get(), L"the program"}, {minimal.Get(), L"the minimal program"}}) {
        // Opens a handle of its own with the rights that are needed: querying for the region walk
        // and reading memory for the thread stacks.
        base::UniqueHandle query(
            ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ::GetProcessId(process)));
        for (const std::wstring& line : PrivateAllocations(query.Get(), who)) lines.push_back(line);
    }
    // The program is asked to end through its quit event, as in MeasureIdle, so that it can close
    // down in its own way. The minimal program has nothing left to be measured and is simply
    // ended.
    if (HANDLE quit = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, host_suite::kQuitEvent)) {
        ::SetEvent(quit);
        ::CloseHandle(quit);
    }
    ::WaitForSingleObject(program.Get(), 30000);
    ::TerminateProcess(minimal.Get(), 0);
    return lines;
}

// Where the time goes: the refresh and the repaint taken apart, per call.
int RunProfiles(const Options& options, uint64_t startBytes) {
    Report report;
    ChildLoad load;
    {
        // This process's own committed private memory along the program's start-up.
        const auto step = [&](const wchar_t* what) {
            report.Note(base::FormatW(L"this process, %ls: %ls committed private", what,
                                      FormatBytes(CommittedPrivateBytes(::GetCurrentProcess())).c_str()));
        };
        report.Note(
            base::FormatW(L"this process, at its start: %ls committed private", FormatBytes(startBytes).c_str()));
        step(L"after the tables, rich edit and COM");
        {
            // This window lives only in the inner block: it must be destroyed before the last
            // step, which shows how much memory comes back. The profiles below open a second one.
            MainWindow window(base::JoinPath(ProgramFolder(), L"bench_vellum.ini"), nullptr);
            window.Open();
            step(L"with the main window made");
            base::PumpMessagesFor(3000);
            step(L"after 3 s of its timers");
            for (const std::wstring& line : PrivateAllocations(::GetCurrentProcess(), L"this process"))
                report.Note(line);
        }
        step(L"after the window closed");
    }
    // Done before the idle children are started, so both programs are compared without extra load.
    for (const std::wstring& line : ProfileFootprint(load, options.quick ? 3000 : 10000)) report.Note(line);
    const int children = options.quick ? 10 : 200;
    Progress(base::FormatW(L"profile: starting %d idle children", children));
    load.AddIdle(children);
    const std::wstring settings = base::JoinPath(ProgramFolder(), L"bench_vellum.ini");
    MainWindow window(settings, nullptr);
    if (!window.Open()) return 1;
    base::PumpMessagesFor(2000);
    // The number given to each profile is how often it repeats: few times with --quick, more for
    // parts that are short. ProfilePaths takes none.
    for (const std::wstring& line : ProfileProgressDialog(window, options.quick ? 3 : 10)) report.Note(line);
    for (const std::wstring& line : ProfileChecklist(window, options.quick ? 3 : 10)) report.Note(line);
    for (const std::wstring& line : ProfilePaths(window.Dialog())) report.Note(line);
    for (const std::wstring& line : ProfileTimers(window.Dialog(), options.quick ? 3 : 20)) report.Note(line);
    for (const std::wstring& line : ProfileRefresh(window.Dialog(), options.quick ? 3 : 30)) report.Note(line);
    for (const std::wstring& line : ProfileRepaint(window.Dialog(), options.quick ? 3 : 30)) report.Note(line);
    load.EndAll();
    for (const std::wstring& note : options.notes) report.Note(note);
    report.Print(options.out);
    return 0;
}

}  // namespace
}  // namespace bench

// Exit codes: 2 for a usage error; for the soak, 0 if it passed and 1 if not; otherwise what the
// chosen mode returns.
int wmain(int argc, wchar_t** argv) {
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options)) {
        bench::Progress(
            L"usage: bench [--quick] [--server-pid N] [--only SECTIONS] [--shots PREFIX]\n"
            L"       bench --soak [--refreshes N] [--quick] [--shots PREFIX]");
        return 2;
    }
    // Comes before the start-up work below, so that this function has warmed nothing up in a
    // process whose first refresh is to be timed cold.
    if (!options.coldChild.empty()) return bench::RunColdChild(options.coldChild);
    // Must be read before StartLikeTheProgram: RunProfiles shows it as the starting point, and its
    // next step shows what that start-up added.
    const uint64_t startBytes = bench::CommittedPrivateBytes(::GetCurrentProcess());
    bench::StartLikeTheProgram();
    if (options.soak) {
        bench::Report report;
        bench::SoakOptions soak;
        // The short soak's second half starts after refresh 300, past the first look at the opened
        // windows (refresh 200): the working set takes a one-time step of about 8 MB around it,
        // with no private memory (in a soak of 300 refreshes it fell inside the judged half).
        soak.refreshes = options.quick && options.refreshes == 10000 ? 600 : options.refreshes;
        // The idle children the soak is given to run beside, fewer for the quick one.
        soak.baseChildren = options.quick ? 10 : 100;
        soak.shotPrefix = options.shotPrefix;
        // The report is printed whether the soak passed or not, so a failed one still shows its
        // figures; only the exit code differs.
        const bool ok = bench::RunSoak(soak, report);
        for (const std::wstring& note : options.notes) report.Note(note);
        report.Print(options.out);
        return ok ? 0 : 1;
    }
    if (options.profile) return bench::RunProfiles(options, startBytes);
    return bench::RunBenchmarks(options);
}
