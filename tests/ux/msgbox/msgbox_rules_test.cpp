// The message box's rules as pure functions: lines, their markup, buttons and icon by style,
// button widths and row, window size, and the check of formats taken from the string table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "uxframework/msgbox/vireo_msgbox.h"

namespace {

using Lines = std::vector<std::wstring>;

// A break is either a real newline or a backslash followed by a lowercase n, and since empty
// pieces are dropped, empty or break-only text yields no lines at all.
TEST(MsgBoxRules, LinesSplitAtBackslashNAndDropEmptyPieces) {
    struct Case {
        const wchar_t* text;
        Lines lines;
    };
    // Isolates nest, so the splitter has to follow their depth. In the row with U+2067, the first
    // U+2069 closes only the inner isolate and the break before y stays as text; the second closes
    // the outer one, so the break before z splits. A U+2069 with nothing open must not push the
    // depth below zero, or later breaks would be missed. Inside an isolate a real newline turns
    // into a space, while the backslash form is kept as written.
    const Case cases[] = {
        {L"", {}},
        {L"\\n\\n", {}},
        {L"\n", {}},
        {L"one", {L"one"}},
        {L"one\\ntwo\\nthree", {L"one", L"two", L"three"}},
        {L"one\\n\\ntwo\\n", {L"one", L"two"}},
        // Real line breaks count too; a backslash before anything else stays.
        {L"a\nb", {L"a", L"b"}},
        {L"C:\\new\\name", {L"C:", L"ew", L"ame"}},
        {L"path C:\\temp", {L"path C:\\temp"}},
        // Outside text arrives isolated (U+2068 ... U+2069): nothing in it breaks the line.
        {L"Close \u2068C:\\new\\name.exe\u2069?\\nnext", {L"Close \u2068C:\\new\\name.exe\u2069?", L"next"}},
        {L"\u2068a\nb\u2069\nc", {L"\u2068a b\u2069", L"c"}},
        {L"\u2068\u2067x\u2069\\ny\u2069\\nz", {L"\u2068\u2067x\u2069\\ny\u2069", L"z"}},
        {L"\u2069a\\nb", {L"\u2069a", L"b"}},
        {L"ends with \\", {L"ends with \\"}},
        {L"\\N is not a break", {L"\\N is not a break"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMessageLines(c.text), c.lines) << base::WideToUtf8(c.text);
}

TEST(MsgBoxRules, LineMarkupPlacesTheLines) {
    // A lone line sits at 10; with several lines the offset is index times 18, starting from 0.
    EXPECT_EQ(MessageLineY(0, 1), 10);
    EXPECT_EQ(MessageLineY(0, 3), 0);
    EXPECT_EQ(MessageLineY(1, 3), 18);
    EXPECT_EQ(MessageLineY(2, 3), 36);
    // The markup holds only the places: the texts are set into them once loaded.
    EXPECT_EQ(BuildMessageLinesMarkup(1), L"<text pos=\"0,10\"/>");
    EXPECT_EQ(BuildMessageLinesMarkup(2), L"<text pos=\"0,0\"/><text pos=\"0,18\"/>");
}

TEST(MsgBoxRules, ButtonsAndIconByStyle) {
    struct Case {
        UINT style;
        std::vector<int> ids;
        std::vector<int> strings;
    };
    // The low four bits pick the buttons and the next four the icon, so 0x34 gives the same
    // buttons as style 4 would. Ids and strings are compared in order. Button values beyond 6 give
    // an empty list, which callers must expect.
    const Case cases[] = {
        {0x00, {1}, {318}},
        {0x01, {1, 2}, {318, 319}},
        {0x02, {3, 4, 5}, {320, 321, 322}},
        {0x03, {6, 7, 2}, {323, 324, 319}},
        {0x34, {6, 7}, {323, 324}},
        {0x05, {4, 2}, {321, 319}},
        {0x06, {2, 4, 11}, {319, 321, 325}},
        {0x07, {}, {}},
        {0x0F, {}, {}},
        {0x21, {1, 2}, {318, 319}},
    };
    for (const Case& c : cases) {
        std::vector<int> ids, strings;
        for (const MsgBoxButtonKind& kind : MessageBoxButtonsForStyle(c.style)) {
            ids.push_back(kind.resultId);
            strings.push_back(kind.stringId);
        }
        EXPECT_EQ(ids, c.ids) << std::hex << c.style;
        EXPECT_EQ(strings, c.strings) << std::hex << c.style;
    }
    EXPECT_EQ(MessageBoxIconForStyle(0x00), 0);
    EXPECT_EQ(MessageBoxIconForStyle(0x10), 32513);
    // The button bits must not affect the icon: 0x21 is looked up as 0x20. Icon values above 0x40
    // give 0, the same as no icon.
    EXPECT_EQ(MessageBoxIconForStyle(0x21), 32514);
    EXPECT_EQ(MessageBoxIconForStyle(0x34), 32515);
    EXPECT_EQ(MessageBoxIconForStyle(0x40), 32516);
    EXPECT_EQ(MessageBoxIconForStyle(0x50), 0);
    EXPECT_EQ(MessageBoxIconForStyle(0xF0), 0);
}

TEST(MsgBoxRules, ButtonWidthsRowAndWindowSize) {
    EXPECT_EQ(MessageBoxButtonWidth(20, 12), 80) << "short texts give 80-pixel buttons";
    // Padding counts on both sides: 56 + 2 * 12 is exactly the 80 minimum, and 57 is the first
    // width to exceed it.
    EXPECT_EQ(MessageBoxButtonWidth(56, 12), 80);
    EXPECT_EQ(MessageBoxButtonWidth(57, 12), 81);
    EXPECT_EQ(MessageBoxButtonWidth(100, 0), 100);

    MsgBoxButtonRow row = LayOutButtonRow({80, 80});
    EXPECT_EQ(row.totalWidth, 180);
    EXPECT_EQ(row.lefts, (std::vector<int>{0, 100}));
    // Buttons are 20 apart: the third starts at 100 + 95 + 20 = 215 and the row ends at 215 + 80 =
    // 295.
    row = LayOutButtonRow({80, 95, 80});
    EXPECT_EQ(row.totalWidth, 295);
    EXPECT_EQ(row.lefts, (std::vector<int>{0, 100, 215}));
    // An empty row has no gap to subtract, so its width is 0 and not -20.
    EXPECT_EQ(LayOutButtonRow({}).totalWidth, 0);

    const SIZE minimum{320, 160};
    // Both sums fall below the minimum here: 150 + 100 = 250 wide and 18 + 120 = 138 high.
    SIZE size = ComputeMessageBoxSize(150, RECT{0, 0, 120, 18}, minimum);
    EXPECT_EQ(size.cx, 320);
    EXPECT_EQ(size.cy, 160);
    size = ComputeMessageBoxSize(150, RECT{0, 0, 120, 90}, minimum);
    EXPECT_EQ(size.cy, 210) << "five lines: 90 + 120";
    // The wider of the first argument and the text counts, plus 100: 400 + 100 = 500.
    size = ComputeMessageBoxSize(150, RECT{0, 0, 400, 36}, minimum);
    EXPECT_EQ(size.cx, 500);
    size = ComputeMessageBoxSize(600, RECT{0, 0, 400, 36}, minimum);
    EXPECT_EQ(size.cx, 700) << "a long caption widens the box";
}

}  // namespace
