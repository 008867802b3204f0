// The speed-up dialogs' progress bars as the program draws them: the percentage lies inside the
// bar, white over the fill and dark over the track, and nothing of it spills around the bar.
#include <gtest/gtest.h>

#include <string>

#include "common/bitmap_file.h"
#include "ux/dialog_test_support.h"
#include "uxframework/controls/controls.h"
#include "uxframework/skins/skin.h"

using namespace dialog_test;

namespace {

bool NearWhite(unsigned pixel) { return (pixel & 0xFF) > 0xE0 && ((pixel >> 8) & 0xFF) > 0xE0 && (pixel >> 16) > 0xE0; }
bool Dark(unsigned pixel) { return (pixel & 0xFF) < 0x70 && ((pixel >> 8) & 0xFF) < 0x70 && (pixel >> 16) < 0x70; }

class ProgressInLayouts : public ::testing::Test {
protected:
    void SetUp() override { LoadRealTables(); }
};

TEST_F(ProgressInLayouts, ThePercentageFitsInsideTheBarAndReadsOverFillAndTrack) {
    const struct {
        int layout;
        int show;
        int hide;
        int bar;
    } cases[] = {{202, 1, 3, 101}, {203, 227, 226, 234}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        RecordingDialog dialog;
        ASSERT_TRUE(dialog.LoadLayerResource(c.layout));
        ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
        dialog.ShowElement(c.hide, false);
        dialog.ShowElement(c.show, true);
        dialog.SetElementIntAttribute(c.bar, "value", 50);
        Pump();
        const base::MemoryCanvas canvas = RenderView(dialog.GetView());
        SaveCanvasForReview(canvas, L"progress_in_layout_" + std::to_wstring(c.layout));
        const RECT rect = dialog.FindElement(c.bar)->GetRect();
        const int track = UxSkinPool::Get("progressbg")->GetSkinSize().cy;
        ASSERT_GT(track, 0);
        EXPECT_EQ(rect.bottom - rect.top, track) << "the bar is as tall as its track";
        const RECT fill = LayOutProgress(rect, 0, 100, 50, UxSkinPool::Get("progresspos")->GetSkinSize().cy).bar;
        ASSERT_FALSE(::IsRectEmpty(&fill));

        // Around the bar (two rows above and below, four columns to each side; the label above ends
        // there): the dialog's white, nothing of the percentage.
        for (int y = rect.top - 2; y < rect.bottom + 2; ++y) {
            for (int x = rect.left - 4; x < rect.right + 4; ++x) {
                const bool inBar = x >= rect.left && x < rect.right && y >= rect.top && y < rect.top + track;
                if (!inBar) {
                    ASSERT_EQ(Pixel(canvas, x, y), 0xFFFFFFu) << x << "," << y;
                }
            }
        }
        // The text: white on the fill, dark on the track beside it, and the fill and the track
        // hold it whole (no dark text on the fill, where it would not read).
        int whiteOnFill = 0, darkOnFill = 0, darkOnTrack = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const unsigned pixel = Pixel(canvas, x, y);
                const bool onFill = x >= fill.left && x < fill.right && y >= fill.top && y < fill.bottom;
                if (onFill && NearWhite(pixel)) ++whiteOnFill;
                if (onFill && Dark(pixel)) ++darkOnFill;
                if (!onFill && x >= fill.right && Dark(pixel)) ++darkOnTrack;
            }
        }
        EXPECT_GT(whiteOnFill, 5);
        EXPECT_EQ(darkOnFill, 0);
        EXPECT_GT(darkOnTrack, 5);
        ::DestroyWindow(dialog.GetHwnd());
    }
}

}  // namespace
