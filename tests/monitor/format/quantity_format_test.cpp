#include "monitor/format/quantity_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct ByteCase {
    uint64_t bytes;
    const wchar_t* full;
    const wchar_t* compact;
};

// Worked values, the two-decimal threshold (96 vs 97 bytes), rounding carries that push the
// whole part past 1024 in the lower unit, and the extremes of the 64-bit range.
const ByteCase kByteCases[] = {
    {0, L"0KB", L"0KB"},
    {1, L"0.00KB", L"0KB"},
    {96, L"0.09KB", L"0KB"},
    {97, L"0.1KB", L"0KB"},
    {512, L"0.5KB", L"0KB"},
    {1000, L"1.0KB", L"0KB"},
    {1023, L"1.0KB", L"0KB"},
    {1024, L"1.00KB", L"1KB"},
    {1120, L"1.09KB", L"1KB"},
    {1536, L"1.5KB", L"1KB"},
    {1048575, L"1024.0KB", L"1023KB"},
    {1048576, L"1024.00KB", L"1024KB"},
    {1049599, L"1025.0KB", L"1024KB"},
    {1049600, L"1.00MB", L"1.0MB"},
    {1100800, L"1.05MB", L"1.0MB"},
    {1572864, L"1.5MB", L"1.5MB"},
    {5000000, L"4.8MB", L"4.8MB"},
    {104857600, L"100.00MB", L"100.0MB"},
    {1073741824, L"1024.00MB", L"1024.0MB"},
    {1074790399, L"1025.0MB", L"1025.0MB"},
    {2147483648ULL, L"2.00GB", L"2.0GB"},
    {5497558138880ULL, L"5.00TB", L"5.0TB"},
    {1125899906842624ULL, L"1024.00TB", L"1024.0TB"},
    {std::numeric_limits<uint64_t>::max(), L"16.0EB", L"16.0EB"},
};

TEST(QuantityFormat, ByteSizesFullAndCompact) {
    for (const ByteCase& c : kByteCases) {
        SCOPED_TRACE(testing::Message() << "bytes=" << c.bytes);
        // The previous content of out is replaced, not appended to.
        std::wstring full = L"stale";
        std::wstring compact = L"stale";
        FormatByteSize(c.bytes, full);
        FormatByteSizeCompact(c.bytes, compact);
        EXPECT_EQ(full, c.full);
        EXPECT_EQ(compact, c.compact);
    }
}

TEST(QuantityFormat, CpuPercentTruncatesAndBlanksOutOfRange) {
    const struct {
        double percent;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"0%"},     {-0.0, L"0%"},       {12.9, L"12%"},
        {99.999, L"99%"}, {100.0, L"100%"},    {-0.5, L""},
        {100.5, L""},     {std::nan(""), L""}, {std::numeric_limits<double>::infinity(), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "percent=" << c.percent);
        EXPECT_EQ(FormatCpuPercent(c.percent), c.text);
    }
}

TEST(QuantityFormat, DiskIoRateIsAlwaysShown) {
    EXPECT_EQ(FormatDiskIoRate(0), L"0 Times/s");
    EXPECT_EQ(FormatDiskIoRate(37), L"37 Times/s");
    // Needs the full 64 bits of the argument, not a truncated 32-bit one.
    EXPECT_EQ(FormatDiskIoRate(1099511627776ULL), L"1099511627776 Times/s");
}

}  // namespace
