// A process record as one refresh would leave it, for tests that apply host data or paths to records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "monitor/perf/process_record.h"

inline std::unique_ptr<CProcessPerfRecord> MakeRecord(int32_t processId, const std::wstring& name) {
    auto record = std::make_unique<CProcessPerfRecord>(1);
    PerfInstanceSample sample;
    sample.name = name;
    sample.processId = processId;
    sample.hasElapsedTime = true;
    sample.processorTime = 1;
    sample.workingSet = 4096;
    sample.ioDataOperations = 1;
    record->UpdateFromInstance(sample, PerfObjectTimes{1, 10000000});
    return record;
}
