// Painting an element into a 32-bit DIB: background colour or skin, text colours by hover and
// disabled state, inheriting the container's device-context state, and restoring it afterwards;
// outside text drawn as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/style.h"
#include "uxframework/elements/window.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/outside_text.h"
#include "ux/ux_test_support.h"

namespace {

// Paints single elements into small white bitmaps and judges the result by reading pixels back,
// either at chosen points or as a tally over a rectangle. The fixture loads its own styles and
// skin into the static pools before each test and loads the resource tables again afterwards, so
// the XML in a test can refer to classes by name. A test builds an element, places it, sets state
// bits, calls RedrawRegion and then looks at the canvas. Order counts: an element is placed before
// it is painted, and a state is set before the paint that should show it.
constexpr unsigned kWhite = 0xFFFFFF;

using ux_test::LoadXml;
using ux_test::Place;
using ux_test::WhiteCanvas;

// What the pixels inside a rectangle hold, as 0xRRGGBB values.
struct InkSummary {
    int changed = 0;          // pixels that are not the background
    int reddish = 0;          // red clearly above green and blue
    int bluish = 0;           // blue clearly above red and green
    int coloured = 0;         // any channel far from the others
    // Stays 0xFF when nothing was drawn, so a lower bound on it means something only beside a
    // check that changed is large enough.
    unsigned darkest = 0xFF;  // lowest channel value over the changed pixels
};

// Visits the rectangle with its right and bottom edges excluded, as GDI does. One pixel can enter
// several tallies: 0xFF0000 on white counts as changed, reddish and coloured, and brings darkest
// down to 0.
InkSummary Summarise(const base::MemoryCanvas& canvas, const RECT& r, unsigned background) {
    InkSummary s;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const unsigned p = PixelAt(canvas, x, y);
            if (p == background) continue;
            ++s.changed;
            const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            // The margin of 60 lets smoothed glyph edges count and drops faint ones: 0xFF8080
            // passes because 255 is above 128 + 60, while 0xFFD0D0 fails because 208 + 60 is 268.
            if (red > green + 60 && red > blue + 60) ++s.reddish;
            if (blue > red + 60 && blue > green + 60) ++s.bluish;
            // Channels up to 12 apart still pass as grey. Red and blue are not compared directly,
            // so those two may lie up to 24 apart.
            if (std::abs(red - green) > 12 || std::abs(green - blue) > 12) ++s.coloured;
            s.darkest = std::min<unsigned>(s.darkest, static_cast<unsigned>(std::min({red, green, blue})));
        }
    }
    return s;
}

class ElementPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "skinned" class carries a yellow crbg that the skin uses nowhere, so a background
        // painted from the style instead of the skin would show at once.
        ASSERT_TRUE(
            UxStylePool::LoadFromXml("<style>"
                                     "<class name=\"fill\" crbg=\"336699\" crbghover=\"993366\"/>"
                                     "<class name=\"ink\" crtext=\"000000\" crhover=\"FF0000\" hoverfont=\"0004\"/>"
                                     "<class name=\"skinned\" skin=\"testbutton\" crtext=\"000000\" crbg=\"FFFF00\"/>"
                                     "</style>"));
        // One face colour per state, so a test can tell which state the skin was drawn in.
        ASSERT_TRUE(UxSkinPool::LoadFromXml(
            "<skins><button name=\"testbutton\" bg=\"00FFFF\" border=\"FF0000\" bgup=\"00FF00\" bgdown=\"00FF00\" "
            "bguphover=\"0000FF\" bgdownhover=\"0000FF\" bguppush=\"FF00FF\" bgdownpush=\"FF00FF\"/></skins>"));
    }
    // The pools are static and outlive the fixture, so the test classes have to be replaced here.
    // Where the resource cannot be loaded, an empty table takes its place.
    void TearDown() override {
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
        if (!UxSkinPool::Load(100)) UxSkinPool::LoadFromXml("<skins/>");
    }
};

