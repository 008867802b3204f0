// Damaged and truncated performance blocks: the walker stays inside the bytes it is given (checked
// with a no-access page right after them) and the collector keeps what can be trusted.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "monitor/perf/perf_block_builder.h"
#include "monitor/perf/block_walker.h"
#include "monitor/perf/collector.h"

namespace {

// Bytes placed so that they end exactly where a no-access page begins: any read past the end faults.
class GuardedBytes {
public:
    // The block is copied against the far end of its pages, so its start address is only as
    // aligned as its size allows: a 951-byte prefix starts at an odd address. The guard covers the
    // end alone; bytes before the data are ordinary readable memory.
    explicit GuardedBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
        SYSTEM_INFO info = {};
        ::GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        // The size rounded up to whole pages, plus one, so at least one readable page exists even
        // for an empty block. With 4096-byte pages, 952 bytes give 2 data pages, and the
        // allocation below adds a third as the guard.
        const size_t dataPages = (bytes.size() + page - 1) / page + 1;
        base_ = static_cast<uint8_t*>(
            ::VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        // VirtualProtect fails when it gets no place to store the old protection, so this is
        // needed although its value goes unused.
        DWORD old = 0;
        ::VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
        // Counting back from the guard page puts the last byte directly before it: 952 bytes start
        // at base_ + 8192 - 952 = base_ + 7240. For an empty block data_ is the guard page itself,
        // so reading even one byte faults.
        data_ = base_ + dataPages * page - bytes.size();
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    }
    // MEM_RELEASE needs the address VirtualAlloc returned and a size of 0, which is why base_ is
    // kept apart from data_.
    ~GuardedBytes() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    // A copy would release the same pages a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Walks the block and reads every declared counter of every instance in both widths, as much as
// the collector could ever read. Returns the instances found.
size_t WalkEverything(const std::vector<uint8_t>& bytes) {
    // The copy ends at the guard page, so a read past the end stops the test run with an access
    // violation instead of going unnoticed.
    GuardedBytes guarded(bytes);
    const PerfObjectView view = WalkFirstPerfObject(guarded.Data(), guarded.Size());
    for (const auto& instance : view.instances) {
        for (const auto& counter : view.counters) {
            uint64_t value = 0;
            // The results are ignored on purpose: a damaged offset may well be refused, and what
            // counts here is that neither width touches the guard page.
            ReadPerfCounter(guarded.Data(), guarded.Size(), instance, counter.offset, 4, value);
            ReadPerfCounter(guarded.Data(), guarded.Size(), instance, counter.offset, 8, value);
        }
    }
    return view.instances.size();
}

// Five instances give only four distinct process IDs, because _Total shares ID 0 with Idle. Each
// instance takes 40 bytes of definition and name plus a 64-byte counter block; the first starts at
// 432 and the whole block is 952 bytes. Tests rely on the order: index 2 is beta (ID 12) and index
// 3 is gamma (ID 16).
PerfBlockBuilder MakeBuilder() {
    PerfBlockBuilder builder;
    builder.StandardCounters(true)
        .Times(130000000000000000, 10000000)
        .Process(L"Idle", 0, 100, 0)
        .Process(L"alpha", 8, 100, 1)
        .Process(L"beta", 12, 100, 1)
        .Process(L"gamma", 16, 100, 1)
        .Process(L"_Total", 0, 400, 3);
    return builder;
}

struct DamageCase {
    const char* what;
    // Runs after Build, since the layout is empty until then.
    std::function<void(std::vector<uint8_t>&, const PerfBlockBuilder::Layout&)> damage;
    PerfSampleResult result;
    // Compared as a sequence, so the IDs must stand in the order in which GetRecords yields them.
    std::vector<int32_t> ids;  // the records after one sample of the damaged block
    // In the table this is set only together with kWalked: a block that is rejected outright does
    // not count as damaged.
    bool damagedFlag;
};

// Most instance cases hit beta at index 2. Breaking a length loses the way to the next instance,
// so only {0, 8} remain; breaking just the name leaves the lengths usable, so gamma is still
// reached and {0, 8, 16} remain.
TEST(PerfBlockWalker, DamagedBlocksYieldOnlyTheSoundPart) {
    using L = PerfBlockBuilder::Layout;
    using B = std::vector<uint8_t>;
    const size_t objectTotal = offsetof(PERF_OBJECT_TYPE, TotalByteLength);
    const size_t objectDefinition = offsetof(PERF_OBJECT_TYPE, DefinitionLength);
    const size_t objectHeader = offsetof(PERF_OBJECT_TYPE, HeaderLength);
    const size_t objectCounters = offsetof(PERF_OBJECT_TYPE, NumCounters);
    const size_t objectInstances = offsetof(PERF_OBJECT_TYPE, NumInstances);
    const size_t nameOffset = offsetof(PERF_INSTANCE_DEFINITION, NameOffset);
    const size_t counterOffset = offsetof(PERF_COUNTER_DEFINITION, CounterOffset);
    const std::vector<int32_t> all = {0, 8, 12, 16};
    const std::vector<int32_t> none;
    const auto walked = PerfSampleResult::kWalked;
    const auto notWalked = PerfSampleResult::kNotWalked;

    // The literal offsets 20, 24 and 28 are TotalByteLength, HeaderLength and NumObjectTypes of
    // PERF_DATA_BLOCK. A total of 100 leaves 12 bytes for the object header, which starts at 88
    // and needs 64.
    const DamageCase cases[] = {
        {"intact", [](B&, const L&) {}, walked, all, false},
        {"empty", [](B& b, const L&) { b.clear(); }, notWalked, none, false},
        {"shorter than the block header", [](B& b, const L&) { b.resize(40); }, notWalked, none, false},
        {"no signature", [](B& b, const L&) { b[0] = 'X'; }, notWalked, none, false},
        {"header length past the end", [](B& b, const L&) { PokeDword(b, 24, 0x7FFFFFF0); }, notWalked, none, false},
        {"header length inside the header", [](B& b, const L&) { PokeDword(b, 24, 8); }, notWalked, none, false},
        {"no objects", [](B& b, const L&) { PokeDword(b, 28, 0); }, notWalked, none, false},
        {"block ends inside the object header", [](B& b, const L&) { PokeDword(b, 20, 100); }, notWalked, none, false},
        {"definition length past the object",
         [=](B& b, const L& l) { PokeDword(b, l.object + objectDefinition, 0xFFFFFF00); }, notWalked, none, false},
        {"object header length too small", [=](B& b, const L& l) { PokeDword(b, l.object + objectHeader, 4); },
         notWalked, none, false},
        {"object total length below its definitions",
         [=](B& b, const L& l) { PokeDword(b, l.object + objectTotal, 64); }, notWalked, none, false},
        {"counter definition of length 0", [](B& b, const L& l) { PokeDword(b, l.firstCounterDefinition, 0); },
         notWalked, none, false},
        {"more counters declared than defined",
         [=](B& b, const L& l) { PokeDword(b, l.object + objectCounters, 0x7FFFFFFF); }, notWalked, none, false},
        {"more instances declared than present",
         [=](B& b, const L& l) { PokeDword(b, l.object + objectInstances, 1000); }, walked, all, true},
        {"negative instance count", [=](B& b, const L& l) { PokeDword(b, l.object + objectInstances, 0xFFFFFFFF); },
         walked, none, false},
        {"instance of length 0", [](B& b, const L& l) { PokeDword(b, l.instances[2], 0); }, walked, {0, 8}, true},
        {"instance length past the end",
         [](B& b, const L& l) { PokeDword(b, l.instances[2], 0xFFFFFFF0); },
         walked,
         {0, 8},
         true},
        {"counter block of length 0",
         [](B& b, const L& l) { PokeDword(b, l.counterBlocks[2], 0); },
         walked,
         {0, 8},
         true},
        {"counter block past the end",
         [](B& b, const L& l) { PokeDword(b, l.counterBlocks[2], 0x7FFFFFFF); },
         walked,
         {0, 8},
         true},
        {"name offset outside the instance",
         [=](B& b, const L& l) { PokeDword(b, l.instances[2] + nameOffset, 0x10000); },
         walked,
         {0, 8, 16},
         true},
        {"name offset inside the instance header",
         [=](B& b, const L& l) { PokeDword(b, l.instances[2] + nameOffset, 2); },
         walked,
         {0, 8, 16},
         true},
        {"name without its terminating NUL",
         [](B& b, const L& l) {
             // Fills the padding after the name too, 16 bytes for beta, so no zero character is
             // left anywhere before the counter block.
             for (size_t at = l.instances[2] + sizeof(PERF_INSTANCE_DEFINITION); at < l.counterBlocks[2]; ++at) {
                 b[at] = 'x';
             }
         },
         walked,
         {0, 8, 16},
         true},
        {"counter offset past the counter block",
         [=](B& b, const L& l) {
             // ID Process is the fifth definition of the standard set.
             PokeDword(b, l.firstCounterDefinition + 4 * sizeof(PERF_COUNTER_DEFINITION) + counterOffset, 0xFFFFFFFE);
         },
         walked, none, true},
        {"block total length cuts the object",
         [](B& b, const L& l) { PokeDword(b, 20, static_cast<uint32_t>(l.counterBlocks[3])); },
         walked,
         {0, 8, 12},
         true},
        {"truncated inside an instance",
         [](B& b, const L& l) { b.resize(l.instances[3] + 10); },
         walked,
         {0, 8, 12},
         true},
        {"object total length past the block",
         [=](B& b, const L& l) { PokeDword(b, l.object + objectTotal, 0xFFFFFFF0); }, walked, all, true},
    };

    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Builder and collector are new for each case, so no records or damage carry over from the
        // previous one.
        PerfBlockBuilder builder = MakeBuilder();
        std::vector<uint8_t> block = builder.Build();
        c.damage(block, builder.GetLayout());
        // Walking the guarded copy first shows a stray read in the walker itself, before the
        // collector sees the same bytes.
        WalkEverything(block);

        CPerfDataCollector collector;
        auto source = std::make_unique<CPerfRecordedSource>();
        source->SetBlock(block);
        ASSERT_EQ(S_OK, collector.Init(std::move(source), std::make_unique<CPerfCounterNames>(), 1));
        collector.Refresh();
        EXPECT_EQ(c.result, collector.GetLastSample().result);
        std::vector<int32_t> ids;
        for (const auto& entry : collector.GetRecords()) ids.push_back(entry.first);
        EXPECT_EQ(c.ids, ids);
        EXPECT_EQ(c.damagedFlag, collector.GetLastSample().damaged);
    }
}

TEST(PerfBlockWalker, EveryTruncationReadsOnlyTheWholeInstances) {
    PerfBlockBuilder builder = MakeBuilder();
    const std::vector<uint8_t> block = builder.Build();
    const auto& layout = builder.GetLayout();
    // The first instance follows the last counter definition directly, so its start is also where
    // the definitions end.
    const size_t definitionsEnd = layout.instances[0];
    for (size_t length = 0; length <= block.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> prefix(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
        const size_t found = WalkEverything(prefix);
        size_t whole = 0;
        for (size_t i = 0; i < layout.instances.size(); ++i) {
            // Instances lie back to back, so one ends, counter block included, where the next
            // begins; the last ends with the block.
            const size_t end = i + 1 < layout.instances.size() ? layout.instances[i + 1] : block.size();
            if (end <= length) ++whole;
        }
        // The first instance ends at 536 and the second at 640, so a prefix of 639 bytes must
        // yield one instance and one of 640 bytes two.
        EXPECT_EQ(length >= definitionsEnd ? whole : 0u, found);
    }
}

TEST(PerfBlockWalker, CorruptingAnyFieldNeverReadsOutsideTheBlock) {
    PerfBlockBuilder builder = MakeBuilder();
    const std::vector<uint8_t> block = builder.Build();
    // One collector takes all the damaged blocks in turn, so each refresh also starts from
    // whatever records the earlier ones left.
    CPerfDataCollector collector;
    auto owned = std::make_unique<CPerfRecordedSource>();
    // Taken before ownership moves to the collector, so the block can be swapped between
    // refreshes; it must not be used after the collector is gone.
    CPerfRecordedSource* source = owned.get();
    ASSERT_EQ(S_OK, collector.Init(std::move(owned), std::make_unique<CPerfCounterNames>(), 1));
    for (size_t at = 0; at + 4 <= block.size(); at += 4) {
        // Zero and one stall or misalign a walk that advances by lengths, while the large values
        // turn negative when read as signed or wrap around when added to an offset.
        for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            // Starting from the intact block each time keeps the damage to a single field.
            std::vector<uint8_t> damaged = block;
            PokeDword(damaged, at, value);
            WalkEverything(damaged);
            source->SetBlock(damaged);
            collector.Refresh();
            // Five is the number of instances built, an upper limit rather than the expected
            // count, since damage may drop some of them.
            ASSERT_LE(collector.GetProcessCount(), 5) << "offset " << at << " value " << value;
        }
    }
}

TEST(PerfBlockWalker, ReadsTheObjectAsDeclared) {
    PerfBlockBuilder builder = MakeBuilder();
    const std::vector<uint8_t> block = builder.Build();
    const PerfObjectView view = WalkFirstPerfObject(block.data(), block.size());
    ASSERT_EQ(PerfBlockStatus::kOk, view.status);
    EXPECT_FALSE(view.damaged);
    EXPECT_EQ(230u, view.objectTitleIndex);
    EXPECT_EQ(130000000000000000, view.perfTime);
    EXPECT_EQ(10000000, view.perfFreq);
    ASSERT_EQ(7u, view.counters.size());
    EXPECT_EQ(784u, view.counters[4].titleIndex);
    // The offset is 40: the 4-byte counter at 16 is followed by padding up to 24, then two 8-byte
    // counters fill 24 to 40.
    EXPECT_EQ(builder.GetLayout().counterOffsets.at(784), view.counters[4].offset);
    ASSERT_EQ(5u, view.instances.size());
    EXPECT_EQ(L"gamma", view.instances[3].name);
    uint64_t id = 0;
    // ID Process is a 4-byte counter, so it is read in that width; the next four bytes are padding
    // before the IO counter at 48.
    ASSERT_TRUE(ReadPerfCounter(block.data(), block.size(), view.instances[3], view.counters[4].offset, 4, id));
    EXPECT_EQ(16u, id);
    EXPECT_TRUE(PerfBlockHasProcessObject(block.data(), block.size()));
}

}  // namespace
