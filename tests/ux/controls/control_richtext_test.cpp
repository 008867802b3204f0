// Rich text: words and links laid out against the right edge, the same places on later paints,
// markup tags, a too-narrow element, hover colours and the click notification.
#include <gtest/gtest.h>

#include <string>

#include "ux/control_test_helpers.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/style.h"

namespace {

using namespace control_test;

// These repeat the spacing and linespacing of the "rt" class loaded in SetUp. The expected
// positions are computed from them, so the numbers in both places must change together.
constexpr int kSpacing = 5;
constexpr int kLineSpacing = 20;

// Measures a text in a font from the pool the controls use, so the expected positions follow
// whatever font the machine provides. The canvas can be tiny because measuring draws nothing, and
// the guard puts the previous font back when the function returns.
SIZE TextSize(const wchar_t* text, unsigned fontCode = 0) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(4, 4);
    base::SelectGuard font(canvas.Dc(), UxFontPool::GetFont(fontCode));
    SIZE size{};
    ::GetTextExtentPoint32W(canvas.Dc(), text, lstrlenW(text), &size);
    return size;
}

// Compares the channels with each other, so blended glyph edges still count as coloured. Black,
// white and grey have equal channels and never pass.
bool Blueish(unsigned p) { return Blue(p) > Red(p) + 60 && Blue(p) > Green(p) + 60; }
bool Reddish(unsigned p) { return Red(p) > Green(p) + 60 && Red(p) > Blue(p) + 60; }

// Loads the style classes for the text and its links, and measures the three words of the sample
// markup once. Tests that use Load can then derive each position from those sizes and the two
// spacing constants.
class RichTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            UxStylePool::LoadFromXml("<style>"
                                     "<class name=\"rt\" crtext=\"000000\" spacing=\"5\" linespacing=\"20\"/>"
                                     "<class name=\"lnk\" crtext=\"0000FF\" crhover=\"FF0000\"/>"
                                     "<class name=\"lnknohover\" crtext=\"0000FF\"/>"
                                     "</style>"));
        // Measured in font code 0, the default of TextSize, because the "rt" class names no font.
        // Giving that class a font would make these sizes wrong.
        word_ = TextSize(L"word");
        link_ = TextSize(L"link");
        next_ = TextSize(L"next");
    }
    void TearDown() override {
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
    }

    // "word", a link with id 5 and "next" in an element `width` pixels wide.
    void Load(CUxRichText& rich, int width, const char* linkClass = "lnk") {
        // The id is written without quotes, which TinyXML accepts. Only the width varies; the
        // height of 60 leaves room for three lines of 20.
        const std::string xml = "<richtext class=\"rt\" linkclass=\"" + std::string(linkClass) + "\" pos=\"0,0," +
                                std::to_string(width) + ",60\">word <a id=5>link</a> next</richtext>";
        LoadXml(rich, xml.c_str());
        Place(rich, 0, 0, 400, 100);
    }

    SIZE word_{}, link_{}, next_{};
};

