/*
 * Raises the number of idle child processes step by step and turns what it measures at each load
 * into two report rows. Every load reached yields one Point: the refresh timed against the raw
 * query, and the heap in use against the rows shown. When memory runs short or children stop
 * starting, the climb ends early, and the points gathered so far are still judged, with the limit
 * named in the verdict. The first row compares the highest and lowest median ratio; the second
 * fits a straight line through the heap figures.
 */
#include "bench_curve.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "base/message_pump.h"
#include "base/strings.h"
#include "bench_measure.h"

namespace bench {
namespace {

// Bytes in use in every heap of this process (HeapWalk over the busy blocks).
double HeapBytesInUse() {
    // The reported number of heaps can exceed the array, so it is capped to keep the loop inside
    // it.
    HANDLE heaps[64];
    const DWORD count = std::min<DWORD>(::GetProcessHeaps(64, heaps), 64);
    double total = 0;
    for (DWORD i = 0; i < count; ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked adds nothing to the total.
        if (!::HeapLock(heaps[i])) continue;
        // A zeroed entry makes HeapWalk begin at the heap's first block; each call then advances
        // from the entry it filled in last.
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

unsigned long long AvailableMemory() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the length is set first. A failure returns 0 here, which
    // reads as no memory left and so stops the climb.
    status.dwLength = sizeof(status);
    return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

struct Point {
    int children = 0;
    size_t rows = 0;
    RatioFigures refresh;
    double heapBytes = 0;
};

// Least-squares line through (rows, bytes): its slope, and the largest distance of a point from it.
void FitLine(const std::vector<Point>& points, double& slope, double& largestResidual) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Point& p : points) {
        const double x = static_cast<double>(p.rows);
        n += 1;
        sx += x;
        sy += p.heapBytes;
        sxx += x * x;
        sxy += x * p.heapBytes;
    }
    // Zero when there are no points or all have the same row count; the slope is then 0 instead of
    // a division by zero. Example: (100, 1000) and (200, 3000) give 2 * 50000 - 300 * 300 = 10000,
    // a slope of 200000 / 10000 = 20 and an intercept of -1000.
    const double denominator = n * sxx - sx * sx;
    slope = denominator != 0 ? (n * sxy - sx * sy) / denominator : 0;
    const double intercept = n != 0 ? (sy - slope * sx) / n : 0;
    largestResidual = 0;
    for (const Point& p : points) {
        largestResidual =
            std::max(largestResidual, std::fabs(p.heapBytes - (intercept + slope * static_cast<double>(p.rows))));
    }
}

// A goal judged on a shortened climb holds only up to the load reached, so the text then carries
// the limit.
std::wstring Verdict(bool met, bool full, const std::wstring& limit) {
    std::wstring text = met ? L"met" : L"missed";
    if (!full) text += L" (up to the largest load: " + limit + L")";
    return text;
}

}  // namespace

void AddCostCurveRows(Report& report, MainWindow& window, ChildLoad& load, const CurveOptions& options,
                      size_t prefixOwn, const std::wstring& source) {
    // Idle children left from earlier work would count towards the first target, so the climb
    // starts from none.
    load.EndIdle();
    base::PumpMessagesFor(1500);
    std::vector<Point> points;
    std::wstring limit;
    // Children stay alive from one load to the next and only the difference is started, which is
    // why the loads must ascend. Going from 50 to 120 adds 50, then 20.
    for (const int target : options.loads) {
        bool reached = true;
        while (load.IdleCount() < target) {
            // Started in steps, so the memory the children take is watched as they come.
            if (AvailableMemory() < options.keepFreeBytes) {
                limit = base::FormatW(L"the machine held + %d (available memory fell below %llu MB)", load.IdleCount(),
                                      options.keepFreeBytes >> 20);
                reached = false;
                break;
            }
            const int step = std::min(50, target - load.IdleCount());
            Progress(base::FormatW(L"cost curve: starting %d idle children (to + %d)", step, target));
            if (!load.AddIdle(step)) {
                // The count is read after the failed call because some children of the step may
                // have started and been kept.
                limit = base::FormatW(L"the machine held + %d (no more children started)", load.IdleCount());
                reached = false;
                break;
            }
            base::PumpMessagesFor(200);
        }
        // Ends the climb without a point when no child runs. A first target of 0 ends it here too,
        // so the loads have to begin above zero.
        if (load.IdleCount() == 0) break;
        base::PumpMessagesFor(1500);
        Point point;
        point.children = load.IdleCount();
        // The list rebuilt at this load, twice, so every row's facts are made before the heap is read.
        window.Dialog().RunProcessListRefresh();
        window.Dialog().RunProcessListRefresh();
        point.rows = window.Dialog().GetProcessView().ShownRows().size();
        // Read after the rebuilds but before MeasureRefresh, so that allocations made by the
        // timing runs are not counted as the list's.
        point.heapBytes = HeapBytesInUse();
        Progress(base::FormatW(L"cost curve: refresh at + %d", point.children));
        point.refresh = MeasureRefresh(window.Dialog(), options.blocks, options.pairs);
        points.push_back(point);
        // A load cut short is still measured at the count it reached; only then does the climb
        // stop.
        if (!reached) break;
    }
    if (points.empty()) {
        Row row;
        row.figure = L"Cost curve of the process list";
        row.verdict = L"not measured: no idle children started";
        report.Add(row);
        return;
    }

    std::wstring ratios, loads;
    double lowest = 0, highest = 0;
    bool valid = true;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // One missing figure voids the verdict of the whole row, while the other loads are still
        // listed.
        if (!p.refresh.ratio.valid()) {
            valid = false;
            continue;
        }
        const double ratio = p.refresh.ratio.median;
        // The first point seeds both extremes; starting from 0, no positive ratio could ever
        // become the lowest.
        if (i == 0 || ratio < lowest) lowest = ratio;
        if (i == 0 || ratio > highest) highest = ratio;
        ratios += base::FormatW(L"%ls+ %d: %.2f× (%ls against %ls)", i ? L"\n" : L"", p.children, ratio,
                                FormatMs(p.refresh.measured.median).c_str(),
                                FormatMs(p.refresh.baseline.median).c_str());
        loads += base::FormatW(L"%ls%u", i ? L" → " : L"", static_cast<unsigned>(p.refresh.processes));
    }
    const int largest = points.back().children;
    // Points exist only if the loop over the loads ran, so back() has an element on both lists.
    const bool full = largest >= options.loads.back();
    Row flat;
    flat.figure = L"Refresh ratio along the cost curve (timer 6's refresh against the raw query, warm)";
    flat.processes = loads + base::FormatW(L" (prefix's own %u incl. the benchmark + up to %d idle children)",
                                           static_cast<unsigned>(prefixOwn), largest) +
                     (full ? std::wstring() : L"; " + limit);
    flat.source = source;
    flat.measured = ratios;
    flat.baseline = L"the raw NtQuerySystemInformation(SystemProcessInformation) at each load";
    flat.ratio = base::FormatW(L"highest / lowest: %.2f×", lowest > 0 ? highest / lowest : 0.0);
    flat.goal = L"flat from the smallest to the largest load (highest / lowest ≤ 1.25×, the noise of this machine)";
    // With a lowest ratio of 1.10, a highest of 1.32 gives 1.20 and meets the goal, while 1.43
    // gives 1.30 and misses it.
    flat.verdict = !valid ? L"not measured: a refresh figure is missing"
                          : Verdict(lowest > 0 && highest / lowest <= 1.25, full, limit);
    report.Add(flat);

