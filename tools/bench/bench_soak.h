// The soak: the real main window driven through many refreshes (its timers' work sent to it on its
// UI thread, the list scrolled, sorted and the tabs switched as a user would) while child processes
// and windows, each from a folder of its own, start and end around it; the process's footprint
// and object counts at the start and at five checkpoints through the second half, judged by how
// they grew between those checkpoints.
#pragma once

#include <string>

#include "bench_report.h"

namespace bench {

struct SoakOptions {
    int refreshes = 10000;
    int baseChildren = 100;  // idle children for the whole soak
    DWORD churnIntervalMs = 400;
    std::wstring shotPrefix;
};

// Adds the soak's rows and notes to the report; false when the soak failed: a refresh that took no
// sample or whose block was not walked, the window gone, the load not started, or a figure that grew
// through the second half beyond its bound.
bool RunSoak(const SoakOptions& options, Report& report);

}  // namespace bench