TEST_F(ElementPaintTest, BackgroundColourHoverColourAndTheRegionTest) {
    base::MemoryCanvas canvas = WhiteCanvas(100, 60);
    CUxWindow element;
    LoadXml(element, "<text class=\"fill\" pos=\"10,10,-20,-20\"/>");
    Place(element, 10, 10, 100, 60);
    // The negative items count back from the far edges of the 100 by 60 area: 100 - 20 gives right
    // 80, and 60 - 20 gives bottom 40.
    const RECT placed{10, 10, 80, 40};
    ASSERT_TRUE(::EqualRect(&element.GetRect(), &placed));

    // Starts at 85,45, beyond the element's edges at 80 and 40, so the two share no pixel and the
    // call has to report that it painted nothing.
    base::UniqueRegion elsewhere(::CreateRectRgn(85, 45, 95, 55));
    EXPECT_FALSE(element.RedrawRegion(canvas.Dc(), elsewhere.Get())) << "outside the update region";
    EXPECT_EQ(PixelAt(canvas, 20, 20), kWhite);

    // Overlaps the element only in the 10 by 10 corner from 70,30 to 80,40. The pixel at 10,10 is
    // still expected to be filled: the region decides whether the element paints, not how much of
    // it.
    base::UniqueRegion touching(::CreateRectRgn(70, 30, 90, 50));
    EXPECT_TRUE(element.RedrawRegion(canvas.Dc(), touching.Get()));
    EXPECT_EQ(PixelAt(canvas, 10, 10), 0x336699u);
    // The last pixel inside, since right 80 and bottom 40 are excluded.
    EXPECT_EQ(PixelAt(canvas, 79, 39), 0x336699u);
    EXPECT_EQ(PixelAt(canvas, 80, 40), kWhite) << "right and bottom edges are outside";
    EXPECT_EQ(PixelAt(canvas, 9, 9), kWhite);

    element.ModifyState(UX_STATE_HOVER, 0);
    // A null region skips the overlap test, so the whole element is painted. The canvas still
    // holds the normal colour from the paint before, which the hover colour must cover.
    EXPECT_TRUE(element.RedrawRegion(canvas.Dc(), nullptr));
    EXPECT_EQ(PixelAt(canvas, 40, 20), 0x993366u);
    EXPECT_TRUE(element.NeedRedrawOnStateChange());
    SaveCanvasForReview(canvas, L"element_background");
}

TEST_F(ElementPaintTest, TextColoursFollowHoverButDisabledStaysGrey) {
    const RECT area{0, 0, 120, 30};
    // Each call uses a new canvas and a new element, so neither ink nor state bits from one case
    // can leak into the next.
    auto paint = [&](UINT state, InkSummary& out, const wchar_t* name) {
        base::MemoryCanvas canvas = WhiteCanvas(120, 30);
        CUxWindow element;
        LoadXml(element, "<text class=\"ink\" pos=\"0,0,-0,-0\">HHHH MMMM</text>");
        Place(element, 0, 0, 120, 30);
        element.ModifyState(state, 0);
        ::SetBkMode(canvas.Dc(), TRANSPARENT);
        element.RedrawRegion(canvas.Dc(), nullptr);
        out = Summarise(canvas, area, kWhite);
        SaveCanvasForReview(canvas, name);
    };
    InkSummary normal, hovered, disabledHovered;
    paint(0, normal, L"element_text_normal");
    paint(UX_STATE_HOVER, hovered, L"element_text_hover");
    paint(UX_STATE_HOVER | UX_STATE_DISABLED, disabledHovered, L"element_text_disabled_hover");

    // Stops the test if the canvas stayed blank, because the check for no coloured pixels would
    // then pass without proving anything.
    ASSERT_GT(normal.changed, 20) << "the text was drawn";
    // Black text on white smoothed in greys keeps the three channels equal, so even edge pixels
    // must not count as coloured.
    EXPECT_EQ(normal.coloured, 0);
    // A bound instead of exact 0, since thin strokes may be blended with the white around them.
    EXPECT_LT(normal.darkest, 0x40u) << "black text";

    EXPECT_GT(hovered.reddish, 10) << "hover colour";

    ASSERT_GT(disabledHovered.changed, 20);
    // The class has a red hover colour and the hover bit is set, so red ink here would mean that
    // hover was looked at before disabled.
    EXPECT_EQ(disabledHovered.reddish, 0) << "disabled wins over hover";
    EXPECT_EQ(disabledHovered.coloured, 0);
    // 204 is 0xCC. Blending with white only lightens a pixel, so the darkest one should sit near
    // that value; the range 0xC0 to 0xD0 leaves room for rounding.
    EXPECT_GE(disabledHovered.darkest, 0xC0u) << "RGB(204,204,204) text";
    EXPECT_LE(disabledHovered.darkest, 0xD0u);
}