// The width leaves only half the room the link needs after "word", so the link has to move down as
// a whole instead of being split. "next" then continues on that second line, one spacing after the
// link.
TEST_F(RichTextTest, LinkThatDoesNotFitStartsTheNextLineWholeAndTheNextWordFollowsIt) {
    // Room for the word and about half the link.
    const int width = word_.cx + kSpacing + link_.cx / 2;
    ASSERT_GE(width, link_.cx + 2) << "the link must fit on a line of its own";
    CUxRichText rich;
    Load(rich, width);
    base::MemoryCanvas canvas = WhiteCanvas(200, 64);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    SaveCanvasForReview(canvas, L"control_richtext_wrapped");

    // The layout and the list of links are made by the first paint, which is why both are read
    // only after RedrawRegion.
    ASSERT_TRUE(rich.IsLayoutDone());
    ASSERT_EQ(rich.GetLinks().size(), 1u);
    const UxRichLink& link = rich.GetLinks()[0];
    EXPECT_EQ(link.id, 5);
    EXPECT_EQ(link.text, L"link");
    // The wrapped link starts at the left edge without leading spacing, and its top is one line
    // spacing down, at 20.
    const RECT expected{0, kLineSpacing, link_.cx, kLineSpacing + link_.cy};
    EXPECT_TRUE(::EqualRect(&link.rect, &expected))
        << link.rect.left << "," << link.rect.top << "," << link.rect.right << "," << link.rect.bottom;

    EXPECT_GT(Count(canvas, RECT{0, 0, word_.cx, word_.cy}, Dark), 0) << "the word on the first line";
    // Starts one pixel past the measured width, as a glyph may reach slightly beyond its advance
    // width.
    EXPECT_EQ(Count(canvas, RECT{word_.cx + 1, 0, 200, kLineSpacing}, NotWhite), 0) << "the rest of line one is empty";
    EXPECT_GT(Count(canvas, link.rect, Blueish), 0) << "the link in its colour";
    EXPECT_EQ(Count(canvas, link.rect, Dark), 0);
    const int nextLeft = link_.cx + kSpacing;
    EXPECT_GT(Count(canvas, RECT{nextLeft, kLineSpacing, width, kLineSpacing + next_.cy}, Dark), 0)
        << "the next word right after the link";
    EXPECT_EQ(Count(canvas, RECT{link_.cx, kLineSpacing, nextLeft, kLineSpacing + next_.cy}, NotWhite), 0)
        << "the spacing between them stays empty";

    // A later paint uses the layout and puts everything in the same places.
    base::MemoryCanvas again = WhiteCanvas(200, 64);
    // GDI may hold drawing calls back in a batch, so the flush comes before the pixels of the DIB
    // are compared directly.
    rich.RedrawRegion(again.Dc(), nullptr);
    ::GdiFlush();
    // Counts the differences and asserts once; a check per pixel could report up to 200 x 64 =
    // 12800 failures.
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 200; ++x) differing += PixelAt(canvas, x, y) != PixelAt(again, x, y);
    EXPECT_EQ(differing, 0);
    // The second paint must not append the link to the list again.
    EXPECT_EQ(rich.GetLinks().size(), 1u);
}

TEST_F(RichTextTest, LinkThatFitsStaysOnTheLineAndPlacingLaysOutAgain) {
    CUxRichText rich;
    Load(rich, 300);
    base::MemoryCanvas canvas = WhiteCanvas(320, 64);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    ASSERT_EQ(rich.GetLinks().size(), 1u);
    // This refers into the element's list of links, so it has to be read before Place below, which
    // empties that list.
    const RECT& link = rich.GetLinks()[0].rect;
    EXPECT_EQ(link.left, word_.cx + kSpacing);
    EXPECT_EQ(link.top, 0);
    const int nextLeft = link.right + kSpacing;
    EXPECT_GT(Count(canvas, RECT{nextLeft, 0, nextLeft + next_.cx, next_.cy}, Dark), 0);
    EXPECT_EQ(Count(canvas, RECT{0, kLineSpacing, 320, 64}, NotWhite), 0) << "one line only";

    // Placing the element again drops the layout even though the rectangle is the same. Until the
    // next paint there are no links, so code that looks one up in between finds nothing.
    Place(rich, 0, 0, 400, 100);
    EXPECT_FALSE(rich.IsLayoutDone());
    EXPECT_TRUE(rich.GetLinks().empty());
    rich.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(rich.GetLinks().size(), 1u);
}

// Tag names are matched without regard to case, as <B> and <Br/> show. Neighbouring runs are set
// apart by the spacing even though the markup has no blank between them, and an unknown tag still
// has its text drawn.
TEST_F(RichTextTest, MarkupTagsBreaksAndColours) {
    CUxRichText rich;
    LoadXml(rich,
            "<richtext class=\"rt\" pos=\"0,0,300,80\">"
            "<B>bold</B><c color=FF0000>red</c><Br/>after<c>same</c><unknown>passed</unknown></richtext>");
    Place(rich, 0, 0, 400, 100);
    base::MemoryCanvas canvas = WhiteCanvas(300, 80);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    SaveCanvasForReview(canvas, L"control_richtext_markup");

    // Bold text has to be measured in the bold font, code 4, or the expected start of "red" would
    // be off.
    const SIZE bold = TextSize(L"bold", 0x0004);
    const SIZE red = TextSize(L"red");
    // Bold need only be at least as wide as the normal face, since some fonts give both the same
    // widths.
    EXPECT_GT(bold.cx, TextSize(L"bold").cx - 1);
    const RECT boldRect{0, 0, bold.cx, bold.cy};
    const RECT redRect{bold.cx + kSpacing, 0, bold.cx + kSpacing + red.cx, red.cy};
    EXPECT_GT(Count(canvas, boldRect, Dark), 0);
    EXPECT_EQ(Count(canvas, boldRect, Reddish), 0);
    EXPECT_GT(Count(canvas, redRect, Reddish), 0);
    EXPECT_EQ(Count(canvas, redRect, Dark), 0);
    // After the break the colour is back to black and "same" (a "c" without colour) stays black.
    EXPECT_GT(Count(canvas, RECT{0, kLineSpacing, 300, kLineSpacing + 16}, Dark), 10);
    EXPECT_EQ(Count(canvas, RECT{0, kLineSpacing, 300, kLineSpacing + 16}, Reddish), 0);
    // Nothing may follow "red" on the first line; otherwise the break had no effect.
    EXPECT_EQ(Count(canvas, RECT{redRect.right + 1, 0, 300, kLineSpacing}, NotWhite), 0);
}

