// Containers built from XML text: the child factory, loading and replacing children, absolute
// layout against the margin-shrunk rectangle, painting order and device-context inheritance, hit
// testing (later, floating, transparent, hidden, onlydrawchild), finding by id, native child
// windows shown and hidden with their ancestors, and dialogs loaded from files.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "common/temp_folder.h"
#include "ux/container_test_support.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/containers/panel.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/containers/tab.h"
#include "uxframework/elements/window_registry.h"

namespace {

using namespace container_test;

// Fixture for tests that need known styles. The style pool is shared by the whole process, so each
// test loads the same five-class sheet and puts the pool back afterwards. Layout tests rely on
// "pad" (5 off the left and right, 3 off the top and bottom), painting tests on the colours.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no layout or colour is
        // checked against a sheet that did not load.
        ASSERT_TRUE(
            UxStylePool::LoadFromXml("<style>"
                                     "<class name=\"pad\" x-margin=\"5\" y-margin=\"3\"/>"
                                     "<class name=\"red\" crbg=\"FF0000\"/>"
                                     "<class name=\"blue\" crbg=\"0000FF\"/>"
                                     "<class name=\"page\" crbg=\"FFFFFF\" crtext=\"00AA00\"/>"
                                     "</style>"));
    }
    void TearDown() override {
        // Goes back to style resource 101, or to an empty sheet where that resource cannot be
        // loaded, so that "pad", "red" and the others do not reach later tests.
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
    }

    // ASSERT macros only work in functions returning void, so a missing id is recorded as a
    // non-fatal failure and null is returned. Use FindChildById directly where null is an expected
    // answer.
    static CUxWindow* Find(CUxContainerWnd& tree, int id) {
        CUxWindow* element = tree.FindChildById(id);
        if (!element) ADD_FAILURE() << "no element with id " << id;
        return element;
    }
};

// ------------------------------------------------------------------------------ the factory

TEST(ChildFactory, EveryLayoutTagMakesItsOwnClassAndNothingElseMakesAnything) {
    const char* const kTags[] = {"dlg",    "dlgfile",  "text", "button",   "img",      "progress",
                                 "imgbtn", "realwnd",  "hr",   "check",    "icon",     "tabctrl",
                                 "radio",  "richtext", "link", "memimage", "imglisth", "iconfrommodule"};
    for (const char* tag : kTags) {
        std::unique_ptr<CUxWindow> child = CUxPanel::CreateChild(tag);
        // Fatal, because the next checks go through the pointer; the streamed tag tells which turn
        // of the loop failed.
        ASSERT_NE(child, nullptr) << tag;
        EXPECT_STREQ(child->GetClassName(), tag);
        EXPECT_TRUE(child->IsClass(tag)) << tag;
    }
    // "div" and "tab" exist as classes but are never made from a layout tag; tags are case-sensitive.
    for (const char* tag : {"div", "tab", "Dlg", "TEXT", "layer", "", "text ", "window"}) {
        EXPECT_EQ(CUxPanel::CreateChild(tag), nullptr) << "'" << tag << "'";
    }
    // The temporary unique_ptr lives until the end of the full expression, so the element still
    // exists while IsContainer runs and is deleted right after.
    EXPECT_TRUE(CUxPanel::CreateChild("tabctrl")->IsContainer());
    EXPECT_TRUE(CUxPanel::CreateChild("dlgfile")->IsContainer());
    EXPECT_FALSE(CUxPanel::CreateChild("realwnd")->IsContainer());
}

// ------------------------------------------------------------------------------ loading

