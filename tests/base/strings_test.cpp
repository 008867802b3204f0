#include <gtest/gtest.h>

#include "base/strings.h"

TEST(Strings, Utf8RoundTripKeepsChineseAndEmptyTexts) {
    const std::string utf8 = "\xE5\x86\x85\xE5\xAD\x98 memory";  // two CJK characters, then ASCII
    const std::wstring wide = base::Utf8ToWide(utf8);
    EXPECT_EQ(wide, std::wstring(L"\u5185\u5B58 memory"));
    EXPECT_EQ(base::WideToUtf8(wide), utf8);
    EXPECT_EQ(base::Utf8ToWide(""), L"");
    EXPECT_EQ(base::WideToUtf8(L""), "");
}

TEST(Strings, FormatFollowsTheWindowsRunTimeRules) {
    // "%s" in a wide format takes a wide string; "%I64d" a 64-bit value.
    EXPECT_EQ(base::FormatW(L"%s=%d", L"abc", 5), L"abc=5");
    EXPECT_EQ(base::FormatW(L"%I64d", static_cast<long long>(-9000000000LL)), L"-9000000000");
    EXPECT_EQ(base::FormatW(L"%d%%", 42), L"42%");
    EXPECT_EQ(base::FormatW(L"%.2f", 1.005), L"1.00");
    EXPECT_EQ(base::FormatW(L""), L"");
}

TEST(Strings, AsciiCaseFoldingLeavesOtherLettersAlone) {
    EXPECT_TRUE(base::EqualsIgnoreAsciiCase(L"ONEKEYSPEEDUP", L"onekeySpeedUp"));
    EXPECT_FALSE(base::EqualsIgnoreAsciiCase(L"cpu", L"cpux"));
    EXPECT_FALSE(base::EqualsIgnoreAsciiCase(L"\u00C4", L"\u00E4"));  // Ä and ä are not ASCII
}
