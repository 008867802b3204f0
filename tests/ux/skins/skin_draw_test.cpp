// The seven skin kinds drawn into a 32-bit DIB section and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "tinyxml.h"
#include "ux/skin_test_images.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin.h"

namespace {

using skin_test::At;
using skin_test::Canvas;
using skin_test::Fill;
using skin_test::MakeBmp;
using skin_test::Pixels;

// Colours without an alpha byte, in the form At returns, so they compare directly with a pixel
// read back. As source pixels they go into 24-bit bitmaps; the 32-bit ones spell out 0xAARRGGBB.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF;

// The guard owns the bitmap, while a skin is handed the bare handle through SetBitmap. Keep the
// guard in a local variable for as long as the skin draws.
base::UniqueBitmap Bitmap(int width, int height, int bits, const Pixels& pixels) {
    return base::UniqueBitmap(skin_test::BitmapFromBmp(MakeBmp(width, height, bits, pixels)));
}

// Compares red, green and blue one by one; each may differ by up to `tolerance`, the limit
// included, and bits 24 to 31 are not looked at. With a tolerance of 12, 0x808080 accepts 0x8C8C8C
// (140 against 128) but refuses 0x8D8080.
bool Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        // Both channels become int before the subtraction, because an unsigned difference such as
        // 0x10 - 0x20 would wrap round to a huge number.
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// Loads a skin from one XML element, as the skin pool does.
std::unique_ptr<CUxSkinBase> LoadSkin(const char* xml) {
    // The element belongs to this document and goes away with it on return, so a skin has to take
    // what it needs while Load runs.
    TiXmlDocument document;
    document.Parse(xml);
    const TiXmlElement* element = document.RootElement();
    // Null comes back both for text without a root element and for a tag that CreateSkin does not
    // know. Tests that dereference the result directly rely on their XML being right.
    if (!element) return nullptr;
    std::unique_ptr<CUxSkinBase> skin = CreateSkin(element->Value());
    // The outcome of Load is not looked at: a skin with a refused attribute value is still
    // returned, which the mode=shiny case further down depends on.
    if (skin) skin->Load(*element);
    return skin;
}

// Red, green and blue sub-images of 21 x 21, as "closebtn2" over a 63-pixel bitmap.
Pixels ThreeStates(int subWidth, int width, int height) {
    // The colour follows from x / subWidth. With 21 and a width of 63, columns 0 to 20 are red, 21
    // to 41 green and 42 to 62 blue; the remainder keeps the index inside the array for wider
    // pictures. Alpha is FF throughout, so the same list serves 24-bit bitmaps and PNG files.
    return Fill(width, height, [=](int x, int) {
        static const std::uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        return colors[(x / subWidth) % 3];
    });
}

TEST(SkinKinds, FactoryKnowsTheSevenTags) {
    for (const char* tag : {"imglst", "imgframe", "button", "imghorzex", "gradation", "png", "focusrect"}) {
        const auto skin = CreateSkin(tag);
        ASSERT_NE(skin, nullptr) << tag;
        EXPECT_STREQ(skin->GetClassName(), tag);
        EXPECT_TRUE(skin->IsClass(tag));
        EXPECT_FALSE(skin->IsClass("skin"));
    }
    // Tags are matched whole and with their case: a prefix, capitals or a near miss give null, not
    // some default skin.
    for (const char* tag : {"", "img", "IMGLST", "imglist", "style"}) EXPECT_EQ(CreateSkin(tag), nullptr) << tag;
}

// The same attribute can be known to one kind and refused by another: "left" is taken by imgframe
// but not by imglst, and imghorzex takes "left" but not "top". A known attribute is refused too
// when its value is not one of the listed words, as with "Alpha" or "diagonal".
TEST(SkinKinds, AttributeVocabulary) {
    struct Case {
        const char* kind;
        const char* name;
        const char* value;
        bool accepted;
    } cases[] = {
        {"imglst", "subwidth", "21", true},
        {"imglst", "mode", "mask", true},
        {"imglst", "mode", "alpha", true},
        {"imglst", "mode", "none", true},
        {"imglst", "mode", "Alpha", false},
        {"imglst", "maskcolor", "00FF00", true},
        {"imglst", "src", "0", true},
        {"imglst", "left", "3", false},
        {"imgframe", "left", "1", true},
        {"imgframe", "top", "1", true},
        {"imgframe", "crbg", "FFFFFF", true},
        {"imgframe", "part", "middle", true},
        {"imgframe", "part", "sides", false},
        {"imgframe", "mode", "mask", true},
        {"imgframe", "subwidth", "4", true},
        {"imghorzex", "left", "5", true},
        {"imghorzex", "top", "5", false},
        {"imghorzex", "maskcolor", "FF00FF", true},
        {"button", "bg", "EEEEEE", true},
        {"button", "border", "707070", true},
        {"button", "bgup", "EEEEEE", true},
        {"button", "bguphover", "EEEEEE", true},
        {"button", "bguppush", "CECECE", true},
        {"button", "bgdown", "D6D6D6", true},
        {"button", "bgdownhover", "E0E0E0", true},
        {"button", "bgdownpush", "C0C0C0", true},
        {"button", "crbg", "C0C0C0", false},
        {"gradation", "from", "000000", true},
        {"gradation", "to", "FFFFFF", true},
        {"gradation", "direction", "vert", true},
        {"gradation", "direction", "horz", true},
        {"gradation", "direction", "diagonal", false},
        {"gradation", "size", "10", true},
        {"png", "src", "7", true},
        {"png", "subwidth", "43", true},
        {"png", "mode", "alpha", false},
        {"png", "name", "closebtn", false},
        {"focusrect", "color", "7FAEE0", true},
        {"focusrect", "size", "2", true},
        {"focusrect", "inset", "1", true},
        {"focusrect", "style", "dot", true},
        {"focusrect", "style", "wavy", false},
        {"focusrect", "crbg", "FFFFFF", false},
    };
    for (const Case& c : cases) {
        // A new skin for each row, so that no result depends on what an earlier row has set.
        auto skin = CreateSkin(c.kind);
        const int result = skin->SetAttribute(c.name, c.value, true);
        // A negative result means refused; zero and above count as accepted, and the exact number
        // is not checked.
        EXPECT_EQ(result >= 0, c.accepted) << c.kind << " " << c.name << "=" << c.value;
    }
}

// Without a sub-image width there is one picture for every state, so the skin reports that it
// ignores the state; setting "subwidth" changes that for imglst, imgframe and png. The stretching
// kinds report a width of 0 although their bitmap is 63 wide, since their width follows the
// rectangle they are drawn in.
TEST(SkinKinds, SizesAndStateDependence) {
    base::UniqueBitmap strip = Bitmap(63, 21, 24, ThreeStates(21, 63, 21));
    CUxImageSkin list;
    list.Images().SetBitmap(strip.Get());
    EXPECT_EQ(list.GetSkinSize().cx, 63);
    EXPECT_EQ(list.GetSkinSize().cy, 21);
    EXPECT_TRUE(list.IgnoreState());
    list.SetAttribute("subwidth", "21", true);
    EXPECT_EQ(list.GetSkinSize().cx, 21);
    EXPECT_FALSE(list.IgnoreState());

    CUxSkinImgHorzExtend extend;
    extend.Images().SetBitmap(strip.Get());
    EXPECT_EQ(extend.GetSkinSize().cx, 0);
    EXPECT_EQ(extend.GetSkinSize().cy, 21);
    EXPECT_TRUE(extend.IgnoreState());

    CUxSkinImgFrame frame;
    frame.Images().SetBitmap(strip.Get());
    EXPECT_EQ(frame.GetSkinSize().cx, 0);
    EXPECT_TRUE(frame.IgnoreState());
    frame.SetAttribute("subwidth", "21", true);
    EXPECT_FALSE(frame.IgnoreState());

    // A button has no sub-images and still depends on the state, through its colours; a gradation
    // has a single look.
    EXPECT_FALSE(CreateSkin("button")->IgnoreState());
    EXPECT_TRUE(CreateSkin("gradation")->IgnoreState());
    const auto png = CreateSkin("png");
    EXPECT_EQ(png->GetSkinSize().cx, 0);  // no image
    EXPECT_TRUE(png->IgnoreState());
    // There is still no image here, so the answer comes from the attribute alone.
    png->SetAttribute("subwidth", "43", true);
    EXPECT_FALSE(png->IgnoreState());
}

TEST(ImageListSkin, DrawsOneSubImageUnscaledAtTheTopLeft) {
    base::UniqueBitmap strip = Bitmap(63, 21, 24, ThreeStates(21, 63, 21));
    CUxImageSkin closeButton;
    closeButton.Images().SetBitmap(strip.Get());
    closeButton.SetAttribute("subwidth", "21", true);

    base::MemoryCanvas canvas = Canvas(80, 30, kWhite);
    // Sub-image 1 is copied from (5, 5) at its full 21 x 21 pixels and covers 5 to 25 both ways,
    // although the rectangle ends at 10.
    closeButton.Draw(canvas.Dc(), RECT{5, 5, 10, 10}, 1);  // the rectangle's size does not matter
    EXPECT_EQ(At(canvas, 4, 5), kWhite);
    EXPECT_EQ(At(canvas, 5, 5), kGreen);  // sub-image 1 starts at x = 21 of the bitmap
    EXPECT_EQ(At(canvas, 25, 25), kGreen);
    EXPECT_EQ(At(canvas, 26, 5), kWhite);
    EXPECT_EQ(At(canvas, 5, 26), kWhite);

    // -1 is the whole strip; an index past the strip draws nothing.
    base::MemoryCanvas whole = Canvas(80, 30, kWhite);
    closeButton.Draw(whole.Dc(), RECT{0, 0, 1, 1}, -1);
    EXPECT_EQ(At(whole, 0, 0), kRed);
    EXPECT_EQ(At(whole, 21, 0), kGreen);
    EXPECT_EQ(At(whole, 62, 20), kBlue);
    EXPECT_EQ(At(whole, 63, 0), kWhite);
    base::MemoryCanvas past = Canvas(80, 30, kWhite);
    // State 3 would begin at 3 * 21 = 63, which is the width of the strip, so there is nothing
    // left to copy.
    closeButton.Draw(past.Dc(), RECT{0, 0, 80, 30}, 3);
    EXPECT_EQ(At(past, 0, 0), kWhite);

    // Without a sub-image width only -1 draws.
    CUxImageSkin single;
    single.Images().SetBitmap(strip.Get());
    base::MemoryCanvas none = Canvas(80, 30, kWhite);
    // Both states go onto one canvas, which must still be blank afterwards. State 0 is not taken
    // for the whole picture here, unlike in the png kind, which draws all of it for any state when
    // it has no sub-image width.
    single.Draw(none.Dc(), RECT{0, 0, 80, 30}, 1);
    single.Draw(none.Dc(), RECT{0, 0, 80, 30}, 0);
    EXPECT_EQ(At(none, 0, 0), kWhite);
    EXPECT_EQ(At(none, 30, 10), kWhite);
}

TEST(ImageListSkin, MaskModeLeavesMaskColouredPixelsAlone) {
    base::UniqueBitmap bitmap = Bitmap(4, 1, 24, {kMagenta, kRed, kMagenta, kBlue});
    CUxImageSkin skin;
    skin.Images().SetBitmap(bitmap.Get());
    // No "maskcolor" is set, so magenta is the default key. Drawn from x = 1, the four pixels land
    // on columns 1 to 4: left out, red, left out, blue.
    skin.SetAttribute("mode", "mask", true);
    base::MemoryCanvas canvas = Canvas(6, 2, 0x808080);
    skin.Draw(canvas.Dc(), RECT{1, 0, 6, 2}, -1);
    EXPECT_EQ(At(canvas, 1, 0), 0x808080u);
    EXPECT_EQ(At(canvas, 2, 0), kRed);
    EXPECT_EQ(At(canvas, 3, 0), 0x808080u);
    EXPECT_EQ(At(canvas, 4, 0), kBlue);
    EXPECT_EQ(At(canvas, 1, 1), 0x808080u);
    // The DC's colours come back as they were.
    EXPECT_EQ(::GetBkColor(canvas.Dc()), RGB(255, 255, 255));
    // White behind black text is what a new DC starts with. A skin that changed these colours and
    // left them so would alter whatever its caller draws next.
    EXPECT_EQ(::GetTextColor(canvas.Dc()), RGB(0, 0, 0));

    // Another mask colour: magenta is now drawn, green is not.
    base::UniqueBitmap other = Bitmap(2, 1, 24, {kGreen, kMagenta});
    CUxImageSkin green;
    green.Images().SetBitmap(other.Get());
    green.SetAttribute("mode", "mask", true);
    green.SetAttribute("maskcolor", "00FF00", true);
    base::MemoryCanvas second = Canvas(2, 1, 0x123456);
    green.Draw(second.Dc(), RECT{0, 0, 2, 1}, -1);
    EXPECT_EQ(At(second, 0, 0), 0x123456u);
    EXPECT_EQ(At(second, 1, 0), kMagenta);
}

TEST(ImageListSkin, AlphaModeBlendsThirtyTwoBitPixels) {
    // Opaque red, transparent green, blue at 128, white at 64 (straight, not premultiplied).
    base::UniqueBitmap bitmap = Bitmap(4, 1, 32, {0xFFFF0000, 0x0000FF00, 0x800000FF, 0x40FFFFFF});
    CUxImageSkin skin;
    skin.Images().SetBitmap(bitmap.Get());
    skin.SetAttribute("mode", "alpha", true);
    base::MemoryCanvas canvas = Canvas(6, 1, 0x204060);
    skin.Draw(canvas.Dc(), RECT{1, 0, 6, 1}, -1);
    EXPECT_EQ(At(canvas, 0, 0), 0x204060u);
    EXPECT_EQ(At(canvas, 1, 0), kRed);
    EXPECT_EQ(At(canvas, 2, 0), 0x204060u);
    // destination = (source * alpha + destination * (255 - alpha)) / 255, per channel
    const auto blend = [](int s, int d, int a) { return static_cast<std::uint32_t>((s * a + d * (255 - a)) / 255); };
    // Blue at 128 over 0x204060: red is 32 * 127 / 255 = 15, green 64 * 127 / 255 = 31 and blue
    // (255 * 128 + 96 * 127) / 255 = 175, so 0x0F1FAF. The division drops the fraction and the
    // comparison is exact, so a blend that rounds to the nearest value fails here.
    EXPECT_EQ(At(canvas, 3, 0), (blend(0, 0x20, 128) << 16) | (blend(0, 0x40, 128) << 8) | blend(0xFF, 0x60, 128));
    // White at 64 gives 87, 111 and 135 in the same way, or 0x576F87. If the source were taken as
    // premultiplied, its 255 would be added without the scaling by 64 / 255 and the pixel would
    // come out far brighter.
    EXPECT_EQ(At(canvas, 4, 0), (blend(0xFF, 0x20, 64) << 16) | (blend(0xFF, 0x40, 64) << 8) | blend(0xFF, 0x60, 64));
    EXPECT_EQ(At(canvas, 5, 0), 0x204060u);

    // A 32-bit strip with sub-images, in either row order: sub-image 1 only, rows the right way up.
    const Pixels stripPixels =
        Fill(4, 2, [](int x, int y) { return x < 2 ? 0xFF00FF00u : (y == 0 ? 0xFFFF0000u : 0xFF0000FFu); });
    // The same picture is stored in both row orders. Sub-image 1 is red above blue, so a reversed
    // row order would swap the two probes, and a wrong column offset would show the green of
    // sub-image 0.
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        base::UniqueBitmap strip(skin_test::BitmapFromBmp(MakeBmp(4, 2, 32, stripPixels, topDown)));
        CUxImageSkin states;
        states.Images().SetBitmap(strip.Get());
        states.SetAttribute("mode", "alpha", true);
        states.SetAttribute("subwidth", "2", true);
        base::MemoryCanvas second = Canvas(3, 2, kWhite);
        states.Draw(second.Dc(), RECT{0, 0, 3, 2}, 1);
        EXPECT_EQ(At(second, 0, 0), kRed);
        EXPECT_EQ(At(second, 1, 1), kBlue);
        EXPECT_EQ(At(second, 2, 0), kWhite);
    }

