// Outside text (titles, names, paths) made safe to show: wrapped in a bidi isolate, with the
// controls that could reorder it or reach out of the isolate replaced, and kept on one line.
#include <gtest/gtest.h>

#include <string>

#include "base/strings.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/outside_text.h"

namespace {

// Compares literal strings with what UxOutsideText and UxWithoutIsolates return; no window is
// involved. This helper builds the expected wrapped form, so the rows spell out only what stands
// between the two marks.
std::wstring Isolated(const std::wstring& inner) { return L"\u2068" + inner + L"\u2069"; }

TEST(OutsideText, IsIsolatedWithoutDirectionalControlsOrLineBreaks) {
    const struct {
        const wchar_t* what;
        std::wstring text;
        // Each replaced control becomes exactly one U+FFFD and each line-break character one
        // space, so "a\r\nb" gets two spaces. Empty text is the exception to the wrapping: it gets
        // no marks at all.
        std::wstring shown;
    } cases[] = {
        {L"empty stays empty", L"", L""},
        {L"markers, mnemonics and markup are plain characters", L"h%str7%x&y<b>.exe", Isolated(L"h%str7%x&y<b>.exe")},
        {L"an override would read gnp.exe as exe.png", L"photo\u202Egnp.exe", Isolated(L"photo\uFFFDgnp.exe")},
        {L"every embedding and override", L"\u202Aa\u202Bb\u202Cc\u202Dd\u202E",
         Isolated(L"\uFFFDa\uFFFDb\uFFFDc\uFFFDd\uFFFD")},
        {L"an isolate end cannot close the wrapper early", L"\u2069\u202Eevil", Isolated(L"\uFFFD\uFFFDevil")},
        {L"every isolate", L"\u2066a\u2067b\u2068c\u2069", Isolated(L"\uFFFDa\uFFFDb\uFFFDc\uFFFD")},
        {L"line breaks become spaces", L"a\r\nb\u0085c\u2028d\u2029e\x0B\x0C", Isolated(L"a  b c d e  ")},
        {L"right-to-left letters and marks stay", L"\u05E9\u05DC\u05D5\u05DD\u200F.txt\u200E",
         Isolated(L"\u05E9\u05DC\u05D5\u05DD\u200F.txt\u200E")},
        {L"the backslash-n of the message texts is two characters", L"a\\nb", Isolated(L"a\\nb")},
    };
    for (const auto& c : cases) EXPECT_EQ(UxOutsideText(c.text), c.shown) << base::WideToUtf8(c.what);
}

TEST(OutsideText, IsolateMarksCanBeLeftOutForDrawing) {
    // Nested marks go as well, and all four kinds, U+2066 to U+2069, are removed without leaving a
    // replacement character.
    EXPECT_EQ(UxWithoutIsolates(L"Close \u2068a\u2066b\u2067c\u2069\u2069?"), L"Close abc?");
    // The embedding U+202A and the mark U+200F are not isolates, so they pass through unchanged.
    EXPECT_EQ(UxWithoutIsolates(L"\u202A\u200Fx"), L"\u202A\u200Fx") << "other controls stay";
}

}  // namespace