TEST_F(ElementPaintTest, ElementWithoutColoursInheritsTheDcAndEveryChangeIsRestored) {
    base::MemoryCanvas canvas = WhiteCanvas(120, 30);
    HDC dc = canvas.Dc();
    HFONT containerFont = UxFontPool::GetFont(0x0004);
    // The previous font is kept so that it can be selected again at the end, before the canvas
    // goes away.
    HGDIOBJ original = ::SelectObject(dc, containerFont);
    ::SetTextColor(dc, RGB(0, 0, 255));
    ::SetBkColor(dc, RGB(1, 2, 3));
    ::SetBkMode(dc, TRANSPARENT);

    // Has no class, so its font and colour can come only from what the device context already
    // holds. Blue ink proves that the text colour was taken from there.
    CUxWindow plain;
    LoadXml(plain, "<text pos=\"0,0,-0,-0\">HHHH MMMM</text>");
    Place(plain, 0, 0, 120, 30);
    plain.RedrawRegion(dc, nullptr);
    const InkSummary inherited = Summarise(canvas, RECT{0, 0, 120, 30}, kWhite);
    EXPECT_GT(inherited.bluish, 10) << "the container's text colour";

    // Brings its own skin, font and text colour, which gives the paint several device-context
    // settings to change and put back.
    CUxWindow styled;
    LoadXml(styled, "<text class=\"skinned\" font=\"0207\" pos=\"0,0,-0,-0\">HHHH</text>");
    Place(styled, 0, 0, 120, 30);
    ::SetBkMode(dc, OPAQUE);
    styled.ModifyState(UX_STATE_HOVER, 0);
    styled.RedrawRegion(dc, nullptr);

    // Compares handles, so a different font of the same look would not pass.
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), containerFont);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 255));
    EXPECT_EQ(::GetBkColor(dc), RGB(1, 2, 3));
    // The mode was TRANSPARENT for the first element and is OPAQUE for this one, so a paint that
    // leaves TRANSPARENT behind is caught.
    EXPECT_EQ(::GetBkMode(dc), OPAQUE);
    ::SelectObject(dc, original);
}

TEST_F(ElementPaintTest, SkinDrawsTheBackgroundWithTheElementState) {
    CUxWindow element;
    LoadXml(element, "<button class=\"skinned\" pos=\"10,5,-10,-5\"/>");
    Place(element, 10, 5, 100, 40);
    const RECT placed{10, 5, 90, 35};
    ASSERT_TRUE(::EqualRect(&element.GetRect(), &placed));
    EXPECT_TRUE(element.NeedRedrawOnStateChange()) << "the button skin shows states";
    ASSERT_NE(element.GetSkin(), nullptr);

    // The element's state reaches the skin: each state has its own face.
    const struct {
        UINT state;
        unsigned face;
        const wchar_t* name;
    } cases[] = {
        {0, 0x00FF00u, L"element_skin_normal"},
        {UX_STATE_HOVER, 0x0000FFu, L"element_skin_hover"},
        {UX_STATE_HOVER | UX_STATE_PRESSED, 0xFF00FFu, L"element_skin_pressed"},
        {UX_STATE_DISABLED, 0x00FFFFu, L"element_skin_disabled"},  // flat, in the skin's bg
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        // The element is reused, so the bits of the case before must go first. Without this, the
        // disabled case would still carry hover and pressed.
        element.ModifyState(0, UX_STATE_HOVER | UX_STATE_PRESSED | UX_STATE_DISABLED);
        element.ModifyState(c.state, 0);
        base::MemoryCanvas canvas = WhiteCanvas(100, 40);
        EXPECT_TRUE(element.RedrawRegion(canvas.Dc(), nullptr));
        EXPECT_EQ(PixelAt(canvas, 10, 5), 0xFF0000u) << "skin border, not the style's crbg";
        // The last pixel inside the box of 10,5 to 90,35, so the border is known to reach the
        // opposite corner as well.
        EXPECT_EQ(PixelAt(canvas, 89, 34), 0xFF0000u);
        EXPECT_EQ(PixelAt(canvas, 90, 35), kWhite);
        EXPECT_EQ(PixelAt(canvas, 40, 17), c.face) << "skin face";
        EXPECT_EQ(PixelAt(canvas, 9, 4), kWhite);
        SaveCanvasForReview(canvas, c.name);
    }
}

