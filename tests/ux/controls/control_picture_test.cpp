// Pictures, image buttons, image strips, lines and progress bars drawn into a 32-bit DIB and read
// back; the progress arithmetic as a table.
#include <gtest/gtest.h>

#include "ux/control_test_helpers.h"
#include "ux/skin_test_images.h"
#include "uxframework/controls/controls.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/style.h"

namespace {

using namespace control_test;

// Four 10 x 10 sub-images: red, green, blue, grey (the disabled look).
constexpr unsigned kStripColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
// Pixels read back compare as 0xRRGGBB, with red in the high byte, while the RGB macro puts red in
// the low byte. The value is therefore spelled out: 66 is 0x42, 97 is 0x61 and 144 is 0x90.
constexpr unsigned kDrawnBar = 0x426190;  // RGB(66, 97, 144)

// Gives each picture test the same global state: a skin named "strip" whose bitmap is painted in
// memory, and two style classes for the progress bars. Both pools are shared by the whole process,
// so whatever SetUp loads has to be replaced again in TearDown.
class PictureControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin is declared with a sub-image width but no picture file. Its bitmap is attached
        // at the end of SetUp, so a test that loads other skins must attach one again before
        // painting.
        ASSERT_TRUE(UxSkinPool::LoadFromXml("<skins><imglst name=\"strip\" subwidth=\"10\"/></skins>"));
        ASSERT_TRUE(
            UxStylePool::LoadFromXml("<style>"
                                     "<class name=\"bar\" crtext=\"000000\" crbg=\"FFFF00\" font=\"0A04\"/>"
                                     "<class name=\"plainbar\" crtext=\"000000\"/>"
                                     "</style>"));
        // The column picks the colour: x / 10 turns columns 0 to 9 into entry 0 and, for example,
        // column 27 into entry 2, blue. A pixel's colour thus tells which sub-image was drawn.
        strip_.Reset(skin_test::BitmapFromBmp(skin_test::MakeBmp(
            40, 10, 24, skin_test::Fill(40, 10, [](int x, int) { return 0xFF000000u | kStripColors[x / 10]; }))));
        ASSERT_TRUE(strip_);
        auto* skin = dynamic_cast<CUxImageSkin*>(UxSkinPool::Get("strip"));
        ASSERT_NE(skin, nullptr);
        // The skin is handed the raw handle while strip_ remains its owner. As a fixture member,
        // strip_ outlives the test body and TearDown, so the handle stays valid until the skin
        // pool has been reloaded.
        skin->Images().SetBitmap(strip_.Get());
    }
    void TearDown() override {
        // Reloads the program's own styles, or an empty set where that resource cannot be loaded,
        // so the classes defined here do not reach later tests.
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
        if (!UxSkinPool::Load(100)) UxSkinPool::LoadFromXml("<skins/>");
    }

    base::UniqueBitmap strip_;
};

// The position names only the left and top edge, so the size has to come from the skin: 5 + 10
// gives the right and bottom edge at 15. The text inside the element must not add to the size or
// be painted.
TEST_F(PictureControlTest, PictureTakesTheSkinSizeAndShowsItsSubImage) {
    CUxImageWnd picture;
    LoadXml(picture, "<img skin=\"strip\" sub=\"2\" pos=\"5,5\">ignored text</img>");
    Place(picture, 0, 0, 100, 100);
    const RECT expected{5, 5, 15, 15};
    EXPECT_TRUE(::EqualRect(&picture.GetRect(), &expected));
    EXPECT_FALSE(picture.NeedRedrawOnStateChange()) << "a picture without a style follows the style rule";

    base::MemoryCanvas canvas = WhiteCanvas(30, 30);
    picture.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(PixelAt(canvas, 5, 5), kStripColors[2]);
    // The right and bottom edges are exclusive, so 14 is the last column and row of the picture.
    // Checking both corners shows that the sub-image fills the rectangle.
    EXPECT_EQ(PixelAt(canvas, 14, 14), kStripColors[2]);
    // One 10 x 10 sub-image is exactly 100 pixels; a larger count would mean that text or a
    // neighbouring sub-image was painted too.
    EXPECT_EQ(Count(canvas, RECT{0, 0, 30, 30}, NotWhite), 100) << "only the sub-image, no text";

    // A skin name that is not in the pool leaves the element without a skin, and painting it must
    // simply leave the canvas white.
    CUxImageWnd unknown;
    LoadXml(unknown, "<img skin=\"nosuchskin\" pos=\"0,0\"/>");
    EXPECT_EQ(unknown.GetImageSkin(), nullptr);
    base::MemoryCanvas empty = WhiteCanvas(30, 30);
    unknown.RedrawRegion(empty.Dc(), nullptr);
    EXPECT_EQ(Count(empty, RECT{0, 0, 30, 30}, NotWhite), 0);
}

