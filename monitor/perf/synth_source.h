// A performance data source for systems whose HKEY_PERFORMANCE_DATA has no process object (Wine,
// or Windows with its counters disabled): builds the same block format from the process list of
// NtQuerySystemInformation and the processors' idle times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/perf/data_source.h"

// One process as the system reports it. Times are in 100 ns units.
struct PerfSynthProcess {
    std::wstring imageName;  // "notepad.exe"; empty for the idle process
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    int64_t createTime = 0;  // system time (100 ns since 1601) the process started
    uint64_t userTime = 0;
    uint64_t kernelTime = 0;
    uint32_t threadCount = 0;
    int32_t basePriority = 0;
    uint32_t handleCount = 0;
    uint32_t pageFaultCount = 0;
    uint64_t peakVirtualSize = 0;
    uint64_t virtualSize = 0;
    uint64_t peakWorkingSet = 0;
    uint64_t workingSet = 0;
    uint64_t workingSetPrivate = 0;  // 0 where the system does not report it
    uint64_t pagedPool = 0;
    uint64_t nonPagedPool = 0;
    uint64_t peakPagefileUsage = 0;
    uint64_t pagefileUsage = 0;
    uint64_t privateBytes = 0;
    uint64_t ioReadOperations = 0;
    uint64_t ioWriteOperations = 0;
    uint64_t ioOtherOperations = 0;
    uint64_t ioReadBytes = 0;
    uint64_t ioWriteBytes = 0;
    uint64_t ioOtherBytes = 0;
};

struct PerfSynthSnapshot {
    std::vector<PerfSynthProcess> processes;  // in the system's order
    std::optional<uint64_t> idleTime;         // summed over all processors, 100 ns
    int64_t perfTime = 0;                     // system time of the sample, 100 ns since 1601
    std::wstring systemName;
};

// Standard counter title indexes and the units of the synthesised process object: processor times,
// "Elapsed Time" and the object's PerfTime in 100 ns, PerfFreq 10,000,000.
constexpr int64_t kSynthPerfFreq = 10000000;

// The performance instance name of a process: the image name without ".exe", "Idle" for id 0.
std::wstring PerfInstanceNameForImage(const std::wstring& imageName, uint32_t processId);

// Builds a data block whose only object is the process object (title index 230): "Idle" (id 0)
// first, then the processes in order (a repeated name gets "#1", "#2", … like the platform's
// instances; a process named like "Idle" or "_Total" counts as a repeat of them), then "_Total"
// (id 0) with the sums. "Working Set - Private" is included only when some
// process reports a non-zero value for it.
std::vector<uint8_t> BuildSynthesizedProcessBlock(const PerfSynthSnapshot& snapshot);

// Reads the system's process list and processor idle times; `scratch` is the query buffer, kept by
// the caller so that it grows once and is reused. False when the process list cannot be read.
bool ReadPerfSynthSnapshot(PerfSynthSnapshot& snapshot, std::vector<uint8_t>& scratch);

class CPerfSynthSource final : public IPerfDataSource {
public:
    LONG Query(BYTE* buffer, DWORD* size) override;
    // The block is built here anyway, so it is lent: the collector then needs no buffer of its own.
    LONG Lend(const uint8_t** data, DWORD* size) override;
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kSynthesized; }

private:
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> block_;  // the last block built
};