TEST_F(ContainerTest, ChildrenAreBuiltInDocumentOrderOwnedAndReplacedByTheNextLoad) {
    // Declared before the tree, so it is destroyed after it even when an ASSERT leaves the test
    // early; the elements' host window outlives them.
    RecordingHost host;
    auto tree = std::make_unique<CUxDialog>();
    // Set before loading, because the checks below expect each child to have received this window
    // while it was being built.
    tree->SetContainer(host.Window());
    LoadXml(*tree,
            "<dlg id=\"1\"><text id=\"2\">a</text><unknown id=\"3\"/><!-- note --><dlg id=\"4\"><text "
            "id=\"5\">b</text></dlg>loose text<button id=\"6\">c</button></dlg>");

    // The root has six nodes: text 2, the unknown tag, the comment, dialog 4, the loose text and
    // button 6. Only the three known elements become children, so the indexes run on without gaps.
    ASSERT_EQ(tree->GetChildCount(), 3u) << "the unknown tag is skipped";
    EXPECT_EQ(tree->GetChild(0)->GetId(), 2);
    EXPECT_EQ(tree->GetChild(1)->GetId(), 4);
    EXPECT_EQ(tree->GetChild(2)->GetId(), 6);
    EXPECT_EQ(tree->GetChild(3), nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->GetChild(i)->GetParentHandle(), tree->GetHandle());
        EXPECT_EQ(tree->GetChild(i)->GetContainer(), host.Window()) << "given the host window while loading";
    }
    CUxWindow* nested = tree->FindChildById(5);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetParentHandle(), tree->GetChild(1)->GetHandle());
    EXPECT_EQ(nested->GetContainer(), host.Window());
    EXPECT_EQ(tree->GetInnerText(), L"") << "a container's text is not its children's";

    // A new container window reaches the whole subtree.
    RecordingHost other;
    tree->SetContainer(other.Window());
    EXPECT_EQ(nested->GetContainer(), other.Window());

    // Reloading drops every old element (the registry forgets them) and builds the new ones.
    const UINT oldNested = nested->GetHandle();
    const UINT oldFirst = tree->GetChild(0)->GetHandle();
    TiXmlDocument replacement;
    replacement.Parse("<text id=\"8\">x</text>", nullptr, TIXML_ENCODING_UTF8);
    // LoadChildren takes the first child element itself, not its parent, so the XML has no
    // enclosing dlg: the text with id 8 becomes the direct child.
    EXPECT_TRUE(tree->LoadChildren(replacement.RootElement()));
    EXPECT_EQ(UxWindowRegistry::Find(oldNested), nullptr);
    EXPECT_EQ(UxWindowRegistry::Find(oldFirst), nullptr);
    ASSERT_EQ(tree->GetChildCount(), 1u);
    EXPECT_EQ(tree->GetChild(0)->GetId(), 8);

    EXPECT_TRUE(tree->LoadChildren(nullptr));
    EXPECT_EQ(tree->GetChildCount(), 0u) << "no element: the container just becomes empty";

    // WM_DESTROY and the destructor both delete every child.
    LoadXml(*tree, "<dlg><dlg><text id=\"9\"/></dlg></dlg>");
    const UINT deep = Find(*tree, 9)->GetHandle();
    // The message empties the container but leaves the object usable, which the next LoadXml on
    // the same tree depends on.
    CUxWindow::SendElementMessage(tree.get(), WM_DESTROY, 0, 0);
    EXPECT_EQ(tree->GetChildCount(), 0u);
    EXPECT_EQ(UxWindowRegistry::Find(deep), nullptr);
    LoadXml(*tree, "<dlg><dlg><text id=\"9\"/></dlg></dlg>");
    const UINT again = Find(*tree, 9)->GetHandle();
    // Deletes the root itself this time. The nested text sits two levels down, so its handle only
    // disappears if each container deletes its own children.
    tree.reset();
    EXPECT_EQ(UxWindowRegistry::Find(again), nullptr);
}

// ------------------------------------------------------------------------------ layout