// The layout asks for sub-image 2, yet the button without any state shows sub-image 0: for this
// control the state chooses the picture, not the attribute. Hover gives 1, pressed 2 and disabled
// 3, whatever else is set with it.
TEST_F(PictureControlTest, ImageButtonShowsTheStateAndDisabledWinsOverHover) {
    CUxImageBtnWnd button;
    LoadXml(button, "<imgbtn skin=\"strip\" sub=\"2\" pos=\"0,0\"/>");
    Place(button, 0, 0, 100, 100);
    EXPECT_TRUE(button.IsClass("imgbtn"));
    EXPECT_FALSE(button.IsClass("img"));
    EXPECT_TRUE(button.NeedRedrawOnStateChange());

    const struct {
        UINT state;
        unsigned color;
    } cases[] = {
        {0, kStripColors[0]},
        {UX_STATE_HOVER, kStripColors[1]},
        {UX_STATE_HOVER | UX_STATE_PRESSED, kStripColors[2]},
        {UX_STATE_DISABLED | UX_STATE_HOVER, kStripColors[3]},
        {UX_STATE_DISABLED | UX_STATE_HOVER | UX_STATE_PRESSED, kStripColors[3]},
    };
    for (const auto& c : cases) {
        // The first argument sets bits and the second clears them, so passing the complement
        // leaves exactly the row's state. Without it the hover bit of one row would still be set
        // in the next.
        button.ModifyState(c.state, ~c.state);
        base::MemoryCanvas canvas = WhiteCanvas(20, 20);
        button.RedrawRegion(canvas.Dc(), nullptr);
        EXPECT_EQ(PixelAt(canvas, 5, 5), c.color) << "state " << c.state;
        // The button covers columns 0 to 9, so column 10 is the first one outside it and has to
        // stay white.
        EXPECT_EQ(PixelAt(canvas, 10, 5), 0xFFFFFFu) << "one sub-image wide";
    }
}

