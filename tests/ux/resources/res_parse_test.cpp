// Attribute value readers: hexadecimal, colours, decimals.
#include <gtest/gtest.h>

#include <windows.h>

#include "uxframework/resources/parse.h"

namespace {

struct HexCase {
    const char* text;
    std::size_t maxDigits;
    std::uint32_t expected;
};

TEST(ParseHex, ReadsDigitsUpToTheLimitAndRejectsOtherCharacters) {
    const HexCase cases[] = {
        {"8030", kUnlimitedDigits, 0x8030},
        {"0004", kUnlimitedDigits, 0x0004},
        {"aBcDeF", kUnlimitedDigits, 0xABCDEF},
        {"", kUnlimitedDigits, 0},
        {"12g4", kUnlimitedDigits, 0},  // a bad character anywhere zeroes the result
        {"0x28", kUnlimitedDigits, 0},  // no prefix is understood
        {"28 ", kUnlimitedDigits, 0},   // nor trailing space
        {"FFz", 2, 0xFF},               // characters past the limit are not looked at
        {"zF", 2, 0},
        {"F", 2, 0xF},                                // fewer digits than the limit
        {"123456789", kUnlimitedDigits, 0x23456789},  // only the low 32 bits are kept
        {"FFFFFFFF", kUnlimitedDigits, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHex(c.text, c.maxDigits), c.expected) << '"' << c.text << "\" limit " << c.maxDigits;
    }
}

TEST(ParseColor, ReadsRrGgBbIntoAColorref) {
    const struct {
        const char* text;
        COLORREF expected;
    } cases[] = {
        {"FF0000", RGB(255, 0, 0)},
        {"AAAA00", RGB(170, 170, 0)},
        {"c6e2fd", RGB(198, 226, 253)},
        {"000000", RGB(0, 0, 0)},
        {"zz8040", RGB(0, 0x80, 0x40)},  // a bad pair zeroes only its own component
        {"12z480", RGB(0x12, 0, 0x80)},
        {"FF80", RGB(255, 0x80, 0)},  // the missing blue pair counts as 0
        {"FF8", RGB(255, 0x8, 0)},    // a cut pair uses the digit that exists
        {"", RGB(0, 0, 0)},
        {"11223344", RGB(0x11, 0x22, 0x33)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseColor(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(ParseDecimal, FollowsStrToIntA) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42}, {"-7", -7}, {"0", 0},   {"", 0},    {"-", 0},  {"12px", 12}, {"3,4", 3},
        {" 5", 0},  {"+5", 0},  {"abc", 0}, {"--5", 0}, {"-0", 0}, {"007", 7},   {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text), c.expected) << '"' << c.text << '"';
    }
    // Longer numbers wrap instead of overflowing (no undefined behaviour, no crash).
    EXPECT_EQ(ParseDecimal("4294967297"), 1);
}

}  // namespace
