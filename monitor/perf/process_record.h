// CProcessPerfRecord: one running process keyed by process id, with the rates the collector
// derives from two consecutive samples of its cumulative counters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The time base of the process object of one sample.
struct PerfObjectTimes {
    int64_t perfTime = 0;  // the object's time stamp
    int64_t perfFreq = 0;  // its ticks per second
};

// The counters of one process instance that feed a record; a counter the object does not carry is
// empty. "ID Process" is read as 32 bits, the others as 64 bits.
struct PerfInstanceSample {
    std::wstring name;
    std::optional<int32_t> processId;
    bool hasElapsedTime = false;
    std::optional<uint64_t> processorTime;
    std::optional<uint64_t> workingSet;
    std::optional<uint64_t> workingSetPrivate;
    std::optional<uint64_t> ioDataOperations;
};

class CProcessPerfRecord {
public:
    explicit CProcessPerfRecord(uint32_t processorCount) noexcept : processorCount_(processorCount) {}

    // Updates the record from one instance of the current sample. False when a required counter is
    // missing; the fields updated before that stay updated.
    bool UpdateFromInstance(const PerfInstanceSample& instance, const PerfObjectTimes& object);

    double GetCpuPercent() const noexcept { return cpuPercent_; }
    void SetCpuPercent(double percent) noexcept { cpuPercent_ = percent; }
    int32_t GetProcessId() const noexcept { return processId_; }
    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetPath() const noexcept { return path_; }
    void SetPath(std::wstring path) { path_ = std::move(path); }
    uint64_t GetLastCpuTime() const noexcept { return lastCpuTime_; }
    int64_t GetLastCpuStamp() const noexcept { return lastCpuStamp_; }
    uint64_t GetWorkingSet() const noexcept { return workingSet_; }
    uint64_t GetDiskIoRate() const noexcept { return diskIoRate_; }
    uint64_t GetLastIoCount() const noexcept { return lastIoCount_; }
    int64_t GetLastIoStamp() const noexcept { return lastIoStamp_; }
    int32_t GetCategory() const noexcept { return category_; }
    void SetCategory(int32_t category) noexcept { category_ = category; }
    uint32_t GetProcessorCount() const noexcept { return processorCount_; }

private:
    void UpdateCpu(uint64_t processorTime, int64_t perfTime);
    void UpdateDiskIo(uint64_t ioCount, const PerfObjectTimes& object);

    double cpuPercent_ = 0.0;
    int32_t processId_ = -1;
    std::wstring name_;
    std::wstring path_;
    uint64_t lastCpuTime_ = 0;  // 0: no sample yet
    int64_t lastCpuStamp_ = 0;
    uint64_t workingSet_ = 0;
    uint64_t diskIoRate_ = 0;
    uint64_t lastIoCount_ = 0;  // 0: no sample yet
    int64_t lastIoStamp_ = 0;
    int32_t category_ = 0;
    uint32_t processorCount_ = 0;
};