// Checks how the numbered entries are filled from the two lists and then drawn from left to right.
// "junk" has no equals sign and "=x" has no key, so neither creates an entry, and the capitals in
// SUBLIST do not keep that attribute from being read.
TEST_F(PictureControlTest, ImageStripDrawsItsEntriesSideBySide) {
    CUxImageListHWnd row;
    // The lists come before the count: loading applies them again once the count is known.
    LoadXml(row,
            "<imglisth skin=\"strip\" skinlist=\"skin0=strip,skin2=strip,junk,=x\" SUBLIST=\"sub0=1,sub2=3\" "
            "imagecount=\"3\" pos=\"0,0\"/>");
    ASSERT_EQ(row.GetImageCount(), 3);
    // Neither list names entry 1, so it keeps its defaults: no skin and sub-image -1.
    EXPECT_EQ(row.GetSkinAt(1), nullptr);
    EXPECT_EQ(row.GetSubAt(1), -1);
    EXPECT_EQ(row.GetSubAt(2), 3);
    Place(row, 0, 0, 100, 100);
    base::MemoryCanvas canvas = WhiteCanvas(40, 12);
    row.RedrawRegion(canvas.Dc(), nullptr);
    // Entry 0 draws green in columns 0 to 9. Entry 1 has no skin and adds no width, so entry 2
    // follows at once with grey in columns 10 to 19, and column 22 is past the end.
    EXPECT_EQ(PixelAt(canvas, 2, 2), kStripColors[1]);
    EXPECT_EQ(PixelAt(canvas, 12, 2), kStripColors[3]) << "an entry without a skin takes no room";
    EXPECT_EQ(PixelAt(canvas, 22, 2), 0xFFFFFFu);

    CUxImageListHWnd huge;
    LoadXml(huge, "<imglisth imagecount=\"2000000000\"/>");
    EXPECT_LE(huge.GetImageCount(), 256) << "a layout cannot make the strip loop for ever";

    // Splitting at the commas gives six pieces. The empty one, "=c" without a key and "d" without
    // an equals sign are dropped. Only the first equals sign separates key from value, so "b=x=y"
    // keeps "x=y", and "e=" is kept with an empty value.
    const auto pairs = ParseImageListPairs("a=1,,b=x=y,=c,d,e=");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>("a", "1")));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>("b", "x=y")));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>("e", "")));
}

TEST_F(PictureControlTest, LineRunsCornerToCornerInTheBackgroundColour) {
    CUxLine across;
    LoadXml(across, "<hr crbg=\"FF0000\" pos=\"10,20,90,20\"/>");
    Place(across, 0, 0, 100, 100);
    CUxLine down;
    LoadXml(down, "<hr crbg=\"0000FF\" size=\"3\" style=\"dot\" pos=\"50,30,50,80\"/>");
    Place(down, 0, 0, 100, 100);
    EXPECT_EQ(down.GetPenWidth(), 3);
    EXPECT_EQ(down.GetPenStyle(), PS_DOT);
    // An unknown style name is refused with a negative result, and the pen style set earlier stays
    // in force.
    EXPECT_LT(down.SetAttribute("style", "wavy", false), 0);
    EXPECT_EQ(down.GetPenStyle(), PS_DOT);

    base::MemoryCanvas canvas = WhiteCanvas(100, 100);
    across.RedrawRegion(canvas.Dc(), nullptr);
    down.RedrawRegion(canvas.Dc(), nullptr);
    // The end point is not drawn: from x = 10 to x = 90 the line covers columns 10 to 89, which is
    // 80 pixels, and the checks below find white on both sides.
    EXPECT_EQ(Count(canvas, RECT{10, 20, 90, 21}, [](unsigned p) { return p == 0xFF0000u; }), 80);
    EXPECT_EQ(PixelAt(canvas, 9, 20), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(canvas, 90, 20), 0xFFFFFFu);
    // The line is 50 rows long, so a pen one pixel wide could colour 50 pixels at most. More than
    // 50 shows that the size attribute reached the pen.
    EXPECT_GT(Count(canvas, RECT{48, 30, 53, 80}, [](unsigned p) { return p == 0x0000FFu; }), 50);
}

