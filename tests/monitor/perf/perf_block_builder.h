// Builds performance data blocks for the collector tests from the platform's own structures
// (winperf.h), with chosen counters, instances and times, and tells where each part lies so tests
// can damage it.
#pragma once

#include <windows.h>
#include <winperf.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

static_assert(sizeof(PERF_DATA_BLOCK) == 88, "PERF_DATA_BLOCK layout");
static_assert(sizeof(PERF_OBJECT_TYPE) == 64, "PERF_OBJECT_TYPE layout");
static_assert(sizeof(PERF_COUNTER_DEFINITION) == 40, "PERF_COUNTER_DEFINITION layout");
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == 24, "PERF_INSTANCE_DEFINITION layout");

// Standard title indexes of the counters the collector uses.
namespace perf_index {
constexpr uint32_t kProcessorTime = 6;
constexpr uint32_t kWorkingSet = 180;
constexpr uint32_t kElapsedTime = 684;
constexpr uint32_t kIdProcess = 784;
constexpr uint32_t kIoDataOperations = 1416;
constexpr uint32_t kWorkingSetPrivate = 1478;
constexpr uint32_t kThreadCount = 680;  // resolved but never read
}  // namespace perf_index

class PerfBlockBuilder {
public:
    struct Layout {
        size_t object = 0;
        size_t firstCounterDefinition = 0;
        std::vector<size_t> instances;                // each PERF_INSTANCE_DEFINITION
        std::vector<size_t> counterBlocks;            // each PERF_COUNTER_BLOCK
        std::map<uint32_t, uint32_t> counterOffsets;  // title index -> offset in the counter block
    };

    // A counter definition; 8-byte counters unless told otherwise. Offsets follow in order.
    PerfBlockBuilder& Counter(uint32_t titleIndex, uint32_t size = 8) {
        counters_.push_back({titleIndex, size});
        return *this;
    }

    // The counters the collector needs: processor time, working set, elapsed time, ID Process (4
    // bytes), IO data operations, plus the private working set when asked.
    PerfBlockBuilder& StandardCounters(bool withPrivateWorkingSet) {
        Counter(perf_index::kProcessorTime);
        Counter(perf_index::kThreadCount, 4);
        Counter(perf_index::kWorkingSet);
        Counter(perf_index::kElapsedTime);
        Counter(perf_index::kIdProcess, 4);
        Counter(perf_index::kIoDataOperations);
        if (withPrivateWorkingSet) Counter(perf_index::kWorkingSetPrivate);
        return *this;
    }

    PerfBlockBuilder& Times(int64_t perfTime, int64_t perfFreq) {
        perfTime_ = perfTime;
        perfFreq_ = perfFreq;
        return *this;
    }

    // An instance with counter values by title index (counters without a value are 0).
    PerfBlockBuilder& Instance(std::wstring name, std::map<uint32_t, uint64_t> values) {
        instances_.push_back({std::move(name), std::move(values)});
        return *this;
    }

    // A process instance with the used counters filled in.
    PerfBlockBuilder& Process(std::wstring name, uint32_t processId, uint64_t processorTime, uint64_t ioCount,
                              uint64_t workingSet = 4096, uint64_t privateWorkingSet = 2048) {
        return Instance(std::move(name), {{perf_index::kIdProcess, processId},
                                          {perf_index::kProcessorTime, processorTime},
                                          {perf_index::kIoDataOperations, ioCount},
                                          {perf_index::kWorkingSet, workingSet},
                                          {perf_index::kWorkingSetPrivate, privateWorkingSet},
                                          {perf_index::kElapsedTime, 1234}});
    }

    // Extra bytes at the end of each counter block (to make large blocks).
    PerfBlockBuilder& CounterBlockPadding(uint32_t bytes) {
        padding_ = bytes;
        return *this;
    }

