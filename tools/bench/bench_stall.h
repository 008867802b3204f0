// Where the UI thread's time goes while a speed-up dialog opens and closes: each step of the
// one-click checklist's request taken apart (the progress dialog's is in bench_window.h).
#pragma once

#include <string>
#include <vector>

#include "bench_window.h"

namespace bench {

// Opening and closing the one-click checklist, step by step, `repeats` times (its run is not
// started). The first open of the process is shown apart: it fills the caches the later ones use.
std::vector<std::wstring> ProfileChecklist(MainWindow& window, int repeats);

}  // namespace bench