    // Only 32-bit bitmaps blend: a 24-bit one draws nothing.
    base::UniqueBitmap rgb = Bitmap(2, 1, 24, {kRed, kRed});
    CUxImageSkin flat;
    flat.Images().SetBitmap(rgb.Get());
    flat.SetAttribute("mode", "alpha", true);
    base::MemoryCanvas third = Canvas(2, 1, kWhite);
    flat.Draw(third.Dc(), RECT{0, 0, 2, 1}, -1);
    EXPECT_EQ(At(third, 0, 0), kWhite);
}

// A 3 x 3 bitmap whose nine pixels are told apart by their grey level.
base::UniqueBitmap PanelBitmap() {
    // The levels run from 0x111111 at the top left to 0x999999 at the bottom right, so a probe
    // tells which source pixel was copied or stretched. Panel repeats this formula for the
    // expected values; change both together.
    return Bitmap(3, 3, 24,
                  Fill(3, 3, [](int x, int y) { return 0x111111u * static_cast<std::uint32_t>(y * 3 + x + 1); }));
}
// For example, Panel(2, 1) is 1 * 3 + 2 + 1 = 6 times 0x111111, or 0x666666.
constexpr std::uint32_t Panel(int x, int y) { return 0x111111u * static_cast<std::uint32_t>(y * 3 + x + 1); }

