// Start-up: the time from a process's start to its first painted main window, for the program and,
// started the same way in the same run, Wine's Notepad and Task Manager of the same bitness.
#pragma once

#include <string>

#include "bench_load.h"
#include "bench_measure.h"
#include "bench_report.h"

namespace bench {

struct StartupFigures {
    Figure program, notepad, taskManager;
    Figure overNotepad, overTaskManager;  // each run's program time over the peers' of that run
    int runs = 0;
    std::wstring problem;
    std::wstring detail;
    std::wstring profile;  // where the program's start goes, from its own time stamps
};

// `runs` rounds; each round starts the three programs one after the other (a different one first
// each round), each alone, and ends it before the next starts.
StartupFigures MeasureStartup(ChildLoad& load, int runs);
// The table row of those figures.
Row StartupRow(const StartupFigures& figures, const std::wstring& processes);

}  // namespace bench