TEST_F(ContainerTest, ChildrenArePlacedAgainstTheMarginShrunkRectangle) {
    auto tree = MakeTree<CUxDialog>(
        "<dlg class=\"pad\">"
        "<text id=\"1\" pos=\"0,0,-0,-0\"/>"
        "<text id=\"2\" pos=\"|-20,4,|20,-4\"/>"
        "<text id=\"3\" pos=\"-30,-10\">W</text>"
        "<dlg id=\"5\" class=\"pad\" pos=\"10,10,-10,-10\"><text id=\"6\" pos=\"0,0,-0,-0\"/></dlg>"
        "<text id=\"7\" show=\"0\" pos=\"1,2,-1,-2\"/>"
        "<text id=\"8\" width=\"50\" height=\"12\">x</text>"
        "</dlg>");
    // Place takes a corner and a size: 10,20 with 200 by 100 gives right 210 and bottom 120. The
    // "pad" margins then leave 15,23,205,117, the area from which all positions below are counted.
    Place(*tree, 10, 20, 200, 100);
    EXPECT_TRUE(SameRect(tree->GetRect(), Rect(10, 20, 210, 120)));
    EXPECT_TRUE(SameRect(tree->GetLayoutArea(), Rect(15, 23, 205, 117)));

    EXPECT_TRUE(SameRect(Find(*tree, 1)->GetRect(), Rect(15, 23, 205, 117))) << "fills the area";
    // "|" counts from the middle of the area: (15 + 205) / 2 = 110, so |-20 and |20 give 90 and
    // 130. Vertically, 23 + 4 = 27 and 117 - 4 = 113.
    EXPECT_TRUE(SameRect(Find(*tree, 2)->GetRect(), Rect(90, 27, 130, 113))) << "centred, 40 wide";
    const RECT content = Find(*tree, 3)->GetRect();
    // With only two values in pos, the size comes from the content. The corner is 205 - 30 = 175
    // and 117 - 10 = 107. The text's width depends on the font, so it is only checked to be
    // positive.
    EXPECT_EQ(content.left, 175) << "30 from the area's right edge";
    EXPECT_EQ(content.top, 107);
    EXPECT_GT(content.right - content.left, 0) << "sized to its text";
    EXPECT_TRUE(SameRect(Find(*tree, 5)->GetRect(), Rect(25, 33, 195, 107)));
    // Margins add up through the levels: dialog 5 is at 25,33,195,107, and its own "pad" takes off
    // another 5 and 3 on each side.
    EXPECT_TRUE(SameRect(Find(*tree, 6)->GetRect(), Rect(30, 36, 190, 104))) << "a nested dialog lays out its own";
    EXPECT_TRUE(SameRect(Find(*tree, 7)->GetRect(), Rect(16, 25, 204, 115))) << "hidden children are laid out too";
    EXPECT_TRUE(SameRect(Find(*tree, 8)->GetRect(), Rect(15, 23, 65, 35))) << "no pos: the area's corner";

    // Placing the dialog again moves the whole subtree.
    Place(*tree, 0, 0, 100, 50);
    // The area is now 5,3,95,47, dialog 5 becomes 15,13,85,37, and its margins leave 20,16,80,34
    // for the text inside.
    EXPECT_TRUE(SameRect(Find(*tree, 6)->GetRect(), Rect(20, 16, 80, 34)));

    // A pos set at run time takes effect at once.
    EXPECT_GE(Find(*tree, 1)->SetAttribute("pos", "1,1,11,-1", false), 0);
    EXPECT_TRUE(SameRect(Find(*tree, 1)->GetRect(), Rect(6, 4, 16, 46)));
}

// ------------------------------------------------------------------------------ painting

base::MemoryCanvas GreyCanvas(int width, int height) {
    // The canvas starts out grey, a colour no style class uses, so a pixel that nothing painted
    // can be told from the dialog's white background.
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    EXPECT_TRUE(canvas);
    RECT all{0, 0, width, height};
    base::UniqueBrush grey(::CreateSolidBrush(RGB(0x80, 0x80, 0x80)));
    ::FillRect(canvas.Dc(), &all, grey.Get());
    return canvas;
}

// True as soon as one pixel in the area is clearly green; right and bottom are exclusive. Glyph
// edges may be blended with the background, so the exact text colour is not required: 00AA00 half
// mixed with white is about 7F,D4,7F and still passes, while white, grey, red and blue do not.
bool HasGreenInk(const base::MemoryCanvas& canvas, const RECT& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const unsigned p = PixelAt(canvas, x, y);
            const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            if (green > red + 60 && green > blue + 60) return true;
        }
    }
    return false;
}