TEST(FrameSkin, PanelDrawsOnePixelBordersAndFillsTheInside) {
    base::UniqueBitmap bitmap = PanelBitmap();
    CUxSkinImgFrame panel;
    panel.Images().SetBitmap(bitmap.Get());
    panel.SetAttribute("left", "1", true);
    panel.SetAttribute("top", "1", true);
    panel.SetAttribute("crbg", "AAAA00", true);
    base::MemoryCanvas canvas = Canvas(40, 40, kWhite);
    // With "left" and "top" at 1 the bitmap falls into nine single pixels: the corners are copied,
    // the edges stretched along the sides, and the inside filled with "crbg" and not with the
    // bitmap's own centre, 0x555555. Right and bottom are exclusive, so the last column is 29 and
    // the last row 24.
    panel.Draw(canvas.Dc(), RECT{10, 10, 30, 25}, 0);
    struct Probe {
        int x, y;
        std::uint32_t color;
    } probes[] = {
        {10, 10, Panel(0, 0)}, {20, 10, Panel(1, 0)}, {29, 10, Panel(2, 0)},  // top
        {10, 17, Panel(0, 1)}, {29, 17, Panel(2, 1)},                         // sides
        {10, 24, Panel(0, 2)}, {20, 24, Panel(1, 2)}, {29, 24, Panel(2, 2)},  // bottom
        {11, 11, 0xAAAA00},    {28, 23, 0xAAAA00},                            // inside: crbg
        {9, 9, kWhite},        {30, 17, kWhite},      {20, 25, kWhite},       // outside
    };
    for (const Probe& p : probes) EXPECT_EQ(At(canvas, p.x, p.y), p.color) << p.x << "," << p.y;

    // Without a centre colour the inside is left as it was.
    CUxSkinImgFrame hollow;
    hollow.Images().SetBitmap(bitmap.Get());
    hollow.SetAttribute("left", "1", true);
    hollow.SetAttribute("top", "1", true);
    base::MemoryCanvas second = Canvas(40, 40, 0x010203);
    hollow.Draw(second.Dc(), RECT{10, 10, 30, 25}, 0);
    // The bitmap's centre pixel is not used here either; without "crbg" nothing at all is painted
    // inside.
    EXPECT_EQ(At(second, 20, 17), 0x010203u);
    EXPECT_EQ(At(second, 10, 10), Panel(0, 0));
}

