/*
 * Holds the slot table and connects it to the counters of a performance object. ResolvePerfSlots
 * turns the object's counter definitions into an array from slot to definition index, and
 * ReadPerfInstance uses that array to find the offsets of the few counters a sample needs. The
 * array holds positions within one object's counter list, so it must be used with the object it
 * was resolved from; what carries over between samples is the cache of title indexes.
 */
#include "monitor/perf/counter_slots.h"

namespace {

constexpr PerfSlotInfo kSlots[kPerfSlotCount] = {
    {L"% Processor Time", 6},
    {L"% User Time", 142},
    {L"% Privileged Time", 144},
    {L"Virtual Bytes Peak", 172},
    {L"Virtual Bytes", 174},
    {L"Page Faults/sec", 28},
    {L"Working Set Peak", 178},
    {L"Working Set", 180},
    {L"Page File Bytes Peak", 182},
    {L"Page File Bytes", 184},
    {L"Private Bytes", 186},
    {L"Thread Count", 680},
    {L"Priority Base", 682},
    {L"Elapsed Time", 684},
    {L"ID Process", 784},
    {L"Creating Process ID", 1410},
    {L"Pool Paged Bytes", 56},
    {L"Pool Nonpaged Bytes", 58},
    {L"Handle Count", 952},
    {L"IO Read Operations/sec", 1412},
    {L"IO Write Operations/sec", 1414},
    {L"IO Data Operations/sec", 1416},
    {L"IO Other Operations/sec", 1418},
    {L"IO Read Bytes/sec", 1420},
    {L"IO Write Bytes/sec", 1422},
    {L"IO Data Bytes/sec", 1424},
    {L"IO Other Bytes/sec", 1426},
    {L"Working Set - Private", 1478},
};

// The used counters and how many bytes of each are read.
struct UsedSlot {
    int slot;
    // Passed to ReadPerfCounter as the number of bytes to read; the size stated by the counter's
    // definition is not consulted here.
    uint32_t width;
};
constexpr UsedSlot kUsedSlots[] = {
    {kSlotIdProcess, 4},        {kSlotProcessorTime, 8},     {kSlotWorkingSet, 8},
    {kSlotIoDataOperations, 8}, {kSlotWorkingSetPrivate, 8},
};

}  // namespace

const PerfSlotInfo& PerfSlot(int slot) { return kSlots[slot]; }

PerfSlotDefinitions ResolvePerfSlots(const PerfObjectView& object, std::map<uint32_t, int>& cache,
                                     const std::function<int(uint32_t titleIndex)>& slotForIndex) {
    PerfSlotDefinitions slots;
    slots.fill(-1);
    // Taken before the loop, because the loop fills the cache itself; testing the cache inside
    // would stop the lookups after the first counter found.
    const bool cacheWasEmpty = cache.empty();
    for (size_t i = 0; i < object.counters.size(); ++i) {
        const uint32_t titleIndex = object.counters[i].titleIndex;
        const auto cached = cache.find(titleIndex);
        if (cached != cache.end()) {
            // If two definitions lead to the same slot, the later one wins, here as well as on the
            // first pass.
            slots[cached->second] = static_cast<int>(i);
        } else if (cacheWasEmpty) {
            const int slot = slotForIndex(titleIndex);
            if (slot >= 0 && slot < kPerfSlotCount) {
                cache[titleIndex] = slot;
                slots[slot] = static_cast<int>(i);
            }
        }
    }
    return slots;
}

bool ReadPerfInstance(const uint8_t* data, size_t size, const PerfObjectView& object, const PerfSlotDefinitions& slots,
                      const PerfInstanceView& instance, PerfInstanceSample& sample) {
    if (!instance.nameReadable) return false;
    sample.name = instance.name;
    // Only the presence of this counter is recorded; its value is not read.
    sample.hasElapsedTime = slots[kSlotElapsedTime] >= 0;
    for (const UsedSlot& used : kUsedSlots) {
        const int definition = slots[used.slot];
        // The field is left untouched when the object lacks the counter, so the caller should pass
        // a fresh sample to see it as empty.
        if (definition < 0) continue;
        uint64_t value = 0;
        // Fields set by earlier rounds of the loop keep their values on this failure.
        if (!ReadPerfCounter(data, size, instance, object.counters[definition].offset, used.width, value)) return false;
        switch (used.slot) {
            case kSlotIdProcess:
                sample.processId = static_cast<int32_t>(static_cast<uint32_t>(value));
                break;
            case kSlotProcessorTime:
                sample.processorTime = value;
                break;
            case kSlotWorkingSet:
                sample.workingSet = value;
                break;
            case kSlotIoDataOperations:
                sample.ioDataOperations = value;
                break;
            case kSlotWorkingSetPrivate:
                sample.workingSetPrivate = value;
                break;
            default:
                break;
        }
    }
    return true;
}
