#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "common/bitmap_file.h"

namespace {

base::MemoryCanvas DrawWithTahoma(const wchar_t* text, int width, int height) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    RECT all{0, 0, width, height};
    base::UniqueBrush white(::CreateSolidBrush(RGB(255, 255, 255)));
    ::FillRect(canvas.Dc(), &all, white.Get());
    base::UniqueFont font(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                        DEFAULT_PITCH, L"Tahoma"));
    base::SelectGuard selected(canvas.Dc(), font.Get());
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    ::SetTextColor(canvas.Dc(), RGB(0, 0, 0));
    RECT box{4, 4, width - 4, height - 4};
    ::DrawTextW(canvas.Dc(), text, -1, &box, DT_LEFT | DT_TOP | DT_NOPREFIX);
    ::GdiFlush();
    return canvas;
}

bool SamePixels(const base::MemoryCanvas& a, const base::MemoryCanvas& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

}  // namespace

// The resources hold Chinese texts drawn with "Tahoma"; the platform must find CJK glyphs for it
// (on Windows by font linking; in the test prefix through a font link to WenQuanYi). Two different
// characters drawn as the same "missing glyph" box would look identical.
TEST(FontFallback, TahomaDrawsChineseCharacters) {
    const base::MemoryCanvas first = DrawWithTahoma(L"\u5185", 24, 24);   // 内
    const base::MemoryCanvas second = DrawWithTahoma(L"\u5B58", 24, 24);  // 存
    EXPECT_FALSE(SamePixels(first, second));

    base::MemoryCanvas sample = DrawWithTahoma(L"Tahoma 12: \u5185\u5B58\u4F18\u5316 Memory 123", 240, 24);
    EXPECT_FALSE(SaveCanvasForReview(sample, L"font_fallback").empty());
}