TEST(FrameSkin, MiddlePartDrawsOnlyTheSidesOverTheWholeHeight) {
    base::UniqueBitmap bitmap = PanelBitmap();
    CUxSkinImgFrame frame;
    frame.Images().SetBitmap(bitmap.Get());
    // Only the first element names the pair type; the braces after it take theirs from it. The
    // assertion inside the loop stops the test when an attribute is refused, as the probes below
    // would then look at another kind of frame.
    for (auto [name, value] : {std::pair{"left", "1"}, {"top", "1"}, {"part", "middle"}})
        ASSERT_GE(frame.SetAttribute(name, value, true), 0);
    base::MemoryCanvas canvas = Canvas(40, 40, kWhite);
    frame.Draw(canvas.Dc(), RECT{10, 10, 30, 25}, 0);
    // Panel(0, 1) is 0x444444; with all nine parts the corner 0x111111 would be here, as the
    // second half of the test shows.
    EXPECT_EQ(At(canvas, 10, 10), Panel(0, 1));  // the side slice, not the corner
    EXPECT_EQ(At(canvas, 10, 24), Panel(0, 1));
    EXPECT_EQ(At(canvas, 29, 10), Panel(2, 1));
    EXPECT_EQ(At(canvas, 29, 24), Panel(2, 1));
    EXPECT_EQ(At(canvas, 20, 10), kWhite);  // no top band
    EXPECT_EQ(At(canvas, 20, 24), kWhite);  // no bottom band
    EXPECT_EQ(At(canvas, 20, 17), kWhite);

    // An unknown part keeps all nine parts.
    CUxSkinImgFrame all;
    all.Images().SetBitmap(bitmap.Get());
    all.SetAttribute("left", "1", true);
    all.SetAttribute("top", "1", true);
    EXPECT_LT(all.SetAttribute("part", "sides", true), 0);
    base::MemoryCanvas second = Canvas(40, 40, kWhite);
    all.Draw(second.Dc(), RECT{10, 10, 30, 25}, 0);
    EXPECT_EQ(At(second, 10, 10), Panel(0, 0));
}

TEST(FrameSkin, MaskModeStretchesTransparently) {
    // Magenta centre slices: the stretched edges leave the background showing through.
    base::UniqueBitmap bitmap =
        Bitmap(3, 3, 24, Fill(3, 3, [](int x, int y) { return (x == 1 || y == 1) ? kMagenta : kRed; }));
    CUxSkinImgFrame frame;
    frame.Images().SetBitmap(bitmap.Get());
    for (auto [name, value] : {std::pair{"left", "1"}, {"top", "1"}, {"mode", "mask"}})
        ASSERT_GE(frame.SetAttribute(name, value, true), 0);
    base::MemoryCanvas canvas = Canvas(20, 20, 0x00AA00);
    frame.Draw(canvas.Dc(), RECT{0, 0, 20, 20}, 0);
    EXPECT_EQ(At(canvas, 0, 0), kRed);
    EXPECT_EQ(At(canvas, 19, 19), kRed);
    // Each edge is a single magenta pixel stretched over 18, and the result must still equal the
    // key to be left out. The same holds for the sides.
    EXPECT_EQ(At(canvas, 10, 0), 0x00AA00u);
    EXPECT_EQ(At(canvas, 0, 10), 0x00AA00u);

    // Alpha frames have no partial copies: nothing is drawn.
    base::UniqueBitmap alpha = Bitmap(3, 3, 32, Pixels(9, 0xFFFF0000));
    CUxSkinImgFrame blended;
    blended.Images().SetBitmap(alpha.Get());
    blended.SetAttribute("mode", "alpha", true);
    base::MemoryCanvas second = Canvas(10, 10, kWhite);
    blended.Draw(second.Dc(), RECT{0, 0, 10, 10}, 0);
    EXPECT_EQ(At(second, 0, 0), kWhite);
}