// Three pixels cannot hold a single character. A layout that kept moving to a new line until
// something fits would never end, so the paint has to give up, report success and leave the canvas
// white. The second markup takes the same path through a tag and a break.
TEST_F(RichTextTest, NarrowerThanOneCharacterDrawsNothingAndReturns) {
    for (const char* xml : {"<richtext class=\"rt\" pos=\"0,0,3,40\">word next</richtext>",
                            "<richtext class=\"rt\" pos=\"0,0,3,40\"><b>W</b>x<br/>y</richtext>"}) {
        CUxRichText rich;
        LoadXml(rich, xml);
        Place(rich, 0, 0, 100, 100);
        base::MemoryCanvas canvas = WhiteCanvas(20, 60);
        EXPECT_TRUE(rich.RedrawRegion(canvas.Dc(), nullptr));
        EXPECT_EQ(Count(canvas, RECT{0, 0, 20, 60}, NotWhite), 0) << xml;
    }

    // A long word in a narrow element is broken character by character onto further lines.
    CUxRichText narrow;
    // There is room for two letters plus one pixel, so "MMMMM" breaks into "MM", "MM" and "M".
    // That is why the loop below looks for ink on three lines.
    const int width = TextSize(L"MM").cx + 1;
    LoadXml(narrow, ("<richtext class=\"rt\" pos=\"0,0," + std::to_string(width) + ",80\">MMMMM</richtext>").c_str());
    Place(narrow, 0, 0, 100, 100);
    base::MemoryCanvas canvas = WhiteCanvas(40, 80);
    narrow.RedrawRegion(canvas.Dc(), nullptr);
    for (int line = 0; line < 3; ++line) {
        EXPECT_GT(Count(canvas, RECT{0, line * kLineSpacing, width, line * kLineSpacing + 14}, Dark), 0) << line;
    }
    EXPECT_EQ(Count(canvas, RECT{width, 0, 40, 80}, NotWhite), 0) << "nothing past the right edge";
}

