#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/command_line.h"

namespace {

using SwitchMap = std::map<std::wstring, std::wstring>;

SwitchMap Parse(const wchar_t* text) {
    CCommandLine line;
    EXPECT_TRUE(line.Parse(text));
    return SwitchMap(line.Switches().begin(), line.Switches().end());
}

struct ScanCase {
    const wchar_t* text;
    SwitchMap expected;
};

}  // namespace

TEST(CommandLine, ScanTable) {
    const ScanCase cases[] = {
        {L"", {}},
        {L"-cpu", {{L"cpu", L"1"}}},
        {L"/mem", {{L"mem", L"1"}}},
        {L"-cpu -mem", {{L"cpu", L"1"}, {L"mem", L"1"}}},
        // the same key twice with values: the second value wins
        {L"-x:a -x:b", {{L"x", L"b"}}},
        // a quoted value keeps its spaces, and the next switch is still seen
        {L"-x:\"a b\" -cpu", {{L"x", L"a b"}, {L"cpu", L"1"}}},
        {L"-x:\"\" -cpu", {{L"x", L""}, {L"cpu", L"1"}}},
        // a colon at the very end stores an empty value
        {L"-key:", {{L"key", L""}}},
        {L"-key: -cpu", {{L"key", L""}, {L"cpu", L"1"}}},
        // whatever follows the marker starts the key
        {L"--cpu", {{L"-cpu", L"1"}}},
        {L"- cpu", {{L" cpu", L"1"}}},
        // a lone marker at the end stores nothing
        {L"-", {}},
        {L"-cpu -", {{L"cpu", L"1"}}},
        // a marker inside an unquoted word starts a switch; inside quotes it does not
        {L"C:\\my-folder\\app.exe", {{L"folder\\app.exe", L"1"}}},
        {L"\"C:\\my-folder\\app.exe\"", {}},
        {L"\"C:\\my-folder\\app.exe\" -mem", {{L"mem", L"1"}}},
        // an unquoted value ends at a space
        {L"-x:1 2 -y", {{L"x", L"1"}, {L"y", L"1"}}},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Parse(c.text), c.expected) << "command line: [" << testing::PrintToString(std::wstring(c.text))
                                             << "]";
    }
}

TEST(CommandLine, NullTextIsRejectedAndStoresNothing) {
    CCommandLine line;
    ASSERT_TRUE(line.Parse(L"-cpu"));
    EXPECT_FALSE(line.Parse(nullptr));
    EXPECT_EQ(line.Text(), L"-cpu");
    EXPECT_TRUE(line.HasKey(L"cpu"));
}

TEST(CommandLine, KeysIgnoreAsciiCaseAndKeepValuesAsWritten) {
    CCommandLine line;
    ASSERT_TRUE(line.Parse(L"-OneKeySpeedUp -Path:MiXeD"));
    EXPECT_TRUE(line.HasKey(L"ONEKEYSPEEDUP"));
    EXPECT_TRUE(line.HasKey(L"onekeyspeedup"));
    ASSERT_NE(line.Value(L"path"), nullptr);
    EXPECT_EQ(*line.Value(L"PATH"), L"MiXeD");
    EXPECT_EQ(line.Value(L"missing"), nullptr);
    EXPECT_EQ(line.Text(), L"-OneKeySpeedUp -Path:MiXeD");
}

TEST(CommandLine, RunModeTable) {
    const struct {
        const wchar_t* text;
        RunMode mode;
    } cases[] = {
        {L"", kRunModeSortByMemory},
        {L"-cpu", kRunModeSortByCpu},
        {L"-cpu -mem", kRunModeSortByCpu},
        {L"-mem -cpu", kRunModeSortByCpu},
        {L"-mem", kRunModeSortByMemory},
        {L"-ONEKEYSPEEDUP -mem", kRunModeSortByMemory},
        {L"-onekeyspeedup", kRunModeSpeedUpAtStart},
        {L"/ONEKEYSPEEDUP", kRunModeSpeedUpAtStart},
        {L"-CPU:0", kRunModeSortByCpu},  // only presence counts
        {L"--cpu", kRunModeSortByMemory},
        {L"- cpu", kRunModeSortByMemory},
        {L"-unknown", kRunModeSortByMemory},
    };
    for (const auto& c : cases) {
        CCommandLine line;
        ASSERT_TRUE(line.Parse(c.text));
        EXPECT_EQ(ComputeRunMode(line), c.mode) << testing::PrintToString(std::wstring(c.text));
    }
}
