// The keyboard focus order: wrapping, keys, and the focus mark drawn by the style's focus skin.
#include <gtest/gtest.h>

#include "ux/dialog_test_support.h"
#include "uxframework/host/keyboard_focus.h"
#include "uxframework/skins/skin.h"

using namespace dialog_test;

namespace {

// Checks the focus order in three layers: the index arithmetic, the mapping from keys to steps,
// and the mark painted in a real dialog. UxFocusStepForKey yields a step of 1, -1 or 0, and
// UxWrapFocusIndex applies a step to an index. UxKeyboardFocus moves through a list of element
// ids, and the last test reads pixels of the rendered view to see where its mark lies.
TEST(KeyboardFocus, StepsWrapAtBothEnds) {
    // Current -1 means nothing is focused: a step of 1 gives the first index and -1 the last,
    // where plain arithmetic on 3 entries would give 1. Long steps wrap too: 1 - 5 = -4, which is
    // 0 among 4. An empty order gives -1.
    const struct {
        int current, count, step, expected;
    } cases[] = {
        {0, 3, 1, 1}, {2, 3, 1, 0},  {0, 3, -1, 2}, {1, 3, -1, 0}, {-1, 3, 1, 0},
        {-1, 3, -1, 2}, {5, 3, 1, 0}, {0, 1, 1, 0},  {0, 0, 1, -1}, {1, 4, -5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UxWrapFocusIndex(c.current, c.count, c.step), c.expected)
            << c.current << " of " << c.count << " by " << c.step;
    }
}

TEST(KeyboardFocus, NavigationKeys) {
    EXPECT_EQ(UxFocusStepForKey(VK_TAB, false), 1);
    EXPECT_EQ(UxFocusStepForKey(VK_TAB, true), -1);
    EXPECT_EQ(UxFocusStepForKey(VK_RIGHT, false), 1);
    // Shift reverses Tab but not the arrow keys. A step of 0 marks a key that does not move the
    // focus.
    EXPECT_EQ(UxFocusStepForKey(VK_DOWN, true), 1);
    EXPECT_EQ(UxFocusStepForKey(VK_LEFT, false), -1);
    EXPECT_EQ(UxFocusStepForKey(VK_UP, false), -1);
    EXPECT_EQ(UxFocusStepForKey(VK_RETURN, false), 0);
    EXPECT_EQ(UxFocusStepForKey(VK_SPACE, true), 0);
}

class FocusMark : public ::testing::Test {
protected:
    void SetUp() override { LoadRealTables(); }
};

// A focused element's style names the skin of its mark; the mark lies over what the element and
// (for a container) its children painted; hidden and disabled elements are passed over.
TEST_F(FocusMark, TheFocusSkinDrawsOverTheFocusedElementOnly) {
    ASSERT_TRUE(UxSkinPool::LoadFromXml(
        R"(<skins><button name="b" bg="FFFFFF" border="808080"/><focusrect name="f" color="FF0000" size="2"/></skins>)"));
    ASSERT_TRUE(UxStylePool::LoadFromXml(R"(<style><class name="btn" skin="b" focusskin="f"/>
        <class name="row" crbg="FFFFFF" focusskin="f"/></style>)"));
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(R"(<layer width="300" height="100"><body>
        <button id="11" class="btn" pos="10,10,90,40">One</button>
        <button id="12" class="btn" pos="100,10,180,40">Two</button>
        <button id="13" class="btn" pos="190,10,270,40" show="0">Hidden</button>
        <dlg id="14" class="row" pos="10,50,-10,90"><text crbg="00FF00" pos="0,0,-0,-0">child</text></dlg>
        </body></layer>)"));
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    ::ShowWindow(dialog.GetHwnd(), SW_SHOWNA);
    Pump();
    CUxDialogView& view = dialog.GetView();
    UxKeyboardFocus focus;
    focus.SetOrder(view, {11, 12, 13, 14});
    EXPECT_EQ(focus.Focused(), 0);
    ASSERT_TRUE(focus.Move(view, 1));
    EXPECT_EQ(focus.Focused(), 11);
    base::MemoryCanvas canvas = RenderView(view);
    // Button One starts at x 10, and the mark is 2 wide, so this pixel on its left edge is red
    // with the mark and border grey without it.
    EXPECT_EQ(Pixel(canvas, 10, 25), 0xFF0000u) << "the mark on One";
    EXPECT_EQ(Pixel(canvas, 100, 25), 0x808080u) << "Two keeps its border";

    ASSERT_TRUE(focus.Move(view, 1));
    EXPECT_EQ(focus.Focused(), 12);
    ASSERT_TRUE(focus.Move(view, 1));
    EXPECT_EQ(focus.Focused(), 14) << "the hidden button is passed over";
    canvas = RenderView(view);
    EXPECT_EQ(Pixel(canvas, 10, 25), 0x808080u) << "One lost the mark";
    // The child fills the whole panel, so red at the panel's edge can only have been painted after
    // it. The pixel at x 40 lies inside the mark and still shows the child's green.
    EXPECT_EQ(Pixel(canvas, 10, 70), 0xFF0000u) << "the panel's mark lies over its child";
    EXPECT_EQ(Pixel(canvas, 40, 70), 0x00FF00u);

    dialog.EnableElement(11, false);
    ASSERT_TRUE(focus.Move(view, 1));
    EXPECT_EQ(focus.Focused(), 12) << "the disabled button is passed over, and the order wraps";
    EXPECT_FALSE(focus.FocusOn(view, 99)) << "not in the order";
    EXPECT_EQ(focus.Focused(), 12);
    focus.Clear(view);
    canvas = RenderView(view);
    EXPECT_EQ(Pixel(canvas, 100, 25), 0x808080u);
    ::DestroyWindow(dialog.GetHwnd());
    // The skin and style pools are shared, and this test loaded its own entries into them, so the
    // real tables are loaded again for whatever runs next.
    LoadRealTables();
}

}  // namespace