// Follows one link through hover, an abandoned press, a full click and the mouse leaving the
// element. Repaint requests go to the host window and clicks to the dialog, so the two logs are
// read separately. The 77 given here comes back as idFrom.
TEST_F(RichTextTest, HoverRepaintsAndClickNotifiesTheDialog) {
    HostWindows windows(77);
    CUxRichText rich;
    Load(rich, 300);
    rich.SetContainer(windows.Host());
    base::MemoryCanvas canvas = WhiteCanvas(320, 64);
    // Links can be hit only after a paint has laid them out, so this must come before the first
    // mouse message.
    rich.RedrawRegion(canvas.Dc(), nullptr);
    ASSERT_EQ(rich.GetLinks().size(), 1u);
    // Copied by value because the rectangle is compared again after further paints.
    const RECT link = rich.GetLinks()[0].rect;
    const POINT inside{(link.left + link.right) / 2, (link.top + link.bottom) / 2};

    // This point lies on "word", not on the link, so no message of any kind may be sent.
    Mouse(rich, WM_MOUSEMOVE, 2, 2);
    EXPECT_EQ(rich.GetHoveredLink(), -1);
    EXPECT_TRUE(HostWindows::Log().empty());

    Mouse(rich, WM_MOUSEMOVE, inside.x, inside.y);
    EXPECT_EQ(rich.GetHoveredLink(), 0);
    auto requests = HostWindows::Of(windows.Host(), UXN_REDRAW);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, rich.GetHandle());
    // The request covers the link's rectangle only, not the whole element.
    EXPECT_TRUE(::EqualRect(&requests[0].rect, &link));
    Mouse(rich, WM_MOUSEMOVE, inside.x + 1, inside.y);
    EXPECT_EQ(HostWindows::Of(windows.Host(), UXN_REDRAW).size(), 1u) << "same link, no new request";

    // The hovered link is drawn in the hover colour.
    base::MemoryCanvas hovered = WhiteCanvas(320, 64);
    rich.RedrawRegion(hovered.Dc(), nullptr);
    EXPECT_GT(Count(hovered, link, Reddish), 0);
    EXPECT_EQ(Count(hovered, link, Blueish), 0);

    // Press on the link, leave it, release: no click.
    Mouse(rich, WM_LBUTTONDOWN, inside.x, inside.y);
    // The point (2, 40) is below the only line of text, so the link is no longer hovered when the
    // button comes up. A click needs both the press and the release on the link.
    Mouse(rich, WM_MOUSEMOVE, 2, 40);
    EXPECT_EQ(rich.GetHoveredLink(), -1);
    EXPECT_EQ(HostWindows::Of(windows.Host(), UXN_REDRAW).size(), 2u) << "leaving repaints the link";
    Mouse(rich, WM_LBUTTONUP, 2, 40);
    EXPECT_TRUE(HostWindows::Of(windows.Dialog(), UXN_CLICK).empty());

    // Press and release on it: code 1 with id 5 to the dialog, from the host window.
    Mouse(rich, WM_MOUSEMOVE, inside.x, inside.y);
    Mouse(rich, WM_LBUTTONDOWN, inside.x, inside.y);
    Mouse(rich, WM_LBUTTONUP, inside.x, inside.y);
    const auto clicks = HostWindows::Of(windows.Dialog(), UXN_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].itemId, 5);
    EXPECT_EQ(clicks[0].className, "richtext");
    EXPECT_EQ(clicks[0].from, windows.Host());
    EXPECT_EQ(clicks[0].idFrom, 77u);

    // The release clears the press: a second release alone sends nothing.
    Mouse(rich, WM_LBUTTONUP, inside.x, inside.y);
    EXPECT_EQ(HostWindows::Of(windows.Dialog(), UXN_CLICK).size(), 1u);

    // The log still holds the requests of the earlier steps; clearing it lets the next check
    // expect exactly one.
    HostWindows::Log().clear();
    // The mouse was last on the link, so leaving the element has to end the hover and ask for one
    // repaint.
    CUxWindow::SendElementMessage(&rich, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(rich.GetHoveredLink(), -1);
    EXPECT_EQ(HostWindows::Of(windows.Host(), UXN_REDRAW).size(), 1u);
}

// Uses the link class without a hover colour, so the hovered shade has to be derived from the
// normal one.
TEST_F(RichTextTest, HoveredLinkWithoutAHoverColourIsDrawnDarker) {
    CUxRichText rich;
    Load(rich, 300, "lnknohover");
    base::MemoryCanvas canvas = WhiteCanvas(320, 64);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    ASSERT_EQ(rich.GetLinks().size(), 1u);
    const RECT link = rich.GetLinks()[0].rect;
    Mouse(rich, WM_MOUSEMOVE, (link.left + link.right) / 2, (link.top + link.bottom) / 2);
    ASSERT_EQ(rich.GetHoveredLink(), 0);
    base::MemoryCanvas hovered = WhiteCanvas(320, 64);
    rich.RedrawRegion(hovered.Dc(), nullptr);

    // An exact match is needed here, because the darkened blue would still pass Blueish.
    auto pureBlue = [](unsigned p) { return p == 0x0000FFu; };
    EXPECT_GT(Count(canvas, link, pureBlue), 0) << "normal: the class colour";
    EXPECT_EQ(Count(hovered, link, pureBlue), 0) << "hovered: not the same colour";
    // Three quarters of 255 is 191, which is 0xBF; the red and green channels stay 0.
    EXPECT_GT(Count(hovered, link, [](unsigned p) { return p == 0x0000BFu; }), 0) << "a quarter darker";
}