// One skin object serves all the draws on purpose, since the test is about what may be carried
// from one draw to the next.
TEST(FrameSkin, MaskModeDrawnAgainKeepsItsLookOverAnyBackgroundAndFollowsChanges) {
    // A separator: only the bottom row is opaque, as the list rows' background frame.
    base::UniqueBitmap separator =
        Bitmap(3, 3, 24, Fill(3, 3, [](int x, int y) { return y == 2 ? (x == 1 ? kBlue : kRed) : kMagenta; }));
    CUxSkinImgFrame frame;
    frame.Images().SetBitmap(separator.Get());
    for (auto [name, value] : {std::pair{"left", "1"}, {"top", "1"}, {"mode", "mask"}})
        ASSERT_GE(frame.SetAttribute(name, value, true), 0);
    // Drawn repeatedly at one size over different backgrounds, and at another size between.
    const struct {
        RECT rect;
        std::uint32_t background;
    } draws[] = {
        {{2, 3, 30, 12}, 0x00AA00}, {{2, 3, 30, 12}, 0x123456}, {{0, 0, 10, 5}, kWhite}, {{2, 3, 30, 12}, 0xABCDEF}};
    // The first, second and fourth draws share a size, and the third comes between them with
    // another. A picture kept together with its background would show the old colour in the second
    // draw, and one kept for the wrong size would misplace the bottom band in the fourth.
    for (const auto& draw : draws) {
        SCOPED_TRACE(draw.background);
        base::MemoryCanvas canvas = Canvas(32, 14, draw.background);
        frame.Draw(canvas.Dc(), draw.rect, 0);
        const RECT& r = draw.rect;
        EXPECT_EQ(At(canvas, r.left + 4, r.top + 2), draw.background);  // the masked inside
        EXPECT_EQ(At(canvas, r.left, r.bottom - 1), kRed);              // the bottom corners
        EXPECT_EQ(At(canvas, r.right - 1, r.bottom - 1), kRed);
        EXPECT_EQ(At(canvas, r.left + 4, r.bottom - 1), kBlue);  // the stretched bottom band
        // Right and bottom are exclusive, so this probe and the next are the first pixels past the
        // frame and must keep the background.
        EXPECT_EQ(At(canvas, r.left + 4, r.bottom), draw.background);
        EXPECT_EQ(At(canvas, r.right, r.bottom - 1), draw.background);
        // Checked after each draw, because a repeated draw has to give back the DC's colours just
        // as the first one does.
        EXPECT_EQ(::GetBkColor(canvas.Dc()), RGB(255, 255, 255));
    }

    // A new bitmap, or a new mask colour, is drawn from then on.
    base::UniqueBitmap green = Bitmap(3, 3, 24, Pixels(9, kGreen));
    // The rectangle is the one used for the separator above, so anything kept by size alone would
    // show red and blue here.
    frame.Images().SetBitmap(green.Get());
    base::MemoryCanvas second = Canvas(32, 14, kWhite);
    frame.Draw(second.Dc(), RECT{2, 3, 30, 12}, 0);
    EXPECT_EQ(At(second, 10, 3), kGreen);
    EXPECT_EQ(At(second, 10, 11), kGreen);
    // The key now equals all nine pixels, so the whole frame is masked out, where the previous
    // draw at this size was solid green.
    ASSERT_GE(frame.SetAttribute("maskcolor", "00FF00", true), 0);
    base::MemoryCanvas third = Canvas(32, 14, kWhite);
    frame.Draw(third.Dc(), RECT{2, 3, 30, 12}, 0);
    EXPECT_EQ(At(third, 10, 3), kWhite);
    EXPECT_EQ(At(third, 10, 11), kWhite);
}

// 10 x 4: columns 0-2 red (left band), column 3 green (stretched), 4-9 blue (right band).
base::UniqueBitmap ExtendBitmap() {
    // The tests set "left" to 3 for this picture: the single column after the left band is
    // stretched, and the right band is what remains, 10 - 3 - 1 = 6 columns.
    return Bitmap(10, 4, 24, Fill(10, 4, [](int x, int) { return x < 3 ? kRed : x == 3 ? kGreen : kBlue; }));
}

TEST(HorzExtendSkin, StretchesTheColumnBetweenTheBands) {
    base::UniqueBitmap bitmap = ExtendBitmap();
    CUxSkinImgHorzExtend skin;
    skin.Images().SetBitmap(bitmap.Get());
    skin.SetAttribute("left", "3", true);
    base::MemoryCanvas canvas = Canvas(30, 10, kWhite);
    // The rectangle is 24 wide from x = 2. The left band takes columns 2 to 4, the green column is
    // stretched over 24 - 3 - 6 = 15 pixels, 5 to 19, and the right band takes 20 to 25. Only rows
    // 1 to 4 are painted, although the rectangle is 8 high.
    skin.Draw(canvas.Dc(), RECT{2, 1, 26, 9}, 0);
    EXPECT_EQ(At(canvas, 1, 1), kWhite);
    EXPECT_EQ(At(canvas, 4, 1), kRed);
    EXPECT_EQ(At(canvas, 5, 1), kGreen);
    EXPECT_EQ(At(canvas, 19, 4), kGreen);
    EXPECT_EQ(At(canvas, 20, 4), kBlue);
    EXPECT_EQ(At(canvas, 25, 4), kBlue);
    EXPECT_EQ(At(canvas, 26, 4), kWhite);
    EXPECT_EQ(At(canvas, 10, 5), kWhite);  // always the bitmap's height, from the top
}

TEST(HorzExtendSkin, NarrowRectangleIsDrawnAtTheBitmapsWidth) {
    base::UniqueBitmap bitmap = ExtendBitmap();
    CUxSkinImgHorzExtend skin;
    skin.Images().SetBitmap(bitmap.Get());
    skin.SetAttribute("left", "3", true);
    base::MemoryCanvas canvas = Canvas(30, 10, kWhite);
    // Five pixels are fewer than the 3 + 1 + 6 = 10 that the bands and the column between them
    // need, so the picture keeps its own width and runs past the rectangle's right edge. A caller
    // that must not have this has to clip.
    skin.Draw(canvas.Dc(), RECT{0, 0, 5, 10}, 0);
    EXPECT_EQ(At(canvas, 0, 0), kRed);
    EXPECT_EQ(At(canvas, 3, 0), kGreen);
    EXPECT_EQ(At(canvas, 4, 0), kBlue);
    EXPECT_EQ(At(canvas, 9, 3), kBlue);
    EXPECT_EQ(At(canvas, 10, 0), kWhite);
}

TEST(HorzExtendSkin, StateBitsChooseTheSubImage) {
    // Four 5-pixel sub-images whose stretched column (x = 2) has its own colour.
    const std::uint32_t middles[] = {0x000010, 0x000020, 0x000030, 0x000040};
    base::UniqueBitmap strip =
        Bitmap(20, 3, 24, Fill(20, 3, [&](int x, int) { return x % 5 == 2 ? middles[x / 5] : kWhite; }));
    CUxSkinImgHorzExtend skin;
    skin.Images().SetBitmap(strip.Get());
    skin.SetAttribute("left", "2", true);
    skin.SetAttribute("subwidth", "5", true);
    // The bits are weighed by rank: 0x10 picks sub-image 3 whatever else is set, then 0x02 picks
    // 2, then 0x01 picks 1. Other bits alone, such as 0x04, give sub-image 0, and so does -1,
    // although it has all bits set.
    const struct {
        int state;
        std::uint32_t middle;
    } cases[] = {{0, 0x000010},    {0x01, 0x000020}, {0x02, 0x000030}, {0x03, 0x000030},
                 {0x10, 0x000040}, {0x13, 0x000040}, {0x04, 0x000010}, {-1, 0x000010}};
    for (const auto& c : cases) {
        base::MemoryCanvas canvas = Canvas(20, 3, 0);
        skin.Draw(canvas.Dc(), RECT{0, 0, 12, 3}, c.state);
        // The bands are 2 and 5 - 3 = 2 pixels wide, so in a width of 12 the stretched column
        // covers 2 to 9, and x = 6 lies well inside it.
        EXPECT_EQ(At(canvas, 6, 1), c.middle) << "state " << c.state;
        EXPECT_EQ(At(canvas, 12, 1), 0u) << "state " << c.state;  // one sub-image wide at most
    }
}

