#include <gtest/gtest.h>

#include <climits>

#include <windows.h>

#include "app/ini_file.h"
#include "app/ini_number.h"
#include "app/ini_text.h"
#include "base/module_path.h"
#include "base/strings.h"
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

// The statistics read: only the first 49 characters arrive, then the decimal rule.
TEST(IniFile, StatisticsReadTakesFortyNineCharacters) {
    const std::wstring digits49(49, L'0');
    struct Case {
        std::wstring text;
        int64_t expected;
    };
    const Case cases[] = {
        {digits49 + L"7", 0},                // the 50th character never arrives
        {std::wstring(48, L'0') + L"7", 7},  // the 49th does
        {std::wstring(48, L' ') + L"5", 5},  // white space counts against the 49
        {std::wstring(49, L' ') + L"5", 0},
        {L"-" + std::wstring(47, L'0') + L"1", -1},
        {std::wstring(L"12\0"
                      L"34",
                      5),
         12},  // a NUL ends the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ini_number::ReadStatisticsValue(c.text.c_str(), c.text.size()))
            << base::WideToUtf8(c.text);
    }
}

// Without a folder there is no file: nothing is read from or written to the current folder (or the
// Windows folder, where the profile functions would take a bare name).
TEST(IniFile, UnknownPathReadsNothingAndWritesNothing) {
    TempFolder current;
    TempFolder::WriteBytes(current.File(L"vellum.ini"), "[FreeMem]\r\nFreeSize=5\r\n[perfopt]\r\ncheck=0\r\n");
    wchar_t previous[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(current.Path().c_str()));
    const std::wstring path = base::JoinPath(L"", L"vellum.ini");  // as VellumIniPath() without a folder
    CIniFile ini(path);
    EXPECT_EQ(L"", ini.Path());
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(0, ini.ReadInt64(kFreeMemSection, kFreeSizeKey));
    int check = 99;
    EXPECT_EQ(-1, ini.ReadInt(kPerfOptSection, kCheckKey, check));
    EXPECT_EQ(-1, check);
    EXPECT_EQ(-1, ini.WriteInt64(kFreeMemSection, kFreeSizeKey, 77));
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ("[FreeMem]\r\nFreeSize=5\r\n[perfopt]\r\ncheck=0\r\n",
              TempFolder::ReadBytes(current.File(L"vellum.ini")));
}

