// The tab control: header geometry, pages from "tab" elements with the selection repaired, layout
// against the page area, clicks (the selected header, the empty header row, another tab, a veto),
// hover with its repaint requests, hit testing, and the headers painted with their skins.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "ux/container_test_support.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/style.h"
#include "uxframework/containers/tab.h"

namespace {

using namespace container_test;

// Fixture for the tab control tests. The style and skin pools are reached through static calls, so
// what SetUp loads is shared by the whole test program until TearDown puts other sets in its
// place. Layouts in the tests refer to these classes and skins by name.
class TabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The margins of "pad" go into the page area arithmetic, the two colours of "titles" tell
        // the title states apart, and "red" and "blue" mark which page's element was painted. A
        // failed ASSERT here is fatal, so the test body is not run without its styles.
        ASSERT_TRUE(
            UxStylePool::LoadFromXml("<style>"
                                     "<class name=\"pad\" x-margin=\"4\" y-margin=\"2\"/>"
                                     "<class name=\"titles\" crtext=\"0000FF\" crhover=\"00AA00\"/>"
                                     "<class name=\"red\" crbg=\"FF0000\"/>"
                                     "<class name=\"blue\" crbg=\"0000FF\"/>"
                                     "</style>"));
        // Header states show as the flat colours of a drawn button: normal grey, hover cyan,
        // selected (pressed) yellow.
        ASSERT_TRUE(UxSkinPool::LoadFromXml(
            "<skins>"
            "<button name=\"tabhead\" bg=\"000000\" border=\"000000\" bgup=\"C0C0C0\" bgdown=\"C0C0C0\" "
            "bguphover=\"00FFFF\" bgdownhover=\"00FFFF\" bguppush=\"FFFF00\" bgdownpush=\"FFFF00\"/>"
            "<gradation name=\"frame\" from=\"FF00FF\" to=\"FF00FF\" direction=\"vert\"/>"
            "<button name=\"split\" bg=\"FF0000\" border=\"FF0000\" bgup=\"FF0000\" bgdown=\"FF0000\"/>"
            "<png name=\"sized\" src=\"301\" subwidth=\"43\"/>"
            "</skins>"));
    }
    // The pools outlive the test, so the program's own styles and skins are loaded again. If a
    // resource cannot be loaded, an empty set goes in instead, so that this fixture's classes do
    // not leak into the tests that follow.
    void TearDown() override {
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
        if (!UxSkinPool::Load(100)) UxSkinPool::LoadFromXml("<skins/>");
    }

    // ADD_FAILURE records the failure but does not stop the test, and the null pointer is still
    // returned. Callers that dereference the result need the index to be below the page count.
    static CUxTab* Page(const CUxTabCtrl& tabs, std::size_t index) {
        CUxTab* page = tabs.GetPage(index);
        if (!page) ADD_FAILURE() << "no page " << index;
        return page;
    }
    // Looks at the element's own hidden bit only, not at its ancestors. A null element counts as
    // not shown.
    static bool Shown(const CUxWindow* element) { return element && !(element->GetState() & UX_STATE_HIDDEN); }
};

// ------------------------------------------------------------------------------ geometry