class GradientFixture : public testing::Test {
protected:
    // The switch outlasts a test, so it is put back here, where it also happens after a failed
    // assertion has ended the test early. Otherwise later tests would draw without gradients.
    void TearDown() override { SetGradientMissingForTesting(false); }
};

using ButtonSkin = GradientFixture;

std::unique_ptr<CUxSkinBase> ColourfulButton() {
    // The normal and hover gradients have equal ends, grey and green. Only the pressed one runs
    // from red to blue, so it shows which attribute colours the top and which the bottom.
    return LoadSkin(
        "<button name=b bg=FFFFFF border=000000 bgup=808080 bgdown=808080 bguphover=00FF00 bgdownhover=00FF00 "
        "bguppush=FF0000 bgdownpush=0000FF/>");
}

TEST_F(ButtonSkin, StatesChooseTheGradientColours) {
    const auto button = ColourfulButton();
    ASSERT_NE(button, nullptr);
    const struct {
        int state;
        std::uint32_t top, bottom;
    } cases[] = {
        {0, 0x808080, 0x808080},    {0x01, kGreen, kGreen},
        {0x02, kRed, kBlue},        {0x03, kRed, kBlue},  // hover and pressed: pressed wins
        {0x04, 0x808080, 0x808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        base::MemoryCanvas canvas = Canvas(40, 40, 0x123456);
        button->Draw(canvas.Dc(), RECT{5, 5, 35, 35}, c.state);
        EXPECT_EQ(At(canvas, 5, 5), 0x000000u);  // border
        EXPECT_EQ(At(canvas, 34, 34), 0x000000u);
        EXPECT_EQ(At(canvas, 6, 6), kWhite);  // background ring between border and gradient
        // Rows 7 and 32 are the two ends of the gradient, 26 rows in all. From red to blue a
        // channel changes by about 255 / 26 = 10 a row, so a tolerance of 12 allows a pixel to be
        // one step away from its end colour.
        EXPECT_TRUE(Near(At(canvas, 20, 7), c.top, 12)) << std::hex << At(canvas, 20, 7);
        EXPECT_TRUE(Near(At(canvas, 20, 32), c.bottom, 12)) << std::hex << At(canvas, 20, 32);
        EXPECT_EQ(At(canvas, 4, 4), 0x123456u);  // outside
        EXPECT_EQ(At(canvas, 35, 35), 0x123456u);
    }
}

TEST_F(ButtonSkin, DisabledIsFlatWithABorder) {
    const auto button = ColourfulButton();
    // The disabled bit 0x10 outranks hover and pressed: with those bits added, the face still
    // shows the plain "bg" white and neither the pressed nor the normal gradient.
    for (int state : {0x10, 0x12, 0x13}) {
        base::MemoryCanvas canvas = Canvas(40, 40, 0x123456);
        button->Draw(canvas.Dc(), RECT{5, 5, 35, 35}, state);
        EXPECT_EQ(At(canvas, 5, 5), 0x000000u);
        EXPECT_EQ(At(canvas, 20, 7), kWhite) << state;
        EXPECT_EQ(At(canvas, 20, 32), kWhite) << state;
    }
}

TEST_F(ButtonSkin, MissingGradientFunctionSkipsOnlyTheGradient) {
    SetGradientMissingForTesting(true);
    const auto button = ColourfulButton();
    base::MemoryCanvas canvas = Canvas(40, 40, 0x123456);
    button->Draw(canvas.Dc(), RECT{5, 5, 35, 35}, 0x02);
    EXPECT_EQ(At(canvas, 5, 5), 0x000000u);
    // State 0x02 would show the red to blue gradient here. The white is the button's background,
    // which is painted whether or not the gradient can be.
    EXPECT_EQ(At(canvas, 20, 20), kWhite);
    EXPECT_FALSE(FillGradient(canvas.Dc(), RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(255, 255, 255), true));
}

TEST_F(ButtonSkin, GradientFillComesFromTheSystemFolderAndStaysLoaded) {
    base::MemoryCanvas canvas = Canvas(10, 10, 0x123456);
    ASSERT_TRUE(FillGradient(canvas.Dc(), RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(255, 255, 255), true));
    // GetModuleHandleW loads nothing itself; it finds the library only while something still holds
    // it in the process, so a fill that freed it again would normally give null here.
    HMODULE library = ::GetModuleHandleW(L"msimg32.dll");
    ASSERT_NE(library, nullptr) << "loaded once for the process, not loaded and freed on every draw";
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(library, path, MAX_PATH), 0u);
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::wstring folder(path);
    // Cuts the file name off, leaving the folder. The module path is a full one, so there is a
    // backslash to find; without one, find_last_of would give npos and resize would throw.
    folder.resize(folder.find_last_of(L'\\'));
    // Compared without regard to case, because two spellings of one Windows path may differ in
    // nothing else.
    EXPECT_EQ(::CompareStringOrdinal(folder.c_str(), -1, system, -1, TRUE), CSTR_EQUAL)
        << base::WideToUtf8(path) << " is not in " << base::WideToUtf8(system);
    EXPECT_TRUE(FillGradient(canvas.Dc(), RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(255, 255, 255), false));
}

using GradationSkin = GradientFixture;

