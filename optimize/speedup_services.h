// What the speed-up dialogs and the speed-up request use from the system, gathered so that tests can
// stand in for the clock, the trimmer's system calls and the user's answer; and the bookkeeping of
// their worker threads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "optimize/speedup_request.h"

class IUserPrompt;
class TrimSystem;

// Messages the speed-up workers send to their dialogs (each with SendMessageW).
constexpr UINT WM_TRIM_PROGRESS = 0x8400;      // wParam: the address of the run's progress value; lParam: 0
constexpr UINT WM_TRIM_DONE = 0x8401;          // wParam: the address of the run's bytes freed; lParam: 0
constexpr UINT WM_WNDOPT_ITEM_START = 0x8402;  // wParam: row index; lParam: the queued copy of the row
constexpr UINT WM_WNDOPT_ITEM_DONE = 0x8403;   // wParam: row index; lParam: the queued copy of the row
constexpr UINT WM_WNDOPT_DONE = 0x8404;        // wParam: pointer to the bytes freed; lParam: stopped flag

struct SpeedUpServices {
    // Seconds since 1970-01-01 UTC.
    std::function<int64_t()> now;
    // The system calls of a trim, also used by the checklist's worker to measure available memory.
    // Shared with the workers, so it lives as long as a worker that uses it.
    std::shared_ptr<TrimSystem> trimSystem;
    // Asks the user (the main window's questions).
    IUserPrompt* prompt = nullptr;
    // How many 100 ms looks a window asked to close gets before it counts as refusing (two seconds).
    int closeWaitSteps = 20;

    // The real clock, the real system calls and the skinned message box.
    static SpeedUpServices Default();
};

// Runs one speed-up request with the given services (the tests' way in; RunSpeedUpRequest(host)
// uses SpeedUpServices::Default()).
void RunSpeedUpRequest(ISpeedUpHost& host, const SpeedUpServices& services);

// Workers of the speed-up dialogs that have been started and not yet ended, in this process. A
// worker counts from just before its thread is created to its very last step.
int RunningSpeedUpWorkers();

namespace speedup_detail {
void WorkerStarting();
void WorkerEnded();
}  // namespace speedup_detail

// Waits for a thread to end while this thread keeps handling its messages (so its windows repaint
// and answer), at most boundMs milliseconds. A WM_QUIT met meanwhile is put back and from then on
// only messages sent by other threads are handled. True when the thread ended.
bool WaitForThreadPumping(HANDLE thread, DWORD boundMs);
