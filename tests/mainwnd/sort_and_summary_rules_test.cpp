// The pure rules of the main window: the sort direction cycle, the sort arrow's place, the order of
// the rows by each column, and which summary the last speed-up gets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ini_file.h"
#include "base/strings.h"
#include "common/temp_folder.h"
#include "mainwnd/optimize_summary.h"
#include "monitor/processes/process_actions.h"
#include "mainwnd/process_row_facts.h"
#include "mainwnd/sort_rules.h"
#include "monitor/perf/process_record.h"
#include "ux/dialog_test_support.h"

namespace {

TEST(SortRules, DirectionCyclesNoneAscendingDescendingAscending) {
    EXPECT_EQ(kSortAscending, NextSortDirection(kSortNone));
    EXPECT_EQ(kSortDescending, NextSortDirection(kSortAscending));
    EXPECT_EQ(kSortAscending, NextSortDirection(kSortDescending));
    // Anything else, read as unsigned, is past descending.
    EXPECT_EQ(kSortAscending, NextSortDirection(7));
    EXPECT_EQ(kSortAscending, NextSortDirection(-5));
}

TEST(SortRules, ChoosingAColumnClearsTheOthers) {
    SortDirections directions{kSortNone, kSortNone, kSortDescending, kSortNone, kSortNone};
    ASSERT_TRUE(ChooseSortColumn(directions, 3));
    EXPECT_EQ((SortDirections{kSortNone, kSortNone, kSortNone, kSortAscending, kSortNone}), directions);
    ASSERT_TRUE(ChooseSortColumn(directions, 3));
    EXPECT_EQ(kSortDescending, directions[3]);
    ASSERT_TRUE(ChooseSortColumn(directions, 3));
    EXPECT_EQ(kSortAscending, directions[3]);

    const SortDirections before = directions;
    EXPECT_FALSE(ChooseSortColumn(directions, 5));
    EXPECT_FALSE(ChooseSortColumn(directions, -1));
    EXPECT_EQ(before, directions);
}

TEST(SortRules, ArrowSitsAtTheRightEndOfItsColumn) {
    const char* expected[] = {"258,5,270,-0", "358,5,370,-0", "458,5,470,-0", "558,5,570,-0", "658,5,670,-0"};
    for (int column = 0; column < kSortColumnCount; ++column) {
        EXPECT_EQ(expected[column], SortArrowPosition(column)) << column;
    }
}

// A record with the figures the keys are read from.
std::unique_ptr<CProcessPerfRecord> Record(int32_t id, const std::wstring& name, uint64_t cpuTicks, uint64_t workingSet,
                                           uint64_t io, int32_t category) {
    auto record = std::make_unique<CProcessPerfRecord>(1);
    PerfInstanceSample sample;
    sample.name = name;
    sample.processId = id;
    sample.hasElapsedTime = true;
    sample.processorTime = 1;
    sample.workingSet = workingSet;
    sample.ioDataOperations = 1;
    record->UpdateFromInstance(sample, PerfObjectTimes{10000000, 10000000});
    sample.processorTime = 1 + cpuTicks;
    sample.ioDataOperations = 1 + io;
    record->UpdateFromInstance(sample, PerfObjectTimes{20000000, 10000000});
    record->SetCategory(category);
    return record;
}

TEST(SortRules, RowsFollowEachColumnsKeyInBothDirections) {
    std::vector<std::unique_ptr<CProcessPerfRecord>> records;
    records.push_back(Record(10, L"beta", 3000000, 300, 5, 3));   // 30 % CPU
    records.push_back(Record(11, L"Alpha", 3090000, 100, 9, 0));  // 30.9 %: the same key as 30 %
    records.push_back(Record(12, L"alpha", 500000, 200, 1, 2));   // 5 %
    records.push_back(Record(4, L"System", 9000000, 50, 0, 0));   // ids 0 and 4 count as safe (2)
    std::vector<ProcessRow> rows;
    for (auto& record : records) rows.push_back(ProcessRow{record->GetProcessId(), record.get(), {}});

    const auto ids = [&rows] {
        std::vector<int32_t> result;
        for (const ProcessRow& row : rows) result.push_back(row.processId);
        return result;
    };

    SortRowsByColumn(rows, 0, kSortAscending);  // without regard to case; "Alpha" before "alpha"
    EXPECT_EQ((std::vector<int32_t>{11, 12, 10, 4}), ids());
    SortRowsByColumn(rows, 0, kSortDescending);
    EXPECT_EQ((std::vector<int32_t>{4, 10, 12, 11}), ids());

    SortRowsByColumn(rows, 3, kSortDescending);
    EXPECT_EQ((std::vector<int32_t>{10, 12, 11, 4}), ids());
    SortRowsByColumn(rows, 4, kSortAscending);
    EXPECT_EQ((std::vector<int32_t>{4, 12, 10, 11}), ids());

    SortRowsByColumn(rows, 2, kSortDescending);
    ASSERT_EQ(4, rows.front().processId);
    EXPECT_EQ(12, rows.back().processId);  // 30 % and 30.9 % are equal keys in the middle

    SortRowsByColumn(rows, 1, kSortAscending);
    EXPECT_EQ(11, rows.front().processId);
    EXPECT_EQ(10, rows.back().processId);
}

TEST(SortRules, NamesCompareWithoutCaseThenByCodeUnit) {
    EXPECT_LT(CompareRowNames(L"explorer.exe", L"QuillonMemOpt.exe"), 0);
    EXPECT_GT(CompareRowNames(L"System Idle", L"services.exe"), 0);
    EXPECT_LT(CompareRowNames(L"Alpha", L"alpha"), 0);  // only case differs: upper case first
    EXPECT_GT(CompareRowNames(L"alpha", L"Alpha"), 0);
    EXPECT_EQ(0, CompareRowNames(L"same", L"same"));
    EXPECT_LT(CompareRowNames(L"abc", L"ABCD"), 0);
}

// The name column sorts on what the row shows, without regard to case, and rows whose keys are
// equal keep one order whatever order they came in (so rows never jump between refreshes): by
// name, then by process id.
TEST(SortRules, NameColumnUsesTheShownNameAndEqualKeysKeepOneOrder) {
    struct Row {
        int32_t id;
        const wchar_t* instance;
        const wchar_t* shown;
        uint64_t cpuTicks;
        uint64_t workingSet;
        uint64_t io;
    };
    const Row table[] = {
        {0, L"Idle", L"System Idle", 0, 0, 0},
        {4, L"System", L"System", 0, 100, 0},
        {30, L"QuillonMemOpt", L"QuillonMemOpt.exe", 0, 100, 0},
        {20, L"explorer", L"explorer.exe", 0, 100, 0},
        {41, L"helper", L"helper.exe", 0, 200, 0},
        {40, L"helper", L"helper.exe", 0, 200, 0},
        {50, L"Helper", L"Helper.exe", 0, 200, 0},
        {60, L"noname", L"", 0, 50, 0},  // no shown name yet: the instance name stands for it
    };
    struct Case {
        int column;
        int direction;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, kSortAscending, {20, 50, 40, 41, 60, 30, 4, 0}},
        {0, kSortDescending, {0, 4, 30, 60, 40, 41, 50, 20}},
        // Equal figures: by the shown name, then by id, in either direction of the column.
        {3, kSortDescending, {50, 40, 41, 20, 30, 4, 60, 0}},
        {3, kSortAscending, {0, 60, 20, 30, 4, 50, 40, 41}},
        {2, kSortAscending, {20, 50, 40, 41, 60, 30, 4, 0}},
        {4, kSortDescending, {20, 50, 40, 41, 60, 30, 4, 0}},
        {1, kSortAscending, {20, 50, 40, 41, 60, 30, 4, 0}},
    };
    std::vector<std::unique_ptr<CProcessPerfRecord>> records;
    std::vector<ProcessRow> input;
    for (const Row& row : table) {
        records.push_back(Record(row.id, row.instance, row.cpuTicks, row.workingSet, row.io, 2));
        input.push_back(ProcessRow{row.id, records.back().get(), row.shown});
    }
    for (const Case& c : cases) {
        // The same rows in several orders, as successive refreshes may bring them.
        for (size_t start = 0; start < input.size(); ++start) {
            std::vector<ProcessRow> rows;
            for (size_t i = 0; i < input.size(); ++i) rows.push_back(input[(start + i * 3) % input.size()]);
            SortRowsByColumn(rows, c.column, c.direction);
            std::vector<int32_t> ids;
            for (const ProcessRow& row : rows) ids.push_back(row.processId);
            EXPECT_EQ(c.expected, ids) << "column " << c.column << " direction " << c.direction << " start " << start;
        }
    }
}