    double slope = 0, residual = 0;
    FitLine(points, slope, residual);
    std::wstring heaps;
    for (size_t i = 0; i < points.size(); ++i) {
        heaps += base::FormatW(L"%ls%u rows: %ls", i ? L"\n" : L"", static_cast<unsigned>(points[i].rows),
                               FormatBytes(static_cast<uint64_t>(points[i].heapBytes)).c_str());
    }
    // The fitted line's rise in bytes from the first load to the last, the scale the residual is
    // judged by. From 200 to 1200 rows at 500 bytes each it is 500000, so a point may lie up to
    // 50000 bytes off the line.
    const double span = static_cast<double>(points.back().rows - points.front().rows) * slope;
    Row memory;
    memory.figure =
        L"The list's memory against its rows: this process's heap in use (HeapWalk) with the main window's "
        L"list rebuilt at each load";
    memory.processes = flat.processes;
    memory.source = source;
    memory.measured = heaps;
    memory.baseline = L"a straight line through the points (least squares)";
    memory.ratio = base::FormatW(L"%.0f bytes per row; largest distance from the line %ls (%.0f %% of the rise)",
                                 slope, FormatBytes(static_cast<uint64_t>(residual)).c_str(),
                                 span > 0 ? residual * 100 / span : 0.0);
    memory.goal = L"linear in the rows (no point further from the line than 10 % of the rise)";
    // Two points with different row counts lie exactly on their line, so at least three are needed
    // for the test to mean anything. A line that does not rise counts as missed.
    memory.verdict = points.size() < 3 ? L"not measured: fewer than three loads"
                                       : Verdict(span > 0 && residual <= span * 0.10, full, limit);
    report.Add(memory);
}

}  // namespace bench
