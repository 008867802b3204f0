// The windowless element: registry handles, loading and common attributes, string markers, size
// modes, sizing and placing through messages, SetInnerText and its text kinds, hit testing, the
// message protocol and the repaint request sent to the host window.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "uxframework/elements/container_wnd.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/elements/window.h"
#include "uxframework/elements/window_registry.h"
#include "ux/ux_test_support.h"

namespace {

using ux_test::LoadXml;
using ux_test::Rect;
using ux_test::SameRect;

// Own string and style tables for each test; the program's tables are put back afterwards.
class ElementTest : public ::testing::Test {
protected:
    // Replaces the shared tables with two strings and three style classes, so the expected values
    // below depend on nothing else. Id 99, used later as a missing string, must stay out of this
    // list. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        UxString::Clear();
        ASSERT_TRUE(UxString::LoadFromXml("<string><s id=\"7\">Title</s><s id=\"8\">Wide wide wide text</s></string>"));
        ASSERT_TRUE(UxStylePool::LoadFromXml(
            "<style>"
            "<class name=\"red\" crtext=\"FF0000\" crbg=\"00FF00\" x-margin=\"3\" y-margin=\"2\" cursor=\"hand\"/>"
            "<class name=\"hover\" crhover=\"0000FF\"/>"
            "<class name=\"noskin\" skin=\"no such skin\"/>"
            "</style>"));
    }
    void TearDown() override {
        UxString::Clear();
        UxString::Load(102);
        // If the first load reports failure, an empty style document is loaded in its place.
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
    }

    // Measures text independently of the elements. The expected sizes depend on the fonts
    // installed on the machine, so the tests compute them rather than write them down. `format`
    // adds flags such as DT_NOPREFIX, which changes the width of a text that contains "&".
    static SIZE TextSize(const wchar_t* text, HFONT font, UINT format = 0) {
        HDC screen = ::GetDC(nullptr);
        // The memory DC does not need the screen DC once it has been created, so the screen DC
        // goes back at once.
        HDC dc = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        // The previous font is kept so that it can be selected back before the DC is deleted; the
        // caller's font must not still be selected then.
        HGDIOBJ old = ::SelectObject(dc, font);
        // DT_CALCRECT draws nothing and moves the right and bottom edges out to fit the text, so
        // starting from an empty rectangle gives the size directly.
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_CALCRECT | format);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
};

TEST_F(ElementTest, HandlesStartAboveZeroAreNeverReusedAndDieWithTheirElement) {
    auto first = std::make_unique<CUxWindow>();
    // Read while the element is alive, because the handle is looked up again after the element is
    // destroyed.
    const UINT firstHandle = first->GetHandle();
    EXPECT_GT(firstHandle, 0u);
    EXPECT_EQ(UxWindowRegistry::Find(firstHandle), first.get());
    first.reset();
    EXPECT_EQ(UxWindowRegistry::Find(firstHandle), nullptr) << "a destroyed element is simply not found";

    CUxWindow second;
    // Greater, not merely different: the first handle is free by now and must still not be handed
    // out again.
    EXPECT_GT(second.GetHandle(), firstHandle);
    // Zero stands for "no element"; HitTest returns it for a miss.
    EXPECT_EQ(UxWindowRegistry::Find(0), nullptr);
}

TEST(UxWindowRegistry, ThreadsRegisteringAtOnceGetDistinctHandles) {
    constexpr int kPerThread = 500;
    std::vector<UINT> handles[2];
    // The elements live in a vector local to the lambda, so they are destroyed when the thread's
    // function returns. Only the handles outlive it, which lets the end of the test check that the
    // registry is empty of them.
    auto make = [](std::vector<UINT>& out) {
        std::vector<std::unique_ptr<CUxWindow>> elements;
        for (int i = 0; i < kPerThread; ++i) {
            elements.push_back(std::make_unique<CUxWindow>());
            out.push_back(elements.back()->GetHandle());
        }
        // Looks up every element while the other thread may still be registering or removing its
        // own, so lookups are exercised together with changes.
        for (const auto& e : elements) {
            if (UxWindowRegistry::Find(e->GetHandle()) != e.get()) ADD_FAILURE() << "handle maps to another element";
        }
    };
    // std::ref is needed because std::thread copies its arguments, and a copy cannot bind to the
    // lambda's non-const reference. Each thread fills its own vector, so the vectors need no lock.
    std::thread first(make, std::ref(handles[0]));
    std::thread second(make, std::ref(handles[1]));
    first.join();
    second.join();
    std::set<UINT> all(handles[0].begin(), handles[0].end());
    all.insert(handles[1].begin(), handles[1].end());
    // The set drops duplicates, so it reaches 2 * 500 = 1000 only if no handle was given out
    // twice, within a thread or across the two.
    EXPECT_EQ(all.size(), 2u * kPerThread);
    EXPECT_EQ(all.count(0), 0u);
    for (UINT handle : all) EXPECT_EQ(UxWindowRegistry::Find(handle), nullptr) << "all were removed";
}