struct SummaryCase {
    int64_t freeTime;
    int64_t elapsed;
    int stringId;
    int64_t count;
};

TEST(OptimizeSummary, ChoosesTheTextByTheTimeSinceTheLastSpeedUp) {
    const int64_t now = 1700000000;
    const SummaryCase cases[] = {
        {0, 0, kSummaryNoneString, 0},                  // no time recorded
        {-5, 0, kSummaryNoneString, 0},                 // a damaged time
        {now - 600, 600, kSummaryRecentString, 0},      // 10 minutes
        {now - 1800, 1800, kSummaryRecentString, 0},    // 30 minutes: still recent
        {now - 1860, 1860, kSummaryMinutesString, 31},  // 31 minutes
        {now - 2700, 2700, kSummaryMinutesString, 45},  // 45 minutes
        {now - 3600, 3600, kSummaryHoursString, 1},     // 1 hour
        {now - 7300, 7300, kSummaryHoursString, 2},     // 2 hours
        {now - 93600, 93600, kSummaryDaysString, 1},    // 26 hours
        {now - 3 * 86400, 3 * 86400, kSummaryDaysString, 3},
        {now + 3600, -3600, kSummaryRecentString, 0},  // recorded "in the future"
    };
    for (const SummaryCase& c : cases) {
        const OptimizeSummaryChoice choice = ChooseOptimizeSummary(c.freeTime, now);
        EXPECT_EQ(c.stringId, choice.stringId) << c.elapsed;
        EXPECT_EQ(c.count, choice.count) << c.elapsed;
    }
}