TEST_F(ElementPaintTest, AStyleCannotMakeDrawTextWriteIntoTheText) {
    // DT_MODIFYSTRING (0x10000) with DT_END_ELLIPSIS and DT_SINGLELINE: DrawTextW would write the
    // shortened text with its "..." back into the element's own string, past the end of a short one.
    ASSERT_TRUE(UxStylePool::LoadFromXml("<style><class name=\"cut\" textmode=\"18020\" crtext=\"000000\"/></style>"));
    // 0x18020 is 0x10000 + 0x8000 + 0x20. Dropping the first leaves the end ellipsis and the
    // single line.
    EXPECT_EQ(UxStylePool::Get("cut").textMode, 0x8020u) << "the style keeps only what lays text out";

    // A separate copy of the text, so the comparison does not depend on the element's own buffer.
    const std::wstring text = L"A text far wider than its box";
    CUxWindow element;
    LoadXml(element, "<text class=\"cut\" pos=\"0,0,60,20\">A text far wider than its box</text>");
    Place(element, 0, 0, 100, 20);
    base::MemoryCanvas canvas = WhiteCanvas(100, 20);
    element.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(element.GetInnerText(), text) << "the element's text is never written to";
    EXPECT_EQ(element.GetInnerText().size(), text.size());
    const InkSummary inked = Summarise(canvas, RECT{0, 0, 60, 20}, kWhite);
    EXPECT_GT(inked.changed, 20) << "the shortened text is still drawn";
    // Starts at 61, which leaves column 60, the first one outside the box, unchecked.
    EXPECT_EQ(Summarise(canvas, RECT{61, 0, 100, 20}, kWhite).changed, 0) << "within its box";
}

// How many pixels of two canvases of one size differ.
int DifferentPixels(const base::MemoryCanvas& a, const base::MemoryCanvas& b) {
    int count = 0;
    // Takes the bounds from the first canvas alone, so both must have the same size for the count
    // to mean anything.
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) count += PixelAt(a, x, y) != PixelAt(b, x, y) ? 1 : 0;
    }
    return count;
}