// Checks the arithmetic alone, without an element or a canvas. The fill lies 2 pixels inside the
// rectangle, so the width of 104 leaves 100 and each percent is one pixel: 37 % ends at 2 + 37 =
// 39.
TEST(ProgressLayout, RangeValuePercentAndBar) {
    const RECT rect{0, 0, 104, 20};
    // A skin height of -1 lets the bar use the full inner height, 2 to 18; a height of 8 is
    // centred in 20, from 6 to 14. At 0 % the bar is an all-zero rectangle, not a thin one at the
    // left edge. In an empty range the value is not clamped, so 70 stays 70.
    const struct {
        UINT minimum, maximum, value;
        int skinHeight;
        UINT wantMin, wantMax, wantValue;
        int percent;
        RECT bar;
    } cases[] = {
        {0, 100, 150, -1, 0, 100, 100, 100, {2, 2, 102, 18}},  // clamped to the maximum
        {20, 10, 15, -1, 10, 20, 15, 50, {2, 2, 52, 18}},      // reversed range swapped
        {50, 50, 70, -1, 50, 50, 70, 0, {0, 0, 0, 0}},         // empty range: 0 %, nothing filled
        {0, 100, 37, -1, 0, 100, 37, 37, {2, 2, 39, 18}},      //
        {0, 100, 29, -1, 0, 100, 29, 29, {2, 2, 31, 18}},      // no rounding down to 28 %
        {10, 20, 5, -1, 10, 20, 10, 0, {0, 0, 0, 0}},          // clamped to the minimum
        {0, 0xFFFFFFFFu, 0x80000000u, -1, 0, 0xFFFFFFFFu, 0x80000000u, 50, {2, 2, 52, 18}},  // no overflow
        {0, 100, 50, 8, 0, 100, 50, 50, {2, 6, 52, 14}},                                     // position skin centred
    };
    for (const auto& c : cases) {
        const UxProgressLayout layout = LayOutProgress(rect, c.minimum, c.maximum, c.value, c.skinHeight);
        EXPECT_EQ(layout.minimum, c.wantMin) << c.minimum << ".." << c.maximum << " @" << c.value;
        EXPECT_EQ(layout.maximum, c.wantMax) << c.minimum << ".." << c.maximum << " @" << c.value;
        EXPECT_EQ(layout.value, c.wantValue) << c.minimum << ".." << c.maximum << " @" << c.value;
        EXPECT_EQ(layout.percent, c.percent) << c.minimum << ".." << c.maximum << " @" << c.value;
        EXPECT_TRUE(::EqualRect(&layout.bar, &c.bar))
            << c.minimum << ".." << c.maximum << " @" << c.value << ": " << layout.bar.left << "," << layout.bar.top
            << "," << layout.bar.right << "," << layout.bar.bottom;
    }
}

// Reads the range back after a paint, so the corrected numbers must be held by the element itself.
// For the reversed range, 15 lies halfway between 10 and 20, and the fill ends at 2 + 50 = 52.
TEST_F(PictureControlTest, ProgressPaintingKeepsTheRangeInTheElement) {
    const struct {
        const char* xml;
        UINT minimum, maximum, value;
        int filledRight;  // first column right of the drawn fill
    } cases[] = {
        {"<progress class=\"plainbar\" min=\"0\" max=\"100\" value=\"150\" pos=\"0,0,104,20\"/>", 0, 100, 100, 102},
        {"<progress class=\"plainbar\" min=\"20\" max=\"10\" value=\"15\" pos=\"0,0,104,20\"/>", 10, 20, 15, 52},
        {"<progress class=\"plainbar\" min=\"7\" max=\"7\" value=\"9\" pos=\"0,0,104,20\"/>", 7, 7, 9, 2},
    };
    for (const auto& c : cases) {
        CUxProgress bar;
        LoadXml(bar, c.xml);
        Place(bar, 0, 0, 200, 100);
        base::MemoryCanvas canvas = WhiteCanvas(110, 24);
        bar.RedrawRegion(canvas.Dc(), nullptr);
        EXPECT_EQ(bar.GetMinimum(), c.minimum) << c.xml;
        EXPECT_EQ(bar.GetMaximum(), c.maximum) << c.xml;
        EXPECT_EQ(bar.GetValue(), c.value) << c.xml;
        const int fill = Count(canvas, RECT{0, 8, 110, 9}, [](unsigned p) { return p == kDrawnBar; });
        // The fill's border has another colour, so up to two columns at each end do not count. For
        // the empty range the expected number is 2 - 4 = -2, and a count of 0 still lies within
        // the tolerance of 2.
        EXPECT_NEAR(fill, c.filledRight - 2 - 2, 2) << c.xml << " (inside the fill's border)";
        // With nothing filled, filledRight is 2 and the column to read would be -1, outside the
        // canvas.
        if (c.filledRight > 4) {
            EXPECT_EQ(PixelAt(canvas, c.filledRight - 3, 10), kDrawnBar) << c.xml;
        }
        EXPECT_NE(PixelAt(canvas, c.filledRight + 1, 10), kDrawnBar) << c.xml;
    }
}

