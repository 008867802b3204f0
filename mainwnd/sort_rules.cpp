/*
 * Turns a chosen column into a sort state, an arrow position and an ordering of the rows.
 * ChooseSortColumn keeps at most one column with a direction, and SortRowsByColumn takes the
 * column and direction as plain arguments, so nothing is remembered here between calls. Each
 * comparison tries the column's key first, then the shown name, then the process id.
 */
#include "mainwnd/sort_rules.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "monitor/perf/process_record.h"
#include "monitor/processes/process_item.h"

int NextSortDirection(int current) noexcept {
    // Adding as unsigned avoids signed overflow: -1 wraps to 0, 0 gives 1, and 1 gives 2, which
    // falls back to 0.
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
    // A negative column gives 0; one past the end gives the full width, 784.
    for (int c = 0; c <= column && c < static_cast<int>(kColumnWidths.size()); ++c) {
        x += kColumnWidths[static_cast<size_t>(c)];
    }
    return x;
}

std::string SortArrowPosition(int column) {
    const int x = ColumnRightEdge(column);
    char text[48];
    // Column 2 ends at 270 + 100 + 100 = 470, which gives "458,5,470,-0".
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
    // Written negated so that NaN, which fails both comparisons, is caught too; the bounds keep
    // the cast within int's range.
    if (!(percent > -1e9 && percent < 1e9)) return 0;
    return static_cast<int>(percent);
}

const std::wstring& ShownName(const ProcessRow& row) {
    return row.displayName.empty() ? row.record->GetName() : row.displayName;
}

// Both records must be non-null; the sort's comparator checks that before calling.
int CompareByColumn(const ProcessRow& rowA, const ProcessRow& rowB, int column) {
    const CProcessPerfRecord& a = *rowA.record;
    const CProcessPerfRecord& b = *rowB.record;
    switch (column) {
        case 0:
            return CompareRowNames(ShownName(rowA), ShownName(rowB));
        case 1:
            return Compare(static_cast<uint32_t>(DisplayCategory(a.GetProcessId(), a.GetCategory())),
                           static_cast<uint32_t>(DisplayCategory(b.GetProcessId(), b.GetCategory())));
        case 2:
            // 12.1 and 12.9 both count as 12, so such rows are ordered by name.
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

int CompareRowNames(const std::wstring& a, const std::wstring& b) noexcept {
    // The API takes int lengths, hence the clamp.
    const int sizeA = static_cast<int>(std::min<size_t>(a.size(), 0x7FFFFFFF));
    const int sizeB = static_cast<int>(std::min<size_t>(b.size(), 0x7FFFFFFF));
    switch (::CompareStringOrdinal(a.c_str(), sizeA, b.c_str(), sizeB, TRUE)) {
        case CSTR_LESS_THAN:
            return -1;
        case CSTR_GREATER_THAN:
            return 1;
        // Reached for names equal without regard to case, and also if the call fails.
        default:
            return Compare(a, b);
    }
}

void SortRowsByColumn(std::vector<ProcessRow>& rows, int column, int direction) {
    if (column < 0 || column >= kSortColumnCount) return;
    const bool descending = direction == kSortDescending;
    std::sort(rows.begin(), rows.end(), [column, descending](const ProcessRow& a, const ProcessRow& b) {
        // Tested before the direction is applied, so rows without a record stay last when
        // descending too; two of them compare as equivalent.
        if (a.record == nullptr || b.record == nullptr) return a.record != nullptr && b.record == nullptr;
        int order = CompareByColumn(a, b, column);
        // Only the key is reversed by the direction; the tie-breaks below stay ascending.
        if (order != 0) return descending ? order > 0 : order < 0;
        // Equal keys: a fixed order, the same at every refresh.
        if (column != 0) order = CompareRowNames(ShownName(a), ShownName(b));
        if (order != 0) return order < 0;
        // std::sort is not stable, so the id settles what the names leave equal.
        return a.processId < b.processId;
    });
}
