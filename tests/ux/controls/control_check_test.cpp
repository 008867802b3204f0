// Check boxes and radio buttons driven through the element message protocol: toggling on release
// over the element, radio-group exclusivity with repaint requests, sizes and the drawn states.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ux/control_test_helpers.h"
#include "ux/dialog_test_support.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/controls/controls.h"
#include "uxframework/elements/window_registry.h"

namespace {

using namespace control_test;

// Runs the controls without a message loop: an element is loaded from XML, placed in an area so
// that it gets its rectangle, and then clicked or drawn, in that order, because clicks and pixel
// checks are expressed in that rectangle's coordinates. Results are read back from state bits,
// from sizes compared with a plain text element of the same caption, from canvas pixels, or from
// the notifications a real host window records. That notification log is static, so the radio
// tests clear it just before the click whose requests they examine.
bool Checked(const CUxWindow& element) { return (element.GetState() & UX_STATE_CHECKED) != 0; }

// A press and a release as the host sends them: pressed bit set on the way down and cleared
// before the release is delivered.
void Click(CUxWindow& element, POINT down, POINT up) {
    // ModifyState takes the bits to set first and the bits to clear second, so the pressed bit is
    // already gone when the element handles the release.
    element.ModifyState(UX_STATE_PRESSED, 0);
    Mouse(element, WM_LBUTTONDOWN, down.x, down.y);
    element.ModifyState(0, UX_STATE_PRESSED);
    Mouse(element, WM_LBUTTONUP, up.x, up.y);
}

TEST(CheckBox, TogglesOnlyOnReleaseOverIt) {
    CUxCheckBox box;
    LoadXml(box, "<check id=\"4\" check=\"1\" pos=\"10,10,110,30\">Option</check>");
    Place(box, 0, 0, 200, 100);
    EXPECT_EQ(box.GetCheckAttribute(), 1);
    EXPECT_FALSE(Checked(box)) << "`check` is stored only";
    EXPECT_TRUE(box.NeedRedrawOnStateChange());

    // The rectangle is 10,10 to 110,30, so x = 150 is outside although y = 20 is level with the
    // box.
    Click(box, {20, 20}, {150, 20});
    EXPECT_FALSE(Checked(box)) << "released elsewhere";
    Click(box, {20, 20}, {60, 25});
    EXPECT_TRUE(Checked(box));
    // (109,29) is the last pixel inside, since right and bottom are exclusive.
    Click(box, {20, 20}, {109, 29});
    EXPECT_FALSE(Checked(box)) << "second click clears it";
    // The box is unchecked before this click, so a release wrongly accepted at (110,30) would show
    // up as a checked box.
    Click(box, {20, 20}, {110, 30});
    EXPECT_FALSE(Checked(box)) << "right and bottom edges are outside";
}

// Each pos gives just an origin, so the elements measure themselves. The plain text element with
// the same caption supplies the text size, which keeps the expectations independent of the font;
// what remains is the room added for the box.
TEST(CheckBox, SizeMakesRoomForTheBox) {
    CUxStatic text;
    LoadXml(text, "<text pos=\"0,0\">Remember me</text>");
    CUxCheckBox box;
    LoadXml(box, "<check pos=\"0,0\">Remember me</check>");
    Place(text, 0, 0, 300, 100);
    Place(box, 0, 0, 300, 100);
    const RECT& t = text.GetRect();
    const RECT& b = box.GetRect();
    EXPECT_EQ(b.right - b.left, t.right - t.left + 17);
    EXPECT_EQ(b.bottom - b.top, std::max<LONG>(t.bottom - t.top, 13));

    CUxRadioBox radio;
    LoadXml(radio, "<radio pos=\"0,0\">Remember me</radio>");
    Place(radio, 0, 0, 300, 100);
    EXPECT_EQ(radio.GetRect().right - radio.GetRect().left, t.right - t.left + 14);
    EXPECT_GE(radio.GetRect().bottom - radio.GetRect().top, 12);

    // Without a caption the text adds no useful height, so the minimum has to come from the box.
    CUxCheckBox empty;
    LoadXml(empty, "<check pos=\"0,0\"/>");
    Place(empty, 0, 0, 300, 100);
    EXPECT_GE(empty.GetRect().bottom - empty.GetRect().top, 13) << "the box alone still has its height";
}

// Within a group of four, disabled wins over pressed and pressed wins over hover; checked adds 4.
// For example, checked with hover gives 4 + 2 = 6, and the same state disabled gives 4 + 4 = 8.
TEST(ButtonTheme, StateNumbers) {
    const struct {
        UINT state;
        bool disabled;
        int want;
    } cases[] = {
        {0, false, 1},
        {UX_STATE_HOVER, false, 2},
        {UX_STATE_PRESSED | UX_STATE_HOVER, false, 3},
        {UX_STATE_PRESSED | UX_STATE_HOVER, true, 4},
        {UX_STATE_CHECKED, false, 5},
        {UX_STATE_CHECKED | UX_STATE_HOVER, false, 6},
        {UX_STATE_CHECKED | UX_STATE_PRESSED, false, 7},
        {UX_STATE_CHECKED | UX_STATE_HOVER, true, 8},
    };
    for (const auto& c : cases) EXPECT_EQ(UxButtonThemeState(c.state, c.disabled), c.want) << c.state;
}

// Checked and unchecked boxes look different in both the themed and the classic drawing, and the
// text starts right of the box.
TEST(CheckBox, CheckedAndUncheckedDrawDifferently) {
    for (const bool classic : {false, true}) {
        UxButtonTheme::ForceClassicForTesting(classic);
        // Builds a fresh element on each call, so no state carries over between the two canvases
        // and the checked bit is the one difference between them.
        auto draw = [](bool checked, base::MemoryCanvas& canvas) {
            CUxCheckBox box;
            LoadXml(box, "<check crtext=\"000000\" pos=\"2,2,120,22\">Text</check>");
            Place(box, 0, 0, 200, 100);
            if (checked) box.ModifyState(UX_STATE_CHECKED, 0);
            box.RedrawRegion(canvas.Dc(), nullptr);
        };
        base::MemoryCanvas off = WhiteCanvas(130, 26);
        base::MemoryCanvas on = WhiteCanvas(130, 26);
        draw(false, off);
        draw(true, on);
        // Compares just the 13 columns from x = 2 to 14, where the box sits, so the identical
        // caption plays no part in the count.
        int differing = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = 2; x < 15; ++x) differing += PixelAt(off, x, y) != PixelAt(on, x, y);
        EXPECT_GT(differing, 3) << (classic ? "classic" : "themed");
        EXPECT_GT(Count(on, RECT{2, 2, 15, 22}, NotWhite), 0) << "a box is drawn";
        // The element starts at x = 2, so text 17 pixels in begins at 19; columns 15 to 18 are the
        // gap and must hold no dark pixels.
        EXPECT_EQ(Count(on, RECT{15, 2, 19, 22}, Dark), 0) << "the text starts 17 pixels in";
        EXPECT_GT(Count(on, RECT{19, 2, 120, 22}, Dark), 0) << "the text is drawn";
        if (classic) SaveCanvasForReview(on, L"control_check_classic");
    }
    // The loop ends with the classic drawing forced, and the setting is not tied to any object
    // here, so it is switched back for the tests that follow.
    UxButtonTheme::ForceClassicForTesting(false);
}