// Written as 0xRRGGBB, the form PixelAt returns. These are not COLORREF values, which hold red in
// the low byte, so RGB() cannot be used for these comparisons.
constexpr unsigned kGrey = 0x808080, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST_F(ContainerTest, ChildrenPaintInOrderWithTheContainersColoursAndHiddenOnesStayUnpainted) {
    auto tree = MakeTree<CUxDialog>(
        "<dlg class=\"page\">"
        "<text class=\"red\" pos=\"10,10,50,50\"/>"
        "<text class=\"blue\" pos=\"30,30,70,70\"/>"
        "<text class=\"red\" show=\"0\" pos=\"80,0,100,20\"/>"
        "<text pos=\"0,80,100,100\">HHHH MMMM</text>"
        "</dlg>");
    Place(*tree, 0, 0, 120, 120);

    // The canvas is 20 pixels larger than the dialog each way, which leaves a strip that must stay
    // grey. The unusual text colour set next serves as a marker for the check that the device
    // context comes back unchanged.
    base::MemoryCanvas canvas = GreyCanvas(140, 140);
    ::SetTextColor(canvas.Dc(), RGB(1, 2, 3));
    // A null region means everything is painted. The sample points are chosen by overlap: 15,15
    // lies only in the red child, 35,35 in both, 65,65 only in the blue one, and 90,10 in the
    // hidden one.
    EXPECT_TRUE(tree->RedrawRegion(canvas.Dc(), nullptr));
    EXPECT_EQ(PixelAt(canvas, 15, 15), kRed);
    EXPECT_EQ(PixelAt(canvas, 35, 35), kBlue) << "the later child lies on top";
    EXPECT_EQ(PixelAt(canvas, 65, 65), kBlue);
    EXPECT_EQ(PixelAt(canvas, 90, 10), kWhite) << "a hidden child is not painted";
    EXPECT_EQ(PixelAt(canvas, 130, 130), kGrey) << "outside the dialog";
    EXPECT_TRUE(HasGreenInk(canvas, Rect(0, 80, 100, 100))) << "text without its own colour takes the dialog's";
    EXPECT_EQ(::GetTextColor(canvas.Dc()), RGB(1, 2, 3)) << "the device context is restored";
    SaveCanvasForReview(canvas, L"container_paint_order");

    // The update region decides per element: the dialog meets it, the red child does not.
    base::MemoryCanvas partial = GreyCanvas(140, 140);
    // The square 60..70 lies inside the dialog and the blue child (30..70) but misses the red
    // child (10..50).
    base::UniqueRegion corner(::CreateRectRgn(60, 60, 70, 70));
    EXPECT_TRUE(tree->RedrawRegion(partial.Dc(), corner.Get()));
    // This point and the next lie outside the region and are painted all the same: the region
    // selects which elements paint, but does not clip what they draw.
    EXPECT_EQ(PixelAt(partial, 15, 15), kWhite) << "the dialog's background, not the red child";
    EXPECT_EQ(PixelAt(partial, 35, 35), kBlue);

    base::MemoryCanvas untouched = GreyCanvas(140, 140);
    // The region starts at 125 and the dialog ends at 120, so RedrawRegion returns false and must
    // leave the canvas untouched, children included.
    base::UniqueRegion outside(::CreateRectRgn(125, 125, 135, 135));
    EXPECT_FALSE(tree->RedrawRegion(untouched.Dc(), outside.Get()));
    EXPECT_EQ(PixelAt(untouched, 15, 15), kGrey) << "no child is painted when the dialog misses the region";
    EXPECT_EQ(PixelAt(untouched, 35, 35), kGrey);
}

// ------------------------------------------------------------------------------ hit testing

