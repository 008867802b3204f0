// Pieces shared by the element, container and control tests: elements loaded from XML text, an
// element placed at a rectangle, rectangle comparison and white DIB canvases.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "uxframework/elements/window.h"
#include "uxframework/resources/diagnostics.h"

namespace ux_test {

// Loads `element` from the root of `xml`; a fixture that does not parse fails the test.
inline bool LoadXml(CUxWindow& element, const char* xml) {
    TiXmlDocument document;
    document.Parse(xml, nullptr, TIXML_ENCODING_UTF8);
    if (document.Error() || !document.RootElement()) {
        ADD_FAILURE() << "test XML does not parse: " << xml;
        return false;
    }
    return element.Load(*document.RootElement());
}

// Places the element at (x, y) with size (cx, cy), as WM_WINDOWPOSCHANGED from its container does.
inline void Place(CUxWindow& element, int x, int y, int cx, int cy) {
    WINDOWPOS pos{nullptr, nullptr, x, y, cx, cy, 0};
    CUxWindow::SendElementMessage(&element, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

inline RECT Rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

inline ::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
    if (::EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << ")-(" << actual.right << ","
                                         << actual.bottom << ") instead of (" << expected.left << "," << expected.top
                                         << ")-(" << expected.right << "," << expected.bottom << ")";
}

// A 32-bit DIB of that size painted white.
inline base::MemoryCanvas WhiteCanvas(int width, int height) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    EXPECT_TRUE(canvas);
    RECT all{0, 0, width, height};
    ::FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    return canvas;
}

// Collects the framework's diagnostic lines while it lives (the application's log stands behind
// the sink in the program).
class DiagnosticLines {
public:
    DiagnosticLines() {
        Lines().clear();
        UxSetDiagnosticSink(&Collect);
    }
    ~DiagnosticLines() { UxSetDiagnosticSink(nullptr); }
    DiagnosticLines(const DiagnosticLines&) = delete;
    DiagnosticLines& operator=(const DiagnosticLines&) = delete;

    const std::vector<std::wstring>& Get() const { return Lines(); }
    // Whether one line holds `part`; the lines are printed when none does.
    ::testing::AssertionResult Has(std::wstring_view part) const {
        for (const std::wstring& line : Lines()) {
            if (line.find(part) != std::wstring::npos) return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        result << "no diagnostic line holds \"" << base::WideToUtf8(part) << "\"; the lines:";
        for (const std::wstring& line : Lines()) result << "\n  " << base::WideToUtf8(line);
        return result;
    }

private:
    static std::vector<std::wstring>& Lines() {
        static std::vector<std::wstring> lines;
        return lines;
    }
    static void Collect(const wchar_t* line) { Lines().push_back(line); }
};

}  // namespace ux_test