TEST(OptimizeSummary, TextsComeFromTheStringTableWithTheSizeAndTheCount) {
    dialog_test::LoadRealTables();
    const int64_t now = 1700000000;
    const std::wstring day = FormatOptimizeSummary(1572864, now - 93600, now);
    EXPECT_NE(std::wstring::npos, day.find(L"<b>1</b> day ago")) << base::WideToUtf8(day);
    EXPECT_NE(std::wstring::npos, day.find(L"1.5MB")) << base::WideToUtf8(day);
    const std::wstring days = FormatOptimizeSummary(1572864, now - 3 * 86400, now);
    EXPECT_NE(std::wstring::npos, days.find(L"<b>3</b> days ago")) << base::WideToUtf8(days);
    const std::wstring hour = FormatOptimizeSummary(1572864, now - 3600, now);
    EXPECT_NE(std::wstring::npos, hour.find(L"<b>1</b> hour ago")) << base::WideToUtf8(hour);
    const std::wstring minutes = FormatOptimizeSummary(1572864, now - 2700, now);
    EXPECT_NE(std::wstring::npos, minutes.find(L"<b>45</b> minutes ago")) << base::WideToUtf8(minutes);
    EXPECT_EQ(std::wstring(UxString::Get(kSummaryNoneString)), FormatOptimizeSummary(0, 0, now));
    EXPECT_EQ(std::wstring(UxString::Get(kSummaryNoneString)), FormatOptimizeSummary(4096, 0, now));

    // A speed-up that freed nothing measurable is still the last speed-up: its time shows, with
    // the size it freed (a damaged negative size as nothing).
    const std::wstring nothing = FormatOptimizeSummary(0, now - 600, now);
    EXPECT_EQ(FormatTableString(kSummaryRecentString, {L"0KB"}), nothing) << base::WideToUtf8(nothing);
    EXPECT_EQ(nothing, FormatOptimizeSummary(-5, now - 600, now));
    const std::wstring hoursNothing = FormatOptimizeSummary(0, now - 7300, now);
    EXPECT_NE(std::wstring::npos, hoursNothing.find(L"<b>2</b> hours ago")) << base::WideToUtf8(hoursNothing);

    // From the statistics file: a missing file reads as no speed-up.
    TempFolder folder;
    const std::wstring ini = folder.File(L"vellum.ini");
    EXPECT_EQ(FormatOptimizeSummary(0, 0, now), ReadOptimizeSummary(ini, now));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"FreeMem", L"LastFreeSize", L"0", ini.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"FreeMem", L"FreeTime", std::to_wstring(now - 600).c_str(), ini.c_str()));
    EXPECT_EQ(nothing, ReadOptimizeSummary(ini, now)) << "a speed-up that freed nothing";
    ASSERT_TRUE(::WritePrivateProfileStringW(L"FreeMem", L"LastFreeSize", L"1572864", ini.c_str()));
    EXPECT_EQ(FormatOptimizeSummary(1572864, now - 600, now), ReadOptimizeSummary(ini, now));
}

TEST(ProcessRowFacts, PathLineIsCutAt636) {
    EXPECT_EQ(50, PathLineRight(0));
    EXPECT_EQ(350, PathLineRight(300));
    EXPECT_EQ(636, PathLineRight(586));
    EXPECT_EQ(636, PathLineRight(5000));
}

}  // namespace