TEST_F(ContainerTest, HitTestingAsksLaterAndFloatingChildrenFirstAndSkipsHiddenAndTransparentOnes) {
    auto tree = MakeTree<CUxDialog>(
        "<dlg>"
        "<text id=\"1\" pos=\"10,10,60,60\"/>"
        "<text id=\"2\" pos=\"30,30,80,80\"/>"
        "<text id=\"3\" float=\"1\" pos=\"100,100,150,150\"/>"
        "<text id=\"4\" pos=\"110,110,160,160\"/>"
        "<text id=\"5\" transparent=\"1\" pos=\"10,100,60,150\"/>"
        "<text id=\"6\" show=\"0\" pos=\"10,160,60,190\"/>"
        "<dlg id=\"7\" onlydrawchild=\"1\" pos=\"120,10,190,60\"><text id=\"8\" pos=\"0,0,-0,-0\"/></dlg>"
        "<dlg id=\"9\" pos=\"120,70,190,95\"><text id=\"10\" pos=\"0,0,20,-0\"/></dlg>"
        "</dlg>");
    Place(*tree, 0, 0, 200, 200);

    struct Case {
        int x, y;
        int id;  // -1: the dialog itself, 0: nothing
    };
    // Right and bottom edges are exclusive, hence 79,79 hits child 2 and 80,80 falls through to
    // the dialog. At 130,20 the point is also inside text 8, but dialog 7 answers for it. Text 10
    // ends at x = 140, so 170,80 hits its parent 9.
    const Case kCases[] = {
        {15, 15, 1},    {40, 40, 2},   {79, 79, 2}, {80, 80, -1},   // the later child wins the overlap
        {120, 120, 3},  {155, 155, 4},                              // floating first, although earlier
        {20, 120, -1},                                              // transparent: the dialog under it
        {20, 170, -1},                                              // hidden: the dialog
        {130, 20, 7},                                               // onlydrawchild keeps the mouse
        {125, 80, 10},  {170, 80, 9},                               // into a nested dialog
        {199, 199, -1}, {200, 100, 0}, {-1, 5, 0},  {250, 250, 0},  // the right edge is outside
    };
    for (const Case& c : kCases) {
        const UINT hit = tree->HitTest(c.x, c.y, TRUE);
        // HitTest returns handles, which differ from run to run, so the ids in the table are
        // turned into handles here; 0 stands for no hit.
        const UINT expected = c.id == -1 ? tree->GetHandle() : c.id == 0 ? 0u : Find(*tree, c.id)->GetHandle();
        EXPECT_EQ(hit, expected) << "at (" << c.x << "," << c.y << ") expected id " << c.id;
    }

    // ModifyState takes the bits to add first and the bits to remove second.
    Find(*tree, 1)->ModifyState(UX_STATE_DISABLED, 0);
    EXPECT_EQ(tree->HitTest(15, 15, TRUE), Find(*tree, 1)->GetHandle()) << "disabled elements are still hit";
}

TEST_F(ContainerTest, ATransparentChildIsNeverHitButStillGetsTheMouseMoves) {
    // A transparent tab control: whether it saw the move shows in its hovered header.
    auto tree = MakeTree<CUxDialog>(
        "<dlg>"
        "<tabctrl id=\"1\" transparent=\"1\" pos=\"0,0,-0,-0\" tabwidth=\"40\" tabheight=\"20\">"
        "<tab title=\"a\"/><tab title=\"b\"/></tabctrl>"
        "<text id=\"2\" pos=\"150,0,190,90\"/>"
        "</dlg>");
    Place(*tree, 0, 0, 200, 100);
    // The cast is unchecked, so id 1 must stay a tabctrl in the XML above.
    auto* tabs = static_cast<CUxTabCtrl*>(Find(*tree, 1));

    EXPECT_EQ(tree->HitTest(60, 10, TRUE), tree->GetHandle()) << "the dialog is hit, not the transparent child";

    // The hidden case comes first, while no header is hovered yet; after a successful move, -1
    // would no longer show that the message was held back.
    tabs->ModifyState(UX_STATE_HIDDEN, 0);
    CUxWindow::SendElementMessage(tree.get(), WM_MOUSEMOVE, 0, At(60, 10));
    EXPECT_EQ(tabs->GetHoveredTab(), -1) << "hidden children get no moves";

    tabs->ModifyState(0, UX_STATE_HIDDEN);
    CUxWindow::SendElementMessage(tree.get(), WM_MOUSEMOVE, 0, At(60, 10));
    // Headers are 40 wide, so x = 60 lies in the second one, index 1. The move to x = 10 reaches
    // the first header, which is selected, and clears the hover.
    EXPECT_EQ(tabs->GetHoveredTab(), 1) << "the dialog passed the move on to the child under the point";

    CUxWindow::SendElementMessage(tree.get(), WM_MOUSEMOVE, 0, At(10, 10));
    EXPECT_EQ(tabs->GetHoveredTab(), -1) << "the selected header is no hover target";
}

// ------------------------------------------------------------------------------ finding

