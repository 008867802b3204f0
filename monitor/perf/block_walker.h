// Reads the first object of a performance data block: its time base, counter definitions and
// instances. Pure: takes bytes, never reads outside them, and reports damage instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PerfBlockStatus {
    kNoBlock,        // too short, no "PERF" signature, or a header length that cannot be right
    kNoObject,       // the block holds no object, or the first object's header is unreadable
    kObjectDamaged,  // the object's lengths or counter definitions cannot be read
    kOk,             // the object was read; `damaged` tells whether its instances were cut short
};

struct PerfCounterDefinitionView {
    uint32_t titleIndex = 0;
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t offset = 0;  // inside each instance's counter block
};

struct PerfInstanceView {
    std::wstring name;
    uint64_t counterBlock = 0;        // offset of the counter block in the data
    uint32_t counterBlockLength = 0;  // its declared ByteLength, checked to lie inside the object
    bool nameReadable = true;         // false: the name does not end inside the instance
};

struct PerfObjectView {
    PerfBlockStatus status = PerfBlockStatus::kNoBlock;
    uint32_t objectTitleIndex = 0;
    int64_t perfTime = 0;
    int64_t perfFreq = 0;
    int32_t declaredInstances = 0;
    std::vector<PerfCounterDefinitionView> counters;
    // The instances that could be located, in block order. An instance whose header, counter
    // block or successor position falls outside the object ends the list (`damaged`).
    std::vector<PerfInstanceView> instances;
    bool damaged = false;
};

// Walks the first object of the block (at the block's HeaderLength). The data is bounded by both
// `size` and the block's TotalByteLength.
PerfObjectView WalkFirstPerfObject(const uint8_t* data, size_t size);

// Reads `width` (4 or 8) bytes of a counter at `offset` inside the instance's counter block,
// zero-extended; false when they do not lie inside the counter block.
bool ReadPerfCounter(const uint8_t* data, size_t size, const PerfInstanceView& instance, uint32_t offset,
                     uint32_t width, uint64_t& value);

// True when the block's first object is the process object (title index 230).
bool PerfBlockHasProcessObject(const uint8_t* data, size_t size);
