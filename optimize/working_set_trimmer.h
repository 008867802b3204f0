// CWorkingSetTrimmer: empties the working sets of all processes and keeps the freed-memory statistics.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// One progress report of a trim; valid only during the callback.
struct TrimProgress {
    int32_t total = 0;  // process ids enumerated for this run (0 when the run stopped before counting)
    int32_t done = 0;   // processes handled so far, whether or not they could be opened
};

// Called synchronously on the trimming thread.
using TrimProgressCallback = void (*)(const TrimProgress& progress, void* userData);

// The system calls a trim makes, so the run's order and failure paths can be exercised with a fake.
class TrimSystem {
public:
    virtual ~TrimSystem() = default;
    // Available physical memory in bytes; false when the memory status cannot be read.
    virtual bool AvailablePhysicalMemory(uint64_t& bytes) = 0;
    // Fills ids (capacity entries, zero-filled by the caller); bytesReturned as EnumProcesses reports it.
    virtual bool EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) = 0;
    virtual bool EnableDebugPrivilege() = 0;
    // Opens the process with PROCESS_SET_QUOTA and asks Windows to empty its working set. Failures
    // are silent: a process that cannot be opened is simply skipped.
    virtual void EmptyProcessWorkingSet(uint32_t processId) = 0;
};

// The real system: GlobalMemoryStatusEx, EnumProcesses, the debug privilege, SetProcessWorkingSetSize.
TrimSystem& WindowsTrimSystem();

class CWorkingSetTrimmer {
public:
    // At most this many process ids are enumerated per run; processes beyond are not trimmed.
    static constexpr uint32_t kMaxProcessIds = 1000;

    // The process-wide trimmer, created on the first call.
    static CWorkingSetTrimmer& GetInstance();

    CWorkingSetTrimmer(const CWorkingSetTrimmer&) = delete;
    CWorkingSetTrimmer& operator=(const CWorkingSetTrimmer&) = delete;

    // Replaces both the callback and its user data (null callback: no reports). Safe while a trim
    // runs on another thread: each report uses one consistent pair, read when the report is made.
    void SetProgressCallback(TrimProgressCallback callback, void* userData);
    // Whether a callback is set now.
    bool HasProgressCallback() const;

    // Runs one trim on the calling thread and returns the rise of available physical memory in
    // bytes (0 when it fell). Reports (total, 0), then (total, done) per process, then the last
    // report once more; only (0, 0) when the debug privilege could not be enabled. Reports go to
    // the callback only when reportProgress is true and a callback is set.
    uint64_t Trim(bool reportProgress);
    uint64_t Trim(bool reportProgress, TrimSystem& system);
    // The same, stopping before the next process once *stop is true (null: never), so a program
    // that must end is not held for the rest of the run. A stopped run measures and reports as a
    // full one does, with what it got through.
    uint64_t Trim(bool reportProgress, TrimSystem& system, const std::atomic<bool>* stop);

    // The progress-bar value for a report: done × round(100 / total), capped at 100. No value when
    // total or done is not positive, or when total is above 200 (the step rounds to 0).
    static std::optional<int> ProgressPercent(int total, int done) noexcept;

    // Adds a speed-up's result to the "FreeMem" statistics of "vellum.ini" beside the executable
    // and returns the new total: FreeSize += added, FreeTime = now, LastFreeSize = latest (left
    // as it is when latest is 0 and writeZeroLatest is false). Written in that key order. Amounts
    // stop at INT64_MAX, the largest the file's signed numbers hold.
    static uint64_t RecordFreedMemory(uint64_t added, uint64_t latest, bool writeZeroLatest);
    // The same on a given ini file and time (seconds since 1970-01-01 UTC).
    static uint64_t RecordFreedMemory(const std::wstring& iniPath, int64_t now, uint64_t added, uint64_t latest,
                                      bool writeZeroLatest);

private:
    CWorkingSetTrimmer() = default;
    ~CWorkingSetTrimmer();

    void Report(bool reportProgress, int32_t total, int32_t done) const;

    // The pair is replaced on the UI thread while a worker may be trimming; the lock is held only
    // to copy it, never while the callback runs.
    mutable std::mutex callbackLock_;
    TrimProgressCallback callback_ = nullptr;
    void* userData_ = nullptr;
};