    std::vector<uint8_t> Build() {
        layout_ = Layout();
        std::vector<uint8_t> out(sizeof(PERF_DATA_BLOCK), 0);

        // Counter block: the DWORD ByteLength padded to 8, then the counters at natural alignment.
        uint32_t counterLength = 8;
        for (const auto& counter : counters_) {
            counterLength = (counterLength + counter.size - 1) & ~(counter.size - 1);
            layout_.counterOffsets[counter.index] = counterLength;
            counterLength += counter.size;
        }
        counterLength = ((counterLength + 7) & ~7u) + padding_;

        layout_.object = out.size();
        out.resize(out.size() + sizeof(PERF_OBJECT_TYPE));
        layout_.firstCounterDefinition = out.size();
        for (const auto& counter : counters_) {
            PERF_COUNTER_DEFINITION definition = {};
            definition.ByteLength = sizeof(definition);
            definition.CounterNameTitleIndex = counter.index;
            definition.CounterType = counter.size == 8 ? PERF_COUNTER_LARGE_RAWCOUNT : PERF_COUNTER_RAWCOUNT;
            definition.CounterSize = counter.size;
            definition.CounterOffset = layout_.counterOffsets[counter.index];
            Append(out, definition);
        }
        const size_t definitionEnd = out.size();
        for (const auto& instance : instances_) {
            const size_t nameBytes = (instance.name.size() + 1) * sizeof(wchar_t);
            PERF_INSTANCE_DEFINITION definition = {};
            definition.ByteLength = static_cast<DWORD>((sizeof(definition) + nameBytes + 7) & ~size_t{7});
            definition.UniqueID = PERF_NO_UNIQUE_ID;
            definition.NameOffset = sizeof(definition);
            definition.NameLength = static_cast<DWORD>(nameBytes);
            layout_.instances.push_back(out.size());
            const size_t start = out.size();
            Append(out, definition);
            out.resize(start + definition.ByteLength, 0);
            std::memcpy(out.data() + start + sizeof(definition), instance.name.c_str(), nameBytes);

            layout_.counterBlocks.push_back(out.size());
            const size_t block = out.size();
            out.resize(block + counterLength, 0);
            const DWORD length = counterLength;
            std::memcpy(out.data() + block, &length, sizeof(length));
            for (const auto& counter : counters_) {
                const auto value = instance.values.find(counter.index);
                const uint64_t v = value == instance.values.end() ? 0 : value->second;
                std::memcpy(out.data() + block + layout_.counterOffsets[counter.index], &v, counter.size);
            }
        }

        PERF_OBJECT_TYPE object = {};
        object.TotalByteLength = static_cast<DWORD>(out.size() - layout_.object);
        object.DefinitionLength = static_cast<DWORD>(definitionEnd - layout_.object);
        object.HeaderLength = sizeof(PERF_OBJECT_TYPE);
        object.ObjectNameTitleIndex = 230;
        object.NumCounters = static_cast<DWORD>(counters_.size());
        object.NumInstances = static_cast<LONG>(instances_.size());
        object.PerfTime.QuadPart = perfTime_;
        object.PerfFreq.QuadPart = perfFreq_;
        std::memcpy(out.data() + layout_.object, &object, sizeof(object));

        PERF_DATA_BLOCK header = {};
        std::memcpy(header.Signature, L"PERF", sizeof(header.Signature));
        header.LittleEndian = 1;
        header.Version = PERF_DATA_VERSION;
        header.Revision = PERF_DATA_REVISION;
        header.TotalByteLength = static_cast<DWORD>(out.size());
        header.HeaderLength = sizeof(PERF_DATA_BLOCK);
        header.NumObjectTypes = 1;
        header.DefaultObject = 230;
        std::memcpy(out.data(), &header, sizeof(header));
        return out;
    }

    const Layout& GetLayout() const { return layout_; }

private:
    struct CounterSpec {
        uint32_t index;
        uint32_t size;
    };
    struct InstanceSpec {
        std::wstring name;
        std::map<uint32_t, uint64_t> values;
    };

    template <class T>
    static void Append(std::vector<uint8_t>& out, const T& value) {
        const size_t at = out.size();
        out.resize(at + sizeof(T));
        std::memcpy(out.data() + at, &value, sizeof(T));
    }

    std::vector<CounterSpec> counters_;
    std::vector<InstanceSpec> instances_;
    int64_t perfTime_ = 0;
    int64_t perfFreq_ = 10000000;
    uint32_t padding_ = 0;
    Layout layout_;
};

// Writes a 32-bit field inside a block.
inline void PokeDword(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    std::memcpy(block.data() + at, &value, sizeof(value));
}
