#include "optimize/working_set_trimmer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- ProgressPercent ----

TEST(ProgressPercent, ValuesAcrossTheStepBands) {
    struct Case {
        int total;
        int done;
        int expected;  // -1: no value
    };
    const Case cases[] = {
        // Nothing counted yet, or nothing to count.
        {0, 0, -1},
        {0, 5, -1},
        {5, 0, -1},
        {-3, 2, -1},
        {4, -1, -1},
        // One process: its only report fills the bar.
        {1, 1, 100},
        {2, 1, 50},
        {3, 1, 33},
        {28, 1, 4},
        // 29..40: steps of 3, capped from the 34th process on.
        {29, 1, 3},
        {29, 29, 87},
        {40, 33, 99},
        {40, 34, 100},
        {40, 40, 100},
        // 41..66: steps of 2, capped from the 50th.
        {41, 1, 2},
        {41, 41, 82},
        {66, 49, 98},
        {66, 50, 100},
        {66, 66, 100},
        // 67..200: steps of 1, capped from the 100th.
        {67, 1, 1},
        {67, 67, 67},
        {200, 99, 99},
        {200, 100, 100},
        {200, 200, 100},
        // Above 200 the step rounds to 0 and no value is ever produced.
        {201, 1, -1},
        {201, 201, -1},
        {250, 250, -1},
        {1000, 1000, -1},
        // A done count far beyond total stays capped instead of overflowing.
        {1, INT_MAX, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "total=" << c.total << " done=" << c.done);
        const std::optional<int> value = CWorkingSetTrimmer::ProgressPercent(c.total, c.done);
        if (c.expected < 0) {
            EXPECT_FALSE(value.has_value()) << *value;
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, c.expected);
        }
    }
}

TEST(ProgressPercent, BandEdgesHoldForEveryTotal) {
    // Each band's step size and the value a complete run ends on, for every total in the band.
    const struct { int first, last, factor; } bands[] = {{29, 40, 3}, {41, 66, 2}, {67, 200, 1}};
    for (const auto& band : bands) {
        for (int total = band.first; total <= band.last; ++total) {
            SCOPED_TRACE(testing::Message() << "total=" << total);
            EXPECT_EQ(CWorkingSetTrimmer::ProgressPercent(total, 1), band.factor);
            const int end = total * band.factor > 100 ? 100 : total * band.factor;
            EXPECT_EQ(CWorkingSetTrimmer::ProgressPercent(total, total), end);
        }
    }
}

// ---- Trim ----

// Records each report the trimmer makes, and the thread it was made on.
struct ReportLog {
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::vector<DWORD> threads;

    static void Callback(const TrimProgress& progress, void* userData) {
        auto* log = static_cast<ReportLog*>(userData);
        log->reports.emplace_back(progress.total, progress.done);
        log->threads.push_back(::GetCurrentThreadId());
    }
};

using Reports = std::vector<std::pair<int32_t, int32_t>>;

// Plays the system: a fixed process table, a memory figure per reading, and a log of the calls in order.
class FakeTrimSystem : public TrimSystem {
public:
    std::vector<uint32_t> processIds;
    bool enumerateSucceeds = true;
    bool privilegeSucceeds = true;
    std::vector<std::optional<uint64_t>> memoryReadings;  // consumed in order; nullopt or none left fails
    std::vector<std::string> calls;
    std::vector<uint32_t> emptied;
    uint32_t capacitySeen = 0;
    bool bufferWasZeroed = false;

    bool AvailablePhysicalMemory(uint64_t& bytes) override {
        calls.push_back("memory");
        if (memoryReads_ >= memoryReadings.size()) return false;
        const std::optional<uint64_t> reading = memoryReadings[memoryReads_++];
        if (!reading) return false;
        bytes = *reading;
        return true;
    }
    bool EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) override {
        calls.push_back("enumerate");
        capacitySeen = capacity;
        bufferWasZeroed = true;
        for (uint32_t i = 0; i < capacity; ++i) bufferWasZeroed = bufferWasZeroed && ids[i] == 0;
        if (!enumerateSucceeds) return false;
        uint32_t count = 0;
        for (; count < processIds.size() && count < capacity; ++count) ids[count] = processIds[count];
        bytesReturned = count * 4;
        return true;
    }
    bool EnableDebugPrivilege() override {
        calls.push_back("privilege");
        return privilegeSucceeds;
    }
    void EmptyProcessWorkingSet(uint32_t processId) override {
        calls.push_back("empty");
        emptied.push_back(processId);
    }

private:
    size_t memoryReads_ = 0;
};

class TrimTest : public testing::Test {
protected:
    void SetUp() override { CWorkingSetTrimmer::GetInstance().SetProgressCallback(&ReportLog::Callback, &log_); }
    void TearDown() override { CWorkingSetTrimmer::GetInstance().SetProgressCallback(nullptr, nullptr); }

    ReportLog log_;
    FakeTrimSystem system_;
};

TEST_F(TrimTest, FullRunTrimsEveryProcessInOrderAndReportsEachStep) {
    system_.processIds = {0, 4, 812, 96};
    system_.memoryReadings = {1000000, 1750000};

    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system_), 750000u);

    const std::vector<std::string> expectedCalls = {"memory", "enumerate", "privilege", "empty",
                                                    "empty",  "empty",     "empty",     "memory"};
    EXPECT_EQ(system_.calls, expectedCalls);
    EXPECT_EQ(system_.emptied, (std::vector<uint32_t>{0, 4, 812, 96}));
    EXPECT_EQ(system_.capacitySeen, CWorkingSetTrimmer::kMaxProcessIds);
    EXPECT_TRUE(system_.bufferWasZeroed);
    EXPECT_EQ(log_.reports, (Reports{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 4}}));
}

