// The performance block walker over arbitrary bytes: every instance it reports must lie inside the
// data, and every counter it agrees to read must too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "monitor/perf/block_walker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so AddressSanitizer sees any read past the end.
    std::vector<uint8_t> block(data, data + size);
    const uint8_t* bytes = block.empty() ? nullptr : block.data();
    const PerfObjectView view = WalkFirstPerfObject(bytes, block.size());
    PerfBlockHasProcessObject(bytes, block.size());
    for (const PerfInstanceView& instance : view.instances) {
        if (instance.counterBlock > size || instance.counterBlockLength > size - instance.counterBlock) __builtin_trap();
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
    return 0;
}
