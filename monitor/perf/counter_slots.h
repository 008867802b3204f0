// The 28 process counter slots, and the collector's counter lookup: which of an object's counter
// definitions feeds each slot, and reading the used counters of one instance into a sample. No
// Windows header: the fuzz harness of the performance block runs this code natively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "monitor/perf/block_walker.h"
#include "monitor/perf/process_record.h"

// Slot numbers of the process counters the collector knows. Only the named constants feed a figure.
enum PerfCounterSlot : int {
    kSlotProcessorTime = 0,
    kSlotWorkingSet = 7,
    kSlotElapsedTime = 13,
    kSlotIdProcess = 14,
    kSlotIoDataOperations = 21,
    kSlotWorkingSetPrivate = 27,
};
constexpr int kPerfSlotCount = 28;

struct PerfSlotInfo {
    const wchar_t* name;     // English counter name, compared without case
    uint32_t fallbackIndex;  // standard title index, used when the name list has no answer
};

// The slot table, indexed by slot number.
const PerfSlotInfo& PerfSlot(int slot);

// For each slot, the index of the object's counter definition that feeds it, or -1.
using PerfSlotDefinitions = std::array<int, kPerfSlotCount>;

// Resolves the slots of an object's counter definitions. `cache` maps a counter title index to its
// slot: when it is empty it is filled through `slotForIndex` (a slot outside 0 … kPerfSlotCount - 1
// is not kept); when it is not, only the title indexes it holds resolve, so later samples read the
// counters the first one found.
PerfSlotDefinitions ResolvePerfSlots(const PerfObjectView& object, std::map<uint32_t, int>& cache,
                                     const std::function<int(uint32_t titleIndex)>& slotForIndex);

// Reads the used counters of one instance into `sample` ("ID Process" 4 bytes, the others 8). False
// when the instance's name or one of the used counters lies outside it.
bool ReadPerfInstance(const uint8_t* data, size_t size, const PerfObjectView& object, const PerfSlotDefinitions& slots,
                      const PerfInstanceView& instance, PerfInstanceSample& sample);
