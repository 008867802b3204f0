// Quantity texts: byte counts with a unit suffix, the compact working-set text, CPU percent, disk I/O rate.
#pragma once

#include <cstdint>
#include <string>

// Up to two decimals, e.g. "0.09KB", "1.5MB", "1024.00KB", "2.00GB"; 0 gives "0KB". Replaces out.
void FormatByteSize(uint64_t bytes, std::wstring& out);

// The memory column's text: whole kilobytes without rounding ("1023KB"), one decimal in the larger
// units ("4.8MB"); 0 gives "0KB". Replaces out.
void FormatByteSizeCompact(uint64_t bytes, std::wstring& out);

// "12%" for 12.9 (truncated); the empty text outside 0..100 (and for NaN).
std::wstring FormatCpuPercent(double percent);

// "%I64u Times/s", also for 0.
std::wstring FormatDiskIoRate(uint64_t rate);