TEST_F(ContainerTest, FindingByIdPrefersDirectChildrenThenSearchesEachContainerInOrder) {
    auto tree = MakeTree<CUxDialog>(
        "<dlg>"
        "<dlg id=\"10\"><dlg id=\"11\"><dlg id=\"12\">"
        "<text id=\"99\">deep</text><text id=\"7\">nested seven</text>"
        "</dlg></dlg></dlg>"
        "<text id=\"7\">direct seven</text>"
        "<text id=\"8\" show=\"0\">hidden</text>"
        "<dlg id=\"13\"><text id=\"99\">second deep</text></dlg>"
        "<tabctrl id=\"20\"><tab id=\"21\"><text id=\"22\"/></tab><tab id=\"23\"><text id=\"24\"/></tab></tabctrl>"
        "</dlg>");
    ASSERT_NE(tree->FindChildById(99), nullptr);
    // The other 99, in dialog 13, is only two levels down. The deeper one wins because each nested
    // container is searched to the bottom before the next one, not level by level.
    EXPECT_EQ(tree->FindChildById(99)->GetInnerText(), L"deep") << "four levels down, first container first";
    ASSERT_NE(tree->FindChildById(7), nullptr);
    // The nested 7 comes earlier in the document, so a plain walk in document order would return
    // it. The direct children have to be compared before any container is entered.
    EXPECT_EQ(tree->FindChildById(7)->GetInnerText(), L"direct seven") << "a direct child before a nested one";
    ASSERT_NE(tree->FindChildById(8), nullptr) << "hidden elements are found";
    EXPECT_STREQ(Find(*tree, 12)->GetClassName(), "dlg");
    EXPECT_STREQ(Find(*tree, 23)->GetClassName(), "tab") << "pages are found";
    EXPECT_NE(tree->FindChildById(24), nullptr) << "inside a page that is not selected";
    EXPECT_EQ(tree->FindChildById(404), nullptr);
    // A search started at a nested container sees only its own subtree, which is how the second of
    // two equal ids can be reached.
    EXPECT_EQ(static_cast<CUxContainerWnd*>(Find(*tree, 13))->FindChildById(99)->GetInnerText(), L"second deep");
}

// ------------------------------------------------------------------------------ native windows

