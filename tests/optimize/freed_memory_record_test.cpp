#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/temp_folder.h"
#include "optimize/working_set_trimmer.h"

namespace {

class FreedMemoryRecordTest : public testing::Test {
protected:
    std::wstring Value(const wchar_t* key) const {
        wchar_t buffer[64] = {};
        ::GetPrivateProfileStringW(L"FreeMem", key, L"<missing>", buffer, 64, ini_.c_str());
        return buffer;
    }
    void Seed(const char* text) { TempFolder::WriteBytes(ini_, text); }

    TempFolder folder_;
    std::wstring ini_ = folder_.File(L"vellum.ini");
};

TEST_F(FreedMemoryRecordTest, FirstRecordCreatesTheFileWithKeysInOrder) {
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 1700000000, 52428800, 52428800, true), 52428800u);

    EXPECT_EQ(Value(L"FreeSize"), L"52428800");
    EXPECT_EQ(Value(L"FreeTime"), L"1700000000");
    EXPECT_EQ(Value(L"LastFreeSize"), L"52428800");
    const std::string text = TempFolder::ReadBytes(ini_);
    const size_t size = text.find("FreeSize=");
    const size_t time = text.find("FreeTime=");
    const size_t last = text.find("LastFreeSize=");
    ASSERT_NE(size, std::string::npos);
    ASSERT_NE(time, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(size, time);
    EXPECT_LT(time, last);
}

TEST_F(FreedMemoryRecordTest, StoredTotalsThatAreNotCountsStartAgainFromZero) {
    const struct {
        const char* stored;
        uint64_t expectedTotal;
    } cases[] = {
        {"", 1000}, {"abc", 1000}, {"  42MB", 1042}, {"+7", 1007}, {"-5", 1000}, {"-9223372036854775808", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Seed((std::string("[FreeMem]\r\nFreeSize=") + c.stored + "\r\n").c_str());
        EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 10, 1000, 1000, true), c.expectedTotal);
        EXPECT_EQ(Value(L"FreeSize"), std::to_wstring(c.expectedTotal));
    }
}

TEST_F(FreedMemoryRecordTest, ZeroLatestIsWrittenOnlyWhenAsked) {
    const struct {
        uint64_t latest;
        bool writeZeroLatest;
        const wchar_t* expectedLast;
    } cases[] = {
        {0, true, L"0"},     // the progress dialog: always records its run, also nothing freed
        {0, false, L"777"},  // the one-click dialog with nothing freed so far keeps the previous amount
        {4096, false, L"4096"},
        {4096, true, L"4096"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "latest=" << c.latest << " writeZero=" << c.writeZeroLatest);
        Seed("[FreeMem]\r\nFreeSize=100\r\nFreeTime=5\r\nLastFreeSize=777\r\n");
        EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 1234567, 0, c.latest, c.writeZeroLatest), 100u);
        EXPECT_EQ(Value(L"FreeSize"), L"100");
        EXPECT_EQ(Value(L"FreeTime"), L"1234567");
        EXPECT_EQ(Value(L"LastFreeSize"), c.expectedLast);
    }
}

TEST_F(FreedMemoryRecordTest, RunsAddUpInSixtyFourBits) {
    // Amounts above 4 GB must survive formatting and reading back intact.
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 1000, 5368709120ULL, 5368709120ULL, true), 5368709120ULL);
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 2000, 3000, 3000, true), 5368712120ULL);
    // A one-click dialog's later run: its own run added, the dialog's running amount as the latest.
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 3000, 500, 3500, false), 5368712620ULL);

    EXPECT_EQ(Value(L"FreeSize"), L"5368712620");
    EXPECT_EQ(Value(L"FreeTime"), L"3000");
    EXPECT_EQ(Value(L"LastFreeSize"), L"3500");
}

}  // namespace

namespace {

// The file holds signed 64-bit numbers: a total past the largest stops there instead of being
// written as a negative number (which would read back as damage and restart the count at 0).
TEST_F(FreedMemoryRecordTest, TotalsStopAtTheLargestSignedNumber) {
    constexpr uint64_t kLargest = 9223372036854775807ULL;
    Seed("[FreeMem]\r\nFreeSize=9223372036854775800\r\n");
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 10, 100, 100, true), kLargest);
    EXPECT_EQ(Value(L"FreeSize"), L"9223372036854775807");
    // It stays there; it never wraps back to a small or negative number.
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 20, 4096, 4096, true), kLargest);
    EXPECT_EQ(Value(L"FreeSize"), L"9223372036854775807");
    // A run larger than the largest number on its own.
    Seed("[FreeMem]\r\nFreeSize=1\r\n");
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 30, UINT64_MAX, UINT64_MAX, true), kLargest);
    EXPECT_EQ(Value(L"FreeSize"), L"9223372036854775807");
    EXPECT_EQ(Value(L"LastFreeSize"), L"9223372036854775807");
    // Just below the limit adds up exactly.
    Seed("[FreeMem]\r\nFreeSize=9223372036854775000\r\n");
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 40, 807, 807, false), kLargest);
    Seed("[FreeMem]\r\nFreeSize=9223372036854775000\r\n");
    EXPECT_EQ(CWorkingSetTrimmer::RecordFreedMemory(ini_, 50, 806, 806, false), kLargest - 1);
    EXPECT_EQ(Value(L"FreeSize"), L"9223372036854775806");
}

}  // namespace
