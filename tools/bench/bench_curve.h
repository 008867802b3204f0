// The cost curve of the process list: the refresh against the raw query and the heap the process
// list holds, from a small load up to the largest this machine holds.
#pragma once

#include <string>
#include <vector>

#include "bench_load.h"
#include "bench_report.h"
#include "bench_window.h"

namespace bench {

struct CurveOptions {
    std::vector<int> loads;  // idle children, ascending
    int blocks = 7;
    int pairs = 15;
    // Children are not started past the point where the machine's available memory would fall
    // below this (the machine is shared).
    unsigned long long keepFreeBytes = 4ull << 30;
};

// Ends the idle children of `load`, then climbs through `options.loads`, measuring at each the
// refresh of `window` against the raw query and the heap in use of this process (which holds the
// window) with the list rebuilt. Adds the curve's rows.
void AddCostCurveRows(Report& report, MainWindow& window, ChildLoad& load, const CurveOptions& options,
                      size_t prefixOwn, const std::wstring& source);

}  // namespace bench
