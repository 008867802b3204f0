// The program beside a real peer: Wine's own Task Manager, which also refreshes a process list once
// a second, each at rest on its process page, one after the other under the same load.
#pragma once

#include <string>

#include "bench_load.h"
#include "bench_report.h"

namespace bench {

struct PeerOptions {
    int runs = 2;
    unsigned seconds = 60;   // at rest, measured
    unsigned settleMs = 5000;  // after the window shows, before measuring
    int serverPid = 0;       // the Linux process of the Wine server (0: unknown)
};

// Adds the CPU and private-bytes rows of the program against the peer, at the load running now
// (`processes` says which).
void AddPeerRows(Report& report, ChildLoad& load, const PeerOptions& options, const std::wstring& processes,
                 const std::wstring& source);

}  // namespace bench