// The 200 nested tags go past the depth at which the walk stops, so "deep" is never reached.
// "shallow" is a direct child of the root element and must still be drawn after the walk has given
// up on its neighbour.
TEST_F(RichTextTest, DeeplyNestedMarkupIsWalkedOnlyToADepth) {
    std::string xml = "<richtext class=\"rt\" pos=\"0,0,300,40\">";
    for (int i = 0; i < 200; ++i) xml += "<b>";
    xml += "deep";
    for (int i = 0; i < 200; ++i) xml += "</b>";
    xml += "shallow</richtext>";
    CUxRichText rich;
    LoadXml(rich, xml.c_str());
    Place(rich, 0, 0, 400, 100);
    base::MemoryCanvas canvas = WhiteCanvas(300, 40);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    // The text below the depth limit is skipped, so "shallow" starts the line.
    const int shallow = TextSize(L"shallow").cx;
    EXPECT_GT(Count(canvas, RECT{0, 0, shallow, 20}, Dark), 0);
    // Had "deep" been drawn, it would have pushed "shallow" to the right and left ink beyond the
    // measured width.
    EXPECT_EQ(Count(canvas, RECT{shallow + 1, 0, 300, 40}, NotWhite), 0);
}

TEST_F(RichTextTest, MarkupIsCopiedOnlyAsDeepAsItIsWalked) {
    // Markup built in memory, deeper than any parsed text may be: TinyXML's own copy would recurse
    // once per level until the stack ran out. (The tree is taken apart from the bottom up for the
    // same reason: TinyXML deletes a subtree recursively too.)
    constexpr int kLevels = 200000;
    TiXmlElement root("richtext");
    TiXmlElement* node = &root;
    for (int i = 0; i < kLevels; ++i) {
        // LinkEndChild takes ownership of the new node without copying it and returns it, so each
        // turn goes one level further down. InsertEndChild would make a copy instead.
        node = node->LinkEndChild(new TiXmlElement("b"))->ToElement();
        // The text is put into the eleventh <b>, shallow enough to be walked. The next <b> then
        // becomes its sibling.
        if (i == 10) node->LinkEndChild(new TiXmlText("shallow"));
    }
    node->LinkEndChild(new TiXmlText("deep"));

    CUxRichText rich;
    LoadXml(rich, "<richtext class=\"rt\" pos=\"0,0,300,40\"/>");
    // The tree goes in whole, so the cut at the depth limit has to happen while the element makes
    // its own copy.
    rich.SetRichContent(root);
    Place(rich, 0, 0, 400, 100);
    base::MemoryCanvas canvas = WhiteCanvas(300, 40);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    // Measured in the bold font, since the text lies inside <b> tags.
    EXPECT_GT(Count(canvas, RECT{0, 0, TextSize(L"shallow", 4).cx, 20}, Dark), 0) << "what lies within is drawn";

    while (node != &root) {
        // The parent is fetched first because RemoveChild deletes the node. Going upwards, each
        // node has already lost its nested element, so a deletion never recurses deeply. The loop
        // ends at root, which lives on the stack and must not be deleted here.
        TiXmlNode* parent = node->Parent();
        parent->RemoveChild(node);
        node = parent->ToElement();
    }
}

// New markup discards both the layout and the links of the old one, and the next paint builds them
// afresh. The second link has no id and reports 0.
TEST_F(RichTextTest, SetRichContentReplacesTheMarkup) {
    CUxRichText rich;
    Load(rich, 300);
    base::MemoryCanvas canvas = WhiteCanvas(320, 64);
    rich.RedrawRegion(canvas.Dc(), nullptr);
    ASSERT_EQ(rich.GetLinks().size(), 1u);

    TiXmlDocument document;
    document.Parse("<richtext><a id=7>one</a><a>two</a></richtext>", nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(document.Error());
    rich.SetRichContent(*document.RootElement());
    EXPECT_FALSE(rich.IsLayoutDone());
    EXPECT_TRUE(rich.GetLinks().empty());
    document.Clear();  // the element keeps its own copy

    rich.RedrawRegion(canvas.Dc(), nullptr);
    // Two links, not three: the one from the first markup is gone.
    ASSERT_EQ(rich.GetLinks().size(), 2u);
    EXPECT_EQ(rich.GetLinks()[0].id, 7);
    EXPECT_EQ(rich.GetLinks()[1].id, 0);
    EXPECT_EQ(rich.GetLinks()[1].text, L"two");
}

}  // namespace
