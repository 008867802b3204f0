// Texts of the string table filled without printf, and the check that a text takes the arguments
// its user gives: only what the filler fills counts, so a width, a flag or a digit printf would
// read differently never passes.
#include <gtest/gtest.h>

#include <string>

#include "base/strings.h"
#include "uxframework/resources/table_text.h"

namespace {

TEST(TableText, PutsArgumentsInWithoutPrintf) {
    const struct {
        const wchar_t* pattern;
        std::initializer_list<std::wstring_view> arguments;
        const wchar_t* expected;
    } cases[] = {
        {L"Close %s?", {L"a.exe"}, L"Close a.exe?"},
        {L"%s has %d windows, %s", {L"a", L"3", L"ok"}, L"a has 3 windows, ok"},
        {L"100%% of %s", {L"x"}, L"100% of x"},
        {L"Disk I/O: %I64u Times/s", {L"12"}, L"Disk I/O: 12 Times/s"},
        {L"%ld %lli %llu", {L"1", L"2", L"3"}, L"1 2 3"},
        {L"%n%x%p %5d %ls %s", {L"y"}, L"%n%x%p %5d %ls y"},  // nothing else is a conversion
        {L"%s and %s", {L"one"}, L"one and "},                // a missing argument is empty
        {L"%s", {L"%s%n"}, L"%s%n"},                          // arguments are never read as formats
        {L"ends with %", {L"z"}, L"ends with %"},
        {L"%I64", {L"z"}, L"%I64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTableText(c.pattern, c.arguments), c.expected) << base::WideToUtf8(c.pattern);
    }
}

TEST(TableText, OnlyWhatTheFillerFillsPassesTheCheck) {
    EXPECT_TRUE(TableTextTakes(L"<button id=%d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>", "ddds"));
    EXPECT_TRUE(TableTextTakes(L"<dlg pos=\"|-%d,0,|%d,-0\">%s</dlg>", "dds"));
    EXPECT_TRUE(TableTextTakes(L"100%% %i %u %I64u %s", "ddds"));
    // What the message box's markup texts must never be: the run time's printf reads non-ASCII
    // digits (superscript two, full-width one, Arabic-Indic three) as anything but a width, and a
    // huge width asks it for gigabytes.
    for (const wchar_t* bad : {L"<button id=%\u00B2d pos=\"%d,0,%d,-0\">%s</button>", L"%\uFF11d %d %d %s",
                               L"%\u0663d %d %d %s", L"%999999999d %d %d %s", L"%5d %d %d %s", L"%-d %d %d %s",
                               L"%d %d %d %.2s", L"%d %d %*d %s", L"%d %d %d %n %s", L"%d %d %d %ls", L"%d %d %d %S",
                               L"%d %d %d %", L"%d %d %s", L"%d %d %d %s %s", L"%s %d %d %d"}) {
        EXPECT_FALSE(TableTextTakes(bad, "ddds")) << base::WideToUtf8(bad);
    }
    std::string kinds;
    EXPECT_TRUE(TableTextConversions(L"%s of %d%%", kinds));
    EXPECT_EQ(kinds, "sd");
    EXPECT_FALSE(TableTextConversions(L"%s of %\u00B2d", kinds));
}

}  // namespace
