// Font codes: the default font, derived fonts by code and the height change in the high byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uxframework/resources/font_pool.h"
#include "ux/ux_test_support.h"

namespace {

LOGFONTW Describe(HFONT font) {
    LOGFONTW logFont{};
    EXPECT_EQ(::GetObjectW(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
    return logFont;
}

class FontPoolTest : public ::testing::Test {
protected:
    void SetUp() override { UxFontPool::SetDefaultFont(L"Tahoma", -12); }
};

TEST_F(FontPoolTest, CodesChooseWeightStyleAndHeight) {
    HFONT normal = UxFontPool::GetFont(0);
    ASSERT_NE(normal, nullptr);
    const LOGFONTW base = Describe(normal);
    EXPECT_EQ(std::wstring(base.lfFaceName), L"Tahoma");
    EXPECT_EQ(base.lfHeight, -12);
    EXPECT_EQ(base.lfQuality, ANTIALIASED_QUALITY);

    HFONT bold = UxFontPool::GetFont(0x0004);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold, normal);
    EXPECT_EQ(UxFontPool::GetFont(0x0004), bold) << "the same code gives the same handle";
    EXPECT_EQ(UxFontPool::GetFont(0x10004), bold) << "codes are 16 bits";
    const LOGFONTW boldFont = Describe(bold);
    EXPECT_EQ(boldFont.lfWeight, FW_BOLD);
    EXPECT_EQ(boldFont.lfHeight, -12);
    EXPECT_EQ(std::wstring(boldFont.lfFaceName), L"Tahoma");

    const LOGFONTW taller = Describe(UxFontPool::GetFont(0x0204));
    EXPECT_EQ(taller.lfWeight, FW_BOLD);
    EXPECT_EQ(taller.lfHeight, -14) << "two pixels taller";
}

TEST(FontCodes, DeriveFromTheTemplate) {
    LOGFONTW base{};
    base.lfHeight = -12;
    base.lfWeight = FW_BOLD;  // the template's own weight is replaced by the code's
    base.lfItalic = TRUE;
    const struct {
        std::uint16_t code;
        LONG weight;
        BYTE italic;
        BYTE underline;
        LONG height;
    } cases[] = {
        {0x0000, FW_NORMAL, FALSE, FALSE, -12},  {0x0001, FW_NORMAL, TRUE, FALSE, -12},
        {0x0002, FW_NORMAL, FALSE, TRUE, -12},   {0x0004, FW_BOLD, FALSE, FALSE, -12},
        {0x0007, FW_BOLD, TRUE, TRUE, -12},      {0x00F8, FW_NORMAL, FALSE, FALSE, -12},
        {0x0204, FW_BOLD, FALSE, FALSE, -14},    {0xFE00, FW_NORMAL, FALSE, FALSE, -10},
        {0x7F00, FW_NORMAL, FALSE, FALSE, -139}, {0x8000, FW_NORMAL, FALSE, FALSE, 116},
    };
    for (const auto& c : cases) {
        const LOGFONTW font = UxFontPool::DeriveLogFont(base, c.code);
        EXPECT_EQ(font.lfWeight, c.weight) << std::hex << c.code;
        EXPECT_EQ(font.lfItalic, c.italic) << std::hex << c.code;
        EXPECT_EQ(font.lfUnderline, c.underline) << std::hex << c.code;
        EXPECT_EQ(font.lfHeight, c.height) << std::hex << c.code;
    }
}

TEST_F(FontPoolTest, NewDefaultFontKeepsDerivedFontsAndTheOldHandleUsable) {
    HFONT oldDefault = UxFontPool::GetFont(0);
    HFONT bold = UxFontPool::GetFont(0x0004);
    UxFontPool::SetDefaultFont(L"Arial", -16);
    HFONT newDefault = UxFontPool::GetFont(0);
    ASSERT_NE(newDefault, nullptr);
    EXPECT_NE(newDefault, oldDefault);
    const LOGFONTW font = Describe(newDefault);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Arial");
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(UxFontPool::GetFont(0x0004), bold) << "fonts made earlier are not re-made";
    // Styles may still hold the old default font: it must still be a live font object.
    EXPECT_EQ(::GetObjectType(oldDefault), static_cast<DWORD>(OBJ_FONT));

    // A face longer than the record holds is cut to 31 characters.
    UxFontPool::SetDefaultFont(std::wstring(40, L'x'), -12);
    EXPECT_EQ(std::wstring(UxFontPool::GetTemplate().lfFaceName), std::wstring(31, L'x'));
    UxFontPool::SetDefaultFont(L"Tahoma", -12);
}

TEST_F(FontPoolTest, FontCodesCannotUseUpTheGdiObjects) {
    // Styles and elements keep font handles, so no font ever goes: past the bound, a code with a
    // height change gets the font of its bold, italic and underline bits at the default height.
    HFONT bold = UxFontPool::GetFont(0x0004);
    const std::size_t before = UxFontPool::FontCount();
    UxFontPool::SetMaxDerivedFontsForTesting(0);  // counted over what the process made so far
    ux_test::DiagnosticLines diagnostics;
    std::vector<HFONT> answers;
    for (unsigned code = 0x1004; code <= 0x7F04; code += 0x0100) answers.push_back(UxFontPool::GetFont(code));
    EXPECT_EQ(UxFontPool::FontCount(), before) << "no new font";
    for (HFONT font : answers) EXPECT_EQ(font, bold) << "bold at the default height";
    EXPECT_EQ(UxFontPool::GetFont(0x0900), UxFontPool::GetFont(0)) << "the default font's height";
    EXPECT_TRUE(diagnostics.Has(L"Font pool full"));

    UxFontPool::SetMaxDerivedFontsForTesting(UxFontPool::kMaxDerivedFonts);
    HFONT taller = UxFontPool::GetFont(0x0304);
    EXPECT_NE(taller, bold) << "within the bound a height change makes its own font";
    EXPECT_EQ(Describe(taller).lfHeight, -15);
}

}  // namespace