namespace {

// The three statistics writes of a completed speed-up, then the same again with other figures.
const struct {
    const wchar_t* key;
    const wchar_t* value;
} kStatisticsWrites[] = {
    {kFreeSizeKey, L"123456789"}, {kFreeTimeKey, L"1700000000"}, {kLastFreeSizeKey, L"4096"},
    {kFreeSizeKey, L"-5"},        {kFreeTimeKey, L"1700000360"}, {kLastFreeSizeKey, L"0"},
};

std::string Utf16Bytes(const std::wstring& text) {
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

}  // namespace

// The program writes the file itself; what it writes is what the profile writer makes of the same
// calls, whatever the file held before (users and other code read it).
TEST(IniFile, WritesGiveWhatTheProfileWriterGives) {
    const struct {
        const char* what;
        std::string before;  // "<none>": no file
    } cases[] = {
        {"no file", "<none>"},
        {"an empty file", ""},
        {"another section", "[perfopt]\r\ncheck=0\r\n"},
        {"the keys already there",
         "[FreeMem]\r\nFreeSize=1\r\nFreeTime=2\r\nLastFreeSize=3\r\n[perfopt]\r\ncheck=1\r\n"},
        {"one key and another section after", "[FreeMem]\r\nFreeTime=2\r\n[perfopt]\r\ncheck=0\r\n"},
        {"UTF-16 text", Utf16Bytes(L"[perfopt]\r\ncheck=0\r\n[FreeMem]\r\nFreeSize=7\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::wstring ours = folder.File(L"vellum.ini");
        const std::wstring profile = folder.File(L"profile.ini");
        if (c.before != "<none>") {
            ASSERT_TRUE(TempFolder::WriteBytes(ours, c.before));
            ASSERT_TRUE(TempFolder::WriteBytes(profile, c.before));
        }
        for (const auto& write : kStatisticsWrites) {
            EXPECT_EQ(0, CIniFile(ours).WriteString(kFreeMemSection, write.key, write.value));
            ASSERT_TRUE(::WritePrivateProfileStringW(kFreeMemSection, write.key, write.value, profile.c_str()));
        }
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, profile.c_str());  // flushed to the file
        EXPECT_EQ(TempFolder::ReadBytes(profile), TempFolder::ReadBytes(ours));
        EXPECT_EQ(CIniFile(ours).ReadInt64(kFreeMemSection, kFreeTimeKey), 1700000360);
    }
}

// A link planted as "vellum.ini" in a folder others may write to: the elevated program must not
// write through it into the file it names.
TEST(IniFile, ALinkPlantedAsTheFileIsNotWrittenThrough) {
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        TempFolder folder;
        const std::wstring target = folder.File(L"precious.txt");
        const std::string precious = "[FreeMem]\r\nFreeSize=1\r\nsomebody else's file\r\n";
        ASSERT_TRUE(TempFolder::WriteBytes(target, precious));
        const std::wstring path = folder.File(L"vellum.ini");
        if (hard) {
            ASSERT_TRUE(::CreateHardLinkW(path.c_str(), target.c_str(), nullptr));
        } else if (!::CreateSymbolicLinkW(path.c_str(), target.c_str(), 0) ||
                   ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            continue;  // no symbolic links here (a privilege on some systems, none at all under Wine)
        }

        CIniFile ini(path);
        EXPECT_EQ(-1, ini.WriteInt64(kFreeMemSection, kFreeSizeKey, 42));
        EXPECT_EQ(-1, ini.WriteString(kPerfOptSection, kCheckKey, L"0"));
        EXPECT_EQ(precious, TempFolder::ReadBytes(target));
    }
}

// How one value is set in the text, where the profile writer's own rewrite cannot be compared.
TEST(IniText, SetsOneValueAndLeavesTheRestAsItWas) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[FreeMem]\r\nFreeSize=9\r\n"},
        {"; note", "; note\r\n[FreeMem]\r\nFreeSize=9\r\n"},
        {"[freemem]\r\nfreesize = 1 \r\n", "[freemem]\r\nfreesize =9\r\n"},
        {"  [ FreeMem ]  \nOther=1\n\n[perfopt]\ncheck=0\n",
         "  [ FreeMem ]  \nOther=1\nFreeSize=9\r\n\n[perfopt]\ncheck=0\n"},
        {"[FreeMem]\r\nOther=1", "[FreeMem]\r\nOther=1\r\nFreeSize=9\r\n"},
        {"[FreeMem]", "[FreeMem]\r\nFreeSize=9\r\n"},
        {"[FreeMem]\r\nFreeSizeX=1\r\nFreeSize=2\r\nFreeSize=3\r\n",
         "[FreeMem]\r\nFreeSizeX=1\r\nFreeSize=9\r\nFreeSize=3\r\n"},
        {"[perfopt]\r\nFreeSize=1\r\n", "[perfopt]\r\nFreeSize=1\r\n[FreeMem]\r\nFreeSize=9\r\n"},
        {"[FreeMem]\r\nFreeSize=1\r\n[FreeMem]\r\nFreeSize=2\r\n",
         "[FreeMem]\r\nFreeSize=9\r\n[FreeMem]\r\nFreeSize=2\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.after, ini_text::SetValue<char>(c.before, "FreeMem", "FreeSize", "9")) << c.before;
    }
    EXPECT_EQ(L"[FreeMem]\r\nFreeSize=9\r\n",
              ini_text::SetValue<wchar_t>(L"[FreeMem]\r\nFreeSize=1\r\n", L"FreeMem", L"FreeSize", L"9"));
}
