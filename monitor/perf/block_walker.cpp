/*
 * Turns a raw performance data block into a PerfObjectView by following its chain of declared
 * lengths: block header, object header, counter definitions, then instances. Each length is
 * checked with Fits before the bytes it leads to are loaded. The view holds copies of names and
 * definitions but only offsets to counter blocks, so ReadPerfCounter needs the same data again to
 * fetch a value. PerfBlockHasProcessObject runs the same walk to test the title index.
 */
#include "monitor/perf/block_walker.h"

#include "monitor/perf/block_layout.h"

using namespace perf_layout;

namespace {

// All offset arithmetic is done in 64 bits: 32-bit lengths added together cannot wrap there.
bool Fits(uint64_t start, uint64_t length, uint64_t end) noexcept { return start <= end && length <= end - start; }

// Reads a NUL-terminated UTF-16 string starting at `start` that must end before `end`.
bool ReadName(const uint8_t* data, uint64_t start, uint64_t end, std::wstring& name) {
    name.clear();
    // A whole 2-byte unit must fit, so an odd byte left before `end` is not read; running out of
    // units without a NUL empties the name again.
    for (uint64_t at = start; Fits(at, 2, end); at += 2) {
        const auto unit = Load<uint16_t>(data + at);
        if (unit == 0) return true;
        name.push_back(static_cast<wchar_t>(unit));
    }
    name.clear();
    return false;
}

}  // namespace

PerfObjectView WalkFirstPerfObject(const uint8_t* data, size_t size) {
    PerfObjectView view;
    if (!data || size < sizeof(DataBlock)) return view;
    const auto block = Load<DataBlock>(data);
    if (block.signature[0] != L'P' || block.signature[1] != L'E' || block.signature[2] != L'R' ||
        block.signature[3] != L'F') {
        return view;
    }
    if (block.headerLength < sizeof(DataBlock)) return view;
    uint64_t limit = size;
    if (block.totalByteLength < limit) limit = block.totalByteLength;

    // The status is set to the failure of the coming stage before its checks, so an early return
    // already carries the right answer.
    view.status = PerfBlockStatus::kNoObject;
    const uint64_t object = block.headerLength;
    if (block.numObjectTypes == 0 || !Fits(object, sizeof(ObjectType), limit)) return view;
    const auto header = Load<ObjectType>(data + object);
    view.objectTitleIndex = header.objectNameTitleIndex;

    view.status = PerfBlockStatus::kObjectDamaged;
    // The three lengths must not decrease, starting from 64: this keeps the definitions behind the
    // object header and the instances behind the definitions.
    if (header.headerLength < sizeof(ObjectType) || header.definitionLength < header.headerLength ||
        header.totalByteLength < header.definitionLength) {
        return view;
    }
    uint64_t objectEnd = object + header.totalByteLength;
    if (objectEnd > limit) {
        // A truncated block: the instances that are wholly present can still be read.
        objectEnd = limit;
        view.damaged = true;
    }
    const uint64_t definitionsEnd = object + header.definitionLength;
    if (definitionsEnd > objectEnd) return view;

    // Counter definitions: all of them must be readable, or the slots could not be trusted.
    uint64_t at = object + header.headerLength;
    for (uint32_t i = 0; i < header.numCounters; ++i) {
        if (!Fits(at, sizeof(CounterDefinition), definitionsEnd)) {
            view.counters.clear();
            return view;
        }
        const auto definition = Load<CounterDefinition>(data + at);
        // The declared length is the step to the next definition: a longer one is stepped over
        // whole, while one under 40 would make definitions overlap, and 0 would read the same one
        // again.
        if (definition.byteLength < sizeof(CounterDefinition)) {
            view.counters.clear();
            return view;
        }
        view.counters.push_back({definition.counterNameTitleIndex, definition.counterType, definition.counterSize,
                                 definition.counterOffset});
        at += definition.byteLength;
    }

    view.status = PerfBlockStatus::kOk;
    view.perfTime = header.perfTime;
    view.perfFreq = header.perfFreq;
    view.declaredInstances = header.numInstances;

    at = definitionsEnd;
    // A negative count, as in PERF_NO_INSTANCES (-1), skips the loop and leaves a kOk view without
    // instances.
    for (int32_t i = 0; i < header.numInstances; ++i) {
        if (!Fits(at, sizeof(InstanceDefinition), objectEnd)) {
            view.damaged = true;
            break;
        }
        const auto instance = Load<InstanceDefinition>(data + at);
        const uint64_t counterBlock = at + instance.byteLength;
        if (instance.byteLength < sizeof(InstanceDefinition) || !Fits(counterBlock, sizeof(CounterBlock), objectEnd)) {
            view.damaged = true;
            break;
        }
        const auto counterBlockLength = Load<CounterBlock>(data + counterBlock).byteLength;
        if (counterBlockLength < sizeof(CounterBlock) || !Fits(counterBlock, counterBlockLength, objectEnd)) {
            view.damaged = true;
            break;
        }
        PerfInstanceView entry;
        entry.counterBlock = counterBlock;
        entry.counterBlockLength = counterBlockLength;
        // A bad name does not end the walk, because the next position depends on the two lengths
        // alone. The name must end before the counter block and may not start inside the 24-byte
        // header.
        entry.nameReadable = instance.nameOffset >= sizeof(InstanceDefinition) &&
                             ReadName(data, at + instance.nameOffset, counterBlock, entry.name);
        if (!entry.nameReadable) view.damaged = true;
        view.instances.push_back(std::move(entry));
        // With an instance at 1000, a byteLength of 48 and a counter block of 64 bytes, the block
        // is at 1048 and the next instance at 1112.
        at = counterBlock + counterBlockLength;
    }
    return view;
}

bool ReadPerfCounter(const uint8_t* data, size_t size, const PerfInstanceView& instance, uint32_t offset,
                     uint32_t width, uint64_t& value) {
    if (width != 4 && width != 8) return false;
    // For a 64-byte counter block, offset 56 with width 8 just fits; offset 60 leaves 4 bytes and
    // is refused, with `value` untouched.
    if (!Fits(offset, width, instance.counterBlockLength)) return false;
    const uint64_t at = instance.counterBlock + offset;
    if (!Fits(at, width, size)) return false;
    value = width == 4 ? Load<uint32_t>(data + at) : Load<uint64_t>(data + at);
    return true;
}

bool PerfBlockHasProcessObject(const uint8_t* data, size_t size) {
    const PerfObjectView view = WalkFirstPerfObject(data, size);
    // A block with damaged instances still counts, since kOk needs only the object header and the
    // counter definitions to be readable.
    return view.status == PerfBlockStatus::kOk && view.objectTitleIndex == kProcessObjectIndex;
}