// "boxskin": the box is the skin's picture (frame 0 checked, 1 unchecked, as the list rows show
// them) at the left, centred in the height, with the text after it; a disabled box fades the
// picture; the size makes room for the picture.
TEST(CheckBox, BoxSkinDrawsTheSkinsPicturesInsteadOfTheSystemBox) {
    dialog_test::LoadRealTables();
    CUxSkinBase* skin = UxSkinPool::Get("listcheck");
    ASSERT_NE(nullptr, skin);
    const SIZE picture = skin->GetSkinSize();
    ASSERT_GT(picture.cx, 0);
    // Draws a frame directly through the skin at the canvas origin, so pixel (x, y) here
    // corresponds to the picture's own offset inside the element.
    const auto reference = [&](int frame) {
        base::MemoryCanvas canvas = WhiteCanvas(picture.cx, picture.cy);
        skin->Draw(canvas.Dc(), RECT{0, 0, picture.cx, picture.cy}, frame);
        return canvas;
    };
    const base::MemoryCanvas checkedPicture = reference(CUxCheckBox::kBoxSkinCheckedFrame);
    const base::MemoryCanvas uncheckedPicture = reference(CUxCheckBox::kBoxSkinUncheckedFrame);

    CUxStatic text;
    LoadXml(text, "<text pos=\"2,2\">Check All</text>");
    Place(text, 0, 0, 200, 40);
    // Width of the caption alone; the expected width of the box element is this plus the picture
    // and the gap.
    const LONG textWidth = text.GetRect().right - text.GetRect().left;

    struct Case {
        UINT state;
        bool disabled;
        const base::MemoryCanvas* expected;  // null: faded
    };
    // The hover row expects the same picture as plain checked: hovering must not change the frame.
    // The pointers refer to the two reference canvases above, which outlive the loop.
    const Case cases[] = {
        {UX_STATE_CHECKED, false, &checkedPicture},
        {0, false, &uncheckedPicture},
        {UX_STATE_CHECKED | UX_STATE_HOVER, false, &checkedPicture},
        {UX_STATE_CHECKED, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CUxCheckBox box;
        LoadXml(box, "<check boxskin=\"listcheck\" crtext=\"000000\" pos=\"2,2\">Check All</check>");
        Place(box, 0, 0, 200, 40);
        ASSERT_EQ(skin, box.GetBoxSkin());
        const RECT& r = box.GetRect();
        EXPECT_EQ(textWidth + picture.cx + CUxCheckBox::kBoxSkinTextGap, r.right - r.left);
        EXPECT_GE(r.bottom - r.top, picture.cy);
        box.ModifyState(c.state | (c.disabled ? UX_STATE_DISABLED : 0u), 0);
        base::MemoryCanvas canvas = WhiteCanvas(200, 40);
        box.RedrawRegion(canvas.Dc(), nullptr);

        // Integer division rounds the spare height down: an element 20 high with a picture 13 high
        // would put it 3 pixels below the top.
        const int top = r.top + ((r.bottom - r.top) - picture.cy) / 2;
        int same = 0;
        int lighter = 0;
        for (int y = 0; y < picture.cy; ++y) {
            for (int x = 0; x < picture.cx; ++x) {
                const unsigned drawn = PixelAt(canvas, r.left + x, top + y) & 0xFFFFFFu;
                // The brightness comparison uses the checked picture because the one faded case is
                // a checked box.
                const unsigned want = PixelAt(checkedPicture, x, y) & 0xFFFFFFu;
                if (c.expected) {
                    same += drawn == (PixelAt(*c.expected, x, y) & 0xFFFFFFu);
                } else if (want != 0xFFFFFFu) {
                    // Adds one when the channel sum rises. Pixels that are white in the reference
                    // are skipped, as they cannot get any lighter.
                    lighter += Red(drawn) + Green(drawn) + Blue(drawn) > Red(want) + Green(want) + Blue(want);
                }
            }
        }
        // An enabled box must match in every pixel, while a faded one just needs more than ten
        // lighter pixels, so the exact fading strength is left open.
        if (c.expected) {
            EXPECT_EQ(picture.cx * picture.cy, same) << "the picture as the rows draw it";
        } else {
            EXPECT_GT(lighter, 10) << "a disabled box is faded";
        }
        const LONG textLeft = r.left + picture.cx + CUxCheckBox::kBoxSkinTextGap;
        EXPECT_EQ(Count(canvas, RECT{r.left + picture.cx, r.top, textLeft, r.bottom}, Dark), 0);
        if (!c.disabled) {
            EXPECT_GT(Count(canvas, RECT{textLeft, r.top, r.right, r.bottom}, Dark), 0) << "the text";
        }
        // The state must equal the checked bit exactly, so the hover case does not save over this
        // picture.
        if (c.state == UX_STATE_CHECKED && !c.disabled) SaveCanvasForReview(canvas, L"control_check_boxskin");
    }
}

// Radios are made in rows 20 pixels high that share a real host window, so a repaint request sent
// to the container ends up in the log.
class RadioGroup : public ::testing::Test {
protected:
    std::unique_ptr<CUxRadioBox> Make(const char* group, int top) {
        auto radio = std::make_unique<CUxRadioBox>();
        char xml[160];
        // The finished XML, group name included, has to fit in the 160-byte buffer. A top of 20
        // yields pos 0,20,100,40, which is why the tests click that row at y = 25.
        wsprintfA(xml, "<radio group=\"%s\" pos=\"0,%d,100,%d\">choice</radio>", group, top, top + 20);
        LoadXml(*radio, xml);
        radio->SetContainer(windows_.Host());
        Place(*radio, 0, 0, 200, 200);
        return radio;
    }

    // Belongs to the fixture, so the windows outlive the radios, which are locals of the test
    // bodies.
    HostWindows windows_;
};

TEST_F(RadioGroup, CheckingOneUnchecksTheOthersAndAsksForTheirRepaint) {
    auto a = Make("g", 0);
    auto b = Make("g", 20);
    auto c = Make("g", 40);
    auto other = Make("h", 60);
    EXPECT_EQ(a->GetGroup(), "g");

    Click(*a, {5, 5}, {5, 5});
    Click(*other, {5, 65}, {5, 65});
    ASSERT_TRUE(Checked(*a));
    ASSERT_TRUE(Checked(*other));
    // Drops whatever the two setup clicks logged, so the count below covers the click on b alone.
    HostWindows::Log().clear();

    Click(*b, {5, 25}, {5, 25});
    EXPECT_TRUE(Checked(*b));
    EXPECT_FALSE(Checked(*a));
    EXPECT_FALSE(Checked(*c));
    EXPECT_TRUE(Checked(*other)) << "another group is untouched";
    const auto requests = HostWindows::Of(windows_.Host(), UXN_REDRAW);
    ASSERT_EQ(requests.size(), 1u) << "only the radio that was checked needs a repaint";
    // The request names the radio that lost its check, by handle and by full rectangle, and not
    // the one clicked.
    EXPECT_EQ(requests[0].element, a->GetHandle());
    EXPECT_TRUE(::EqualRect(&requests[0].rect, &a->GetRect()));

    // Clicking the radio that is already checked changes no other member, so no request may
    // follow.
    HostWindows::Log().clear();
    Click(*b, {5, 25}, {5, 25});
    EXPECT_TRUE(Checked(*b)) << "a radio does not uncheck itself";
    EXPECT_TRUE(HostWindows::Of(windows_.Host(), UXN_REDRAW).empty());

    Click(*c, {5, 45}, {150, 45});
    EXPECT_FALSE(Checked(*c)) << "released elsewhere";
    EXPECT_TRUE(Checked(*b));
}

TEST_F(RadioGroup, MembershipEndsWithTheElement) {
    auto a = Make("leaving", 0);
    // Saved while the element exists, because the registry is searched for it after the element is
    // destroyed.
    const UINT handle = a->GetHandle();
    auto b = Make("leaving", 20);
    auto members = UxWindowRegistry::GroupMembers("leaving");
    EXPECT_NE(std::find(members.begin(), members.end(), handle), members.end());
    // Makes the radio about to be destroyed the checked one, so the group loses its current
    // choice.
    Click(*a, {5, 5}, {5, 5});
    a.reset();
    // The list is fetched again because the earlier one was taken before the destruction.
    members = UxWindowRegistry::GroupMembers("leaving");
    EXPECT_EQ(std::find(members.begin(), members.end(), handle), members.end());
    Click(*b, {5, 25}, {5, 25});  // walks the group without the destroyed element
    EXPECT_TRUE(Checked(*b));

    // A hidden radio's repaint request is dropped, but it is still unchecked.
    auto c = Make("leaving", 40);
    // b is still checked when it is hidden, so the click on c has something to uncheck. Clearing
    // the log afterwards also discards anything hiding it may have sent.
    b->ModifyState(UX_STATE_HIDDEN, 0);
    HostWindows::Log().clear();
    Click(*c, {5, 45}, {5, 45});
    EXPECT_FALSE(Checked(*b));
    EXPECT_TRUE(HostWindows::Of(windows_.Host(), UXN_REDRAW).empty());
}

}  // namespace
