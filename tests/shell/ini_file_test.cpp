#include <gtest/gtest.h>

#include <climits>

#include "app/ini_file.h"
#include "common/temp_folder.h"

using namespace vellum;

TEST(IniFile, MissingFileReadsAsZeroAndCheckAsMinusOne) {
    TempFolder folder;
    CIniFile ini(folder.File(L"vellum.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kFreeSizeKey), 0);
    int check = 0;
    EXPECT_EQ(ini.ReadInt(kPerfOptSection, kCheckKey, check), -1);
    EXPECT_EQ(check, -1);
    wchar_t buffer[8] = L"keep";
    EXPECT_EQ(ini.ReadString(kFreeMemSection, kFreeSizeKey, buffer, 8), -1);
    EXPECT_STREQ(buffer, L"keep");  // untouched when the file did not exist
}

TEST(IniFile, WritesCreateTheFileAndRoundTrip64BitValues) {
    TempFolder folder;
    const std::wstring path = folder.File(L"vellum.ini");
    {
        CIniFile ini(path);
        EXPECT_EQ(ini.WriteInt64(kFreeMemSection, kFreeSizeKey, 9000000000LL), 0);
        EXPECT_EQ(ini.WriteInt64(kFreeMemSection, kFreeTimeKey, -5), 0);
    }
    CIniFile ini(path);  // exists is taken when the accessor is made
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kFreeSizeKey), 9000000000LL);
    EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kFreeTimeKey), -5);
    EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kLastFreeSizeKey), 0);  // missing key
    const std::string text = TempFolder::ReadBytes(path);
    EXPECT_NE(text.find("FreeSize=9000000000"), std::string::npos) << text;
}

TEST(IniFile, ValuesReadByTheStatisticsRule) {
    const struct {
        const char* stored;
        int64_t expected;
    } cases[] = {
        {"12345", 12345},
        {"  42", 42},
        {"-17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"99999999999999999999", INT64_MAX},  // saturates rather than wrapping
        // more than 49 characters: only the first 49 arrive
        {"1111111111222222222233333333334444444444555555555566", INT64_MAX},
    };
    TempFolder folder;
    const std::wstring path = folder.File(L"vellum.ini");
    for (const auto& c : cases) {
        TempFolder::WriteBytes(path, std::string("[FreeMem]\r\nFreeSize=") + c.stored + "\r\n");
        CIniFile ini(path);
        EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kFreeSizeKey), c.expected) << c.stored;
    }
}

TEST(IniFile, JunkIsOverwrittenByTheNextWrite) {
    TempFolder folder;
    const std::wstring path = folder.File(L"vellum.ini");
    TempFolder::WriteBytes(path, "[FreeMem]\r\nFreeSize=lots\r\n");
    CIniFile ini(path);
    EXPECT_EQ(ini.ReadInt64(kFreeMemSection, kFreeSizeKey), 0);
    EXPECT_EQ(ini.WriteInt64(kFreeMemSection, kFreeSizeKey, ini.ReadInt64(kFreeMemSection, kFreeSizeKey) + 4096), 0);
    EXPECT_EQ(CIniFile(path).ReadInt64(kFreeMemSection, kFreeSizeKey), 4096);
}

TEST(IniFile, CheckSwitch) {
    const struct {
        const char* content;
        int expectedOut;
        int expectedResult;
    } cases[] = {
        {"[perfopt]\r\ncheck=0\r\n", 0, 0},
        {"[perfopt]\r\ncheck=1\r\n", 1, 0},
        {"[perfopt]\r\ncheck=-5\r\n", -5, -5},
        {"[perfopt]\r\n", -1, -1},
    };
    TempFolder folder;
    const std::wstring path = folder.File(L"vellum.ini");
    for (const auto& c : cases) {
        TempFolder::WriteBytes(path, c.content);
        int out = 99;
        EXPECT_EQ(CIniFile(path).ReadInt(kPerfOptSection, kCheckKey, out), c.expectedResult) << c.content;
        EXPECT_EQ(out, c.expectedOut) << c.content;
    }
}

TEST(IniFile, FailedWriteReportsMinusOne) {
    TempFolder folder;
    // A folder where the file should be: the write cannot succeed.
    CIniFile ini(folder.File(L"missing-folder\\sub\\vellum.ini"));
    EXPECT_EQ(ini.WriteString(kFreeMemSection, kFreeSizeKey, L"1"), -1);
}