TEST_F(GradationSkin, BandThenEndColour) {
    const auto vertical = LoadSkin("<gradation name=g from=0000FF to=FF0000 direction=vert size=10/>");
    base::MemoryCanvas canvas = Canvas(30, 40, kWhite);
    // With size=10 the gradient covers rows 5 to 14 only. It changes by about 255 / 10 = 25 a row,
    // hence the tolerance of 30 at its ends, while the rows from 15 on are plain red and compared
    // exactly.
    vertical->Draw(canvas.Dc(), RECT{5, 5, 25, 35}, 0);
    EXPECT_TRUE(Near(At(canvas, 10, 5), kBlue, 30)) << std::hex << At(canvas, 10, 5);
    EXPECT_TRUE(Near(At(canvas, 10, 14), kRed, 30)) << std::hex << At(canvas, 10, 14);
    EXPECT_EQ(At(canvas, 10, 15), kRed);  // past the band: the end colour
    EXPECT_EQ(At(canvas, 24, 34), kRed);
    EXPECT_EQ(At(canvas, 4, 10), kWhite);
    EXPECT_EQ(At(canvas, 25, 10), kWhite);
    EXPECT_EQ(At(canvas, 10, 35), kWhite);

    // Without "size" the gradient spans the whole rectangle, so column 20 of 40 is about half way,
    // near 0x808080.
    const auto horizontal = LoadSkin("<gradation name=h from=000000 to=FFFFFF direction=horz/>");
    base::MemoryCanvas second = Canvas(40, 4, 0x123456);
    horizontal->Draw(second.Dc(), RECT{0, 0, 40, 4}, 0);
    EXPECT_TRUE(Near(At(second, 0, 2), 0x000000, 12));
    EXPECT_TRUE(Near(At(second, 20, 2), 0x808080, 12));
    EXPECT_TRUE(Near(At(second, 39, 2), kWhite, 12));
}