TEST(TabGeometry, PageAreaHeadersAndSplitters) {
    // The control is 300 x 200 with its corner at (10, 20). With tabs on top, the page starts
    // below header, frame offset and margin: 20 + 25 + 3 + 1 = 49, while left and right move in by
    // the margin of 2. With tabs on the left, the header width counts instead: 10 + 60 + 3 + 2 =
    // 75.
    const RECT control = Rect(10, 20, 310, 220);
    const SIZE tab{60, 25};
    EXPECT_TRUE(SameRect(UxTabPageRect(control, tab, 3, UX_TABS_TOP, 2, 1), Rect(12, 49, 308, 219)));
    EXPECT_TRUE(SameRect(UxTabPageRect(control, tab, 3, UX_TABS_TOP, 0, 0), Rect(10, 48, 310, 220)));
    EXPECT_TRUE(SameRect(UxTabPageRect(control, tab, 3, UX_TABS_LEFT, 2, 1), Rect(75, 21, 308, 219)));
    EXPECT_TRUE(SameRect(UxTabPageRect(Rect(0, 0, 50, 20), tab, 0, UX_TABS_TOP, 0, 0), Rect(0, 25, 50, 25)))
        << "headers taller than the control leave an empty page area, never an inverted one";

    // "before" is the number of headers placed ahead of this one. It is not a page index, because
    // hidden tabs take no place in the row.
    struct HeaderCase {
        int align, before;
        RECT expected;
    };
    // Spacing is 4 and the offset of the first header is 6. The offset applies along the row only:
    // headers on top keep the control's top edge at 20, headers on the left keep its left edge at
    // 10.
    const HeaderCase kHeaders[] = {
        {UX_TABS_TOP, 0, Rect(16, 20, 76, 45)},
        {UX_TABS_TOP, 2, Rect(144, 20, 204, 45)},  // 10 + (60 + 4) * 2 + 6
        {UX_TABS_LEFT, 0, Rect(10, 26, 70, 51)},
        {UX_TABS_LEFT, 2, Rect(10, 84, 70, 109)},  // 20 + (25 + 4) * 2 + 6
    };
    for (const HeaderCase& c : kHeaders) {
        EXPECT_TRUE(SameRect(UxTabHeaderRect(control, tab, 4, 6, c.align, c.before), c.expected))
            << "align " << c.align << ", " << c.before << " before";
    }

    // The splitter is centred in the gap after the header and spans the header's full extent
    // across the row. In a gap of 8, a width of 2 leaves 3 on each side: 70 + 3 = 73 to 75. The
    // skin's height of 9 plays no part with tabs on top.
    const RECT header = Rect(10, 20, 70, 45);
    EXPECT_TRUE(SameRect(UxTabSplitterRect(header, 8, UX_TABS_TOP, SIZE{2, 9}), Rect(73, 20, 75, 45)));
    EXPECT_TRUE(SameRect(UxTabSplitterRect(header, 8, UX_TABS_TOP, SIZE{0, 0}), Rect(70, 20, 78, 45)))
        << "a splitter without a size fills the gap";
    // Down the left side the roles swap: the height of 4 is centred in the gap, 45 + 2 = 47 to 51,
    // and the width follows the header instead of the skin's 9.
    EXPECT_TRUE(SameRect(UxTabSplitterRect(header, 8, UX_TABS_LEFT, SIZE{9, 4}), Rect(10, 47, 70, 51)));
}

TEST(TabGeometry, SizesFromALayoutCannotOverflow) {
    // Attribute values are read as 32-bit numbers; a layout from a skin folder may give any of them.
    auto within = [](const RECT& r) {
        // Every edge is checked against both limits, since a wrapped sum could turn up on the
        // negative side as well as beyond the positive one.
        for (const LONG v : {r.left, r.top, r.right, r.bottom}) {
            if (v > kMaxUxCoordinate || v < -kMaxUxCoordinate) return false;
        }
        return true;
    };
    const RECT control = Rect(10, 20, 310, 220);
    // Size, spacing and offset all stand at the limit, and the step from header to header is
    // multiplied by 20000 tabs. The position has to stop at the limit.
    const RECT distant = UxTabHeaderRect(control, SIZE{kMaxUxCoordinate, kMaxUxCoordinate}, kMaxUxCoordinate,
                                         kMaxUxCoordinate, UX_TABS_TOP, 20000);
    EXPECT_TRUE(within(distant));
    EXPECT_EQ(distant.left, kMaxUxCoordinate) << "far to the right, not wrapped round to the left";
    // A negative frame offset pulls the page far to the left while huge margins push its edges
    // towards each other, so the bounds are tried in both directions.
    EXPECT_TRUE(within(UxTabPageRect(control, SIZE{kMaxUxCoordinate, kMaxUxCoordinate}, -kMaxUxCoordinate, UX_TABS_LEFT,
                                     65536, 65536)));
    // The header already lies at the limit, so adding the gap to its right edge would go past it
    // without a bound of its own.
    EXPECT_TRUE(within(UxTabSplitterRect(distant, kMaxUxCoordinate, UX_TABS_TOP, SIZE{1, 1})));

    auto tabs = std::make_unique<CUxTabCtrl>();
    // Extreme numbers are accepted, not refused (a refused value gives a negative result, as
    // "tabalign" shows further down). The bound is applied to the size that the control reports.
    EXPECT_GE(tabs->SetAttribute("tabwidth", "2147483647", true), 0);
    EXPECT_GE(tabs->SetAttribute("tabspacing", "-2147483648", true), 0);
    EXPECT_LE(tabs->GetTabSize().cx, kMaxUxCoordinate);
}