TEST_F(ElementTest, TextMarkersAreReplacedWhenLoading) {
    CUxWindow element;
    // String 99 is not in the table, so its marker becomes nothing and "after%str99%," reads
    // "after,". The markers around it are still replaced.
    LoadXml(element, "<text>before %str7% after%str99%, %str8%</text>");
    EXPECT_EQ(element.GetInnerText(), L"before Title after, Wide wide wide text");

    CUxWindow zero;
    // Id 0 is not taken as a marker: the text stays as written, and the scan goes on to replace
    // the one after it.
    LoadXml(zero, "<text>%str0% stays %str7%</text>");
    EXPECT_EQ(zero.GetInnerText(), L"%str0% stays %str7%");

    CUxWindow open;
    // Without its closing percent sign a marker is plain text; the complete one before it is
    // replaced all the same.
    LoadXml(open, "<text>%str7% and %str7 open</text>");
    EXPECT_EQ(open.GetInnerText(), L"Title and %str7 open");

    CUxWindow nested;
    LoadXml(nested, "<dlg><text>child</text>tail</dlg>");
    EXPECT_EQ(nested.GetInnerText(), L"") << "text after a child element is not the element's text";

    CUxWindow cdata;
    // CDATA keeps the angle brackets as characters of the text, yet markers inside it are still
    // replaced.
    LoadXml(cdata, u8"<text><![CDATA[<b>%str7%</b> 中]]></text>");
    EXPECT_EQ(cdata.GetInnerText(), L"<b>Title</b> \x4E2D");
}

