#include "bench_startup.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "base/gdi_guards.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "bench_window.h"
#include "monitor/host_suite/contacts.h"

namespace bench {

namespace {

constexpr DWORD kWindowBoundMs = 30000;  // for the window to show and settle
constexpr DWORD kSettledAfterMs = 1500;  // how long after it shows its picture counts as settled
constexpr int kGrid = 48;                // pixels sampled across and down
// How often the window is looked for and, once shown, read back from the screen. Each read is a
// copy of the whole window from the display (under Wine, from the X server): read every
// millisecond, it kept a core of a two-core machine busy, which the program started beside it
// then lacked. The first picture is placed to within this period.
constexpr DWORD kFindEveryMs = 2;
constexpr DWORD kSampleEveryMs = 5;

// A coarse picture of a window's place on the screen: kGrid × kGrid pixels read back from the
// screen (what a user sees), or empty when it cannot be read.
std::vector<DWORD> SampleWindow(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return {};
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return {};
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    if (!canvas) return {};
    {
        base::WindowDc screen(nullptr);
        if (!screen.Get()) return {};
        ::BitBlt(canvas.Dc(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
    }
    ::GdiFlush();
    std::vector<DWORD> samples;
    samples.reserve(kGrid * kGrid);
    const DWORD* pixels = canvas.Bits();
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const int px = (x * 2 + 1) * width / (kGrid * 2);
            const int py = (y * 2 + 1) * height / (kGrid * 2);
            samples.push_back(pixels[py * width + px] & 0x00FFFFFF);
        }
    }
    return samples;
}

double Likeness(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    if (a.empty() || a.size() != b.size()) return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i] ? 1 : 0;
    return static_cast<double>(same) / static_cast<double>(a.size());
}

struct Started {
    double firstPaintMs = 0;  // from just before CreateProcess to the first picture like the settled one
    double shownMs = 0;       // to the window first seen visible
    double createdMs = 0;     // to the process's creation time as the system gives it
    bool ok = false;
    // The program's own time stamps of its start, in milliseconds from its creation, in order.
    std::vector<std::pair<std::string, double>> steps;
};

ULONGLONG FileTimeNow() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::wstring TracePath() { return base::JoinPath(ProgramFolder(), L"bench_startup_trace.txt"); }

// The program writes the time stamps of its start to the file its environment names, about a
// second after its window shows (its first sampling tick).
std::vector<std::pair<std::string, double>> ReadTrace(const std::wstring& path, DWORD boundMs) {
    std::vector<std::pair<std::string, double>> steps;
    const DWORD start = ::GetTickCount();
    FILE* file = nullptr;
    while (!(file = _wfopen(path.c_str(), L"r")) && ::GetTickCount() - start < boundMs) ::Sleep(20);
    if (!file) return steps;
    char line[256];
    while (std::fgets(line, sizeof(line), file)) {
        double ms = 0;
        char thread[16] = {};
        int consumed = 0;
        if (std::sscanf(line, "%lf %15s %n", &ms, thread, &consumed) < 2) continue;
        std::string step(line + consumed);
        while (!step.empty() && (step.back() == '\n' || step.back() == '\r')) step.pop_back();
        if (std::string(thread) != "main") step += " (start-up thread)";
        steps.emplace_back(step, ms);
    }
    std::fclose(file);
    return steps;
}

// Starts one program as the benchmark starts every child, follows its window on the screen until
// its picture has settled, and ends it. Its first painted window is the first picture of which
// nine in ten sampled pixels are those of the settled one (a caret, a clock or a figure that
// changes later does not hold it back; an empty or half-drawn window does not pass).
Started StartOne(ChildLoad& load, const std::wstring& exe, bool program) {
    Started result;
    struct Picture {
        double at;
        std::vector<DWORD> pixels;
    };
    std::vector<Picture> pictures;
    // The program records the steps of its start into the file its environment names; the
    // variable is set for this one child only.
    const std::wstring trace = TracePath();
    if (program) {
        ::DeleteFileW(trace.c_str());
        ::SetEnvironmentVariableW(L"QMO_STARTUP_TRACE", trace.c_str());
    }
    const ULONGLONG launched = FileTimeNow();
    const double start = NowMs();
    base::UniqueHandle process = load.Launch(exe, L"");
    if (program) ::SetEnvironmentVariableW(L"QMO_STARTUP_TRACE", nullptr);
    if (!process) return result;
    FILETIME creation{}, exitTime{}, kernel{}, user{};
    if (::GetProcessTimes(process.Get(), &creation, &exitTime, &kernel, &user)) {
        const ULONGLONG created = (static_cast<ULONGLONG>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
        result.createdMs = static_cast<double>(static_cast<LONGLONG>(created - launched)) / 10000.0;
    }
    const DWORD id = ::GetProcessId(process.Get());
    HWND window = nullptr;
    while (!window && NowMs() - start < kWindowBoundMs) {
        window = FindProcessWindow(id);
        if (!window) ::Sleep(kFindEveryMs);
    }
    if (window) {
        result.shownMs = NowMs() - start;
        const double shown = NowMs();
        while (NowMs() - shown < kSettledAfterMs) {
            const double at = NowMs();
            pictures.push_back(Picture{at - start, SampleWindow(window)});
            ::Sleep(kSampleEveryMs);
        }
        const std::vector<DWORD> settled = SampleWindow(window);
        for (const Picture& picture : pictures) {
            if (Likeness(picture.pixels, settled) >= 0.9) {
                result.firstPaintMs = picture.at;
                result.ok = true;
                break;
            }
        }
    }
    if (program && result.ok) result.steps = ReadTrace(trace, 5000);
    // The program ends as the host suite ends it; the others by their window.
    if (program) {
        if (HANDLE quit = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, host_suite::kQuitEvent)) {
            ::SetEvent(quit);
            ::CloseHandle(quit);
        }
    } else if (window) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 10000);
    }
    return result;
}

