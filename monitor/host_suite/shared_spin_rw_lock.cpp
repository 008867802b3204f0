#include "monitor/host_suite/shared_spin_rw_lock.h"

#include <chrono>
#include <thread>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

// The interlocked operations of the lock protocol. GCC and Clang emit the same locked instructions
// as the platform's Interlocked functions, so the host's writer and this reader agree.
int32_t CompareExchange(volatile int32_t* word, int32_t exchange, int32_t comparand) noexcept {
#if defined(_MSC_VER)
    return static_cast<int32_t>(
        _InterlockedCompareExchange(reinterpret_cast<volatile long*>(word), exchange, comparand));
#else
    __atomic_compare_exchange_n(word, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;  // the value found, whether or not it was replaced
#endif
}

void Add(volatile int32_t* word, int32_t value) noexcept {
#if defined(_MSC_VER)
    _InterlockedExchangeAdd(reinterpret_cast<volatile long*>(word), value);
#else
    __atomic_fetch_add(word, value, __ATOMIC_SEQ_CST);
#endif
}

void Store(volatile int32_t* word, int32_t value) noexcept {
#if defined(_MSC_VER)
    _InterlockedExchange(reinterpret_cast<volatile long*>(word), value);
#else
    __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
#endif
}

// Runs attempt() until it succeeds or maxWaitMs has passed, sleeping 1 ms between attempts.
template <class Attempt>
bool RetryFor(uint32_t maxWaitMs, Attempt attempt) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (attempt()) return true;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(maxWaitMs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

bool SharedSpinRwLock::TryAcquireShared() {
    if (writerWaiting != 0 || readerCount < 0) return false;
    if (CompareExchange(&spin, 1, 0) != 0) return false;
    bool acquired = false;
    if (readerCount >= 0) {
        Add(&readerCount, 1);
        acquired = true;
    }
    Store(&spin, 0);
    return acquired;
}

bool SharedSpinRwLock::AcquireShared(uint32_t maxWaitMs) {
    return RetryFor(maxWaitMs, [this] { return TryAcquireShared(); });
}

bool SharedSpinRwLock::ReleaseShared(uint32_t maxWaitMs) {
    if (!RetryFor(maxWaitMs, [this] { return CompareExchange(&spin, 1, 0) == 0; })) return false;
    Add(&readerCount, -1);
    Store(&spin, 0);
    return true;
}