TEST_F(ElementPaintTest, OutsideTextIsDrawnAsItStandsWithoutMnemonics) {
    ASSERT_TRUE(UxStylePool::LoadFromXml("<style><class name=\"plain\" crtext=\"000000\" font=\"0000\"/></style>"));
    constexpr int kWidth = 120, kHeight = 20;
    // DrawTextW straight onto a white canvas with the element's font, colour and box.
    const auto drawn = [&](const std::wstring& text, UINT format) {
        base::MemoryCanvas canvas = WhiteCanvas(kWidth, kHeight);
        // The pool font that the class names as "0000". Pixel-for-pixel equality holds only if
        // both drawings use the same font.
        base::SelectGuard font(canvas.Dc(), UxFontPool::GetFont(0));
        ::SetTextColor(canvas.Dc(), RGB(0, 0, 0));
        RECT box{0, 0, kWidth, kHeight};
        ::DrawTextW(canvas.Dc(), text.c_str(), -1, &box, format);
        return canvas;
    };
    // Read from the style instead of being written out, so the reference drawing gets the same
    // layout flags as the element.
    const UINT mode = UxStylePool::Get("plain").textMode;

    CUxWindow element;
    LoadXml(element, "<text class=\"plain\" pos=\"0,0,120,20\"/>");
    Place(element, 0, 0, kWidth, kHeight);
    element.SetInnerText(L"A&B", UxTextKind::kOutside);
    base::MemoryCanvas canvas = WhiteCanvas(kWidth, kHeight);
    element.RedrawRegion(canvas.Dc(), nullptr);
    SaveCanvasForReview(canvas, L"element_outside_text");

    // Rules out that the next comparison matches two blank canvases.
    EXPECT_GT(Summarise(canvas, RECT{0, 0, kWidth, kHeight}, kWhite).changed, 20);
    EXPECT_EQ(DifferentPixels(canvas, drawn(L"A&B", mode | DT_NOPREFIX)), 0) << "drawn as it stands";
    // Without DT_NOPREFIX the ampersand is consumed as a mnemonic mark. The difference also shows
    // that the comparison can tell the two drawings apart.
    EXPECT_GT(DifferentPixels(canvas, drawn(L"A&B", mode)), 0) << "not as \"AB\" with B underlined";
    // The isolate marks as handed to DrawTextW take no room and leave no ink (Wine would draw a
    // box for each, so there they are left out).
    EXPECT_EQ(DifferentPixels(drawn(UxDrawableText(L"\u2068A&B\u2069"), mode | DT_NOPREFIX),
                              drawn(L"A&B", mode | DT_NOPREFIX)),
              0);
    EXPECT_EQ(UxDrawableText(L"\u2068A&B\u2069"), UxSystemDrawsIsolates() ? L"\u2068A&B\u2069" : L"A&B");

    // The program's own text keeps its mnemonic.
    element.SetInnerText(L"A&B");
    // A new canvas, as the ink of the outside text would otherwise remain under this drawing. The
    // element is the same one, so the outside kind must not stick once the text is set again.
    base::MemoryCanvas own = WhiteCanvas(kWidth, kHeight);
    element.RedrawRegion(own.Dc(), nullptr);
    EXPECT_EQ(DifferentPixels(own, drawn(L"A&B", mode)), 0);
}

TEST_F(ElementPaintTest, TwoEllipsisStylesInABoxTooNarrowForTheDotsDoNotEndTheProcess) {
    // The path ellipsis with the end (or word) ellipsis: Wine's DrawTextW stops the process on an
    // assertion when not even "..." fits. The style keeps one of them, and so does drawing for a
    // text mode that reached the style some other way.
    ASSERT_TRUE(
        UxStylePool::LoadFromXml("<style><class name=\"twoways\" textmode=\"1C020\" crtext=\"000000\"/>"
                                 "<class name=\"pathword\" textmode=\"44000\" crtext=\"000000\"/></style>"));
    // 0x1C020 holds the end ellipsis 0x8000 and the path ellipsis 0x4000; the end ellipsis is the
    // one kept, and 0x10000 goes too.
    EXPECT_EQ(UxStylePool::Get("twoways").textMode, 0x8020u);
    EXPECT_EQ(UxStylePool::Get("pathword").textMode, 0x40000u);
    // Writes into the stored style after parsing, which gets round the filter checked above, so
    // the "pathword" paints below depend on drawing to sort out the flags by itself.
    UxStylePool::Get("pathword").textMode = DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_WORDBREAK;

    for (const char* style : {"twoways", "pathword"}) {
        // From an empty box up to 4 pixels, all too narrow for three dots. Reaching the end of the
        // loop is itself part of the result.
        for (int width = 0; width <= 4; ++width) {
            CUxWindow element;
            const std::string xml = std::string("<text class=\"") + style + "\" pos=\"0,0," + std::to_string(width) +
                                    ",20\">C:\\Program Files\\A program\\with a long path.exe</text>";
            LoadXml(element, xml.c_str());
            Place(element, 0, 0, 40, 20);
            base::MemoryCanvas canvas = WhiteCanvas(40, 20);
            element.RedrawRegion(canvas.Dc(), nullptr);
            // Skips column width itself and looks at everything to the right of it: for width 4
            // that is columns 5 to 39.
            EXPECT_EQ(Summarise(canvas, RECT{width + 1, 0, 40, 20}, kWhite).changed, 0) << style << " " << width;
        }
    }
}

}  // namespace