TEST_F(TrimTest, AvailableMemoryThatFellFreesNothing) {
    system_.processIds = {8, 9};
    system_.memoryReadings = {5000000, 4000000};
    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system_), 0u);
    EXPECT_EQ(system_.emptied.size(), 2u);
}

TEST_F(TrimTest, UnreadableMemoryStatusClaimsNoRise) {
    // The first reading fails: a later figure must not count as memory freed from nothing.
    system_.processIds = {8};
    system_.memoryReadings = {std::nullopt, 5000000};
    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system_), 0u);

    FakeTrimSystem secondFails;
    secondFails.processIds = {8};
    secondFails.memoryReadings = {100, std::nullopt};
    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, secondFails), 0u);
}

TEST_F(TrimTest, FailedEnumerationTouchesNoPrivilegeAndNoProcess) {
    system_.enumerateSucceeds = false;
    system_.memoryReadings = {1000, 3000};

    // Whatever rise happened meanwhile is still measured.
    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system_), 2000u);
    EXPECT_EQ(system_.calls, (std::vector<std::string>{"memory", "enumerate", "memory"}));
    EXPECT_EQ(log_.reports, (Reports{{0, 0}}));
}

TEST_F(TrimTest, WithoutTheDebugPrivilegeNothingIsTrimmedAndNothingFreed) {
    system_.processIds = {1, 2, 3};
    system_.privilegeSucceeds = false;
    system_.memoryReadings = {1000, 900000};

    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system_), 0u);
    EXPECT_TRUE(system_.emptied.empty());
    // Only the final report, which gives no progress value.
    ASSERT_EQ(log_.reports, (Reports{{0, 0}}));
    EXPECT_FALSE(CWorkingSetTrimmer::ProgressPercent(0, 0).has_value());
}

TEST_F(TrimTest, AFullBufferTrimsTheFirstThousandProcesses) {
    for (uint32_t id = 1; id <= 1200; ++id) system_.processIds.push_back(id * 4);
    system_.memoryReadings = {0, 0};

    CWorkingSetTrimmer::GetInstance().Trim(true, system_);
    ASSERT_EQ(system_.emptied.size(), 1000u);
    EXPECT_EQ(system_.emptied.back(), 4000u);
    EXPECT_EQ(log_.reports.front(), std::make_pair(1000, 0));
    EXPECT_EQ(log_.reports.back(), std::make_pair(1000, 1000));
    EXPECT_EQ(log_.reports.size(), 1002u);
}

TEST_F(TrimTest, ReportsOnlyWhenAskedAndWhenACallbackIsSet) {
    system_.processIds = {5, 6};
    system_.memoryReadings = {0, 0};
    CWorkingSetTrimmer::GetInstance().Trim(false, system_);
    EXPECT_TRUE(log_.reports.empty());
    EXPECT_EQ(system_.emptied.size(), 2u);

    CWorkingSetTrimmer::GetInstance().SetProgressCallback(nullptr, &log_);
    FakeTrimSystem second;
    second.processIds = {5, 6};
    second.memoryReadings = {0, 0};
    CWorkingSetTrimmer::GetInstance().Trim(true, second);
    EXPECT_TRUE(log_.reports.empty());
    EXPECT_EQ(second.emptied.size(), 2u);
}

// A stop request is seen before each process: the process under way finishes, no further one is
// touched, and the run still measures and makes its last report.
TEST_F(TrimTest, StopRequestEndsTheRunBeforeTheNextProcess) {
    class StoppingSystem : public FakeTrimSystem {
    public:
        std::atomic<bool> stop{false};
        void EmptyProcessWorkingSet(uint32_t processId) override {
            FakeTrimSystem::EmptyProcessWorkingSet(processId);
            if (emptied.size() == 2) stop.store(true);
        }
    };
    StoppingSystem system;
    system.processIds = {10, 20, 30, 40, 50};
    system.memoryReadings = {1000, 1600};
    EXPECT_EQ(CWorkingSetTrimmer::GetInstance().Trim(true, system, &system.stop), 600u);
    EXPECT_EQ(system.emptied, (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(log_.reports, (Reports{{5, 0}, {5, 1}, {5, 2}, {5, 2}}));

    // Asked to stop before it starts: nothing is touched.
    FakeTrimSystem second;
    second.processIds = {10, 20};
    second.memoryReadings = {0, 0};
    const std::atomic<bool> stopped{true};
    CWorkingSetTrimmer::GetInstance().Trim(false, second, &stopped);
    EXPECT_TRUE(second.emptied.empty());
}

// The real system under Wine: a worker thread runs the trim, as the speed-up dialogs do.
TEST_F(TrimTest, RealRunReportsTotalThenEveryProcessThenTheLastAgain) {
    DWORD workerThread = 0;
    std::thread worker([&] {
        workerThread = ::GetCurrentThreadId();
        CWorkingSetTrimmer::GetInstance().Trim(true);
    });
    worker.join();

    ASSERT_GE(log_.reports.size(), 3u) << "the debug privilege could not be enabled here";
    const int32_t total = log_.reports.front().first;
    ASSERT_GE(total, 1);
    ASSERT_LE(total, 1000);
    ASSERT_EQ(log_.reports.size(), static_cast<size_t>(total) + 2);
    for (int32_t i = 0; i <= total; ++i) EXPECT_EQ(log_.reports[i], std::make_pair(total, i));
    EXPECT_EQ(log_.reports.back(), std::make_pair(total, total));
    for (DWORD thread : log_.threads) EXPECT_EQ(thread, workerThread);
}

}  // namespace