bool UnderWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);  // the program's own bitness (syswow64 under Wow64)
    return base::JoinPath(folder, name);
}

// Holds the pointer in the screen's bottom-right corner for its life, then puts it back. A window
// that shows under the pointer gets a mouse move at once: the program's list then draws its hover
// row, and that row would count as part of its first picture (the settled one has it), which a
// peer without a hover look never pays.
class ParkedPointer {
public:
    ParkedPointer() {
        parked_ = ::GetCursorPos(&before_) != FALSE;
        const int right = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
        const int bottom = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
        ::SetCursorPos(right, bottom);
    }
    ~ParkedPointer() {
        if (parked_) ::SetCursorPos(before_.x, before_.y);
    }
    ParkedPointer(const ParkedPointer&) = delete;
    ParkedPointer& operator=(const ParkedPointer&) = delete;

private:
    POINT before_{};
    bool parked_ = false;
};

}  // namespace

StartupFigures MeasureStartup(ChildLoad& load, int runs) {
    StartupFigures figures;
    const ParkedPointer pointer;
    const std::wstring exes[3] = {ProgramExecutable(), SystemProgram(L"notepad.exe"), SystemProgram(L"taskmgr.exe")};
    std::vector<double> times[3], shown[3], overNotepad, overTaskManager;
    // The program's steps by name (the first time each is reached in a run), in the order of the
    // first run that has them, in milliseconds from its creation.
    std::vector<std::string> stepOrder;
    std::map<std::string, std::vector<double>> stepTimes;
    std::vector<double> created, shownSinceCreated, paintedSinceCreated;
    for (int run = 0; run < runs; ++run) {
        double paint[3] = {0, 0, 0};
        bool all = true;
        for (int k = 0; k < 3; ++k) {
            const int which = (run + k) % 3;
            ::Sleep(500);  // what the last one left behind has settled
            const Started started = StartOne(load, exes[which], which == 0);
            if (!started.ok) {
                figures.problem = base::FormatW(L"%ls did not show a window that settled", exes[which].c_str());
                all = false;
                continue;
            }
            paint[which] = started.firstPaintMs;
            if (which == 0) {
                created.push_back(started.createdMs);
                shownSinceCreated.push_back(started.shownMs - started.createdMs);
                paintedSinceCreated.push_back(started.firstPaintMs - started.createdMs);
                std::map<std::string, bool> seen;
                for (const auto& step : started.steps) {
                    if (seen[step.first]) continue;
                    seen[step.first] = true;
                    if (!stepTimes.count(step.first)) stepOrder.push_back(step.first);
                    stepTimes[step.first].push_back(step.second);
                }
            }
            times[which].push_back(started.firstPaintMs);
            shown[which].push_back(started.shownMs);
        }
        if (!all) continue;
        overNotepad.push_back(paint[0] / paint[1]);
        overTaskManager.push_back(paint[0] / paint[2]);
        ++figures.runs;
    }
    figures.program = Summarise(times[0]);
    figures.notepad = Summarise(times[1]);
    figures.taskManager = Summarise(times[2]);
    figures.overNotepad = Summarise(overNotepad);
    figures.overTaskManager = Summarise(overTaskManager);
    figures.detail = base::FormatW(
        L"Start-up, the window first seen visible (before its first paint): the program %.0f ms, Notepad %.0f ms, "
        L"Task Manager %.0f ms (medians); Notepad and Task Manager are %ls and %ls%ls; the pointer rests in the "
        L"screen's bottom-right corner, away from the windows started",
        Summarise(shown[0]).median, Summarise(shown[1]).median, Summarise(shown[2]).median, exes[1].c_str(),
        exes[2].c_str(), UnderWow64() ? L" (under Wow64: the 32-bit copies of syswow64)" : L"");
    if (!stepTimes.empty()) {
        std::wstring steps;
        for (const std::string& step : stepOrder) {
            const Figure figure = Summarise(stepTimes[step]);
            steps += base::FormatW(L"%ls %.0f; ", base::Utf8ToWide(step).c_str(), figure.median);
        }
        figures.profile = base::FormatW(
            L"Where the program's start goes (medians over %zu runs, in ms from the process's creation time, "
            L"which came %.0f ms after CreateProcess was called; the program's own time stamps, main thread unless "
            L"said): %lsthe window seen visible by the benchmark %.0f; its first painted picture %.0f",
            created.size(), Summarise(created).median, steps.c_str(), Summarise(shownSinceCreated).median,
            Summarise(paintedSinceCreated).median);
    }
    return figures;
}

Row StartupRow(const StartupFigures& figures, const std::wstring& processes) {
    Row row;
    row.figure =
        L"Start-up: from the process's start (CreateProcess) to its first painted main window (read back from the "
        L"screen), each program started alone the same way";
    row.processes = processes;
    row.source = L"—";
    row.measured = L"the program: " + TimeText(figures.program);
    row.baseline = L"Wine's Notepad: " + TimeText(figures.notepad) + L"\nWine's Task Manager: " +
                   TimeText(figures.taskManager);
    row.ratio = L"over Notepad " + RatioText(figures.overNotepad) + L"\nover Task Manager " +
                RatioText(figures.overTaskManager);
    row.goal = L"≤ Notepad's × 1.2";
    if (!figures.overNotepad.valid()) {
        row.verdict = L"not measured: " + figures.problem;
    } else {
        row.verdict = figures.overNotepad.median <= 1.2 ? L"met" : L"missed";
    }
    return row;
}

}  // namespace bench
