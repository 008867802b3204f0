#include "optimize/speedup_services.h"

#include <atomic>
#include <ctime>

#include "monitor/processes/process_actions.h"
#include "optimize/working_set_trimmer.h"

namespace {

std::atomic<int> runningWorkers{0};

}  // namespace

SpeedUpServices SpeedUpServices::Default() {
    SpeedUpServices services;
    services.now = [] { return static_cast<int64_t>(::_time64(nullptr)); };
    // The real system is a process-wide object: shared without ownership.
    services.trimSystem = std::shared_ptr<TrimSystem>(std::shared_ptr<void>(), &WindowsTrimSystem());
    services.prompt = &MessageBoxPrompt();
    return services;
}

int RunningSpeedUpWorkers() { return runningWorkers.load(); }

namespace speedup_detail {

void WorkerStarting() { ++runningWorkers; }
void WorkerEnded() { --runningWorkers; }

}  // namespace speedup_detail

bool WaitForThreadPumping(HANDLE thread, DWORD boundMs) {
    if (!thread) return true;
    const DWORD start = ::GetTickCount();
    bool quitSeen = false;
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= boundMs) return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        const DWORD result = ::MsgWaitForMultipleObjectsEx(
            1, &thread, boundMs - elapsed, quitSeen ? QS_SENDMESSAGE : QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        MSG message;
        if (quitSeen) {
            // Only what other threads send (a late report to a window that is gone, for example).
            ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Not ours: it stays for the loop that waits for it.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                quitSeen = true;
                break;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}
