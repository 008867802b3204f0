// The string table: loading, replacement of repeated ids, lookups; "%strN%" substitution.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "uxframework/resources/string_table.h"

namespace {

// Each test starts from an empty table and leaves the program's own strings loaded.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override { UxString::Clear(); }
    void TearDown() override {
        UxString::Clear();
        UxString::Load(102);
    }
    static std::wstring Text(int id) {
        const wchar_t* text = UxString::Get(id);
        return text ? text : L"<null>";
    }
};

TEST_F(StringTableTest, LoadsTextsByIdAndLaterEntriesReplaceEarlierOnes) {
    ASSERT_TRUE(
        UxString::LoadFromXml(u8"<string>"
                              u8"<s id=\"1\">one</s>"
                              u8"<s id=\"522\">first</s>"
                              u8"<s>no id: skipped</s>"
                              u8"<t id=\"3\">other tag: skipped</t>"
                              u8"<s id=\"522\">second</s>"
                              u8"<s id=\"4\"><![CDATA[<b>bold</b> %d]]></s>"
                              u8"<s id=\"5\">line\\nbreak</s>"
                              u8"<s id=\"6\">正在鉴定</s>"
                              u8"<s id=\"-2\">negative</s>"
                              u8"</string>"));
    EXPECT_EQ(Text(1), L"one");
    EXPECT_EQ(Text(522), L"second");
    EXPECT_EQ(Text(3), L"<null>");
    EXPECT_EQ(Text(4), L"<b>bold</b> %d");
    EXPECT_EQ(Text(5), L"line\\nbreak") << "a backslash and n stay two characters";
    EXPECT_EQ(Text(6), L"\x6B63\x5728\x9274\x5B9A");
    EXPECT_EQ(Text(-2), L"negative");
    EXPECT_EQ(Text(0), L"<null>");
    EXPECT_EQ(Text(99999), L"<null>");

    // A second load keeps what it does not repeat and replaces what it does.
    ASSERT_TRUE(UxString::LoadFromXml("<string><s id=\"1\">uno</s><s id=\"2\">dos</s></string>"));
    EXPECT_EQ(Text(1), L"uno");
    EXPECT_EQ(Text(2), L"dos");
    EXPECT_EQ(Text(522), L"second");
}

TEST_F(StringTableTest, RejectsBrokenXmlAndOtherRootsWithoutTouchingTheTable) {
    ASSERT_TRUE(UxString::LoadFromXml("<string><s id=\"1\">kept</s></string>"));
    EXPECT_FALSE(UxString::LoadFromXml("<string><s id=\"1\">broken</string>"));
    EXPECT_FALSE(UxString::LoadFromXml("<strings><s id=\"1\">wrong root</s></strings>"));
    EXPECT_FALSE(UxString::LoadFromXml(""));
    EXPECT_EQ(Text(1), L"kept");
    EXPECT_FALSE(UxString::Load(9999)) << "missing resource";
    EXPECT_EQ(Text(1), L"kept");
}

TEST_F(StringTableTest, ProgramTableHasTheWindowTitle) {
    ASSERT_TRUE(UxString::Load(102));
    EXPECT_EQ(Text(7), L"Quillon Memory Optimizer");
    EXPECT_EQ(Text(99999), L"<null>");
}

TEST(StringMarkers, AreReplacedFromTheTableOrStopTheSubstitution) {
    const std::map<int, std::wstring> table = {{7, L"Title"}, {8, L"x"}, {9, L"%str7%"}, {12, L"a much longer text"}};
    auto lookup = [&table](int id) -> const wchar_t* {
        auto it = table.find(id);
        return it == table.end() ? nullptr : it->second.c_str();
    };
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"before %str7% after", L"before Title after"},
        {L"%str7%%str8%%str12%", L"Titlexa much longer text"},
        {L"%str55%%str7%", L"Title"},                  // an unknown id becomes nothing, the next still counts
        {L"a%str8%b%str8%c%str8%d", L"axbxcxd"},       // short replacements do not hide later markers
        {L"%str9% end", L"%str7% end"},                // inserted text is not searched again
        {L"%str0% and %str7%", L"%str0% and %str7%"},  // a number that is not positive stops
        {L"%str-7%", L"%str-7%"},
        {L"%strx%", L"%strx%"},
        {L"%str7% then %str8 open", L"Title then %str8 open"},  // no closing "%" stops
        {L"%str7 more%", L"Title"},                             // the marker runs to the next "%"
        {L"no markers %d%%", L"no markers %d%%"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubstituteStringMarkers(c.text, lookup), c.expected) << c.text;
    }
}

}  // namespace