// ------------------------------------------------------------------------------ loading

TEST_F(TabTest, PagesComeOnlyFromTabElementsAndAlwaysFillThePageArea) {
    auto tabs = MakeTree<CUxTabCtrl>(
        "<tabctrl id=\"1\" tabwidth=\"40\" tabheight=\"20\">"
        "<text id=\"2\"/>"
        "<tab id=\"3\" title=\"First &amp; one\" pos=\"5,5,10,10\"><text id=\"4\" pos=\"0,0,-0,-0\"/></tab>"
        "<dlg id=\"5\"/>"
        "<tab id=\"6\" title=\"\xE4\xB8\xAD\"><dlg><text id=\"7\"/></dlg></tab>"
        "</tabctrl>");
    ASSERT_EQ(tabs->GetPageCount(), 2u);
    EXPECT_EQ(Page(*tabs, 0)->GetTitle(), L"First & one");
    // The title bytes E4 B8 AD are the UTF-8 form of U+4E2D, so this fails if the layout text is
    // read in another encoding.
    EXPECT_EQ(Page(*tabs, 1)->GetTitle(), L"\x4E2D");
    EXPECT_EQ(Page(*tabs, 0)->GetParentHandle(), tabs->GetHandle());
    // Four position items starting with 0 replace the "5,5,10,10" of the layout. A page therefore
    // takes up the whole page area whatever its element asks for.
    EXPECT_EQ(Page(*tabs, 0)->GetPosition().count, 4);
    EXPECT_EQ(Page(*tabs, 0)->GetPosition().items[0].value, 0) << "the layout's own pos is replaced";
    EXPECT_EQ(tabs->FindChildById(2), nullptr) << "only \"tab\" elements make pages";
    EXPECT_EQ(tabs->FindChildById(5), nullptr);
    EXPECT_EQ(tabs->FindChildById(3), Page(*tabs, 0));
    ASSERT_NE(tabs->FindChildById(7), nullptr) << "found inside a page that is not selected";

    Place(*tabs, 0, 0, 200, 100);
    EXPECT_TRUE(SameRect(tabs->GetPageRect(), Rect(0, 20, 200, 100)));
    EXPECT_TRUE(SameRect(Page(*tabs, 0)->GetRect(), Rect(0, 20, 200, 100)));
    EXPECT_TRUE(SameRect(Page(*tabs, 1)->GetRect(), Rect(0, 20, 200, 100))) << "hidden pages are laid out too";
    // "-0" counts from the far edge of the parent, so the element covers its page exactly. It is
    // placed relative to the page, not to the control, hence the top of 20.
    EXPECT_TRUE(SameRect(tabs->FindChildById(4)->GetRect(), Rect(0, 20, 200, 100)));

    // A page searches its own subtree before the next page is looked at.
    auto order = MakeTree<CUxTabCtrl>(
        "<tabctrl><tab><dlg><text id=\"9\">deep in the first</text></dlg></tab>"
        "<tab><text id=\"9\">direct in the second</text></tab></tabctrl>");
    // Both pages hold an element with id 9. A search level by level would find the second page's
    // direct child first; the depth-first order finds the nested one.
    ASSERT_NE(order->FindChildById(9), nullptr);
    EXPECT_EQ(order->FindChildById(9)->GetInnerText(), L"deep in the first");
}

