// SharedSpinRwLock: the reader/writer spin lock that lies inside the host suite's shared tables.
// Free of Windows headers (the words are fixed-width integers changed with atomic instructions), so
// the table readers built on it also build natively for the fuzz harnesses.
#pragma once

#include <cstdint>

// The lock's three 32-bit words, in the order they lie in a shared table. Other processes write
// them too, so every change is an atomic instruction and every read a volatile one.
struct SharedSpinRwLock {
    volatile int32_t spin;           // 0 free, 1 taken for a moment by whoever updates the other words
    volatile int32_t readerCount;    // readers holding the table; negative while a writer holds it
    volatile int32_t writerWaiting;  // non-zero while a writer wants the table

    // Takes a shared hold, retrying every millisecond while a writer holds or wants the table.
    // Gives up after maxWaitMs (at least one attempt is made): a writer that died holding the
    // table, or a damaged lock, must not freeze the caller. False means no hold was taken.
    bool AcquireShared(uint32_t maxWaitMs);

    // Drops a hold taken by AcquireShared. False when the spin word stayed taken for maxWaitMs; the
    // hold then stays counted, which only the table's owner can repair.
    bool ReleaseShared(uint32_t maxWaitMs);

    // One attempt of AcquireShared, without waiting.
    bool TryAcquireShared();
};
static_assert(sizeof(SharedSpinRwLock) == 12, "the lock's layout is shared with other processes");

// How long a reader waits for a writer. Writers hold a table only while they update it (far below a
// millisecond), so a tenth of a second is ample, and short enough that the window stays responsive
// when a writer never lets go.
inline constexpr uint32_t kSharedLockMaxWaitMs = 100;

// How long ReleaseShared waits for the spin word. Giving up leaves our hold counted and blocks the
// writer, so this waits longer than a reader waits for the table.
inline constexpr uint32_t kSharedLockReleaseWaitMs = 1000;

// Holds a shared lock for one scope; Held() tells whether AcquireShared succeeded. The hold is
// dropped on every way out of the scope, exceptions included: a hold left counted would block the
// host's writer for good.
class SharedReadGuard {
public:
    SharedReadGuard(SharedSpinRwLock& lock, uint32_t maxWaitMs) : lock_(lock) {
        held_ = lock_.AcquireShared(maxWaitMs);
    }
    ~SharedReadGuard() { Release(); }
    SharedReadGuard(const SharedReadGuard&) = delete;
    SharedReadGuard& operator=(const SharedReadGuard&) = delete;

    bool Held() const noexcept { return held_; }

    // Drops the hold now (readers hold a table only for the length of one copy).
    void Release() noexcept {
        if (held_) lock_.ReleaseShared(kSharedLockReleaseWaitMs);
        held_ = false;
    }

private:
    SharedSpinRwLock& lock_;
    bool held_ = false;
};
