// Byte layout of a performance data block (PERF_DATA_BLOCK, PERF_OBJECT_TYPE, ...), with fixed-width
// fields so recorded blocks read the same in 32-bit and 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace perf_layout {

// The block header. Only the fields the walker and the synthesiser use are named; the rest of the
// 88 bytes (system time, system name) is carried as raw bytes.
struct DataBlock {
    uint16_t signature[4];  // "PERF"
    uint32_t littleEndian;
    uint32_t version;
    uint32_t revision;
    uint32_t totalByteLength;
    uint32_t headerLength;  // the first object starts here
    uint32_t numObjectTypes;
    int32_t defaultObject;
    uint16_t systemTime[8];  // SYSTEMTIME
    uint32_t padding;
    int64_t perfTime;
    int64_t perfFreq;
    int64_t perfTime100nSec;
    uint32_t systemNameLength;
    uint32_t systemNameOffset;
};
static_assert(sizeof(DataBlock) == 88, "PERF_DATA_BLOCK is 88 bytes");
static_assert(offsetof(DataBlock, headerLength) == 24, "PERF_DATA_BLOCK layout");
static_assert(offsetof(DataBlock, perfTime) == 56, "PERF_DATA_BLOCK layout");

struct ObjectType {
    uint32_t totalByteLength;
    uint32_t definitionLength;  // the first instance starts here
    uint32_t headerLength;      // the first counter definition starts here
    uint32_t objectNameTitleIndex;
    uint32_t objectNameTitle;
    uint32_t objectHelpTitleIndex;
    uint32_t objectHelpTitle;
    uint32_t detailLevel;
    uint32_t numCounters;
    int32_t defaultCounter;
    int32_t numInstances;
    uint32_t codePage;
    int64_t perfTime;
    int64_t perfFreq;
};
static_assert(sizeof(ObjectType) == 64, "PERF_OBJECT_TYPE is 64 bytes");
static_assert(offsetof(ObjectType, perfTime) == 48, "PERF_OBJECT_TYPE layout");

struct CounterDefinition {
    uint32_t byteLength;
    uint32_t counterNameTitleIndex;
    uint32_t counterNameTitle;
    uint32_t counterHelpTitleIndex;
    uint32_t counterHelpTitle;
    int32_t defaultScale;
    uint32_t detailLevel;
    uint32_t counterType;
    uint32_t counterSize;
    uint32_t counterOffset;  // from the start of each instance's counter block
};
static_assert(sizeof(CounterDefinition) == 40, "PERF_COUNTER_DEFINITION is 40 bytes");

struct InstanceDefinition {
    uint32_t byteLength;  // the instance's counter block follows after this many bytes
    uint32_t parentObjectTitleIndex;
    uint32_t parentObjectInstance;
    int32_t uniqueId;
    uint32_t nameOffset;  // NUL-terminated UTF-16 name, from the start of the instance
    uint32_t nameLength;  // in bytes, with the terminating NUL
};
static_assert(sizeof(InstanceDefinition) == 24, "PERF_INSTANCE_DEFINITION is 24 bytes");

struct CounterBlock {
    uint32_t byteLength;  // the next instance follows after this many bytes
};

// Title index of the "Process" object.
constexpr uint32_t kProcessObjectIndex = 230;

// Unaligned little-endian reads and writes; the caller has checked the bounds.
template <class T>
inline T Load(const uint8_t* at) noexcept {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <class T>
inline void Store(uint8_t* at, const T& value) noexcept {
    std::memcpy(at, &value, sizeof(T));
}

}  // namespace perf_layout