// Each case loads a control and checks two things: the index the selection ends on, and that no
// page other than the selected one is shown. A null cursel leaves the attribute out of the layout.
TEST_F(TabTest, TheSelectionIsRepairedToAShownTabAndOnlyThatPageIsShown) {
    struct Case {
        const char* pages;  // one letter per page: v visible tab, h hidden tab
        const char* cursel;
        int expected;
    };
    // The repair goes to the first shown tab, not the nearest one: in "vvh" with cursel 2 the
    // result is 0, although tab 1 is closer.
    const Case kCases[] = {
        {"vvh", "2", 0},      // the third page is hidden: the first shown one instead
        {"hvv", nullptr, 1},  // no cursel and a hidden first tab
        {"hvv", "0", 1},     {"hvv", "2", 2}, {"vvv", "1", 1}, {"vhv", "7", 0},  // out of range
        {"vv", "-1", 0},     {"hh", "0", 0},                                     // nothing to move to
    };
    for (const Case& c : kCases) {
        std::string xml = "<tabctrl";
        if (c.cursel) xml += std::string(" cursel=\"") + c.cursel + "\"";
        xml += ">";
        for (const char* p = c.pages; *p; ++p) xml += *p == 'h' ? "<tab hide=\"1\"/>" : "<tab/>";
        xml += "</tabctrl>";
        auto tabs = MakeTree<CUxTabCtrl>(xml.c_str());
        EXPECT_EQ(tabs->GetCurSel(), c.expected) << xml;
        for (std::size_t i = 0; i < tabs->GetPageCount(); ++i) {
            // The hidden check matters for "hh": index 0 stays selected because there is no shown
            // tab to move to, yet its page must not appear.
            const bool shouldShow = static_cast<int>(i) == c.expected && !Page(*tabs, i)->IsTabHidden();
            EXPECT_EQ(Shown(Page(*tabs, i)), shouldShow) << xml << " page " << i;
        }
    }
}

TEST_F(TabTest, HeadersSkipHiddenTabsAndTakeTheirSizeFromTheSkinUnlessGiven) {
    auto tabs = MakeTree<CUxTabCtrl>(
        "<tabctrl class=\"pad\" tabskin=\"sized\" tabspacing=\"2\" tabpos=\"5\" framepos=\"3\">"
        "<tab/><tab hide=\"1\"/><tab/></tabctrl>");
    Place(*tabs, 10, 10, 300, 200);
    // No tab size is given, so it comes from the skin: the width is the "subwidth" of 43, and the
    // height is that of its picture.
    EXPECT_EQ(tabs->GetTabSize().cx, 43) << "one sub-image of the skin";
    EXPECT_EQ(tabs->GetTabSize().cy, 24);
    RECT header{};
    ASSERT_TRUE(tabs->GetTabRect(0, header));
    // The first header starts at 10 + 5 = 15 and ends at 15 + 43 = 58; the next shown one starts
    // after the spacing, at 60. The style's margins do not move the headers, only the page area.
    EXPECT_TRUE(SameRect(header, Rect(15, 10, 58, 34)));
    ASSERT_TRUE(tabs->GetTabRect(2, header));
    EXPECT_TRUE(SameRect(header, Rect(60, 10, 103, 34))) << "the hidden tab takes no place";
    ASSERT_TRUE(tabs->GetTabRect(1, header)) << "a hidden tab still has a rectangle";
    EXPECT_FALSE(tabs->GetTabRect(3, header));
    EXPECT_FALSE(tabs->GetTabRect(-1, header));
    // Left is 10 + 4, top is 10 + 24 + 3 + 2 = 39, right is 310 - 4 and bottom is 210 - 2.
    EXPECT_TRUE(SameRect(tabs->GetPageRect(), Rect(14, 39, 306, 208))) << "below headers and frame offset, margins";

    auto given =
        MakeTree<CUxTabCtrl>("<tabctrl tabskin=\"sized\" tabwidth=\"50\" tabalign=\"left\"><tab/><tab/></tabctrl>");
    Place(*given, 0, 0, 300, 200);
    // Width and height fall back to the skin separately: the given width of 50 wins while the
    // height still comes from the picture.
    EXPECT_EQ(given->GetTabSize().cx, 50);
    EXPECT_EQ(given->GetTabSize().cy, 24);
    ASSERT_TRUE(given->GetTabRect(1, header));
    EXPECT_TRUE(SameRect(header, Rect(0, 24, 50, 48))) << "tabs down the left side";
    EXPECT_TRUE(SameRect(given->GetPageRect(), Rect(50, 0, 300, 200)));
    // An unknown side is reported by a negative result and leaves the alignment as it was.
    EXPECT_LT(given->SetAttribute("tabalign", "bottom", true), 0);
    EXPECT_EQ(given->GetTabAlign(), UX_TABS_LEFT);
}

