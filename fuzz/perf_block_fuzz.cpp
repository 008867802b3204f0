// The performance block walker over arbitrary bytes: every instance it reports must lie inside the
// data, and every counter it agrees to read must too. The instances then feed process records over
// two samples, as the collector does, so the rate arithmetic (CPU percent, disk operations per
// second) meets whatever times, frequencies and counts the block holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "monitor/perf/block_walker.h"
#include "monitor/perf/process_record.h"

namespace {

// Standard title indexes of the counters a record uses.
constexpr uint32_t kProcessorTime = 6;
constexpr uint32_t kWorkingSet = 180;
constexpr uint32_t kElapsedTime = 684;
constexpr uint32_t kIdProcess = 784;
constexpr uint32_t kIoDataOperations = 1416;
constexpr uint32_t kWorkingSetPrivate = 1478;

const PerfCounterDefinitionView* FindCounter(const PerfObjectView& view, uint32_t titleIndex) {
    for (const PerfCounterDefinitionView& counter : view.counters) {
        if (counter.titleIndex == titleIndex) return &counter;
    }
    return nullptr;
}

std::optional<uint64_t> Read(const uint8_t* bytes, size_t size, const PerfObjectView& view,
                             const PerfInstanceView& instance, uint32_t titleIndex, uint32_t width) {
    const PerfCounterDefinitionView* counter = FindCounter(view, titleIndex);
    uint64_t value = 0;
    if (counter == nullptr || !ReadPerfCounter(bytes, size, instance, counter->offset, width, value)) return {};
    return value;
}

PerfInstanceSample SampleOf(const uint8_t* bytes, size_t size, const PerfObjectView& view,
                            const PerfInstanceView& instance) {
    PerfInstanceSample sample;
    sample.name = instance.name;
    if (const auto id = Read(bytes, size, view, instance, kIdProcess, 4)) {
        sample.processId = static_cast<int32_t>(static_cast<uint32_t>(*id));
    }
    sample.hasElapsedTime = FindCounter(view, kElapsedTime) != nullptr;
    sample.processorTime = Read(bytes, size, view, instance, kProcessorTime, 8);
    sample.workingSet = Read(bytes, size, view, instance, kWorkingSet, 8);
    sample.workingSetPrivate = Read(bytes, size, view, instance, kWorkingSetPrivate, 8);
    sample.ioDataOperations = Read(bytes, size, view, instance, kIoDataOperations, 8);
    return sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so AddressSanitizer sees any read past the end.
    std::vector<uint8_t> block(data, data + size);
    const uint8_t* bytes = block.empty() ? nullptr : block.data();
    const PerfObjectView view = WalkFirstPerfObject(bytes, block.size());
    PerfBlockHasProcessObject(bytes, block.size());
    for (const PerfInstanceView& instance : view.instances) {
        if (instance.counterBlock > size || instance.counterBlockLength > size - instance.counterBlock)
            __builtin_trap();
        for (const PerfCounterDefinitionView& counter : view.counters) {
            uint64_t value = 0;
            ReadPerfCounter(bytes, block.size(), instance, counter.offset, 4, value);
            ReadPerfCounter(bytes, block.size(), instance, counter.offset, 8, value);
        }
        // Offsets near the ends of the counter block and of the type's range.
        uint64_t value = 0;
        ReadPerfCounter(bytes, block.size(), instance, 0xFFFFFFFCu, 8, value);
        ReadPerfCounter(bytes, block.size(), instance, instance.counterBlockLength, 4, value);
    }
    if (view.status != PerfBlockStatus::kOk) return 0;

    // Two samples of every instance: the block's own values, then each counter grown by an amount
    // taken from the block's first bytes, one of the object's tick lengths later.
    uint64_t growth = 0;
    std::memcpy(&growth, block.data(), block.size() < sizeof(growth) ? block.size() : sizeof(growth));
    const uint32_t processors = static_cast<uint32_t>(size % 5);  // 0 included: a count not yet known
    const PerfObjectTimes first{view.perfTime, view.perfFreq};
    const PerfObjectTimes second{static_cast<int64_t>(static_cast<uint64_t>(view.perfTime) + (growth >> 32)),
                                 view.perfFreq};
    for (const PerfInstanceView& instance : view.instances) {
        if (!instance.nameReadable) continue;
        PerfInstanceSample sample = SampleOf(bytes, block.size(), view, instance);
        CProcessPerfRecord record(processors);
        record.UpdateFromInstance(sample, first);
        if (sample.processorTime) *sample.processorTime += growth & 0xFFFFFFFFu;
        if (sample.ioDataOperations) *sample.ioDataOperations += growth;
        record.UpdateFromInstance(sample, second);
        if (std::isnan(record.GetCpuPercent())) __builtin_trap();
    }
    return 0;
}