TEST_F(ElementTest, ClassCopiesTheWholeStyleSoEarlierStyleAttributesAreOverwritten) {
    CUxWindow before;
    LoadXml(before, "<text crtext=\"123456\" class=\"red\">x</text>");
    EXPECT_EQ(before.GetStyle().text, RGB(255, 0, 0)) << "class after crtext wins";
    EXPECT_EQ(before.GetStyle().name, "red");

    CUxWindow after;
    // The font attribute is read as a hexadecimal pool code. Comparing handles is enough, because
    // the pool returns the same handle for the same code at one DPI.
    LoadXml(after, "<text class=\"red\" crtext=\"123456\" crbg=\"ABCDEF\" font=\"0004\">x</text>");
    EXPECT_EQ(after.GetStyle().text, RGB(0x12, 0x34, 0x56)) << "crtext after class wins";
    EXPECT_EQ(after.GetStyle().background, RGB(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(after.GetStyle().font, UxFontPool::GetFont(4));
    EXPECT_EQ(after.GetStyle().xMargin, 3) << "the rest of the class stays";

    CUxWindow unknown;
    // An unknown class does not stop the loading; the element is left with the default style,
    // whose text color is CLR_INVALID.
    LoadXml(unknown, "<text class=\"nope\">x</text>");
    EXPECT_EQ(unknown.GetStyle().text, CLR_INVALID);
    EXPECT_EQ(unknown.GetStyle().textMode, 0x28u);
}

TEST_F(ElementTest, CommonAttributesAndTheirRejections) {
    CUxWindow element;
    LoadXml(element,
            u8"<text id=\"811\" href=\"https://example.org/\" tip=\"提示\" valign=\"middle\" align=\"right\" "
            u8"transparent=\"1\" show=\"0\" float=\"1\" unknown=\"5\">x</text>");
    EXPECT_EQ(element.GetId(), 811);
    EXPECT_EQ(element.GetHref(), L"https://example.org/");
    EXPECT_EQ(element.GetTip(), L"\x63D0\x793A");
    EXPECT_EQ(element.GetVAlign(), 0x1000u);
    EXPECT_EQ(element.GetHAlign(), 0x8000u);
    EXPECT_TRUE(element.IsMouseTransparent());
    // With false only the element's own hidden bit counts; with true its ancestors count as well.
    EXPECT_FALSE(element.IsVisible(false));
    EXPECT_TRUE(element.IsFloating());

    // The two keywords are not interchangeable: "middle" is accepted for valign but refused for
    // align, and "center" is refused for valign. A refusal is a negative result.
    EXPECT_LT(element.SetAttribute("valign", "center", false), 0);
    EXPECT_LT(element.SetAttribute("align", "middle", false), 0);
    EXPECT_EQ(element.GetVAlign(), 0x1000u) << "a rejected value changes nothing";
    EXPECT_EQ(element.GetHAlign(), 0x8000u);
    // Some of these, such as show, float and width, do take effect when an element is loaded from
    // XML; set on their own at run time they are refused.
    for (const char* name : {"show", "width", "height", "float", "crhover", "skin"}) {
        EXPECT_LT(element.SetAttribute(name, "1", false), 0) << name << " is not a common attribute";
    }
    EXPECT_GE(element.SetAttribute("valign", "bottom", false), 0);
    EXPECT_EQ(element.GetVAlign(), 0x2000u);

    CUxWindow shown;
    // Values other than the expected ones fall back to the default: show="2" does not hide the
    // element and float="x" does not make it float.
    LoadXml(shown, "<text show=\"2\" float=\"x\">x</text>");
    EXPECT_TRUE(shown.IsVisible(false));
    EXPECT_FALSE(shown.IsFloating());
    EXPECT_EQ(shown.GetSizeFlags() & (UX_FLOATING | UX_NOT_FLOATING), UX_NOT_FLOATING);
}

TEST_F(ElementTest, SizeModesComeFromPosOrWidthAndHeight) {
    const SIZE text = TextSize(L"Title", UxFontPool::GetFont(0));

    CUxWindow content;
    LoadXml(content, "<text>%str7%</text>");
    EXPECT_EQ(content.GetSizeFlags(), UX_WIDTH_CONTENT | UX_HEIGHT_CONTENT | UX_NOT_FLOATING);
    EXPECT_TRUE(SameRect(content.GetRect(), Rect(0, 0, text.cx, text.cy)));

    CUxWindow sized;
    LoadXml(sized, "<text width=\"full\" height=\"30\">%str7%</text>");
    EXPECT_EQ(sized.GetSizeFlags(), UX_WIDTH_FULL | UX_HEIGHT_FIXED | UX_NOT_FLOATING);
    // A full width is not known until the element is placed, so the rectangle is still 0 wide
    // after loading, while the fixed height of 30 is already there.
    EXPECT_TRUE(SameRect(sized.GetRect(), Rect(0, 0, 0, 30)));

    CUxWindow mixed;
    // A height of 0 means "sized by content", not an empty element.
    LoadXml(mixed, "<text width=\"120\" height=\"0\">%str7%</text>");
    EXPECT_EQ(mixed.GetSizeFlags(), UX_WIDTH_FIXED | UX_HEIGHT_CONTENT | UX_NOT_FLOATING);
    EXPECT_TRUE(SameRect(mixed.GetRect(), Rect(0, 0, 120, text.cy))) << "the fixed width is not measured over";

    CUxWindow positioned;
    LoadXml(positioned, "<text pos=\"10,20\" width=\"120\" height=\"full\">%str7%</text>");
    EXPECT_EQ(positioned.GetPosition().count, 2);
    EXPECT_EQ(positioned.GetSizeFlags(), UX_WIDTH_CONTENT | UX_HEIGHT_CONTENT | UX_NOT_FLOATING)
        << "a 2-item position ignores width and height";

    CUxWindow threeItems;
    // A position of three items is refused as a whole, leaving a count of 0. Width and height then
    // decide the modes, as if pos had not been given.
    LoadXml(threeItems, "<text pos=\"10,20,30\" width=\"120\">%str7%</text>");
    EXPECT_EQ(threeItems.GetPosition().count, 0);
    EXPECT_EQ(threeItems.GetSizeFlags(), UX_WIDTH_FIXED | UX_HEIGHT_CONTENT | UX_NOT_FLOATING);
}

TEST_F(ElementTest, PlacingThroughWindowPosChanged) {
    const SIZE text = TextSize(L"Title", UxFontPool::GetFont(0));
    // Places an element as a layout would, by sending it WM_WINDOWPOSCHANGED. How cx and cy are
    // read depends on the size mode, as the cases below show.
    auto place = [](CUxWindow& e, int x, int y, int cx, int cy) {
        WINDOWPOS pos{};
        pos.x = x;
        pos.y = y;
        pos.cx = cx;
        pos.cy = cy;
        CUxWindow::SendElementMessage(&e, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    };

    CUxWindow content;
    LoadXml(content, "<text pos=\"10,20\">%str7%</text>");
    // The 800 x 600 offered is ignored: a two-item position keeps the measured size and takes only
    // the origin.
    place(content, 10, 20, 800, 600);
    EXPECT_TRUE(SameRect(content.GetRect(), Rect(10, 20, 10 + text.cx, 20 + text.cy)));

    CUxWindow fill;
    LoadXml(fill, "<text pos=\"7,100,-7,-40\">%str7%</text>");
    place(fill, 7, 100, 800, 600);
    // With four items cx and cy are the extent of the surrounding area, and negative items count
    // back from its far edges: 800 - 7 = 793 and 600 - 40 = 560.
    EXPECT_TRUE(SameRect(fill.GetRect(), Rect(7, 100, 793, 560)));

    CUxWindow full;
    LoadXml(full, "<text width=\"full\" height=\"25\">%str7%</text>");
    place(full, 4, 5, 300, 200);
    // With a full width cx is added to x, unlike the four-item case: 4 + 300 = 304. The fixed
    // height gives 5 + 25 = 30, whatever cy says.
    EXPECT_TRUE(SameRect(full.GetRect(), Rect(4, 5, 304, 30)));

    CUxWindow margins;
    LoadXml(margins, "<text class=\"red\" pos=\"0,0\">%str7%</text>");
    place(margins, 0, 0, 800, 600);
    // The class sets an x-margin of 3 and a y-margin of 2, so the content grows by 2 * 3 = 6
    // across and 2 * 2 = 4 down.
    EXPECT_TRUE(SameRect(margins.GetRect(), Rect(0, 0, text.cx + 6, text.cy + 4))) << "margins on both sides";
}

TEST_F(ElementTest, SetInnerTextResizesOnlyContentSizedElements) {
    const SIZE title = TextSize(L"Title", UxFontPool::GetFont(0));
    const SIZE wide = TextSize(L"Wide wide wide text", UxFontPool::GetFont(0));
    // If both texts were equally wide, the resizing checks below would pass without proving
    // anything.
    ASSERT_GT(wide.cx, title.cx);

    CUxWindow content;
    LoadXml(content, "<text pos=\"10,20\">%str7%</text>");
    WINDOWPOS pos{nullptr, nullptr, 10, 20, 800, 600, 0};
    CUxWindow::SendElementMessage(&content, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    content.SetInnerText(L"Wide wide wide text");
    EXPECT_EQ(content.GetInnerText(), L"Wide wide wide text");
    EXPECT_TRUE(SameRect(content.GetRect(), Rect(10, 20, 10 + wide.cx, 20 + wide.cy)));

    CUxWindow fixed;
    LoadXml(fixed, "<text width=\"50\">%str7%</text>");
    fixed.SetInnerText(L"Wide wide wide text");
    EXPECT_EQ(fixed.GetRect().right, 50) << "a fixed width stays";
    EXPECT_EQ(fixed.GetRect().bottom, wide.cy) << "the content height follows the text";

    CUxWindow fourItems;
    LoadXml(fourItems, "<text pos=\"0,0,-0,-0\">%str7%</text>");
    // "-0" is the far edge itself, so the element fills the whole 300 x 40 and must keep that size
    // when its text changes.
    WINDOWPOS fill{nullptr, nullptr, 0, 0, 300, 40, 0};
    CUxWindow::SendElementMessage(&fourItems, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&fill));
    fourItems.SetInnerText(L"Wide wide wide text");
    EXPECT_TRUE(SameRect(fourItems.GetRect(), Rect(0, 0, 300, 40)));
}

TEST_F(ElementTest, TextSetAtRunTimeKeepsItsKindAndIsMeasuredAsDrawn) {
    const UINT prefix = DT_NOPREFIX;
    CUxWindow element;
    LoadXml(element, "<text pos=\"0,0\">%str7%</text>");
    EXPECT_EQ(element.GetTextFormat() & prefix, 0u) << "layout text keeps its mnemonics";

    // Outside text: no markers, no mnemonics, isolated and without its override.
    element.SetInnerText(L"h%str7%x&y\u202Egnp.exe", UxTextKind::kOutside);
    // The marker and the "&" stay as characters, the right-to-left override U+202E becomes U+FFFD,
    // and the whole is wrapped in the isolate pair U+2068 and U+2069, so it cannot reorder the
    // text around it.
    EXPECT_EQ(element.GetInnerText(), L"\u2068h%str7%x&y\uFFFDgnp.exe\u2069");
    EXPECT_EQ(element.GetTextFormat() & prefix, prefix);
    // Measured as drawn: the "&" takes its place in the width.
    const std::wstring drawn = UxDrawableText(element.GetInnerText());
    // Measured with DT_NOPREFIX, as the element draws it; without that flag the "&" would be taken
    // as a mnemonic mark and the width would come out too small.
    const SIZE literal = TextSize(drawn.c_str(), UxFontPool::GetFont(0), prefix);
    EXPECT_EQ(element.GetRect().right, literal.cx);

    // A template serves many rows: the program's own text set next is drawn as its own again.
    element.SetInnerText(L"A&B");
    EXPECT_EQ(element.GetInnerText(), L"A&B");
    EXPECT_EQ(element.GetTextFormat() & prefix, 0u);
    // Literal text shares the missing mnemonics with outside text but gets no isolate characters.
    element.SetInnerText(L"A&B", UxTextKind::kLiteral);
    EXPECT_EQ(element.GetInnerText(), L"A&B") << "literal text is kept as it is";
    EXPECT_EQ(element.GetTextFormat() & prefix, prefix);
    LoadXml(element, "<text pos=\"0,0\">%str7%</text>");
    EXPECT_EQ(element.GetTextFormat() & prefix, 0u) << "loading starts over";
}

TEST_F(ElementTest, ContentSizeUsesTheNearestAncestorFont) {
    HFONT big = UxFontPool::GetFont(0x0C04);  // bold, 12 pixels taller
    CUxWindow parent;
    LoadXml(parent, "<dlg font=\"0C04\"/>");
    CUxWindow child;
    // The parent must be set before loading, because loading measures the text and looks for the
    // font among the ancestors at that moment.
    child.SetParentHandle(parent.GetHandle());
    LoadXml(child, "<text>%str7%</text>");
    const SIZE expected = TextSize(L"Title", big);
    EXPECT_TRUE(SameRect(child.GetRect(), Rect(0, 0, expected.cx, expected.cy)));
}

TEST_F(ElementTest, HitTestExcludesTheRightAndBottomEdges) {
    CUxWindow element;
    LoadXml(element, "<text pos=\"10,20,-0,-0\">x</text>");
    WINDOWPOS pos{nullptr, nullptr, 10, 20, 50, 40, 0};
    CUxWindow::SendElementMessage(&element, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // The cases below are written for exactly this rectangle, so the test stops here if the
    // placing went wrong.
    ASSERT_TRUE(SameRect(element.GetRect(), Rect(10, 20, 50, 40)));
    const UINT self = element.GetHandle();
    // (10,20) and (49,39) are the first and last pixels inside; x = 50 and y = 40 are already
    // outside, as are x = 9 and y = 19.
    const struct {
        int x, y;
        UINT expected;
    } cases[] = {{10, 20, self}, {49, 39, self}, {50, 30, 0}, {30, 40, 0}, {9, 25, 0}, {30, 19, 0}};
    for (const auto& c : cases) EXPECT_EQ(element.HitTest(c.x, c.y, 0), c.expected) << c.x << ',' << c.y;
}

TEST_F(ElementTest, StatesAndAncestorChecks) {
    CUxWindow root, middle, leaf;
    middle.SetParentHandle(root.GetHandle());
    leaf.SetParentHandle(middle.GetHandle());
    // ModifyState takes the bits to add, then the bits to remove, and returns the state from
    // before the change.
    EXPECT_EQ(leaf.ModifyState(UX_STATE_HOVER | UX_STATE_PRESSED, 0), 0u);
    // UX_STATE_CHECKED is both added and removed, which shows the order: hover and pressed gain
    // checked, then lose pressed and checked, leaving hover. Removing first would have left
    // checked set.
    EXPECT_EQ(leaf.ModifyState(UX_STATE_CHECKED, UX_STATE_PRESSED | UX_STATE_CHECKED),
              UX_STATE_HOVER | UX_STATE_PRESSED);
    EXPECT_EQ(leaf.GetState(), UX_STATE_HOVER) << "bits are added, then removed";

    // The bits are set on the grandparent, so the checks that include ancestors must climb more
    // than one level.
    root.ModifyState(UX_STATE_HIDDEN | UX_STATE_DISABLED, 0);
    EXPECT_TRUE(leaf.IsVisible(false));
    EXPECT_FALSE(leaf.IsVisible(true));
    EXPECT_FALSE(leaf.IsDisabled(false));
    EXPECT_TRUE(leaf.IsDisabled(true));
    EXPECT_EQ(leaf.GetParent(), &middle);

    // WM_SHOWWINDOW sets and clears the hidden bit.
    CUxWindow::SendElementMessage(&leaf, WM_SHOWWINDOW, 0, 0);
    EXPECT_FALSE(leaf.IsVisible(false));
    CUxWindow::SendElementMessage(&leaf, WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(leaf.IsVisible(false));
}

// A derived element handles its own message first and passes the rest to the base.
class ClickCounter : public CUxWindow {
public:
    const char* GetClassName() const override { return "counter"; }
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // The flag starts as handled and is cleared by each case that wants the base to act. A
        // case that leaves it set ends the message here, with its own result.
        SetHandled(true);
        switch (message) {
            case WM_LBUTTONUP:
                ++clicks;
                result = 42;
                break;
            case WM_CREATE:
                SetHandled(false);  // looks, then leaves it to the base
                ++creates;
                break;
            default:
                SetHandled(false);
                break;
        }
        if (IsHandled()) return true;
        return CUxWindow::ProcessMessage(message, wParam, lParam, result);
    }
    int clicks = 0;
    int creates = 0;
};

TEST_F(ElementTest, MessageProtocolResultsAndTheHandledFlag) {
    ClickCounter element;
    EXPECT_TRUE(element.IsClass("counter"));
    EXPECT_FALSE(element.IsClass("window")) << "a class answers only for its own tag";
    EXPECT_EQ(CUxWindow::SendElementMessage(&element, WM_CREATE, 0, 0), 1) << "the base answers WM_CREATE with 1";
    EXPECT_EQ(element.creates, 1);
    EXPECT_EQ(CUxWindow::SendElementMessage(&element, WM_LBUTTONUP, 0, MAKELPARAM(1, 1)), 42);
    EXPECT_EQ(element.clicks, 1);
    EXPECT_EQ(CUxWindow::SendElementMessage(&element, WM_LBUTTONDOWN, 0, 0), 0);
    EXPECT_EQ(CUxWindow::SendElementMessage(&element, WM_USER + 7, 0, 0), 0) << "no handler: 0";
    LRESULT result = 5;
    // The return value says whether anyone handled the message, which a result of 0 alone cannot
    // tell. WM_MOUSELEAVE below has no case in ClickCounter, so it is the base that handles it.
    EXPECT_FALSE(element.ProcessMessage(WM_USER + 7, 0, 0, result));
    EXPECT_TRUE(element.ProcessMessage(WM_MOUSELEAVE, 0, 0, result));
    EXPECT_EQ(CUxWindow::SendElementMessage(nullptr, WM_CREATE, 0, 0), 0);

    // Sizing by message: without the layout flag the size in is ignored.
    element.SetInnerText(L"");
    // wParam is 0 in this message, so the 500 is not taken as the room available; the empty text
    // is measured instead and gives a width of 0.
    SIZE size{500, 500};
    CUxWindow::SendElementMessage(&element, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(size.cx, 0);
}

// Notes the child instead of moving it, so the test can see whether the container was asked. The
// pointers are kept for comparison and are not owned.
class RepositionRecorder : public CUxContainerWnd {
public:
    void RepositionChild(CUxWindow* child) override { moved.push_back(child); }
    std::vector<CUxWindow*> moved;
};

TEST_F(ElementTest, PosSetAtRunTimeAsksTheContainerToReposition) {
    RepositionRecorder container;
    EXPECT_TRUE(container.IsContainer());
    CUxWindow child;
    child.SetParentHandle(container.GetHandle());
    // The last argument says whether the element is being loaded. While loading, the position is
    // stored without asking the container; at run time it also calls RepositionChild.
    EXPECT_GE(child.SetAttribute("pos", "1,2", true), 0);
    EXPECT_TRUE(container.moved.empty()) << "not while loading";
    EXPECT_GE(child.SetAttribute("pos", "3,4,-3,-4", false), 0);
    ASSERT_EQ(container.moved.size(), 1u);
    EXPECT_EQ(container.moved[0], &child);
    EXPECT_EQ(child.GetPosition().count, 4);

    CUxWindow leafParent;
    CUxWindow orphan;
    orphan.SetParentHandle(leafParent.GetHandle());
    EXPECT_GE(orphan.SetAttribute("pos", "5,6", false), 0) << "a parent that is no container is not asked";
}

TEST_F(ElementTest, RedrawOnStateChangeFollowsHoverStyleAndSkins) {
    CUxWindow plain, hover, missingSkin;
    // This class has colors, margins and a cursor but no hover color and no skin, so a change of
    // state would look the same and needs no repaint.
    LoadXml(plain, "<text class=\"red\">x</text>");
    LoadXml(hover, "<text class=\"hover\">x</text>");
    LoadXml(missingSkin, "<text class=\"noskin\">x</text>");
    EXPECT_FALSE(plain.NeedRedrawOnStateChange());
    EXPECT_TRUE(hover.NeedRedrawOnStateChange());
    EXPECT_FALSE(missingSkin.NeedRedrawOnStateChange()) << "a skin that does not exist does not count";
    EXPECT_EQ(missingSkin.GetSkin(), nullptr);
}

// --- the repaint request to the host window ---

std::vector<UxNmRedraw>& Received() {
    // The window procedure is a free function with no access to the test's locals, so the records
    // are kept in this static. It outlives a test, which is why the test clears it first.
    static std::vector<UxNmRedraw> records;
    return records;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The code is checked through the header first: only for UXN_REDRAW does lParam point to
        // the longer record. The record is copied so that it can be read after the notification
        // returns.
        if (header->code == UXN_REDRAW) Received().push_back(*reinterpret_cast<const UxNmRedraw*>(lParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ElementTest, RepaintRequestReachesTheHostOnlyWhileVisible) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"UxElementTestHost";
    ::RegisterClassW(&windowClass);
    // The window is never shown, so "visible" in this test concerns the elements' hidden bits and
    // not the host. When the test is repeated in one process the class already exists, and
    // creating the window by name still works.
    HWND host = ::CreateWindowExW(0, L"UxElementTestHost", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    Received().clear();

    CUxWindow parent;
    CUxWindow element;
    element.SetParentHandle(parent.GetHandle());
    LoadXml(element, "<text id=\"604\">x</text>");
    EXPECT_FALSE(element.RequestRedraw(Rect(1, 2, 3, 4))) << "no host window yet";
    element.SetContainer(host);
    EXPECT_EQ(element.GetContainer(), host);

    // The host answers the notification with 0, so true here means the request was sent, not what
    // the host replied.
    EXPECT_TRUE(element.RequestRedraw(Rect(1, 2, 30, 40)));
    ASSERT_EQ(Received().size(), 1u);
    const UxNmRedraw& record = Received()[0];
    // The sender has no window of its own, so hwndFrom is null; the receiver identifies it by its
    // id and its registry handle.
    EXPECT_EQ(record.hdr.hwndFrom, nullptr);
    EXPECT_EQ(record.hdr.idFrom, 604u);
    EXPECT_EQ(record.hdr.code, 1000u);
    EXPECT_EQ(record.element, element.GetHandle());
    EXPECT_TRUE(SameRect(record.rect, Rect(1, 2, 30, 40)));

    parent.ModifyState(UX_STATE_HIDDEN, 0);
    EXPECT_FALSE(element.RequestRedraw(Rect(1, 2, 3, 4))) << "a hidden ancestor drops the request";
    // The parent is shown again before the host is destroyed, so the next refusal can come only
    // from the missing window.
    parent.ModifyState(0, UX_STATE_HIDDEN);
    ::DestroyWindow(host);
    EXPECT_FALSE(element.RequestRedraw(Rect(1, 2, 3, 4))) << "the host window is gone";
    // Still one record: the refused requests did not reach the host at all.
    EXPECT_EQ(Received().size(), 1u);
}

}  // namespace
