#include "monitor/perf/process_record.h"

#include "monitor/perf/rate_math.h"

bool CProcessPerfRecord::UpdateFromInstance(const PerfInstanceSample& instance, const PerfObjectTimes& object) {
    if (!instance.processId) return false;
    processId_ = *instance.processId;
    name_ = instance.name;
    if (!instance.hasElapsedTime) return false;
    if (!instance.processorTime) return false;
    UpdateCpu(*instance.processorTime, object.perfTime);
    if (instance.workingSetPrivate) {
        workingSet_ = *instance.workingSetPrivate;
    } else if (instance.workingSet) {
        workingSet_ = *instance.workingSet;
    } else {
        return false;
    }
    if (!instance.ioDataOperations) return false;
    UpdateDiskIo(*instance.ioDataOperations, object);
    return true;
}

void CProcessPerfRecord::UpdateCpu(uint64_t processorTime, int64_t perfTime) {
    if (lastCpuTime_ == 0) {
        cpuPercent_ = 0.0;
        lastCpuTime_ = processorTime;
        lastCpuStamp_ = perfTime;
        return;
    }
    if (processorTime < lastCpuTime_) {
        // The id now belongs to another process: start again from its time, keep the shown figure.
        lastCpuTime_ = processorTime;
        lastCpuStamp_ = perfTime;
        return;
    }
    const uint64_t elapsed = static_cast<uint64_t>(perfTime) - static_cast<uint64_t>(lastCpuStamp_);
    if (elapsed == 0) return;
    // A record made before the processor count was known counts as one processor, not a division by 0.
    const double processors = processorCount_ == 0 ? 1.0 : static_cast<double>(processorCount_);
    cpuPercent_ =
        static_cast<double>(processorTime - lastCpuTime_) * 100.0 / (static_cast<double>(elapsed) * processors);
    lastCpuTime_ = processorTime;
    lastCpuStamp_ = perfTime;
}

void CProcessPerfRecord::UpdateDiskIo(uint64_t ioCount, const PerfObjectTimes& object) {
    if (lastIoCount_ == 0) {
        diskIoRate_ = 0;
        lastIoCount_ = ioCount;
        lastIoStamp_ = object.perfTime;
        return;
    }
    if (ioCount <= lastIoCount_) return;
    const uint64_t elapsed = static_cast<uint64_t>(object.perfTime) - static_cast<uint64_t>(lastIoStamp_);
    if (elapsed == 0) return;
    // Without a time base there is no rate to tell.
    if (object.perfFreq <= 0) return;
    // Operations × ticks per second / ticks, with the whole 128-bit product: a large count times a
    // large frequency would wrap in 64 bits and show a small, wrong rate.
    diskIoRate_ = MulDivSaturating(ioCount - lastIoCount_, static_cast<uint64_t>(object.perfFreq), elapsed);
    lastIoCount_ = ioCount;
    lastIoStamp_ = object.perfTime;
}