// ------------------------------------------------------------------------------ input

class TabInputTest : public TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        tabs_ = std::make_unique<CUxTabCtrl>();
        tabs_->SetContainer(host_.Window());
        // Headers: a 0-50, (b hidden), c 50-100, d 100-150.
        LoadRoot(*tabs_,
                 "<tabctrl id=\"40\" tabwidth=\"50\" tabheight=\"20\">"
                 "<tab title=\"a\"><text id=\"41\" pos=\"10,10,30,30\"/></tab>"
                 "<tab title=\"b\" hide=\"1\"/>"
                 "<tab title=\"c\"/><tab title=\"d\"/></tabctrl>");
        Place(*tabs_, 0, 0, 300, 200);
        // Drops whatever was recorded while loading and placing, so that the tests count only what
        // their own input causes.
        host_.Clear();
    }
    void Click(int x, int y) { CUxWindow::SendElementMessage(tabs_.get(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Move(int x, int y) { CUxWindow::SendElementMessage(tabs_.get(), WM_MOUSEMOVE, 0, At(x, y)); }
    // Looks for a request with exactly this rectangle. A larger one that merely covers it does not
    // count.
    bool Redrawn(const RECT& rect) const {
        for (const UxNmRedraw& r : host_.redraws) {
            if (::EqualRect(&r.rect, &rect)) return true;
        }
        return false;
    }
    // The result of GetTabRect is not checked here, so the index has to be that of an existing
    // page. A hidden one will do.
    RECT Header(int index) const {
        RECT r{};
        tabs_->GetTabRect(index, r);
        return r;
    }

    // Members are destroyed in reverse order, so the control goes before the host window it refers
    // to.
    RecordingHost host_;
    std::unique_ptr<CUxTabCtrl> tabs_;
};

TEST_F(TabInputTest, ClicksOnTheSelectedHeaderOrTheEmptyRowAskWithThePageCountAndChangeNothing) {
    // The first point lies in the selected header (0 to 50), the second in the header row but past
    // the last header, which ends at 150.
    for (const POINT point : {POINT{25, 10}, POINT{250, 10}}) {
        host_.Clear();
        Click(point.x, point.y);
        ASSERT_EQ(host_.tabChanges.size(), 1u);
        const RecordingHost::TabChange& change = host_.tabChanges[0];
        // Valid indexes end at 3, so 4 cannot be mistaken for a page. The hidden tab is included
        // in the count.
        EXPECT_EQ(change.newIndex, 4) << "the page count";
        EXPECT_EQ(change.oldIndex, 0);
        EXPECT_EQ(change.itemId, 40);
        EXPECT_EQ(change.idFrom, 1000u) << "the host window's control id";
        EXPECT_EQ(change.from, host_.Window());
        EXPECT_EQ(tabs_->GetCurSel(), 0);
        EXPECT_TRUE(host_.redraws.empty());
    }
    EXPECT_TRUE(Shown(Page(*tabs_, 0)));
}

TEST_F(TabInputTest, ClickingAnotherHeaderSwitchesPagesUnlessTheDialogVetoes) {
    Click(75, 10);
    ASSERT_EQ(host_.tabChanges.size(), 1u);
    EXPECT_EQ(host_.tabChanges[0].newIndex, 2) << "the page index, hidden tabs counted";
    EXPECT_EQ(host_.tabChanges[0].oldIndex, 0);
    EXPECT_EQ(tabs_->GetCurSel(), 2);
    EXPECT_FALSE(Shown(Page(*tabs_, 0)));
    EXPECT_TRUE(Shown(Page(*tabs_, 2)));
    EXPECT_TRUE(SameRect(Page(*tabs_, 2)->GetRect(), tabs_->GetPageRect()));
    EXPECT_TRUE(Redrawn(Header(0)));
    EXPECT_TRUE(Redrawn(Header(2)));
    EXPECT_TRUE(Redrawn(tabs_->GetPageRect()));

    host_.Clear();
    // The host is asked before anything changes. After a veto there is nothing to undo: selection,
    // shown page and screen are as before.
    host_.vetoTabChange = true;
    Click(125, 10);
    ASSERT_EQ(host_.tabChanges.size(), 1u);
    EXPECT_EQ(host_.tabChanges[0].newIndex, 3);
    EXPECT_EQ(host_.tabChanges[0].oldIndex, 2);
    EXPECT_EQ(tabs_->GetCurSel(), 2) << "vetoed";
    EXPECT_TRUE(Shown(Page(*tabs_, 2)));
    EXPECT_FALSE(Shown(Page(*tabs_, 3)));
    EXPECT_TRUE(host_.redraws.empty());
    // Selecting from code asks the host as a click does, and the veto shows in the return value.
    EXPECT_FALSE(tabs_->SetCurSel(3));

    // The veto is lifted first, so the refusals below come from the index checks alone.
    host_.vetoTabChange = false;
    EXPECT_FALSE(tabs_->SetCurSel(1)) << "a hidden tab cannot be selected";
    EXPECT_FALSE(tabs_->SetCurSel(-1));
    EXPECT_FALSE(tabs_->SetCurSel(4));
    EXPECT_TRUE(tabs_->SetCurSel(2)) << "already selected";
    EXPECT_EQ(tabs_->GetCurSel(), 2);

    // Setting cursel at run time selects like a click.
    EXPECT_GE(tabs_->SetAttribute("cursel", "0", false), 0);
    EXPECT_EQ(tabs_->GetCurSel(), 0);
    EXPECT_TRUE(Shown(Page(*tabs_, 0)));
    EXPECT_FALSE(Shown(Page(*tabs_, 2)));
}

TEST_F(TabInputTest, HoverFollowsUnselectedShownHeadersAndAsksForTheirRepaint) {
    Move(125, 10);
    EXPECT_EQ(tabs_->GetHoveredTab(), 3);
    ASSERT_EQ(host_.redraws.size(), 1u);
    EXPECT_TRUE(SameRect(host_.redraws[0].rect, Header(3)));
    EXPECT_EQ(host_.redraws[0].element, tabs_->GetHandle());
    // The cursor follows the hovered tab left by the last mouse move: a hand over a header that
    // can be clicked to switch, an arrow otherwise.
    tabs_->SetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));

    Move(130, 12);
    EXPECT_EQ(host_.redraws.size(), 1u) << "moving within the same header repaints nothing";

    host_.Clear();
    Move(75, 10);
    EXPECT_EQ(tabs_->GetHoveredTab(), 2);
    EXPECT_TRUE(Redrawn(Header(2)));
    EXPECT_TRUE(Redrawn(Header(3)));

    host_.Clear();
    Move(25, 10);
    EXPECT_EQ(tabs_->GetHoveredTab(), -1) << "the selected header is not a hover target";
    EXPECT_TRUE(Redrawn(Header(2)));
    tabs_->SetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));

    Move(175, 10);
    EXPECT_EQ(tabs_->GetHoveredTab(), -1) << "no header there";

    // Hovers a header again so that leaving has something to clear. The repaint request of this
    // move is dropped before counting.
    Move(75, 10);
    host_.Clear();
    CUxWindow::SendElementMessage(tabs_.get(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tabs_->GetHoveredTab(), -1);
    ASSERT_EQ(host_.redraws.size(), 1u);
    EXPECT_TRUE(SameRect(host_.redraws[0].rect, Header(2)));
    CUxWindow::SendElementMessage(tabs_.get(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(host_.redraws.size(), 1u) << "nothing was hovered";
}

TEST_F(TabInputTest, TheHeadersAreTheControlAndThePageAreaIsTheSelectedPage) {
    EXPECT_EQ(tabs_->HitTest(25, 10, TRUE), tabs_->GetHandle());
    EXPECT_EQ(tabs_->HitTest(250, 10, TRUE), tabs_->GetHandle());
    // Element 41 starts 10 pixels into the page, which itself starts at y = 20, so it covers (10,
    // 30) to (30, 50). The next point misses it and falls to the page.
    EXPECT_EQ(tabs_->HitTest(15, 35, TRUE), tabs_->FindChildById(41)->GetHandle());
    EXPECT_EQ(tabs_->HitTest(100, 100, TRUE), Page(*tabs_, 0)->GetHandle());
    // The control spans 0 to 300, and its right edge no longer belongs to it.
    EXPECT_EQ(tabs_->HitTest(300, 100, TRUE), 0u);
    tabs_->SetCurSel(3);
    EXPECT_EQ(tabs_->HitTest(15, 35, TRUE), Page(*tabs_, 3)->GetHandle()) << "the other page's elements are gone";

    auto empty = MakeTree<CUxTabCtrl>("<tabctrl tabwidth=\"50\" tabheight=\"20\"/>");
    Place(*empty, 0, 0, 100, 100);
    EXPECT_EQ(empty->HitTest(50, 50, TRUE), empty->GetHandle()) << "no page to ask";
    EXPECT_FALSE(empty->SetCurSel(0));
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(100, 100);
    // A control without pages must paint without a selected page to draw.
    EXPECT_TRUE(empty->RedrawRegion(canvas.Dc(), nullptr));
}

// ------------------------------------------------------------------------------ painting

TEST_F(TabTest, HeadersPaintWithTheirStatesSplittersFrameAndOnlyTheSelectedPage) {
    RecordingHost host;
    auto tabs = std::make_unique<CUxTabCtrl>();
    tabs->SetContainer(host.Window());
    // Headers: a 0-50, (hidden x), b 60-110, c 120-170, splitters in the 10-pixel gaps.
    LoadRoot(*tabs,
             "<tabctrl class=\"titles\" tabskin=\"tabhead\" frameskin=\"frame\" splitterskin=\"split\" "
             "tabwidth=\"50\" tabheight=\"20\" tabspacing=\"10\">"
             "<tab title=\"MMMM\"><text class=\"red\" pos=\"10,10,30,30\"/></tab>"
             "<tab title=\"hidden\" hide=\"1\"/>"
             "<tab title=\"MMMM\"><text class=\"blue\" pos=\"10,10,30,30\"/></tab>"
             "<tab title=\"MMMM\"/></tabctrl>");
    Place(*tabs, 0, 0, 200, 120);
    // Hovers the third shown header (120 to 170), whose page index is 3, so that one picture holds
    // a selected, a plain and a hovered header.
    CUxWindow::SendElementMessage(tabs.get(), WM_MOUSEMOVE, 0, At(125, 5));
    ASSERT_EQ(tabs->GetHoveredTab(), 3);

    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(210, 130);
    RECT all{0, 0, 210, 130};
    ::FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The font and an unusual text colour are noted before painting, to be compared afterwards.
    // The white fill makes pixels that nothing painted recognisable.
    const HGDIOBJ fontBefore = ::GetCurrentObject(canvas.Dc(), OBJ_FONT);
    ::SetTextColor(canvas.Dc(), RGB(1, 2, 3));
    EXPECT_TRUE(tabs->RedrawRegion(canvas.Dc(), nullptr));
    SaveCanvasForReview(canvas, L"tab_headers");

    EXPECT_EQ(PixelAt(canvas, 4, 4), 0xFFFF00u) << "the selected header";
    EXPECT_EQ(PixelAt(canvas, 64, 4), 0xC0C0C0u) << "a plain header";
    EXPECT_EQ(PixelAt(canvas, 124, 4), 0x00FFFFu) << "the hovered header";
    EXPECT_EQ(PixelAt(canvas, 55, 10), 0xFF0000u) << "splitter after the first tab";
    EXPECT_EQ(PixelAt(canvas, 115, 10), 0xFF0000u);
    EXPECT_EQ(PixelAt(canvas, 175, 10), 0xFFFFFFu) << "no splitter after the last tab";
    // If the hidden tab took a place, a fourth header would start at 180 and cover this pixel.
    EXPECT_EQ(PixelAt(canvas, 185, 10), 0xFFFFFFu) << "no header for the hidden tab";
    // The point lies on the page but outside its element, so the frame has to show through the
    // page.
    EXPECT_EQ(PixelAt(canvas, 100, 80), 0xFF00FFu) << "the frame under the page";
    EXPECT_EQ(PixelAt(canvas, 15, 35), 0xFF0000u) << "the selected page's element";

    // Titles: blue on plain headers, green on the selected one.
    auto count = [&](int left, int right, unsigned colour) {
        // Counts exact colour matches between y = 2 and 17, so blended glyph edges are left out.
        // The ranges passed in stay 2 pixels inside a header, which keeps its neighbours out of
        // the count.
        int n = 0;
        for (int y = 2; y < 18; ++y) {
            for (int x = left; x < right; ++x) n += PixelAt(canvas, x, y) == colour ? 1 : 0;
        }
        return n;
    };
    // The selected title takes the style's "crhover" colour, and plain titles take "crtext".
    EXPECT_GT(count(2, 48, 0x00AA00), 0);
    EXPECT_EQ(count(2, 48, 0x0000FF), 0);
    EXPECT_GT(count(62, 108, 0x0000FF), 0);
    EXPECT_EQ(count(62, 108, 0x00AA00), 0);

    EXPECT_EQ(::GetCurrentObject(canvas.Dc(), OBJ_FONT), fontBefore) << "the device context is put back";
    EXPECT_EQ(::GetTextColor(canvas.Dc()), RGB(1, 2, 3));

    // Switching shows the other page's element instead.
    EXPECT_TRUE(tabs->SetCurSel(2));
    // Painted over the first picture without clearing it, so the new page's element and both
    // headers must cover what was there.
    EXPECT_TRUE(tabs->RedrawRegion(canvas.Dc(), nullptr));
    EXPECT_EQ(PixelAt(canvas, 15, 35), 0x0000FFu);
    EXPECT_EQ(PixelAt(canvas, 64, 4), 0xFFFF00u);
    EXPECT_EQ(PixelAt(canvas, 4, 4), 0xC0C0C0u);
}

}  // namespace
