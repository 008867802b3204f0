// CPerfDataCollector: samples the process object of the performance data and keeps one
// CProcessPerfRecord per process id, with CPU, working-set and disk I/O figures, plus the machine's
// CPU usage, memory usage, process count and total disk I/O rate.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "monitor/perf/block_walker.h"
#include "monitor/perf/counter_names.h"
#include "monitor/perf/counter_slots.h"
#include "monitor/perf/data_source.h"
#include "monitor/perf/process_record.h"

using PerfRecordMap = std::map<int32_t, std::unique_ptr<CProcessPerfRecord>>;
// What callers keep between refreshes: references valid until the next Refresh or Uninit.
using PerfRecordRefMap = std::map<int32_t, CProcessPerfRecord*>;

// What became of the last Refresh, for diagnostics.
enum class PerfSampleResult {
    kNotTaken,     // no Refresh yet, or no source (Init not called)
    kNoBuffer,     // the query buffer could not be allocated
    kQueryFailed,  // the source answered an error (see queryStatus); nothing was walked
    kNotWalked,    // the block had no readable first object (see blockStatus)
    kWalked,       // the records were rebuilt from the block
};

struct PerfSampleInfo {
    // Counts the Refresh calls of the collector, this one included (0: none yet), so a caller can
    // tell a refresh that sampled from one that did not get here.
    uint64_t sequence = 0;
    PerfSampleResult result = PerfSampleResult::kNotTaken;
    LONG queryStatus = ERROR_SUCCESS;
    PerfBlockStatus blockStatus = PerfBlockStatus::kNoBlock;
    bool damaged = false;           // instances were cut short or skipped
    uint32_t instancesSkipped = 0;  // instances whose name or used counters lay outside them
    uint32_t blockSize = 0;
};

class CPerfDataCollector {
public:
    static constexpr DWORD kInitialBufferSize = 819200;
    // The buffer doubles from its initial size while the source answers ERROR_MORE_DATA; a block
    // that would need more than this is not read.
    static constexpr DWORD kMaxBufferSize = 128u << 20;

    CPerfDataCollector();
    ~CPerfDataCollector();
    CPerfDataCollector(const CPerfDataCollector&) = delete;
    CPerfDataCollector& operator=(const CPerfDataCollector&) = delete;

    // Loads the counter names, reads the processor count and chooses the data source: the
    // registry's block when it carries the process object, else the synthesised one. S_OK, or
    // E_FAIL when the name table cannot be allocated.
    HRESULT Init();
    // The same with a given source; names null loads them from the registry, processorCount 0 asks
    // the system.
    HRESULT Init(std::unique_ptr<IPerfDataSource> source, std::unique_ptr<CPerfCounterNames> names = nullptr,
                 uint32_t processorCount = 0);

    // Takes one sample of the memory usage and of all processes. A failed query or a block
    // without a readable process object leaves the records and figures as they were. Returns 0.
    int Refresh();

    // 100 minus the idle record's CPU percent; 0 while there is no idle record.
    double GetCpuUsage() const noexcept;
    // Whether GetCpuUsage is a measured figure: the idle record has been sampled twice.
    bool HasCpuUsage() const noexcept { return idle_ != nullptr && idleRated_; }
    double GetMemoryUsage() const noexcept { return memoryUsage_; }
    // Entries of the records map, the "Idle" entry (id 0) included.
    int GetProcessCount() const noexcept { return static_cast<int>(records_.size()); }
    // The "_Total" instance's disk I/O rate; 0 while there is none.
    uint64_t GetTotalDiskIo() const noexcept;
    const PerfRecordMap& GetRecords() const noexcept { return records_; }
    PerfRecordRefMap GetRecordRefs() const;

    // Releases the buffer, the records, the name table, the idle and total records and the source.
    int Uninit();

    // Diagnostics.
    PerfSourceKind GetSourceKind() const noexcept { return source_ ? source_->Kind() : PerfSourceKind::kNone; }
    const PerfSampleInfo& GetLastSample() const noexcept { return lastSample_; }
    // The raw block of the last successful query; false when there is none.
    bool GetLastBlock(const uint8_t*& data, size_t& size) const noexcept;
    const CProcessPerfRecord* GetIdleRecord() const noexcept { return idle_.get(); }
    const CProcessPerfRecord* GetTotalRecord() const noexcept { return total_.get(); }
    uint32_t GetProcessorCount() const noexcept { return processorCount_; }
    DWORD GetBufferSize() const noexcept { return bufferSize_; }
    DWORD GetWantedBufferSize() const noexcept { return wantedSize_; }
    size_t GetSlotCacheSize() const noexcept { return slotCache_.size(); }
    const CPerfCounterNames* GetNames() const noexcept { return names_.get(); }

private:
    HRESULT InitNamesAndProcessors(std::unique_ptr<CPerfCounterNames> names, uint32_t processorCount);
    void UpdateMemoryUsage();
    bool AllocateBuffer(DWORD size);
    // Takes the block the source lends, or else queries the source into the buffer, growing it on
    // ERROR_MORE_DATA. On success block_ points at the block.
    LONG QueryBlock();
    void Walk(const uint8_t* data, size_t size);
    std::unique_ptr<CProcessPerfRecord> ObtainRecord(const PerfInstanceSample& sample, const PerfObjectTimes& times);

    std::unique_ptr<IPerfDataSource> source_;
    std::unique_ptr<CPerfCounterNames> names_;
    PerfSlotDefinitions slots_;          // index into the current object's counters, or -1
    std::map<uint32_t, int> slotCache_;  // counter title index -> slot, from the first walk
    PerfRecordMap records_;
    std::unique_ptr<CProcessPerfRecord> idle_;
    bool idleRated_ = false;
    std::unique_ptr<CProcessPerfRecord> total_;
    // The buffer is large and kept for the whole run, so it has pages of its own rather than heap
    // memory: releasing it (once the source lends its blocks) gives the memory back to the system.
    struct PagesDeleter {
        void operator()(uint8_t* pages) const noexcept;
    };
    std::unique_ptr<uint8_t, PagesDeleter> buffer_;  // none while the source lends its blocks
    DWORD bufferSize_ = 0;
    bool lent_ = false;               // the last query was answered with a lent block
    const uint8_t* block_ = nullptr;  // the last good sample's block: the buffer or the lent one; none after a failed query
    DWORD wantedSize_ = kInitialBufferSize;
    DWORD blockSize_ = 0;
    double memoryUsage_ = 0.0;
    uint32_t processorCount_ = 0;
    PerfSampleInfo lastSample_;
    uint64_t sampleSequence_ = 0;
};
