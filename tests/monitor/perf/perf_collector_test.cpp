// CPerfDataCollector fed with constructed blocks: rates between samples, the idle and total
// instances, record reuse, counter resolution, failed queries, the growing buffer and lent blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "monitor/perf/perf_block_builder.h"
#include "monitor/perf/collector.h"
#include "monitor/perf/rate_math.h"

namespace {

// Feeds a performance data collector hand-built blocks and checks what it derives from them. A
// builder turns process figures into the bytes of a block, a recorded source hands them over at
// the next Refresh, and the collector walks them into records keyed by process id. CPU and disk
// figures are differences between two samples, so most tests first set a base and then move the
// object time on. The fixture keeps the collector and a borrowed pointer to its source. The later
// tests bring their own sources to drive buffer growth, lending and the life cycle.
constexpr int64_t kFreq = 10000000;  // 100 ns ticks
constexpr int64_t kStart = 130000000000000000;
constexpr int64_t kTwoSeconds = 2 * kFreq;

// One instance line of a block. The cpu and io values are running totals as a counter reports
// them, not deltas, so a test adds the wanted growth to the earlier value.
struct Proc {
    std::wstring name;
    uint32_t pid;
    uint64_t cpu;
    uint64_t io;
    uint64_t workingSet = 8192;
    uint64_t privateWorkingSet = 4096;
};

// Leaving withPrivate false builds a block that has no private working set counter at all, which
// is not the same as a counter holding zero. The privateWorkingSet values then have nowhere to
// show up.
std::vector<uint8_t> MakeBlock(int64_t perfTime, const std::vector<Proc>& processes, bool withPrivate = true) {
    PerfBlockBuilder builder;
    builder.StandardCounters(withPrivate).Times(perfTime, kFreq);
    for (const auto& p : processes) builder.Process(p.name, p.pid, p.cpu, p.io, p.workingSet, p.privateWorkingSet);
    return builder.Build();
}

// Idle, two processes and the total with the sums.
std::vector<uint8_t> MachineBlock(int64_t perfTime, uint64_t idleCpu, uint64_t alphaCpu, uint64_t alphaIo,
                                  uint64_t betaCpu, uint64_t betaIo) {
    // Both "Idle" and "_Total" carry id 0, so the id alone cannot tell them apart; the name has to
    // decide between them.
    return MakeBlock(perfTime, {{L"Idle", 0, idleCpu, 0},
                                {L"alpha", 8, alphaCpu, alphaIo},
                                {L"beta", 12, betaCpu, betaIo},
                                {L"_Total", 0, idleCpu + alphaCpu + betaCpu, alphaIo + betaIo}});
}

class PerfCollectorTest : public ::testing::Test {
protected:
    void SetUp() override { Start(std::make_unique<CPerfCounterNames>()); }

    // Can be called again within a test to start over with a collector that has no records, no
    // rate bases and no resolved counters. The previous collector is destroyed here, so record
    // pointers taken from it must not be used afterwards.
    void Start(std::unique_ptr<CPerfCounterNames> names) {
        collector_ = std::make_unique<CPerfDataCollector>();
        auto source = std::make_unique<CPerfRecordedSource>();
        // The raw pointer has to be taken before the move. The collector owns the source from Init
        // on, so source_ is good only as long as collector_ keeps it.
        source_ = source.get();
        // The last argument is the processor count, which CPU percentages are divided by. A failed
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(S_OK, collector_->Init(std::move(source), std::move(names), 2));
    }

    // A zero from Refresh does not prove that a block was walked, since it also returns zero when
    // no sample is taken. Tests that care about the outcome look at GetLastSample.
    void Sample(std::vector<uint8_t> block) {
        source_->SetBlock(std::move(block));
        EXPECT_EQ(0, collector_->Refresh());
    }

    // Gives null for an id that is not in the map. The tests mostly dereference the result at
    // once, so they must ask only for ids the last walked block contained.
    const CProcessPerfRecord* Record(int32_t pid) const {
        const auto& records = collector_->GetRecords();
        const auto found = records.find(pid);
        return found == records.end() ? nullptr : found->second.get();
    }

    // Ids come in the map's own iteration order and are compared with ascending lists, so these
    // checks also depend on the map being ordered by id.
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const auto& entry : collector_->GetRecords()) ids.push_back(entry.first);
        return ids;
    }

    std::unique_ptr<CPerfDataCollector> collector_;
    CPerfRecordedSource* source_ = nullptr;
};