TEST_F(PictureControlTest, PercentageOverTheFilledPartIsDrawnInTheInverseColours) {
    CUxProgress bar;
    // A large bold font so that "37%" straddles the end of the fill.
    LoadXml(bar, "<progress class=\"bar\" min=\"0\" max=\"100\" value=\"37\" showpercent=\"1\" pos=\"0,0,100,30\"/>");
    Place(bar, 0, 0, 200, 100);
    base::MemoryCanvas canvas = WhiteCanvas(100, 30);
    // An unusual text colour is put into the canvas beforehand, so the check at the end can tell a
    // restored colour from one that painting left behind.
    const COLORREF textBefore = ::SetTextColor(canvas.Dc(), RGB(1, 2, 3));
    (void)textBefore;
    bar.RedrawRegion(canvas.Dc(), nullptr);
    SaveCanvasForReview(canvas, L"control_progress_37");

    // The inner width is 100 - 4 = 96. Integer division turns 3552 / 100 into 35, and the left
    // inset of 2 makes it 37.
    const int fillEnd = 2 + 96 * 37 / 100;  // 37
    ASSERT_EQ(PixelAt(canvas, fillEnd - 2, 3), kDrawnBar) << "inside the fill's border";
    ASSERT_NE(PixelAt(canvas, fillEnd + 1, 3), kDrawnBar);
    // Ranges are used instead of one exact colour because smoothed glyph edges mix the text colour
    // with what lies beneath.
    auto yellowish = [](unsigned p) { return Red(p) > 170 && Green(p) > 170 && Blue(p) < 110; };
    const RECT filled{2, 3, fillEnd, 27};
    const RECT rest{fillEnd, 3, 98, 27};
    EXPECT_GT(Count(canvas, filled, yellowish), 4) << "the text over the fill is in the background colour";
    EXPECT_EQ(Count(canvas, filled, Dark), 0) << "no text-coloured pixels over the fill";
    EXPECT_GT(Count(canvas, rest, Dark), 4) << "the rest of the text is in the text colour";
    // Pure yellow is left out here because it is the element's own background past the fill; only
    // blended yellow could come from inverse text.
    EXPECT_EQ(Count(canvas, rest,
                    [](unsigned p) { return Blue(p) < 110 && Red(p) > 170 && Green(p) > 170 && p != 0xFFFF00u; }),
              0)
        << "no inverse text past the fill";

    EXPECT_EQ(::GetTextColor(canvas.Dc()), RGB(1, 2, 3)) << "the text colour comes back";
    // GetClipRgn needs an existing region to copy into, hence the empty one. It returns 0 if the
    // canvas has no clip region, 1 if it has one and -1 on failure.
    base::UniqueRegion clip(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(::GetClipRgn(canvas.Dc(), clip.Get()), 0) << "no clip region is left behind";
}

// Without a right and bottom edge in the position, the two dimensions come from different sources:
// the height from the background skin's 10 pixels and the width from the text.
TEST_F(PictureControlTest, ProgressHeightComesFromTheBackgroundSkin) {
    CUxProgress bar;
    LoadXml(bar, "<progress bgskin=\"strip\" posskin=\"strip\" pos=\"0,0\">wide text for the width</progress>");
    Place(bar, 0, 0, 300, 100);
    EXPECT_EQ(bar.GetRect().bottom - bar.GetRect().top, 10);
    EXPECT_GT(bar.GetRect().right - bar.GetRect().left, 40) << "the width is the text's";
}

}  // namespace
