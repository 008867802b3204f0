#include "mainwnd/sort_rules.h"

#include <algorithm>
#include <cstdio>

#include "monitor/perf/process_record.h"
#include "monitor/processes/process_item.h"

int NextSortDirection(int current) noexcept {
    const unsigned next = static_cast<unsigned>(current) + 1u;
    return next > 1u ? kSortAscending : static_cast<int>(next);
}

bool ChooseSortColumn(SortDirections& directions, int column) noexcept {
    if (column < 0 || column >= kSortColumnCount) return false;
    for (int c = 0; c < kSortColumnCount; ++c) {
        directions[static_cast<size_t>(c)] =
            c == column ? NextSortDirection(directions[static_cast<size_t>(c)]) : kSortNone;
    }
    return true;
}

int ColumnRightEdge(int column) noexcept {
    int x = 0;
    for (int c = 0; c <= column && c < static_cast<int>(kColumnWidths.size()); ++c) {
        x += kColumnWidths[static_cast<size_t>(c)];
    }
    return x;
}

std::string SortArrowPosition(int column) {
    const int x = ColumnRightEdge(column);
    char text[48];
    std::snprintf(text, sizeof(text), "%d,5,%d,-0", x - 12, x);
    return text;
}

namespace {

// -1, 0 or 1 as a's key is smaller than, equal to or larger than b's.
template <class Key>
int Compare(const Key& a, const Key& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The CPU key: the percentage truncated toward zero; a value that is no number counts as 0.
int TruncatedPercent(double percent) {
    if (!(percent > -1e9 && percent < 1e9)) return 0;
    return static_cast<int>(percent);
}

int CompareByColumn(const CProcessPerfRecord& a, const CProcessPerfRecord& b, int column) {
    switch (column) {
        case 0:
            // Code-unit order of the instance names, case-sensitive.
            return Compare(a.GetName(), b.GetName());
        case 1:
            return Compare(static_cast<uint32_t>(DisplayCategory(a.GetProcessId(), a.GetCategory())),
                           static_cast<uint32_t>(DisplayCategory(b.GetProcessId(), b.GetCategory())));
        case 2:
            return Compare(TruncatedPercent(a.GetCpuPercent()), TruncatedPercent(b.GetCpuPercent()));
        case 3:
            return Compare(a.GetWorkingSet(), b.GetWorkingSet());
        case 4:
            return Compare(a.GetDiskIoRate(), b.GetDiskIoRate());
        default:
            return 0;
    }
}

}  // namespace

void SortRowsByColumn(std::vector<ProcessRow>& rows, int column, int direction) {
    if (column < 0 || column >= kSortColumnCount) return;
    const bool descending = direction == kSortDescending;
    std::sort(rows.begin(), rows.end(), [column, descending](const ProcessRow& a, const ProcessRow& b) {
        if (a.record == nullptr || b.record == nullptr) return a.record != nullptr && b.record == nullptr;
        const int order = CompareByColumn(*a.record, *b.record, column);
        return descending ? order > 0 : order < 0;
    });
}
