// The process list's sorting: the direction cycle of a column, where the sort arrow goes, and the
// order of the rows by a column's key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CProcessPerfRecord;

// Sort columns: 0 name, 1 security category, 2 CPU, 3 memory, 4 disk I/O.
inline constexpr int kSortColumnCount = 5;
inline constexpr int kSortNone = -1;
inline constexpr int kSortAscending = 0;
inline constexpr int kSortDescending = 1;
using SortDirections = std::array<int, kSortColumnCount>;

// Widths of the list's columns in pixels (name, category, CPU, memory, disk I/O, operation).
inline constexpr std::array<int, 10> kColumnWidths = {270, 100, 100, 100, 100, 114, 0, 0, 0, 0};

// One row of the process list: a process id, its record (valid until the collector's next
// refresh) and the name the row shows (empty: the record's instance name stands for it).
struct ProcessRow {
    int32_t processId = -1;
    CProcessPerfRecord* record = nullptr;
    std::wstring displayName;
};

// The direction a column gets when it is chosen again: none -> ascending -> descending ->
// ascending ... (the value is advanced and, read as unsigned, wraps to ascending past descending).
int NextSortDirection(int current) noexcept;

// A choice of column c: its direction advances, every other column loses its direction. False
// (nothing changed) when c is not a sort column.
bool ChooseSortColumn(SortDirections& directions, int column) noexcept;

// The x of the right end of column c: the sum of the widths of columns 0..c.
int ColumnRightEdge(int column) noexcept;

// The sort arrow's "pos" for column c: "x-12,5,x,-0" with x the column's right end.
std::string SortArrowPosition(int column);

// -1, 0 or 1 as name a comes before, with or after name b: without regard to case, then (so that
// names differing only in case keep one order) by code unit.
int CompareRowNames(const std::wstring& a, const std::wstring& b) noexcept;

// Sorts the rows on column c's key: direction 1 larger keys first, anything else smaller keys
// first. Column 0's key is the name the row shows, without regard to case. Rows with equal keys
// follow their names, then their process ids, both ascending, so equal rows never swap places
// between refreshes. Rows without a record go last.
void SortRowsByColumn(std::vector<ProcessRow>& rows, int column, int direction);