TEST_F(ContainerTest, NativeWindowsFollowTheVisibilityOfTheirWholeAncestry) {
    RecordingHost host;
    // The control ids match the realwnd ids in the XML, which ties each element to its native
    // window. All four start visible, so a window found hidden later was hidden by the elements.
    HWND w501 = host.AddNativeChild(501, true);
    HWND w502 = host.AddNativeChild(502, true);
    HWND w503 = host.AddNativeChild(503, true);
    HWND w504 = host.AddNativeChild(504, true);
    ASSERT_TRUE(w501 && w502 && w503 && w504);

    auto tree = std::make_unique<CUxDialog>();
    // MakeTree would load the XML before a host window is set; here the elements need it to find
    // their native windows, so the steps are done by hand.
    tree->SetContainer(host.Window());
    LoadRoot(*tree,
             "<dlg>"
             "<dlg id=\"1\" pos=\"0,0,100,60\"><dlg id=\"2\" pos=\"0,0,-0,-0\">"
             "<realwnd id=\"501\" pos=\"5,5,50,50\"/></dlg></dlg>"
             "<realwnd id=\"502\" show=\"0\" pos=\"120,5,160,50\"/>"
             "<tabctrl id=\"3\" pos=\"0,60,-0,-0\" tabwidth=\"30\" tabheight=\"20\">"
             "<tab title=\"a\"><realwnd id=\"503\" pos=\"0,0,-0,-0\"/></tab>"
             "<tab title=\"b\"><realwnd id=\"504\" pos=\"0,0,-0,-0\"/></tab></tabctrl>"
             "</dlg>");
    Place(*tree, 0, 0, 400, 300);

    // The host's own popup is never shown, so the child's own style bit is what tells.
    auto visible = [](HWND w) { return (::GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    tree->ShowRealWindows(true);
    EXPECT_TRUE(visible(w501));
    EXPECT_FALSE(visible(w502)) << "the element itself is hidden";
    EXPECT_TRUE(visible(w503)) << "on the selected page";
    EXPECT_FALSE(visible(w504)) << "on a page that is not selected";

    CUxWindow* outer = Find(*tree, 1);
    CUxWindow* inner = Find(*tree, 2);
    // wParam 0 hides the element and 1 shows it. The steps up to the last check try the two
    // dialogs in different combinations: the window may only appear when both outer and inner are
    // visible, whichever was shown last.
    CUxWindow::SendElementMessage(outer, WM_SHOWWINDOW, 0, 0);
    EXPECT_FALSE(visible(w501)) << "hiding the dialog hides the native window inside it";
    CUxWindow::SendElementMessage(inner, WM_SHOWWINDOW, 0, 0);
    CUxWindow::SendElementMessage(outer, WM_SHOWWINDOW, 1, 0);
    EXPECT_FALSE(visible(w501)) << "its own dialog is still hidden";
    CUxWindow::SendElementMessage(outer, WM_SHOWWINDOW, 0, 0);
    CUxWindow::SendElementMessage(inner, WM_SHOWWINDOW, 1, 0);
    EXPECT_FALSE(visible(w501)) << "an ancestor is still hidden";
    CUxWindow::SendElementMessage(outer, WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(visible(w501)) << "shown once every ancestor is visible";

    auto* tabs = static_cast<CUxTabCtrl*>(Find(*tree, 3));
    // Page indexes start at 0, so this leaves page "a" for page "b", and the native windows of the
    // two pages must swap.
    EXPECT_TRUE(tabs->SetCurSel(1));
    EXPECT_FALSE(visible(w503));
    EXPECT_TRUE(visible(w504));
    CUxWindow::SendElementMessage(tabs, WM_SHOWWINDOW, 0, 0);
    EXPECT_FALSE(visible(w504)) << "hiding the tab control hides its selected page's windows";
    CUxWindow::SendElementMessage(tabs, WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(visible(w504));
    // Showing the control again must not bring back the windows of both pages, only those of the
    // selected one.
    EXPECT_FALSE(visible(w503));

    // Hides the native windows without touching the elements' own states, so the following call
    // with true brings back just 501 and 504: 502 is still hidden itself and 503 is on the page
    // not selected.
    tree->ShowRealWindows(false);
    for (HWND w : {w501, w502, w503, w504}) EXPECT_FALSE(visible(w));
    tree->ShowRealWindows(true);
    EXPECT_TRUE(visible(w501));
    EXPECT_TRUE(visible(w504));

    // The tree owns the elements but the host owns the native windows, so the handles are still
    // valid here and their style can be read.
    tree.reset();
    EXPECT_FALSE(visible(w501)) << "destroying the tree hides the windows it showed";
    EXPECT_FALSE(visible(w504));
}

// ------------------------------------------------------------------------------ dialog files

class DialogFileTest : public ContainerTest {
protected:
    // Adds a temporary skin folder to the styles, so that src numbers are resolved to files
    // written here. 7001 is the plain one, 7002 includes itself, 7003 has an unclosed tag, 7004
    // uses 7001 twice, and 7005 and 7006 include each other.
    void SetUp() override {
        ContainerTest::SetUp();
        // Read before SetSkinFolder replaces it; the setting is shared by the process and TearDown
        // needs the old value.
        savedFolder_ = UxResLoader::GetSkinFolder();
        UxResLoader::SetSkinFolder(folder_.Path());
        Write(7001, "<dlg id=\"70\" class=\"red\"><text id=\"71\">from file</text></dlg>");
        Write(7002, "<dlg id=\"72\"><dlgfile id=\"73\" src=\"7002\"/></dlg>");
        Write(7003, "<dlg><text id=\"74\">broken</dlg>");
        Write(7004, "<dlg><dlgfile id=\"75\" src=\"7001\"/><dlgfile id=\"76\" src=\"7001\"/></dlg>");
        Write(7005, "<dlg><dlgfile id=\"77\" src=\"7006\"/></dlg>");
        Write(7006, "<dlg><text id=\"78\">b</text><dlgfile id=\"79\" src=\"7005\"/></dlg>");
    }
    void TearDown() override {
        // Put back before the base TearDown, so that style resource 101 is loaded with the
        // original folder in force and not the temporary one.
        UxResLoader::SetSkinFolder(savedFolder_);
        ContainerTest::TearDown();
    }
    // The file name is the resource number plus ".xml", so src="7001" reads 7001.xml from the
    // temporary folder.
    void Write(int id, const std::string& xml) {
        TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".xml"), xml);
    }

    TempFolder folder_;
    std::wstring savedFolder_;
};

TEST_F(DialogFileTest, TheFilesRootBecomesTheOnlyChildAndFailuresLeaveTheDialogEmpty) {
    CUxDialogFile file;
    EXPECT_TRUE(LoadXml(file, "<dlgfile id=\"9\" src=\"7001\"><text id=\"99\">inline</text></dlgfile>"));
    EXPECT_EQ(file.GetSourceId(), 7001u);
    ASSERT_EQ(file.GetChildCount(), 1u);
    EXPECT_STREQ(file.GetChild(0)->GetClassName(), "dlg");
    EXPECT_EQ(file.GetChild(0)->GetId(), 70);
    // The file's root is kept as an element of its own: the tree is dlgfile 9, then dlg 70, then
    // text 71. Hence the single child, although the text is found as well.
    EXPECT_EQ(file.GetChild(0)->GetParentHandle(), file.GetHandle());
    ASSERT_NE(file.FindChildById(71), nullptr);
    EXPECT_EQ(file.FindChildById(71)->GetInnerText(), L"from file");
    EXPECT_EQ(file.FindChildById(99), nullptr) << "inline children are not read";

    struct Case {
        const char* xml;
        bool result;
    };
    // The result and the content are separate matters: a missing resource gives true with no
    // children, so true alone does not prove that anything was loaded.
    const Case kCases[] = {
        {"<dlgfile/>", false},               // no src
        {"<dlgfile src=\"\"/>", false},      // empty src
        {"<dlgfile src=\"7999\"/>", true},   // no such resource: empty, but not a failure
        {"<dlgfile src=\"7003\"/>", false},  // does not parse
    };
    for (const Case& c : kCases) {
        CUxDialogFile failing;
        // Filled with a good file first; otherwise a child count of 0 after the failing load would
        // not show that the old content was removed.
        LoadXml(failing, "<dlgfile src=\"7001\"/>");
        ASSERT_EQ(failing.GetChildCount(), 1u);
        EXPECT_EQ(LoadXml(failing, c.xml), c.result) << c.xml;
        EXPECT_EQ(failing.GetChildCount(), 0u) << c.xml << ": the earlier content is gone";
    }
}

TEST_F(DialogFileTest, AFileMayBeUsedTwiceButNeverInsideItself) {
    CUxDialogFile twice;
    EXPECT_TRUE(LoadXml(twice, "<dlgfile src=\"7004\"/>"));
    auto* first = static_cast<CUxDialogFile*>(twice.FindChildById(75));
    auto* second = static_cast<CUxDialogFile*>(twice.FindChildById(76));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->FindChildById(71), nullptr);
    // The check against repeated loading must therefore look only at the files enclosing an
    // element. A list of all files loaded so far would leave this second one empty.
    EXPECT_NE(second->FindChildById(71), nullptr) << "siblings may load the same file";

    CUxDialogFile self;
    // The outer element loads 7002 and creates 73, which asks for 7002 again while inside it. Only
    // 73 is left empty; the outer load still counts as a success.
    EXPECT_TRUE(LoadXml(self, "<dlgfile src=\"7002\"/>"));
    auto* inner = static_cast<CUxDialogFile*>(self.FindChildById(73));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetChildCount(), 0u) << "the file inside itself stays empty";

    // 7005 creates 77, which loads 7006 with 78 and 79. 79 asks for 7005, which already encloses
    // it two files up, so comparing with the nearest file alone would not stop the loop.
    CUxDialogFile mutual;
    EXPECT_TRUE(LoadXml(mutual, "<dlgfile src=\"7005\"/>"));
    ASSERT_NE(mutual.FindChildById(78), nullptr);
    auto* back = static_cast<CUxDialogFile*>(mutual.FindChildById(79));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetChildCount(), 0u) << "two files including each other stop after one round";

    // A loaded file lays out like any dialog.
    CUxDialog holder;
    LoadRoot(holder, "<dlg><dlgfile id=\"5\" src=\"7001\" pos=\"0,0,-0,-0\"/></dlg>");
    Place(holder, 0, 0, 100, 40);
    // The holder has no style class and so no margins here, and the dlgfile fills the whole 100 by
    // 40.
    EXPECT_TRUE(SameRect(Find(holder, 5)->GetRect(), Rect(0, 0, 100, 40)));
}

}  // namespace
