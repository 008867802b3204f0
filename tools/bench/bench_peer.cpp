/*
 * Runs the program and Wine's Task Manager in turn, each alone, and turns their CPU time and
 * private memory at rest into two rows of the report. Each run first measures the Wine server with
 * neither running; that floor is later taken off the server's CPU during the two measurements. A
 * measured process is started, waited for until its window shows, left to settle, sampled at both
 * ends of the period and then ended, so that the next one starts alone. The first problem text
 * stops further runs and turns both verdicts into "not measured".
 */
#include "bench_peer.h"

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "base/handle.h"
#include "base/strings.h"
#include "bench_measure.h"
#include "bench_window.h"
#include "monitor/host_suite/contacts.h"

namespace bench {
namespace {

std::wstring PeerExecutable() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // The call returns the length it needs, terminator included, when the folder does not fit, so
    // a value of MAX_PATH or more means failure.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder) + L"\\taskmgr.exe";
}

struct ChildSearch {
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK VisitChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (_wcsicmp(name, search->className) == 0) search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> ChildrenOfClass(HWND window, const wchar_t* className) {
    // The enumeration also reaches children of children, and it is over before the call returns,
    // so a search on the stack can be passed by address.
    ChildSearch search{className, {}};
    ::EnumChildWindows(window, VisitChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The peer opens on its applications page: its tab control is moved one tab to the right, as the
// arrow key does (the control tells its owner, which shows the page). True once a visible list of
// the processes shows.
bool ShowPeerProcessPage(HWND peer) {
    const std::vector<HWND> tabs = ChildrenOfClass(peer, WC_TABCONTROLW);
    if (tabs.empty()) return false;
    HWND tab = tabs.front();
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The key is sent only while the selection is not yet at index 1, since another press
        // would move past that page. The focus is first put on tab 0, so the press starts from the
        // same place.
        if (::SendMessageW(tab, TCM_GETCURSEL, 0, 0) != 1) {
            ::SendMessageW(tab, TCM_SETCURFOCUS, 0, 0);
            ::PostMessageW(tab, WM_KEYDOWN, VK_RIGHT, 0);
            ::PostMessageW(tab, WM_KEYUP, VK_RIGHT, 0xC0000001);
        }
        ::Sleep(250);
        if (::SendMessageW(tab, TCM_GETCURSEL, 0, 0) != 1) continue;
        for (HWND list : ChildrenOfClass(peer, WC_LISTVIEWW)) {
            // More than three items are asked for, so a list that is still empty or barely filled
            // does not count as shown.
            if (::IsWindowVisible(list) && ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 3) return true;
        }
    }
    return false;
}

struct RestFigures {
    double cpuPercent = -1;     // of one core, the process's own
    double serverPercent = -1;  // the Wine server over the same period
    double privateBytes = -1;
};

// One process at rest: started, its window shown (the peer on its process page), settled, then its
// CPU and the server's over `seconds`, and its private bytes at the end. The process is ended.
bool MeasureAtRest(ChildLoad& load, bool peer, const PeerOptions& options, RestFigures& figures,
                   std::wstring& problem) {
    const std::wstring exe = peer ? PeerExecutable() : ProgramExecutable();
    base::UniqueHandle process = load.Launch(exe, L"");
    if (!process) {
        problem = peer ? L"Wine's Task Manager did not start" : L"the program did not start";
        return false;
    }
    // The open handle keeps the system from giving this id to another process, so the lookups by
    // id below mean this one.
    const DWORD id = ::GetProcessId(process.Get());
    HWND window = nullptr;
    const DWORD waitStart = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps. Waiting ends after 120
    // seconds without a window.
    while (!window && ::GetTickCount() - waitStart < 120000) {
        window = FindProcessWindow(id);
        if (!window) ::Sleep(100);
    }
    bool ok = window != nullptr;
    if (!ok) problem = peer ? L"Wine's Task Manager showed no window" : L"the program showed no window";
    if (ok && peer && !ShowPeerProcessPage(window)) {
        problem = L"Wine's Task Manager did not show its process page";
        ok = false;
    }
    if (ok) {
        ::Sleep(options.settleMs);
        const auto before = SampleProcesses();
        const double serverBefore = LinuxProcessCpuSeconds(options.serverPid);
        const double start = NowMs();
        ::Sleep(options.seconds * 1000);
        const auto after = SampleProcesses();
        const double serverAfter = LinuxProcessCpuSeconds(options.serverPid);
        const double wallMs = NowMs() - start;
        const auto a = before.find(id);
        const auto b = after.find(id);
        if (a != before.end() && b != after.end()) {
            // CPU time in units of 100 ns divided by 1e4 gives milliseconds: 3000000 units are 300
            // ms, and over 60000 ms that is 0.5 % of one core.
            figures.cpuPercent =
                static_cast<double>(b->second.cpuTime100ns - a->second.cpuTime100ns) / 1e4 / wallMs * 100.0;
        }
        // Seconds times 1000 are milliseconds and times 100 a percentage, hence 1e5: 0.3 s over
        // 60000 ms gives 0.5 %. A reading that failed leaves the figure at -1.
        if (serverBefore >= 0 && serverAfter >= 0) figures.serverPercent = (serverAfter - serverBefore) * 1e5 / wallMs;
        base::UniqueHandle query(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
        figures.privateBytes = static_cast<double>(CommittedPrivateBytes(query.Get()));
    }
    // Reached after a failure too, so that nothing is left running beside the next measurement.
    // The peer is asked to end through its window and the program through its quit event; one that
    // has not ended within 30 seconds is terminated.
    if (peer) {
        if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (HANDLE quit = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, host_suite::kQuitEvent)) {
        ::SetEvent(quit);
        ::CloseHandle(quit);
    }
    if (::WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 30000);
    }
    // The CPU figure stays at -1 when the process is absent from either list, which also counts as
    // a failure, though without a problem text.
    return ok && figures.cpuPercent >= 0;
}

// The Wine server alone over the same length of time, with neither process running.
double ServerFloor(const PeerOptions& options) {
    const double before = LinuxProcessCpuSeconds(options.serverPid);
    const double start = NowMs();
    ::Sleep(options.seconds * 1000);
    const double after = LinuxProcessCpuSeconds(options.serverPid);
    if (before < 0 || after < 0) return -1;
    return (after - before) * 1e5 / (NowMs() - start);
}

std::wstring CpuText(const Figure& own, const Figure& server) {
    std::wstring text = PercentText(own) + L" of one core";
    if (server.valid()) text += L"\n+ the Wine server's extra time over its floor: " + PercentText(server);
    return text;
}

}  // namespace

void AddPeerRows(Report& report, ChildLoad& load, const PeerOptions& options, const std::wstring& processes,
                 const std::wstring& source) {
    std::vector<double> programCpu, peerCpu, programServer, peerServer, programPrivate, peerPrivate, floors;
    std::wstring problem;
    for (int run = 0; run < options.runs && problem.empty(); ++run) {
        const double floor = ServerFloor(options);
        if (floor >= 0) floors.push_back(floor);
        // The order alternates, so neither always meets the other's leftovers.
        for (const bool peer : {run % 2 == 1, run % 2 == 0}) {
            RestFigures figures;
            if (!MeasureAtRest(load, peer, options, figures, problem)) break;
            (peer ? peerCpu : programCpu).push_back(figures.cpuPercent);
            (peer ? peerPrivate : programPrivate).push_back(figures.privateBytes);
            // Only the server's time above its floor is charged to the process: 1.2 % with a floor
            // of 0.9 % counts as 0.3 %. A reading below the floor counts as 0.
            if (figures.serverPercent >= 0 && floor >= 0) {
                (peer ? peerServer : programServer).push_back(std::max(0.0, figures.serverPercent - floor));
            }
        }
    }
    const Figure ownFigure = Summarise(programCpu);
    const Figure peerFigure = Summarise(peerCpu);
    const Figure ownServer = Summarise(programServer);
    const Figure peerServerFigure = Summarise(peerServer);
    std::vector<double> ownTotal, peerTotal, cpuRatio;
    for (size_t i = 0; i < programCpu.size() && i < peerCpu.size(); ++i) {
        const double own = programCpu[i] + (i < programServer.size() ? programServer[i] : 0);
        const double other = peerCpu[i] + (i < peerServer.size() ? peerServer[i] : 0);
        ownTotal.push_back(own);
        peerTotal.push_back(other);
        // Below 1 the program uses less than the peer; a peer total of 0 gives no ratio.
        if (other > 0) cpuRatio.push_back(own / other);
    }

    Row cpu;
    cpu.figure = base::FormatW(
        L"CPU at rest beside the peer, Wine's Task Manager on its process page (each alone, one after the other), "
        L"%u s",
        options.seconds);
    cpu.processes = processes;
    cpu.source = source;
    cpu.measured = CpuText(ownFigure, ownServer);
    cpu.baseline = L"Wine's Task Manager: " + CpuText(peerFigure, peerServerFigure) +
                   L"\nthe server's floor (neither running): " + PercentText(Summarise(floors));
    cpu.ratio = L"own + server: " + RatioText(Summarise(cpuRatio));
    cpu.goal = L"≤ the peer's, own and with the server's share";
    if (!problem.empty() || !ownFigure.valid() || !peerFigure.valid()) {
        cpu.verdict = L"not measured: " + (problem.empty() ? std::wstring(L"no figures") : problem);
    } else {
        const bool own = ownFigure.median <= peerFigure.median;
        const bool total = Summarise(ownTotal).median <= Summarise(peerTotal).median;
        // Medians of 0.5 against 0.6 alone but 0.9 against 0.8 with the server give the middle
        // verdict. Equal medians count as met.
        cpu.verdict = own && total ? L"met" : own ? L"missed with the server's share (met on its own)" : L"missed";
    }
    report.Add(cpu);

    Row memory;
    memory.figure = L"Private bytes at rest beside the peer (sum of committed private regions, at the end of the period)";
    memory.processes = processes;
    memory.source = source;
    memory.measured = MegabyteText(Summarise(programPrivate));
    memory.baseline = L"Wine's Task Manager: " + MegabyteText(Summarise(peerPrivate));
    std::vector<double> difference;
    for (size_t i = 0; i < programPrivate.size() && i < peerPrivate.size(); ++i)
        difference.push_back(programPrivate[i] - peerPrivate[i]);
    memory.ratio = L"difference " + MegabyteText(Summarise(difference));
    memory.goal = L"below the peer's";
    // The difference is program minus peer, so "met" needs a median below 0; equal use is a miss.
    memory.verdict = problem.empty() && !difference.empty() ? (Summarise(difference).median < 0 ? L"met" : L"missed")
                                                           : L"not measured: " + problem;
    report.Add(memory);
}

}  // namespace bench