TEST_F(GradationSkin, KeepsTheCallersClip) {
    const auto skin = LoadSkin("<gradation name=g from=0000FF to=FF0000 direction=vert/>");
    base::MemoryCanvas canvas = Canvas(20, 20, kWhite);
    ::IntersectClipRect(canvas.Dc(), 0, 0, 10, 20);
    // The skin is asked to fill all 20 columns, but the caller allows only 0 to 9. Whatever
    // clipping the skin does for itself has to narrow this region, not replace it, and has to be
    // undone afterwards.
    skin->Draw(canvas.Dc(), RECT{0, 0, 20, 20}, 0);
    EXPECT_EQ(At(canvas, 15, 10), kWhite);  // outside the caller's clip
    // The caller's clip is still in force after the skin has drawn.
    const RECT all{0, 0, 20, 20};
    ::SetBkColor(canvas.Dc(), RGB(0, 0x80, 0));
    ::ExtTextOutW(canvas.Dc(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    // Green here proves that the second fill did paint, so the white at column 15 comes from the
    // clip and not from a call that failed.
    EXPECT_EQ(At(canvas, 5, 10), 0x008000u);
    EXPECT_EQ(At(canvas, 15, 10), kWhite);
}

TEST_F(GradationSkin, MissingGradientLeavesTheEndColour) {
    SetGradientMissingForTesting(true);
    const auto skin = LoadSkin("<gradation name=g from=0000FF to=FF0000 direction=vert/>");
    base::MemoryCanvas canvas = Canvas(10, 10, kWhite);
    skin->Draw(canvas.Dc(), RECT{0, 0, 10, 10}, 0);
    // The gradient would start blue in this row. Red shows that the end colour fills the rectangle
    // even when the gradient cannot be drawn.
    EXPECT_EQ(At(canvas, 5, 0), kRed);
    EXPECT_EQ(At(canvas, 5, 9), kRed);
}

TEST(FocusRectSkin, DrawsOnlyTheOutlineInsideTheInset) {
    struct Case {
        const char* xml;
        RECT rect;
        int inset;
        int width;
    } cases[] = {
        {"<focusrect name=f color=0000FF/>", RECT{2, 3, 30, 20}, 0, 1},
        {"<focusrect name=f color=0000FF inset=1/>", RECT{2, 3, 30, 20}, 1, 1},
        {"<focusrect name=f color=0000FF inset=2 size=3/>", RECT{0, 0, 32, 24}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto skin = LoadSkin(c.xml);
        ASSERT_NE(skin, nullptr);
        base::MemoryCanvas canvas = Canvas(32, 24, kWhite);
        skin->Draw(canvas.Dc(), c.rect, 0);
        // The outer edge of the outline. In the third case it is 2, 2 to 30, 22 with the middle at
        // (16, 12): the sides are 3 thick and cover columns 2 to 4 and 27 to 29, so column 26 must
        // be white again.
        const RECT o{c.rect.left + c.inset, c.rect.top + c.inset, c.rect.right - c.inset, c.rect.bottom - c.inset};
        const int midX = (o.left + o.right) / 2, midY = (o.top + o.bottom) / 2;
        // The four sides, each `width` thick, and nothing inside them or outside the inset.
        EXPECT_EQ(At(canvas, midX, o.top), kBlue);
        EXPECT_EQ(At(canvas, midX, o.top + c.width - 1), kBlue);
        EXPECT_EQ(At(canvas, midX, o.top + c.width), kWhite);
        EXPECT_EQ(At(canvas, midX, o.bottom - 1), kBlue);
        EXPECT_EQ(At(canvas, o.left, midY), kBlue);
        EXPECT_EQ(At(canvas, o.right - 1, midY), kBlue);
        EXPECT_EQ(At(canvas, o.right - c.width - 1, midY), kWhite);
        EXPECT_EQ(At(canvas, midX, midY), kWhite);
        // With an inset of 0 the outline lies on the rectangle's own edge, and there is no strip
        // between the two to check.
        if (c.inset > 0) {
            EXPECT_EQ(At(canvas, midX, o.top - 1), kWhite);
            EXPECT_EQ(At(canvas, o.left - 1, midY), kWhite);
        }
    }
}

TEST(FocusRectSkin, WithoutRoomDrawsNothingAndOutsideValuesAreBounded) {
    base::MemoryCanvas canvas = Canvas(20, 20, kWhite);
    // An inset of 10 from each side of a 20 x 20 rectangle leaves an area of 0 x 0. Every pixel is
    // checked, as a stray mark could be anywhere.
    LoadSkin("<focusrect name=f color=0000FF inset=10/>")->Draw(canvas.Dc(), RECT{0, 0, 20, 20}, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(At(canvas, x, y), kWhite) << x << "," << y;
    }
    // A width far beyond any mark fills a small rectangle instead of drawing outside it.
    LoadSkin("<focusrect name=f color=0000FF size=99999 inset=-5/>")->Draw(canvas.Dc(), RECT{4, 4, 8, 8}, 0);
    // The rectangle covers pixels 4 to 7, so the sides meet and fill it. The inset of -5 must not
    // push the outline outwards: columns 3 and 8, just outside, stay white.
    EXPECT_EQ(At(canvas, 5, 5), kBlue);
    EXPECT_EQ(At(canvas, 3, 5), kWhite);
    EXPECT_EQ(At(canvas, 8, 5), kWhite);
}

// Skins that name their pictures by id, read from a skin folder of the test's own.
class SkinFolderTest : public testing::Test {
protected:
    // The folder is a setting of the loader and not of one skin, so TearDown has to clear it;
    // otherwise later tests would look for their pictures here.
    void SetUp() override { UxResLoader::SetSkinFolder(folder_.Path()); }
    void TearDown() override { UxResLoader::SetSkinFolder(L""); }
    // The file name is the number used in "src" plus the extension of the kind. The tests write
    // the file before they load the skin that names it.
    void Write(const wchar_t* name, const std::string& bytes) { TempFolder::WriteBytes(folder_.File(name), bytes); }
    TempFolder folder_;
};

TEST_F(SkinFolderTest, PngStripDrawsOneSubImageNeverScaled) {
    // 129 x 6 with three 43-pixel sub-images, as "closebtn".
    Write(L"63101.png", skin_test::MakePng(129, 6, ThreeStates(43, 129, 6)));
    const auto skin = LoadSkin("<png name=closebtn src=63101 subwidth=43/>");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetSkinSize().cx, 43);
    EXPECT_EQ(skin->GetSkinSize().cy, 6);
    EXPECT_FALSE(skin->IgnoreState());

    for (const RECT rect : {RECT{2, 2, 200, 40}, RECT{2, 2, 10, 4}}) {  // larger and smaller than the picture
        base::MemoryCanvas canvas = Canvas(200, 20, kWhite);
        // Sub-image 2 starts at 2 * 43 = 86 and lands on columns 2 to 44 and rows 2 to 7. The
        // smaller rectangle ends at (10, 4), so the probe at (44, 7) also shows that the picture
        // is not cut off at the rectangle.
        skin->Draw(canvas.Dc(), rect, 2);
        EXPECT_EQ(At(canvas, 1, 2), kWhite);
        EXPECT_EQ(At(canvas, 2, 2), kBlue);   // pixel 86 of the strip
        EXPECT_EQ(At(canvas, 44, 7), kBlue);  // pixel 128
        EXPECT_EQ(At(canvas, 45, 2), kWhite);
        EXPECT_EQ(At(canvas, 2, 8), kWhite);
    }
    base::MemoryCanvas past = Canvas(60, 10, kWhite);
    // State 3 would start at 3 * 43 = 129, the width of the image.
    skin->Draw(past.Dc(), RECT{0, 0, 60, 10}, 3);
    EXPECT_EQ(At(past, 0, 0), kWhite);

    // Without a sub-image width the whole image is drawn for any state.
    const auto whole = LoadSkin("<png name=all src=63101/>");
    EXPECT_EQ(whole->GetSkinSize().cx, 129);
    base::MemoryCanvas canvas = Canvas(200, 10, kWhite);
    whole->Draw(canvas.Dc(), RECT{0, 0, 20, 20}, 1);
    EXPECT_EQ(At(canvas, 0, 0), kRed);
    EXPECT_EQ(At(canvas, 128, 5), kBlue);
    EXPECT_EQ(At(canvas, 129, 5), kWhite);

    // A src without a picture draws nothing and measures nothing.
    const auto missing = LoadSkin("<png name=gone src=63199 subwidth=43/>");
    // The size is 0 although "subwidth" is 43: without a picture the attribute alone does not give
    // the skin a width.
    EXPECT_EQ(missing->GetSkinSize().cx, 0);
    base::MemoryCanvas empty = Canvas(10, 10, kWhite);
    missing->Draw(empty.Dc(), RECT{0, 0, 10, 10}, 0);
    EXPECT_EQ(At(empty, 0, 0), kWhite);
}

// Here the bitmaps arrive by the way a real skin table uses, from the "src" number through the
// loader to the drawing, while most tests above hand a bitmap to the skin directly.
TEST_F(SkinFolderTest, BitmapKindsLoadTheirBitmapFromXml) {
    Write(L"63001.bmp", MakeBmp(63, 21, 24, ThreeStates(21, 63, 21)));
    Write(L"63002.bmp", MakeBmp(3, 3, 24, Fill(3, 3, [](int x, int y) { return Panel(x, y); })));
    // An unknown mode keeps the default (a plain copy); attribute values may be unquoted.
    const auto closeButton = LoadSkin("<imglst name=closebtn2 src=63001 subwidth=21 mode=shiny/>");
    base::MemoryCanvas canvas = Canvas(30, 30, kWhite);
    closeButton->Draw(canvas.Dc(), RECT{0, 0, 30, 30}, 1);
    EXPECT_EQ(At(canvas, 0, 0), kGreen);
    EXPECT_EQ(At(canvas, 20, 20), kGreen);
    EXPECT_EQ(At(canvas, 21, 0), kWhite);

    const auto panel = LoadSkin("<imgframe name=panel src=63002 left=1 top=1 crbg=AAAA00/>");
    base::MemoryCanvas frame = Canvas(20, 20, kWhite);
    panel->Draw(frame.Dc(), RECT{0, 0, 20, 20}, 0);
    EXPECT_EQ(At(frame, 0, 0), Panel(0, 0));
    EXPECT_EQ(At(frame, 19, 19), Panel(2, 2));
    EXPECT_EQ(At(frame, 10, 10), 0xAAAA00u);

    // A src that does not resolve leaves the skin without a picture: nothing is drawn.
    const auto missing = LoadSkin("<imglst name=gone src=63099/>");
    EXPECT_EQ(missing->GetSkinSize().cx, 0);
    base::MemoryCanvas blank = Canvas(10, 10, kWhite);
    // State -1 is used because it is the one that draws a list skin without a sub-image width;
    // with any other the canvas would stay blank even if a picture had been found.
    missing->Draw(blank.Dc(), RECT{0, 0, 10, 10}, -1);
    EXPECT_EQ(At(blank, 0, 0), kWhite);
}

}  // namespace
