// The performance block walker over arbitrary bytes: every instance it reports must lie inside the
// data, and every counter it agrees to read must too. The collector's own counter lookup
// (counter_slots.h) then resolves the slots and reads every instance, and the samples feed process
// records over two samples, as the collector does, so the rate arithmetic (CPU percent, disk
// operations per second) meets whatever times, frequencies and counts the block holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "monitor/perf/block_walker.h"
#include "monitor/perf/counter_slots.h"
#include "monitor/perf/process_record.h"

namespace {

// The slot of a counter title index as a name table might give it: the standard slot for the
// standard indexes, and for any other index a slot taken from the index itself, out-of-range ones
// included (a damaged or foreign name table may say anything).
int SlotForIndex(uint32_t titleIndex) {
    for (int slot = 0; slot < kPerfSlotCount; ++slot) {
        if (PerfSlot(slot).fallbackIndex == titleIndex) return slot;
    }
    return static_cast<int>(titleIndex % 40) - 6;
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

    // The collector's counter lookup: the slots resolved through the name table on the first walk,
    // through its cache on the next.
    std::map<uint32_t, int> slotCache;
    const PerfSlotDefinitions firstSlots = ResolvePerfSlots(view, slotCache, SlotForIndex);
    for (const auto& cached : slotCache) {
        if (cached.second < 0 || cached.second >= kPerfSlotCount) __builtin_trap();
    }
    // A filled cache is never asked past.
    const PerfSlotDefinitions slots = ResolvePerfSlots(view, slotCache, [&slotCache](uint32_t titleIndex) {
        if (!slotCache.empty()) __builtin_trap();
        return SlotForIndex(titleIndex);
    });
    if (slots != firstSlots) __builtin_trap();
    for (const int definition : slots) {
        if (definition >= static_cast<int>(view.counters.size())) __builtin_trap();
    }

    // Two samples of every instance: the block's own values, then each counter grown by an amount
    // taken from the block's first bytes, one of the object's tick lengths later.
    uint64_t growth = 0;
    std::memcpy(&growth, block.data(), block.size() < sizeof(growth) ? block.size() : sizeof(growth));
    const uint32_t processors = static_cast<uint32_t>(size % 5);  // 0 included: a count not yet known
    const PerfObjectTimes first{view.perfTime, view.perfFreq};
    const PerfObjectTimes second{static_cast<int64_t>(static_cast<uint64_t>(view.perfTime) + (growth >> 32)),
                                 view.perfFreq};
    for (const PerfInstanceView& instance : view.instances) {
        PerfInstanceSample sample;
        if (!ReadPerfInstance(bytes, block.size(), view, slots, instance, sample)) continue;
        CProcessPerfRecord record(processors);
        record.UpdateFromInstance(sample, first);
        if (sample.processorTime) *sample.processorTime += growth & 0xFFFFFFFFu;
        if (sample.ioDataOperations) *sample.ioDataOperations += growth;
        record.UpdateFromInstance(sample, second);
        if (std::isnan(record.GetCpuPercent())) __builtin_trap();
    }
    return 0;
}
