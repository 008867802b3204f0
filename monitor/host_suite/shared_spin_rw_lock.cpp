#include "monitor/host_suite/shared_spin_rw_lock.h"

namespace {

// Runs attempt() until it succeeds or maxWaitMs has passed, sleeping 1 ms between attempts.
template <class Attempt>
bool RetryFor(DWORD maxWaitMs, Attempt attempt) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (attempt()) return true;
        if (::GetTickCount64() - start >= maxWaitMs) return false;
        ::Sleep(1);
    }
}

}  // namespace

bool SharedSpinRwLock::TryAcquireShared() {
    if (writerWaiting != 0 || readerCount < 0) return false;
    if (::InterlockedCompareExchange(&spin, 1, 0) != 0) return false;
    bool acquired = false;
    if (readerCount >= 0) {
        ::InterlockedIncrement(&readerCount);
        acquired = true;
    }
    ::InterlockedExchange(&spin, 0);
    return acquired;
}

bool SharedSpinRwLock::AcquireShared(DWORD maxWaitMs) {
    return RetryFor(maxWaitMs, [this] { return TryAcquireShared(); });
}

bool SharedSpinRwLock::ReleaseShared(DWORD maxWaitMs) {
    if (!RetryFor(maxWaitMs, [this] { return ::InterlockedCompareExchange(&spin, 1, 0) == 0; })) return false;
    ::InterlockedDecrement(&readerCount);
    ::InterlockedExchange(&spin, 0);
    return true;
}