// With no earlier sample to subtract, both processes stand at 0 %. The map's entry for id 0 is not
// measured but filled with the remainder: 100 − (0 + 0) = 100.
TEST_F(PerfCollectorTest, FirstSampleHasNoRatesAndTheIdleEntryTakesAll) {
    Sample(MachineBlock(kStart, 50000000, 10000000, 100, 20000000, 7));

    EXPECT_EQ((std::vector<int32_t>{0, 8, 12}), Ids());  // "_Total" stays out of the map
    EXPECT_EQ(3, collector_->GetProcessCount());
    EXPECT_EQ(L"Idle", Record(0)->GetName());
    EXPECT_DOUBLE_EQ(100.0, Record(0)->GetCpuPercent());
    for (int32_t pid : {8, 12}) {
        EXPECT_DOUBLE_EQ(0.0, Record(pid)->GetCpuPercent());
        EXPECT_EQ(0u, Record(pid)->GetDiskIoRate());
    }
    EXPECT_EQ(8, Record(8)->GetProcessId());
    EXPECT_EQ(L"alpha", Record(8)->GetName());
    EXPECT_EQ(2u, Record(8)->GetProcessorCount());
    EXPECT_EQ(kStart, Record(8)->GetLastCpuStamp());
    // Usage is 100 minus the separate idle record, not minus the map's entry for id 0. The two
    // disagree here: the entry says 100 while the record still says 0.
    EXPECT_DOUBLE_EQ(100.0, collector_->GetCpuUsage());  // idle record at 0 % until the second sample
    EXPECT_FALSE(collector_->HasCpuUsage()) << "so the figure is not one to show";
    EXPECT_EQ(0u, collector_->GetTotalDiskIo());
    ASSERT_NE(nullptr, collector_->GetTotalRecord());
    ASSERT_NE(nullptr, collector_->GetIdleRecord());
    EXPECT_EQ(PerfSampleResult::kWalked, collector_->GetLastSample().result);
    EXPECT_GT(collector_->GetMemoryUsage(), 0.0);
}

TEST_F(PerfCollectorTest, SecondSampleYieldsCpuAndDiskRates) {
    Sample(MachineBlock(kStart, 50000000, 10000000, 100, 20000000, 7));
    // Two seconds on two processors: 4e7 ticks of processor time in all.
    Sample(MachineBlock(kStart + kTwoSeconds, 50000000 + 26000000, 10000000 + 10000000, 350, 20000000 + 4000000, 7));

    // 10000000 ticks of growth out of 2 · 20000000 available gives 25 %.
    EXPECT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(10.0, Record(12)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(65.0, Record(0)->GetCpuPercent());  // 100 − (25 + 10)
    // Reached by another route than the map entry above: the idle instance's own growth, 26000000
    // / 40000000. The two agree only because the constructed figures add up to all the processor
    // time.
    EXPECT_DOUBLE_EQ(65.0, collector_->GetIdleRecord()->GetCpuPercent());
    EXPECT_DOUBLE_EQ(35.0, collector_->GetCpuUsage());
    EXPECT_TRUE(collector_->HasCpuUsage());
    EXPECT_EQ(125u, Record(8)->GetDiskIoRate());  // 250 operations in 2 s
    EXPECT_EQ(0u, Record(12)->GetDiskIoRate());
    EXPECT_EQ(125u, collector_->GetTotalDiskIo());
    EXPECT_EQ(350u, Record(8)->GetLastIoCount());
    EXPECT_EQ(kStart + kTwoSeconds, Record(8)->GetLastIoStamp());
}

// Each process grows by 30000000 of 40000000 ticks, so the two sum to 150 % and the remainder is
// 100 − 150 = −50. The value is not clamped, so a reader of the id 0 entry has to expect negative
// figures.
TEST_F(PerfCollectorTest, IdleEntryCanFallBelowZero) {
    Sample(MakeBlock(kStart, {{L"Idle", 0, 1000, 0}, {L"a", 8, 1000, 1}, {L"b", 12, 1000, 1}}));
    Sample(MakeBlock(kStart + kTwoSeconds,
                     {{L"Idle", 0, 1000, 0}, {L"a", 8, 1000 + 30000000, 1}, {L"b", 12, 1000 + 30000000, 1}}));
    EXPECT_DOUBLE_EQ(75.0, Record(8)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(-50.0, Record(0)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(100.0, collector_->GetCpuUsage());  // the idle record itself saw no idle time
}

// The stored count and stamp move only when the count grows. An equal or smaller count leaves the
// rate, the count and the stamp as they were, so the base can be several samples old.
TEST_F(PerfCollectorTest, DiskRateKeepsItsValueWhileTheCountDoesNotGrow) {
    Sample(MachineBlock(kStart, 1, 1, 100, 1, 1));
    Sample(MachineBlock(kStart + kTwoSeconds, 1, 1, 350, 1, 1));
    ASSERT_EQ(125u, Record(8)->GetDiskIoRate());

    Sample(MachineBlock(kStart + 2 * kTwoSeconds, 1, 1, 350, 1, 1));  // equal count
    EXPECT_EQ(125u, Record(8)->GetDiskIoRate());
    Sample(MachineBlock(kStart + 3 * kTwoSeconds, 1, 1, 200, 1, 1));  // smaller count
    EXPECT_EQ(125u, Record(8)->GetDiskIoRate());
    EXPECT_EQ(350u, Record(8)->GetLastIoCount());
    EXPECT_EQ(kStart + kTwoSeconds, Record(8)->GetLastIoStamp());

    // The next growth is measured from the stored count and stamp: 100 operations in 6 s.
    Sample(MachineBlock(kStart + 4 * kTwoSeconds, 1, 1, 450, 1, 1));
    // 450 − 350 = 100 operations over 6 s is 16.67, truncated to 16. Had the base moved to the
    // smaller count of 200, the result would be 250 operations in 2 s, or 125.
    EXPECT_EQ(16u, Record(8)->GetDiskIoRate());
}

// Processor time treats a drop differently from the disk count: the shown percentage stays, but
// the new lower value and its stamp become the base at once.
TEST_F(PerfCollectorTest, ProcessorTimeGoingBackwardsKeepsTheFigureAndRestartsTheBase) {
    Sample(MachineBlock(kStart, 1, 10000000, 1, 1, 1));
    Sample(MachineBlock(kStart + kTwoSeconds, 1, 20000000, 1, 1, 1));
    ASSERT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());

    Sample(MachineBlock(kStart + 2 * kTwoSeconds, 1, 1000000, 1, 1, 1));  // id reused by a new process
    EXPECT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    EXPECT_EQ(1000000u, Record(8)->GetLastCpuTime());
    EXPECT_EQ(kStart + 2 * kTwoSeconds, Record(8)->GetLastCpuStamp());

    // Measured from the restarted base: 4000000 / 40000000 = 10 %. Against the old base of
    // 20000000 the value would still count as a drop, and the figure would stay at 25.
    Sample(MachineBlock(kStart + 3 * kTwoSeconds, 1, 1000000 + 4000000, 1, 1, 1));
    EXPECT_DOUBLE_EQ(10.0, Record(8)->GetCpuPercent());
}

// With no time elapsed there is nothing to divide by, so the third sample is ignored for rates
// although both counters grew. The bases stay at 20000000 and 350, which leaves the skipped growth
// to be counted once the time moves on.
TEST_F(PerfCollectorTest, UnchangedObjectTimeChangesNoRate) {
    Sample(MachineBlock(kStart, 1, 10000000, 100, 1, 1));
    Sample(MachineBlock(kStart + kTwoSeconds, 1, 20000000, 350, 1, 1));
    ASSERT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    ASSERT_EQ(125u, Record(8)->GetDiskIoRate());

    Sample(MachineBlock(kStart + kTwoSeconds, 1, 30000000, 999, 1, 1));
    EXPECT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    EXPECT_EQ(125u, Record(8)->GetDiskIoRate());
    EXPECT_EQ(20000000u, Record(8)->GetLastCpuTime());
    EXPECT_EQ(350u, Record(8)->GetLastIoCount());
}

// Equal processor time is a real measurement of 0 %, unlike a smaller value, which keeps the old
// percentage, and unlike an equal disk count, which keeps the old rate.
TEST_F(PerfCollectorTest, UnchangedProcessorTimeGivesZero) {
    Sample(MachineBlock(kStart, 1, 10000000, 1, 1, 1));
    Sample(MachineBlock(kStart + kTwoSeconds, 1, 20000000, 1, 1, 1));
    Sample(MachineBlock(kStart + 2 * kTwoSeconds, 1, 20000000, 1, 1, 1));
    EXPECT_DOUBLE_EQ(0.0, Record(8)->GetCpuPercent());
}

TEST_F(PerfCollectorTest, RecordsAreReusedByProcessIdAndDroppedWhenTheProcessEnds) {
    Sample(MachineBlock(kStart, 1, 10000000, 1, 1, 1));
    // This pointer is held across the next sample, which works only because the record for id 8 is
    // updated in place and not replaced.
    CProcessPerfRecord* alpha = collector_->GetRecordRefs().at(8);
    alpha->SetPath(L"C:\\alpha.exe");
    alpha->SetCategory(3);

    // beta (12) ends, gamma (20) starts, alpha's instance is now named differently.
    Sample(MakeBlock(
        kStart + kTwoSeconds,
        {{L"Idle", 0, 1, 0}, {L"gamma", 20, 5000000, 1}, {L"alpha renamed", 8, 20000000, 1}, {L"_Total", 0, 1, 2}}));
    // The map mirrors the latest block: 12 is gone and 20 is new. The block lists 20 before 8, yet
    // the ids still come out ascending.
    EXPECT_EQ((std::vector<int32_t>{0, 8, 20}), Ids());
    // The id decides reuse, not the name or the position in the block. The path and category set
    // from outside therefore survive, while the name is refreshed from the instance.
    EXPECT_EQ(alpha, Record(8));
    EXPECT_EQ(L"C:\\alpha.exe", Record(8)->GetPath());
    EXPECT_EQ(3, Record(8)->GetCategory());
    EXPECT_EQ(L"alpha renamed", Record(8)->GetName());
    EXPECT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(0.0, Record(20)->GetCpuPercent());  // new record: no rate on its first sample
    EXPECT_EQ(0, Record(20)->GetCategory());
    EXPECT_TRUE(Record(20)->GetPath().empty());
}

// A later instance with the same id overwrites the earlier one, so id 8 ends up as "b". The
// doubled idle instance likewise leaves a single entry for id 0.
TEST_F(PerfCollectorTest, RepeatedIdInOneBlockKeepsTheLastInstance) {
    Sample(MakeBlock(kStart, {{L"Idle", 0, 1, 0}, {L"Idle", 0, 2, 0}, {L"a", 8, 1, 1}, {L"b", 8, 1, 1}}));
    EXPECT_EQ((std::vector<int32_t>{0, 8}), Ids());
    EXPECT_EQ(L"b", Record(8)->GetName());
    EXPECT_DOUBLE_EQ(100.0, Record(0)->GetCpuPercent());
}

// Programs named "_Total.exe" or "Idle.exe" are ordinary processes: only the instances with the id
// no process has (0) are the total line and the idle record.
TEST_F(PerfCollectorTest, ProcessesNamedLikeTheTotalOrIdleAreOrdinaryProcesses) {
    // The total line is spelled "_total" in lower case here, so the match on its name has to
    // ignore case.
    const auto block = [](int64_t perfTime, uint64_t idleCpu, uint64_t impostorCpu, uint64_t impostorIo) {
        return MakeBlock(perfTime, {{L"Idle", 0, idleCpu, 0},
                                    {L"_Total", 1000, impostorCpu, impostorIo},
                                    {L"Idle", 1004, impostorCpu, impostorIo},
                                    {L"_total", 0, idleCpu + 2 * impostorCpu, 2 * impostorIo}});
    };
    Sample(block(kStart, 10000000, 1000, 100));
    Sample(block(kStart + kTwoSeconds, 10000000 + 30000000, 1000 + 4000000, 100 + 500));

    EXPECT_EQ((std::vector<int32_t>{0, 1000, 1004}), Ids());
    EXPECT_EQ(L"_Total", Record(1000)->GetName());
    EXPECT_EQ(L"Idle", Record(1004)->GetName());
    // 4000000 / 40000000 ticks = 10 % for each of the two programs, which shows that they are
    // measured like other processes instead of being skipped.
    EXPECT_DOUBLE_EQ(10.0, Record(1000)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(10.0, Record(1004)->GetCpuPercent());
    EXPECT_EQ(250u, Record(1000)->GetDiskIoRate());
    // The idle record follows the real idle instance (75 %), not the program named "Idle".
    EXPECT_DOUBLE_EQ(75.0, collector_->GetIdleRecord()->GetCpuPercent());
    EXPECT_DOUBLE_EQ(25.0, collector_->GetCpuUsage());
    EXPECT_EQ(0, collector_->GetIdleRecord()->GetProcessId());
    // The total line is the id-0 "_total" with the sums, not the program named "_Total".
    EXPECT_EQ(500u, collector_->GetTotalDiskIo());
    EXPECT_EQ(0, collector_->GetTotalRecord()->GetProcessId());
}

// The disk rate is operations × PerfFreq / ticks: other time bases than 100 ns, and counts whose
// product with the frequency does not fit in 64 bits.
TEST_F(PerfCollectorTest, DiskAndCpuRatesWithOtherFrequenciesAndHugeCounts) {
    // One pair of samples of a single process. freq and ticks fix the elapsed time in seconds,
    // while cpuDelta is in the same ticks, so the percentage does not depend on the frequency:
    // 1000 / (2 · 2000) = 25 % in the first case.
    struct Case {
        const char* what;
        int64_t freq;
        int64_t ticks;  // between the two samples
        uint64_t ioBefore;
        uint64_t ioAfter;
        uint64_t cpuDelta;  // processor time in the object's ticks
        uint64_t expectedRate;
        double expectedCpu;  // on two processors
    };
    const Case cases[] = {
        {"milliseconds", 1000, 2000, 10, 260, 1000, 125, 25.0},
        {"a performance counter of 3.579545 MHz", 3579545, 3579545, 1, 1001, 3579545, 1000, 50.0},
        {"100 ns", 10000000, 20000000, 1, 2000000001, 40000000, 1000000000, 100.0},
        {"a count whose product wraps 64 bits", 10000000, 10000000, 1, (1ull << 62) + 1, 0, 1ull << 62, 0.0},
        {"a rate beyond 64 bits", 10000000, 1, 1, UINT64_MAX, 0, UINT64_MAX, 0.0},
        {"one tick per second", 1, 4, 1, 4001, 0, 1000, 0.0},
    };
    // In the wrapping case 2^62 · 10000000 exceeds 64 bits, yet the quotient 2^62 fits and must
    // come out exactly. In the next one the quotient itself is too large, and the rate stops at
    // UINT64_MAX.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new collector. Both samples start again from kStart with the same id
        // 8, so a base left by the previous case would spoil the first sample.
        Start(std::make_unique<CPerfCounterNames>());
        const auto block = [&](int64_t perfTime, uint64_t cpu, uint64_t io) {
            PerfBlockBuilder builder;
            builder.StandardCounters(true).Times(perfTime, c.freq).Process(L"disk", 8, cpu, io);
            return builder.Build();
        };
        Sample(block(kStart, 1000, c.ioBefore));
        Sample(block(kStart + c.ticks, 1000 + c.cpuDelta, c.ioAfter));
        EXPECT_EQ(c.expectedRate, Record(8)->GetDiskIoRate());
        EXPECT_DOUBLE_EQ(c.expectedCpu, Record(8)->GetCpuPercent());
    }
}

// The product a · b is formed at full width before the division, and the quotient is truncated.
// UINT64_MAX · 2 / 4 must give UINT64_MAX / 2 although the product needs 65 bits. No row divides
// by zero, so this table sets no rule for it.
TEST(RateMath, MulDivUsesTheWholeProduct) {
    struct Case {
        uint64_t a, b, c, expected;
    };
    const Case cases[] = {
        {0, 10000000, 7, 0},
        {250, 10000000, 20000000, 125},
        {1ull << 62, 10000000, 10000000, 1ull << 62},
        {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX},
        {UINT64_MAX, 2, 4, UINT64_MAX / 2},
        {UINT64_MAX, 3, 2, UINT64_MAX},  // does not fit: saturates
        {0xFFFFFFFFFFFull, 0xFFFFFFFFFFFull, 0x1000000000000ull, 0xFFFFFFFFFFull},
        {12345678901234567ull, 9876543210ull, 1ull << 40, 110897081981264ull},
        {1, 1, 1, 1},
        {7, 1, 2, 3},  // truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, MulDivSaturating(c.a, c.b, c.c)) << c.a << " * " << c.b << " / " << c.c;
    }
}

// The same instance reports 3000 when the private counter is in the block and falls back to the
// plain working set of 9000 when it is not.
TEST_F(PerfCollectorTest, WorkingSetIsThePrivateCounterWhereItExists) {
    Sample(MakeBlock(kStart, {{L"a", 8, 1, 1, 9000, 3000}}, true));
    EXPECT_EQ(3000u, Record(8)->GetWorkingSet());

    // A new collector is needed because counters are resolved on the first walk and then kept; the
    // old one would still hold the layout with the private counter.
    Start(std::make_unique<CPerfCounterNames>());
    Sample(MakeBlock(kStart, {{L"a", 8, 1, 1, 9000, 3000}}, false));
    EXPECT_EQ(9000u, Record(8)->GetWorkingSet());
}

// The first block lacks the private counter, and that result is remembered too. When the counter
// turns up in the second block it is not looked for again, so the figure stays at 9000 and the
// cache does not grow.
TEST_F(PerfCollectorTest, CountersNotResolvedOnTheFirstWalkStayUnresolved) {
    Sample(MakeBlock(kStart, {{L"a", 8, 1, 1, 9000, 3000}}, false));
    const size_t cached = collector_->GetSlotCacheSize();
    EXPECT_EQ(6u, cached);  // the six counters of the block, the unused thread count included
    Sample(MakeBlock(kStart + kTwoSeconds, {{L"a", 8, 1, 1, 9000, 3000}}, true));
    EXPECT_EQ(9000u, Record(8)->GetWorkingSet());
    EXPECT_EQ(cached, collector_->GetSlotCacheSize());
}

// Two ways of resolving meet here. Processor time and working set have localised names that match
// no slot, so their index decides. The process id sits under the unfamiliar index 5000 and is
// found by its name, with case ignored.
TEST_F(PerfCollectorTest, NamesThatDifferFromTheSlotNamesResolveThroughTheFallbackIndex) {
    auto names = std::make_unique<CPerfCounterNames>();
    // Localised names for the standard indexes; index 5000 carries "ID Process" under another index.
    const wchar_t text[] =
        L"1\0"
        L"1847\0"
        L"6\0"
        L"Prozessorzeit (%)\0"
        L"180\0"
        L"Arbeitsseite\0"
        L"1416\0"
        L"IO Data Operations/sec\0"
        L"5000\0"
        L"id PROCESS\0"
        L"\0";
    // The length is passed explicitly because the list holds embedded nulls, and a plain pointer
    // constructor would stop after the first "1". Subtracting one drops the literal's implicit
    // terminator and keeps the written empty string that ends the list.
    names->SetNames(6000, std::wstring(text, sizeof(text) / sizeof(wchar_t) - 1));
    Start(std::move(names));

    PerfBlockBuilder builder;
    builder.Counter(perf_index::kProcessorTime)
        .Counter(perf_index::kWorkingSet)
        .Counter(perf_index::kElapsedTime)  // no entry in the list
        .Counter(5000, 4)
        .Counter(perf_index::kIoDataOperations)
        .Times(kStart, kFreq)
        .Instance(L"a", {{perf_index::kProcessorTime, 5}, {perf_index::kWorkingSet, 777}, {5000, 44}, {1416, 3}});
    Sample(builder.Build());

    // Id 44 can only have come from counter 5000, so this proves the match by name. It is an
    // ASSERT because the lines below dereference that record.
    ASSERT_EQ((std::vector<int32_t>{44}), Ids());
    EXPECT_EQ(777u, Record(44)->GetWorkingSet());
    EXPECT_EQ(5u, Record(44)->GetLastCpuTime());
    EXPECT_EQ(3u, Record(44)->GetLastIoCount());
}

TEST_F(PerfCollectorTest, MissingRequiredCounterEmptiesTheMapButKeepsEarlierIdleUpdates) {
    Sample(MachineBlock(kStart, 50000000, 1, 1, 1, 1));
    ASSERT_EQ(3, collector_->GetProcessCount());

    // Without the I/O counter no instance yields a record; the idle record still gets its CPU figure,
    // which comes before the I/O counter in the update.
    PerfBlockBuilder builder;
    builder.Counter(perf_index::kProcessorTime)
        .Counter(perf_index::kWorkingSet)
        .Counter(perf_index::kElapsedTime)
        .Counter(perf_index::kIdProcess, 4)
        .Times(kStart + kTwoSeconds, kFreq)
        .Instance(L"Idle", {{perf_index::kProcessorTime, 50000000 + 20000000}})
        .Instance(L"a", {{perf_index::kIdProcess, 8}, {perf_index::kProcessorTime, 5}});
    Sample(builder.Build());
    EXPECT_EQ(0, collector_->GetProcessCount());
    // The idle instance grew by 20000000 of 40000000 ticks, so 50 %. Usage goes on being derived
    // from this record although the map is empty.
    EXPECT_DOUBLE_EQ(50.0, collector_->GetIdleRecord()->GetCpuPercent());
    EXPECT_DOUBLE_EQ(50.0, collector_->GetCpuUsage());
}

TEST_F(PerfCollectorTest, FailedQueryOrEmptyBlockKeepsThePreviousFigures) {
    Sample(MachineBlock(kStart, 50000000, 10000000, 100, 20000000, 7));
    Sample(MachineBlock(kStart + kTwoSeconds, 76000000, 20000000, 350, 24000000, 7));
    const CProcessPerfRecord* alpha = Record(8);
    const uint64_t walkedSequence = collector_->GetLastSample().sequence;

    source_->SetError(ERROR_ACCESS_DENIED);
    // Refresh is called directly, since Sample would set a block between the error and the query.
    collector_->Refresh();
    EXPECT_EQ(PerfSampleResult::kQueryFailed, collector_->GetLastSample().result);
    // A failed query uses up a sequence number as well, so a caller can tell a new failure from an
    // old result while the figures stand still.
    EXPECT_EQ(walkedSequence + 1, collector_->GetLastSample().sequence);
    EXPECT_EQ(ERROR_ACCESS_DENIED, collector_->GetLastSample().queryStatus);
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(collector_->GetLastBlock(data, size));
    EXPECT_EQ(alpha, Record(8));
    EXPECT_DOUBLE_EQ(25.0, Record(8)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(35.0, collector_->GetCpuUsage());
    EXPECT_EQ(125u, collector_->GetTotalDiskIo());
    EXPECT_EQ(3, collector_->GetProcessCount());

    // What Wine answers: a valid header with no object at all.
    PerfBlockBuilder empty;
    std::vector<uint8_t> block = empty.Build();
    // Cutting the block down to its header leaves the length and object count describing bytes
    // that are gone. Both fields are patched so that the header is consistent and the missing
    // object is the only thing reported.
    block.resize(sizeof(PERF_DATA_BLOCK));
    PokeDword(block, offsetof(PERF_DATA_BLOCK, TotalByteLength), static_cast<uint32_t>(block.size()));
    PokeDword(block, offsetof(PERF_DATA_BLOCK, NumObjectTypes), 0);
    Sample(block);
    EXPECT_EQ(PerfSampleResult::kNotWalked, collector_->GetLastSample().result);
    EXPECT_EQ(PerfBlockStatus::kNoObject, collector_->GetLastSample().blockStatus);
    EXPECT_EQ(alpha, Record(8));
    EXPECT_DOUBLE_EQ(35.0, collector_->GetCpuUsage());
    // The query itself succeeded, so the block is available for inspection even though it was not
    // walked. After the failed query above there was none.
    EXPECT_TRUE(collector_->GetLastBlock(data, size));
    EXPECT_EQ(block.size(), size);
}

// The buffer is allocated by the first Refresh and not by Init, which is why the size starts at 0.
TEST_F(PerfCollectorTest, BufferDoublesForALargeBlockAndNeverShrinks) {
    EXPECT_EQ(0u, collector_->GetBufferSize());
    Sample(MachineBlock(kStart, 1, 1, 1, 1, 1));
    EXPECT_EQ(CPerfDataCollector::kInitialBufferSize, collector_->GetBufferSize());
    EXPECT_EQ(0, source_->MoreDataCount());

    PerfBlockBuilder big;
    // Three instances with 300000 bytes of padding each come to over 900000 bytes, more than the
    // initial 819200 but less than twice that.
    big.StandardCounters(true).Times(kStart + kTwoSeconds, kFreq).CounterBlockPadding(300000);
    big.Process(L"Idle", 0, 1, 0).Process(L"a", 8, 1, 1).Process(L"b", 12, 1, 1);
    std::vector<uint8_t> block = big.Build();
    // These two bounds make the expected single retry meaningful: outside them the block would
    // need no doubling, or more than one.
    ASSERT_GT(block.size(), 819200u);
    ASSERT_LT(block.size(), 1638400u);
    Sample(block);
    EXPECT_EQ(1, source_->MoreDataCount());
    EXPECT_EQ(1638400u, collector_->GetWantedBufferSize());
    EXPECT_EQ(1638400u, collector_->GetBufferSize());
    EXPECT_EQ(3, collector_->GetProcessCount());

    // A small block after the large one keeps the grown buffer, and the unchanged retry count
    // shows that it was offered straight away.
    Sample(MachineBlock(kStart + 2 * kTwoSeconds, 1, 1, 1, 1, 1));
    EXPECT_EQ(1638400u, collector_->GetBufferSize());
    EXPECT_EQ(1, source_->MoreDataCount());
}

// Always asks for more room, like a block that outgrows every buffer.
class EndlessSource final : public IPerfDataSource {
public:
    // Reports too little room without writing a needed size, so the collector has to choose the
    // next size by its own rule. The counter shows how many sizes it tried.
    LONG Query(BYTE*, DWORD*) override {
        ++queries;
        return ERROR_MORE_DATA;
    }
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kRecorded; }
    int queries = 0;
};

// The growth loop must end even if the source never gives in. It then reports an ordinary failed
// query that carries the source's last status.
TEST(PerfCollector, BufferGrowthStopsAtItsLimitAndTheSampleIsSkipped) {
    CPerfDataCollector collector;
    auto source = std::make_unique<EndlessSource>();
    EndlessSource* endless = source.get();
    ASSERT_EQ(S_OK, collector.Init(std::move(source), std::make_unique<CPerfCounterNames>(), 1));
    collector.Refresh();
    EXPECT_EQ(PerfSampleResult::kQueryFailed, collector.GetLastSample().result);
    EXPECT_EQ(ERROR_MORE_DATA, collector.GetLastSample().queryStatus);
    EXPECT_LE(collector.GetWantedBufferSize(), CPerfDataCollector::kMaxBufferSize);
    // Together with the upper bound this shows that growth stopped for the right reason: one more
    // doubling would have passed the limit.
    EXPECT_GT(collector.GetWantedBufferSize(), CPerfDataCollector::kMaxBufferSize / 2);
    EXPECT_EQ(8, endless->queries);  // 819200 · 2^7 = 104857600 is the last size tried
    EXPECT_EQ(0, collector.GetProcessCount());
}

// Serves its block by lending it once `lends` is set, and by copying it into the buffer before,
// like the registry's source the collector starts with and the synthesised one it moves to.
class LendingSource final : public IPerfDataSource {
public:
    // Counts calls, failed ones included, so an unchanged value proves that the collector did not
    // come this way at all. A null or short buffer is answered with ERROR_MORE_DATA and leaves
    // size untouched.
    LONG Query(BYTE* buffer, DWORD* size) override {
        ++copies;
        if (error != ERROR_SUCCESS) return error;
        if (!buffer || *size < block.size()) return ERROR_MORE_DATA;
        std::copy(block.begin(), block.end(), buffer);
        *size = static_cast<DWORD>(block.size());
        return ERROR_SUCCESS;
    }
    // ERROR_CALL_NOT_IMPLEMENTED sends the collector to Query and does not count as a failure. The
    // lent pointer leads into block itself, so it holds only until block is assigned again or
    // resized.
    LONG Lend(const uint8_t** data, DWORD* size) override {
        if (!lends) return ERROR_CALL_NOT_IMPLEMENTED;
        if (error != ERROR_SUCCESS) return error;
        *data = block.data();
        *size = static_cast<DWORD>(block.size());
        return ERROR_SUCCESS;
    }
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kSynthesized; }

    std::vector<uint8_t> block;
    bool lends = false;
    // Applies to both paths, but Lend checks lends first, so with lending off the error surfaces
    // through Query.
    LONG error = ERROR_SUCCESS;
    int copies = 0;
};

TEST(PerfCollector, ALentBlockIsWalkedWhereItIsAndTheBufferIsReleased) {
    CPerfDataCollector collector;
    auto owned = std::make_unique<LendingSource>();
    LendingSource* source = owned.get();
    ASSERT_EQ(S_OK, collector.Init(std::move(owned), std::make_unique<CPerfCounterNames>(), 2));

    source->block = MachineBlock(kStart, 50000000, 10000000, 100, 20000000, 7);
    collector.Refresh();
    EXPECT_EQ(1, source->copies);
    EXPECT_EQ(CPerfDataCollector::kInitialBufferSize, collector.GetBufferSize());

    // From the first lent block on, nothing is copied and the collector holds no buffer.
    source->lends = true;
    source->block = MachineBlock(kStart + kTwoSeconds, 76000000, 20000000, 350, 24000000, 7);
    collector.Refresh();
    EXPECT_EQ(1, source->copies);
    EXPECT_EQ(0u, collector.GetBufferSize());
    // Only the memory is given up. The wanted size is remembered, apart from the actual size of 0.
    EXPECT_EQ(CPerfDataCollector::kInitialBufferSize, collector.GetWantedBufferSize());
    EXPECT_EQ(PerfSampleResult::kWalked, collector.GetLastSample().result);
    ASSERT_TRUE(collector.GetRecords().count(8));
    EXPECT_DOUBLE_EQ(25.0, collector.GetRecords().at(8)->GetCpuPercent());
    EXPECT_DOUBLE_EQ(35.0, collector.GetCpuUsage());
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(collector.GetLastBlock(data, size));
    // Equal addresses, not just equal bytes, show that the collector looked at the source's own
    // memory and made no copy.
    EXPECT_EQ(source->block.data(), data);
    EXPECT_EQ(source->block.size(), size);

    // A failed lend is a failed query, not a missing buffer, and keeps the figures.
    source->error = ERROR_NOT_SUPPORTED;
    collector.Refresh();
    EXPECT_EQ(PerfSampleResult::kQueryFailed, collector.GetLastSample().result);
    EXPECT_EQ(ERROR_NOT_SUPPORTED, collector.GetLastSample().queryStatus);
    EXPECT_FALSE(collector.GetLastBlock(data, size));
    EXPECT_DOUBLE_EQ(25.0, collector.GetRecords().at(8)->GetCpuPercent());
    EXPECT_EQ(0, collector.Uninit());
    EXPECT_FALSE(collector.GetLastBlock(data, size));
}

// Without a source Refresh still returns 0 and only the sample result tells that nothing was
// taken, both before Init and after Uninit.
TEST(PerfCollector, RefreshBeforeInitAndAfterUninitTakesNoSample) {
    CPerfDataCollector collector;
    EXPECT_EQ(0u, collector.GetLastSample().sequence);
    EXPECT_EQ(0, collector.Refresh());
    EXPECT_EQ(PerfSampleResult::kNotTaken, collector.GetLastSample().result);
    // Every Refresh is numbered, whatever became of it, so a caller sees one that did not happen.
    EXPECT_EQ(1u, collector.GetLastSample().sequence);
    EXPECT_EQ(PerfSourceKind::kNone, collector.GetSourceKind());

    auto source = std::make_unique<CPerfRecordedSource>();
    // The block is set before the source is moved into Init, so no raw pointer to it is needed
    // here.
    source->SetBlock(MachineBlock(kStart, 1, 1, 1, 1, 1));
    ASSERT_EQ(S_OK, collector.Init(std::move(source), std::make_unique<CPerfCounterNames>(), 1));
    EXPECT_EQ(PerfSourceKind::kRecorded, collector.GetSourceKind());
    collector.Refresh();
    EXPECT_EQ(3, collector.GetProcessCount());
    EXPECT_EQ(2u, collector.GetLastSample().sequence);
    EXPECT_EQ(0, collector.Uninit());
    // Uninit clears the map, the idle and total records and the buffer, so pointers taken from any
    // of them end here.
    EXPECT_EQ(0, collector.GetProcessCount());
    EXPECT_EQ(nullptr, collector.GetIdleRecord());
    EXPECT_EQ(nullptr, collector.GetTotalRecord());
    EXPECT_EQ(0u, collector.GetBufferSize());
    EXPECT_EQ(0, collector.Refresh());
    EXPECT_EQ(PerfSampleResult::kNotTaken, collector.GetLastSample().result);
    // The sequence is the one thing that outlives Uninit. It goes on from 2 to 3 and does not
    // restart.
    EXPECT_EQ(3u, collector.GetLastSample().sequence);
}

}  // namespace
