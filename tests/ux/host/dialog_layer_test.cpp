// The dialog host's layer files and window: the styles a layer asks for, loading failures,
// creation (classes, styles, the view, sizes), the layout of header, footer and body, rendering
// through the dirty region, the frameless geometry and the item API.
#include <gtest/gtest.h>

#include <string>

#include "ux/dialog_test_support.h"
#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/controls/controls.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/host/layer.h"
#include "uxframework/host/round_rect_frame.h"

using namespace dialog_test;

namespace {

// Exercises the dialog host from its pure helpers up to real windows. The first tests feed XML or
// plain rectangles to functions that need no window and compare exact results. The later ones load
// a layer into a RecordingDialog, create the window, and read back styles, sizes, element
// rectangles and rendered pixels. The layer is loaded before Create, and a render clears the dirty
// region, so tests about repainting render first and then check what a change marks dirty. The
// last group shares one fixture layer and drives its elements by id through the dialog.
UxLayerAttributes Attributes(const char* xml) {
    TiXmlDocument document;
    document.Parse(xml, nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(document.Error()) << xml;
    return document.RootElement() ? ReadLayerAttributes(*document.RootElement()) : UxLayerAttributes{};
}

// The style fields are compared as whole values and not as masks, so a case also fails on a bit
// that was added unasked.
struct StyleCase {
    const char* xml;
    DWORD style;
    DWORD exStyle;
    bool doubleClickMaximizes;
};

// The values are sums of window style bits. 0x80080000 is WS_POPUP with WS_SYSMENU; "resize" adds
// 0x70000, the thick frame and both boxes, and "nomaxsize" takes the maximise box 0x10000 away
// again. In the extended style, 0x300 is the window edge and client edge, 0x88 is tool window and
// topmost, and "appwin" adds 0x40000.
TEST(LayerAttributes, StylesFollowTheAttributesInTableOrder) {
    const StyleCase cases[] = {
        // Nothing given: popup with a system menu, and the border edges.
        {"<layer/>", 0x80080000, 0x300, false},
        {"<layer appwin=\"1\"/>", 0x80080000, 0x40300, false},
        {"<layer resize=\"1\"/>", 0x800F0000, 0x300, true},
        {"<layer resize=\"1\" nomaxsize=\"1\"/>", 0x800E0000, 0x300, false},
        // "nomaxsize" counts only with "resize".
        {"<layer nomaxsize=\"1\"/>", 0x80080000, 0x300, false},
        {"<layer noborder=\"1\"/>", 0x80080000, 0x88, false},
        // A child layer drops the popup and caption bits and the client edge, keeps the window edge.
        {"<layer child=\"1\"/>", 0x40080000, 0x100, false},
        {"<layer child=\"1\" noborder=\"1\" appwin=\"1\"/>", 0x40080000, 0x40088, false},
    };
    for (const StyleCase& c : cases) {
        const UxLayerAttributes a = Attributes(c.xml);
        EXPECT_EQ(a.style, c.style) << c.xml;
        EXPECT_EQ(a.exStyle, c.exStyle) << c.xml;
        EXPECT_EQ(a.doubleClickMaximizes, c.doubleClickMaximizes) << c.xml;
    }
    // The title is given as UTF-8 bytes, three for each of the two Chinese characters, so this
    // also covers the decoding into wide text.
    const UxLayerAttributes titled =
        Attributes("<layer title=\"\xE5\x86\x85\xE5\xAD\x98 Optimizer\" width=\"800\" height=\"x\"/>");
    EXPECT_EQ(titled.title, L"\u5185\u5b58 Optimizer");
    EXPECT_EQ(titled.width, 800);
    EXPECT_EQ(titled.height, 0) << "an unreadable number counts as 0";

    // A title names its window in the taskbar and in Alt+Tab, from the string table.
    ASSERT_TRUE(UxString::LoadFromXml("<string><s id=\"7\">Quillon Memory Optimizer</s></string>"));
    // Only the %str7% part is replaced; the text before it stays.
    EXPECT_EQ(Attributes("<layer title=\"Speed-Up - %str7%\"/>").title, L"Speed-Up - Quillon Memory Optimizer");
    EXPECT_EQ(Attributes("<layer title=\"%str99999%\"/>").title, L"") << "a text the table lacks";
    // The string table is static, so the entry made here would otherwise be visible to tests that
    // run later.
    UxString::Clear();
}

TEST(LayerGeometry, CentringStaysInsideTheWorkArea) {
    const RECT work{0, 0, 1280, 860};
    // Centred over an owner.
    POINT p = CenterWindowIn(SIZE{200, 100}, RECT{100, 100, 600, 500}, work);
    // The owner is 500 wide and starts at 100: 100 + (500 - 200) / 2 is 250. Vertically, 100 +
    // (400 - 100) / 2 is 250 as well.
    EXPECT_EQ(p.x, 250);
    EXPECT_EQ(p.y, 250);
    // An owner near the right and bottom edges pushes the window back inside.
    p = CenterWindowIn(SIZE{400, 300}, RECT{1200, 800, 1400, 900}, work);
    // Centring alone would give 1300 - 200 = 1100. The largest x that keeps 400 pixels inside 1280
    // is 880, and likewise 860 - 300 gives 560 for y.
    EXPECT_EQ(p.x, 880);
    EXPECT_EQ(p.y, 560);
    // Near the left and top.
    p = CenterWindowIn(SIZE{400, 300}, RECT{-300, -300, 0, 0}, work);
    // Plain centring gives -350 and -300 here, which the left and top limits raise to 0.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Larger than the work area: the top-left corner stays visible.
    p = CenterWindowIn(SIZE{1400, 1000}, work, work);
    // The two limits contradict each other: the right edge asks for 1280 - 1400 = -120 and the
    // left edge for 0. The left and top limits have to win, so they must be applied last.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // A work area that does not start at 0 (taskbar on the left of a second monitor).
    p = CenterWindowIn(SIZE{300, 200}, RECT{1330, 0, 2560, 1024}, RECT{1330, 0, 2560, 1024});
    EXPECT_EQ(p.x, 1330 + (1230 - 300) / 2);
}

TEST(LayerGeometry, MaximisedFramelessWindowOverlapsTheWorkAreaByOnePixel) {
    MINMAXINFO info{};
    FillMaximizedInfo(RECT{0, 0, 1280, 900}, RECT{0, 0, 1280, 860}, info);
    // One pixel beyond the work area on each side: the position moves by -1 and each size grows by
    // 2, so 1280 becomes 1282 and 860 becomes 862.
    EXPECT_EQ(info.ptMaxPosition.x, -1);
    EXPECT_EQ(info.ptMaxPosition.y, -1);
    EXPECT_EQ(info.ptMaxSize.x, 1282);
    EXPECT_EQ(info.ptMaxSize.y, 862);
    // The tracking limit has to match the maximised size, since it caps how large the window may
    // become.
    EXPECT_EQ(info.ptMaxTrackSize.x, 1282);
    EXPECT_EQ(info.ptMaxTrackSize.y, 862);
    // Taskbar at the top of a monitor left of the primary one: relative to the monitor's origin.
    FillMaximizedInfo(RECT{-1024, 0, 0, 768}, RECT{-1024, 40, 0, 768}, info);
    // Work area and monitor both start at -1024, so the difference is 0 and only the one-pixel
    // overlap remains. Vertically the work area starts 40 below the monitor's top, which gives 39.
    EXPECT_EQ(info.ptMaxPosition.x, -1);
    EXPECT_EQ(info.ptMaxPosition.y, 39);
    EXPECT_EQ(info.ptMaxSize.x, 1026);
    EXPECT_EQ(info.ptMaxSize.y, 730);
}

// The arguments are major and minor version. 4.10 shows that a high minor number does not make up
// for a low major one, and 6.0 that a minor of 0 is enough once the major is above 5.
TEST(LayerGeometry, DropShadowFromWindowsXpOn) {
    EXPECT_FALSE(WantsDropShadow(4, 10));
    EXPECT_FALSE(WantsDropShadow(5, 0));
    EXPECT_TRUE(WantsDropShadow(5, 1));
    EXPECT_TRUE(WantsDropShadow(5, 2));
    EXPECT_TRUE(WantsDropShadow(6, 0));
    EXPECT_TRUE(WantsDropShadow(10, 0));
}

TEST(LayerGeometry, OnlyWebAddressesAreOpened) {
    for (const wchar_t* href :
         {L"http://example.com", L"https://example.com/a?b=c", L"HTTPS://EXAMPLE.COM", L"Http://x"}) {
        // The address is converted because the failure message is a narrow stream.
        EXPECT_TRUE(IsOpenableLink(href)) << base::WideToUtf8(href);
    }
    // A right prefix is not enough: the list holds addresses with nothing after the scheme, and
    // others with a quote, blank, tab or line feed inside, which must all be refused.
    for (const wchar_t* href :
         {L"", L"http://", L"https://", L"file:///C:/Windows/notepad.exe", L"C:\\Windows\\System32\\cmd.exe",
          L"cmd.exe /c del *", L"mailto:a@b.c", L"javascript:alert(1)", L" http://leading.space",
          L"\\\\server\\share\\x.exe", L"ftp://example.com", L"httpx://example.com",
          L"http://example.com\" --new-window \"file:///C:/x", L"https://a b.com", L"https://example.com/\tx",
          L"https://example.com/\nx"}) {
        EXPECT_FALSE(IsOpenableLink(href)) << base::WideToUtf8(href);
    }
}

TEST(RoundRectFrame, RowsCutATwoPixelStairAtEachCorner) {
    // The five rectangles together cover the shape: one full-width block for the middle and two
    // shorter rows at each end. In the 10 by 8 example, row 0 spans 2 to 8, row 1 spans 1 to 9,
    // and rows 2 to 5 span the full width.
    const auto rows = ClippedCornerRows(RECT{0, 0, 10, 8});
    EXPECT_TRUE(SameRect(rows[0], RECT{0, 2, 10, 6}));
    EXPECT_TRUE(SameRect(rows[1], RECT{2, 0, 8, 1}));
    EXPECT_TRUE(SameRect(rows[2], RECT{2, 7, 8, 8}));
    EXPECT_TRUE(SameRect(rows[3], RECT{1, 1, 9, 2}));
    EXPECT_TRUE(SameRect(rows[4], RECT{1, 6, 9, 7}));

    // The function hands over a region that the caller must delete, which the guard does at the
    // end of the test.
    base::UniqueRegion region(CreateClippedCornerRegion(RECT{0, 0, 10, 8}));
    ASSERT_TRUE(region);
    struct Probe {
        int x, y;
        bool inside;
    };
    // The probes sit on both sides of the steps: in row 0, x = 1 is out and x = 2 is in; in row 1,
    // x = 8 is in and x = 9 is out.
    for (const Probe p :
         {Probe{0, 0, false}, Probe{1, 0, false}, Probe{2, 0, true}, Probe{0, 1, false}, Probe{1, 1, true},
          Probe{0, 2, true}, Probe{9, 0, false}, Probe{7, 0, true}, Probe{8, 1, true}, Probe{9, 1, false},
          Probe{9, 7, false}, Probe{0, 7, false}, Probe{1, 6, true}, Probe{0, 5, true}, Probe{5, 4, true}}) {
        EXPECT_EQ(::PtInRegion(region.Get(), p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    }
}

// ------------------------------------------------------------------------- real windows

class DialogLayer : public ::testing::Test {
protected:
    void SetUp() override { LoadRealTables(); }
};

TEST_F(DialogLayer, TextThatIsNotALayerFailsAndCreatesNothing) {
    for (const char* text : {"", "<layer", "<dialog width=\"10\"/>", "not xml at all", "<!-- only a comment -->"}) {
        // A new dialog for each text, so a failure cannot be influenced by the one before.
        RecordingDialog dialog;
        EXPECT_FALSE(dialog.LoadLayer(text)) << text;
        EXPECT_FALSE(dialog.GetView().IsLayerLoaded()) << text;
        EXPECT_EQ(dialog.Create(nullptr, nullptr), nullptr) << "layout id 0 and no layer: " << text;
        // A failed creation must not reach WM_INITDIALOG, or a derived dialog would set up
        // elements that do not exist.
        EXPECT_EQ(dialog.initDialogs, 0);
    }
    // Has a layout id, unlike the dialogs above, but no resource behind it, so Create has nothing
    // to fall back on.
    RecordingDialog missing(987654);
    EXPECT_FALSE(missing.LoadLayerResource(987654));
    EXPECT_EQ(missing.Create(nullptr, nullptr), nullptr);
}

TEST_F(DialogLayer, CreationMakesTheFramelessWindowAndTheView) {
    RecordingDialog dialog;
    HWND viewSeenAtInit = nullptr;
    // Records the view's handle while the init message is being handled. Asking after Create would
    // not show whether the view existed in time.
    dialog.onInit = [&](RecordingDialog& d) { viewSeenAtInit = d.GetView().GetHwnd(); };
    ASSERT_TRUE(
        dialog.LoadLayer("<layer title=\"Probe\" width=\"300\" height=\"200\" resize=\"1\">"
                         "<body crbg=\"FFFFFF\"/></layer>"));
    HWND window = dialog.Create(nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.initDialogs, 1);
    EXPECT_NE(viewSeenAtInit, nullptr) << "WM_INITDIALOG comes once the view exists";

    wchar_t text[64] = L"";
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"Probe");
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_EQ(style & 0x80080000u, 0x80080000u);
    // 0x70000 is WS_THICKFRAME with WS_MINIMIZEBOX and WS_MAXIMIZEBOX. Comparing with the whole
    // mask requires all three bits.
    EXPECT_EQ(style & 0x70000u, 0x70000u) << "resize adds the thick frame and both boxes";
    const UINT classStyle = static_cast<UINT>(::GetClassLongPtrW(window, GCL_STYLE));
    EXPECT_EQ(classStyle & (CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS),
              static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
    // Holds on systems for which WantsDropShadow is true, so from version 5.1 on.
    EXPECT_TRUE(classStyle & CS_DROPSHADOW);

    // No non-client area: the client is the whole window, at the layer's size.
    RECT windowRect{};
    ::GetWindowRect(window, &windowRect);
    // The style has a thick frame, which would normally take room from the client area. Equal
    // client and window sizes show that the frame gets none.
    const SIZE client = ClientSize(window);
    EXPECT_EQ(client.cx, 300);
    EXPECT_EQ(client.cy, 200);
    EXPECT_EQ(windowRect.right - windowRect.left, 300);
    EXPECT_EQ(windowRect.bottom - windowRect.top, 200);

    HWND view = dialog.GetView().GetHwnd();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(::GetParent(view), window);
    EXPECT_EQ(::GetDlgCtrlID(view), 1000);
    // The bits are WS_CHILD, WS_VISIBLE, WS_CLIPCHILDREN and WS_TABSTOP. Other bits may be set as
    // well.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrW(view, GWL_STYLE)) & 0x52010000u, 0x52010000u);
    const SIZE viewSize = ClientSize(view);
    EXPECT_EQ(viewSize.cx, 300);
    EXPECT_EQ(viewSize.cy, 200);
    const UINT viewClass = static_cast<UINT>(::GetClassLongPtrW(view, GCL_STYLE));
    // 0xB is CS_VREDRAW, CS_HREDRAW and CS_DBLCLKS, the same three as on the dialog's own class.
    EXPECT_EQ(viewClass & 0xB, 0xBu);

    // Moves that keep the size (also with a frame change) keep the window frameless.
    ::SetWindowPos(window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // SWP_FRAMECHANGED makes Windows work out the client area anew even though the size stays.
    // With the default handling, the thick frame would shrink the client here.
    EXPECT_EQ(ClientSize(window).cx, 300);
    EXPECT_EQ(ClientSize(window).cy, 200);
    // Resizing moves the view along.
    ::MoveWindow(window, 40, 50, 360, 240, FALSE);
    EXPECT_EQ(ClientSize(view).cx, 360);
    EXPECT_EQ(ClientSize(view).cy, 240);

    // The clipped corners follow the size.
    base::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It returns
    // ERROR when the window has no region, which is ruled out before the probes.
    ASSERT_NE(::GetWindowRgn(window, region.Get()), ERROR);
    EXPECT_FALSE(::PtInRegion(region.Get(), 0, 0));
    // The window is now 360 by 240, so this is its last pixel in the bottom right corner. It is
    // cut off only if the region was rebuilt after the resize.
    EXPECT_FALSE(::PtInRegion(region.Get(), 359, 239));
    EXPECT_TRUE(::PtInRegion(region.Get(), 2, 0));
    // Row 2 lies below the stair, so it reaches the full width; column 360 in the next probe is
    // the first one outside.
    EXPECT_TRUE(::PtInRegion(region.Get(), 359, 2));
    EXPECT_FALSE(::PtInRegion(region.Get(), 360, 2));

    // Maximising asks for the work area plus one pixel on each side.
    MINMAXINFO info{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    MONITORINFO monitor{};
    // GetMonitorInfoW requires the size to be filled in before the call.
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    // The expected size comes from the monitor the window is on, so the test does not depend on
    // the screen it runs on.
    EXPECT_EQ(info.ptMaxSize.x, monitor.rcWork.right - monitor.rcWork.left + 2);
    EXPECT_EQ(info.ptMaxSize.y, monitor.rcWork.bottom - monitor.rcWork.top + 2);

    // The stored title can change; the window's text does not.
    dialog.SetLayerTitle(L"Other");
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"Probe");
    EXPECT_EQ(dialog.GetView().GetTitle(), L"Other");
}

TEST_F(DialogLayer, ALayerWithoutSizeKeepsTheSizeItWasCreatedWith) {
    // Names neither width nor height, so the rectangle handed to Create is the only source of a
    // size.
    const char* layer = "<layer><body crbg=\"FFFFFF\"/></layer>";
    {
        RecordingDialog dialog;
        ASSERT_TRUE(dialog.LoadLayer(layer));
        const RECT rect{50, 60, 350, 260};
        HWND window = dialog.Create(nullptr, &rect);
        ASSERT_NE(window, nullptr);
        RECT windowRect{};
        ::GetWindowRect(window, &windowRect);
        // Compares position as well as size: the window may be neither moved nor resized when the
        // layer has no size of its own.
        EXPECT_TRUE(SameRect(windowRect, rect));
        EXPECT_EQ(ClientSize(dialog.GetView().GetHwnd()).cx, 300);
        EXPECT_EQ(ClientSize(dialog.GetView().GetHwnd()).cy, 200);
        EXPECT_TRUE(SameRect(dialog.GetView().GetBody().GetRect(), RECT{0, 0, 300, 200}));
    }
    {
        RecordingDialog dialog;
        ASSERT_TRUE(dialog.LoadLayer(layer));
        HWND window = dialog.Create(nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // With neither a layer size nor a rectangle, the window is created empty. This is a valid
        // window, not a failed creation.
        EXPECT_EQ(ClientSize(window).cx, 0);
        EXPECT_EQ(ClientSize(window).cy, 0);
    }
    {
        // Only one of the two given: not applied either.
        RecordingDialog dialog;
        ASSERT_TRUE(dialog.LoadLayer("<layer width=\"500\"><body/></layer>"));
        const RECT rect{0, 0, 120, 80};
        ASSERT_NE(dialog.Create(nullptr, &rect), nullptr);
        // The layer's width of 500 is ignored because it has no height beside it, so the 120 from
        // the rectangle remains.
        EXPECT_EQ(ClientSize(dialog.GetHwnd()).cx, 120);
    }
}

TEST_F(DialogLayer, FooterCoversTheLastRowsOfATallerHeader) {
    // The main window's shape: a 37-pixel header, a 538-pixel footer, 570 pixels high, no body.
    RecordingDialog dialog;
    ASSERT_TRUE(
        dialog.LoadLayer("<layer width=\"800\" height=\"570\">"
                         "<header crbg=\"FF0000\" width=\"800\" height=\"37\"/>"
                         "<footer crbg=\"0000FF\" width=\"full\" height=\"538\"/></layer>"));
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    CUxDialogView& view = dialog.GetView();
    EXPECT_FALSE(view.HasBody());
    EXPECT_TRUE(SameRect(view.GetHeader().GetRect(), RECT{0, 0, 800, 37}));
    // The footer is placed from the bottom: 570 - 538 gives top 32. The header ends at 37, so rows
    // 32 to 36 belong to both.
    EXPECT_TRUE(SameRect(view.GetFooter().GetRect(), RECT{0, 32, 800, 570}));

    base::MemoryCanvas canvas = RenderView(view);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(Pixel(canvas, 10, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(canvas, 10, 31), 0xFF0000u);
    // Blue in rows 32 to 36 requires the footer to be painted after the header; the other order
    // would leave them red.
    for (int y : {32, 34, 36, 37, 300, 569}) EXPECT_EQ(Pixel(canvas, 400, y), 0x0000FFu) << "row " << y;
    // The header is asked first, so its drag area reaches under the footer's top rows.
    EXPECT_EQ(view.HitTestElement(10, 34), &view.GetHeader());
    // Row 37 is the first one below the header, whose bottom edge is excluded, so here the footer
    // gets its turn.
    EXPECT_EQ(view.HitTestElement(10, 37), &view.GetFooter());
}

TEST_F(DialogLayer, BodyFillsWhatHeaderAndFooterLeave) {
    RecordingDialog dialog;
    ASSERT_TRUE(
        dialog.LoadLayer("<layer width=\"320\" height=\"160\">"
                         "<header crbg=\"FF0000\" height=\"31\"/><body crbg=\"00FF00\"/>"
                         "<footer crbg=\"0000FF\" height=\"55\"/></layer>"));
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    CUxDialogView& view = dialog.GetView();
    EXPECT_TRUE(SameRect(view.GetHeader().GetRect(), RECT{0, 0, 320, 31}));
    // The body starts at the header's bottom, 31, and ends where the footer begins: 160 - 55 is
    // 105.
    EXPECT_TRUE(SameRect(view.GetBody().GetRect(), RECT{0, 31, 320, 105}));
    EXPECT_TRUE(SameRect(view.GetFooter().GetRect(), RECT{0, 105, 320, 160}));

    // Resizing lays the trees out again.
    ::MoveWindow(dialog.GetHwnd(), 0, 0, 400, 300, FALSE);
    // The header and footer keep their heights and the body takes the difference: 300 - 55 is 245.
    EXPECT_TRUE(SameRect(view.GetBody().GetRect(), RECT{0, 31, 400, 245}));
    EXPECT_TRUE(SameRect(view.GetFooter().GetRect(), RECT{0, 245, 400, 300}));

    base::MemoryCanvas canvas = RenderView(view);
    ASSERT_TRUE(canvas);
    // The four probes sit directly on either side of the two borders, at 31 and 245, so a gap or
    // overlap of one row would show.
    EXPECT_EQ(Pixel(canvas, 200, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(canvas, 200, 31), 0x00FF00u);
    EXPECT_EQ(Pixel(canvas, 200, 244), 0x00FF00u);
    EXPECT_EQ(Pixel(canvas, 200, 245), 0x0000FFu);
}

TEST_F(DialogLayer, ReloadingALayerRebuildsTheTreesInTheSameWindow) {
    RecordingDialog dialog;
    ASSERT_TRUE(
        dialog.LoadLayer("<layer width=\"200\" height=\"100\"><body crbg=\"FF0000\">"
                         "<text id=\"5\" pos=\"10,10\">first</text></body></layer>"));
    HWND window = dialog.Create(nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dialog.FindElement(5), nullptr);

    // This layer gives no size, so the window keeps its 200 by 100 from the first load.
    ASSERT_TRUE(
        dialog.LoadLayer("<layer><header crbg=\"00FF00\" height=\"20\"/><body crbg=\"0000FF\">"
                         "<text id=\"6\" pos=\"10,10\">second</text></body></layer>"));
    EXPECT_EQ(dialog.GetHwnd(), window);
    // The old elements are gone after a reload, so a pointer from an earlier FindElement must not
    // be used past it.
    EXPECT_EQ(dialog.FindElement(5), nullptr);
    CUxWindow* second = dialog.FindElement(6);
    ASSERT_NE(second, nullptr);
    // The item's own 10 is counted from the body's top, which the new header moves to 20.
    EXPECT_EQ(second->GetRect().top, 30) << "the new trees are laid out in the existing window";
    base::MemoryCanvas canvas = RenderView(dialog.GetView());
    ASSERT_TRUE(canvas);
    EXPECT_EQ(Pixel(canvas, 150, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(canvas, 150, 90), 0x0000FFu);

    // A failed reload leaves no trees and an unloaded layer.
    EXPECT_FALSE(dialog.LoadLayer("<nolayer/>"));
    // The failure does not bring back the layer loaded before; the dialog has no elements until
    // another load succeeds.
    EXPECT_EQ(dialog.FindElement(6), nullptr);
    EXPECT_FALSE(dialog.GetView().IsLayerLoaded());
}

TEST_F(DialogLayer, RenderingRedrawsOnlyTheDirtyRegion) {
    RecordingDialog dialog;
    ASSERT_TRUE(
        dialog.LoadLayer("<layer width=\"200\" height=\"100\"><body crbg=\"FFFFFF\">"
                         "<text id=\"1\" pos=\"0,0,100,100\" crbg=\"FF0000\"/>"
                         "<text id=\"2\" pos=\"100,0,200,100\" crbg=\"FF0000\"/></body></layer>"));
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    CUxDialogView& view = dialog.GetView();
    // The first render paints everything and leaves nothing dirty, which the steps below need as
    // their starting point.
    base::MemoryCanvas first = RenderView(view);
    ASSERT_TRUE(first);
    EXPECT_FALSE(view.NeedsRender());
    EXPECT_EQ(Pixel(first, 50, 50), 0xFF0000u);

    // Both change colour behind the view's back; only the first one's area is invalidated.
    dialog.FindElement(1)->SetAttribute("crbg", "00FF00", false);
    dialog.FindElement(2)->SetAttribute("crbg", "00FF00", false);
    base::MemoryCanvas unchanged = RenderView(view);
    EXPECT_EQ(Pixel(unchanged, 50, 50), 0xFF0000u) << "nothing invalidated: the bitmap is only copied";
    // Only the left half becomes dirty. The right element has its new colour too, and keeps its
    // old pixels until its own area is invalidated.
    view.InvalidateElement(dialog.FindElement(1), true);
    EXPECT_TRUE(view.NeedsRender());
    base::MemoryCanvas partial = RenderView(view);
    EXPECT_EQ(Pixel(partial, 50, 50), 0x00FF00u);
    EXPECT_EQ(Pixel(partial, 150, 50), 0xFF0000u) << "outside the dirty region nothing is re-rendered";

    view.InvalidateAll();
    base::MemoryCanvas full = RenderView(view);
    // The colour was set well before this point; what was still needed was a dirty region covering
    // the element.
    EXPECT_EQ(Pixel(full, 150, 50), 0x00FF00u);

    // An element's own repaint request (notification 1000) reaches the view's dirty region.
    dialog.FindElement(2)->SetAttribute("crbg", "0000FF", false);
    // Starts from the element and not from the view, so it checks the way a control asks for its
    // own repaint. The result tells whether the request was taken up.
    EXPECT_TRUE(dialog.FindElement(2)->RequestRedraw(dialog.FindElement(2)->GetRect()));
    base::MemoryCanvas requested = RenderView(view);
    EXPECT_EQ(Pixel(requested, 150, 50), 0x0000FFu);
}

// ------------------------------------------------------------------------------- item API

class ItemApi : public DialogLayer {
protected:
    void SetUp() override {
        // The base fixture loads the tables first, because the layer below is built from them. An
        // override does not call it by itself.
        DialogLayer::SetUp();
        ASSERT_TRUE(
            dialog_.LoadLayer("<layer width=\"400\" height=\"300\">"
                              "<header height=\"30\"><text id=\"1\" pos=\"5,5\">head</text></header>"
                              "<body crbg=\"FFFFFF\">"
                              "<text id=\"2\" pos=\"10,40\">short</text>"
                              "<dlg id=\"3\" pos=\"10,80,-10,-10\"><text id=\"31\" pos=\"0,0\">old child</text>"
                              "<dlg id=\"32\" pos=\"0,20,100,60\"><text id=\"33\" pos=\"0,0\">deep</text></dlg></dlg>"
                              "<richtext id=\"4\" pos=\"200,40,390,70\">plain</richtext>"
                              "<check id=\"5\" pos=\"10,60\">check</check>"
                              "<progress id=\"6\" pos=\"200,10,390,22\" min=\"0\" max=\"100\"/>"
                              "</body>"
                              "<footer height=\"20\"><text id=\"2\" pos=\"5,2\">footer twin</text></footer></layer>"));
        ASSERT_NE(dialog_.Create(nullptr, nullptr), nullptr);
        view_ = &dialog_.GetView();
        // Renders once so that every test starts with nothing dirty. Without it, the checks that a
        // call asks for no repaint would fail on the dirt left by creation.
        RenderView(*view_);
    }

    RecordingDialog dialog_;
    // Points into dialog_ and owns nothing; it is set once creation has succeeded.
    CUxDialogView* view_ = nullptr;
};

// Unknown ids report false from the queries as well, so a false from IsElementChecked or
// IsElementVisible can also mean that there is no such element.
TEST_F(ItemApi, UnknownIdsAndWrongClassesChangeNothing) {
    EXPECT_FALSE(dialog_.SetElementText(999, L"x"));
    EXPECT_FALSE(dialog_.SetElementRichText(999, L"x"));
    EXPECT_FALSE(dialog_.SetElementAttribute(999, "crbg", "FF0000"));
    EXPECT_FALSE(dialog_.SetElementIntAttribute(999, "value", 5));
    EXPECT_FALSE(dialog_.IsElementChecked(999));
    EXPECT_FALSE(dialog_.SetElementChecked(999, true));
    EXPECT_FALSE(dialog_.ShowElement(999, false));
    EXPECT_FALSE(dialog_.IsElementVisible(999));
    EXPECT_FALSE(dialog_.EnableElement(999, false));
    EXPECT_FALSE(dialog_.ReplaceElementChildren(999, "<text/>"));
    // Rich text only into a "richtext", children only into containers.
    EXPECT_FALSE(dialog_.SetElementRichText(2, L"<b>x</b>"));
    EXPECT_FALSE(dialog_.ReplaceElementChildren(2, "<text>x</text>"));
    EXPECT_EQ(dialog_.FindElement(2)->GetInnerText(), L"short");
    // Broken markup fails and keeps the old content.
    EXPECT_FALSE(dialog_.SetElementRichText(4, L"<b>unclosed"));
    EXPECT_FALSE(dialog_.ReplaceElementChildren(3, "<text>unclosed"));
    EXPECT_NE(dialog_.FindElement(31), nullptr);
    // Relies on the render in SetUp: a single one of the calls above marking an area dirty would
    // be seen here.
    EXPECT_FALSE(view_->NeedsRender()) << "failed calls ask for no repaint";
}

TEST_F(ItemApi, FindingAsksHeaderThenBodyThenFooter) {
    // Id 2 stands in both the body and the footer of the fixture's layer, so the order of the
    // search decides which one is returned.
    CUxWindow* found = dialog_.FindElement(2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetInnerText(), L"short") << "the body's element wins over the footer's";
    EXPECT_NE(dialog_.FindElement(33), nullptr) << "nested elements are found";
    EXPECT_NE(dialog_.FindElement(1), nullptr);
}

TEST_F(ItemApi, TextChangesResizeAndRepaintTheElement) {
    CUxWindow* text = dialog_.FindElement(2);
    // The element's position has two items, so its width comes from its text and has to follow a
    // change of it.
    const LONG before = text->GetRect().right - text->GetRect().left;
    ASSERT_TRUE(dialog_.SetElementText(2, L"a much longer text than before"));
    EXPECT_GT(text->GetRect().right - text->GetRect().left, before);
    EXPECT_TRUE(view_->NeedsRender());
    RenderView(*view_);
    EXPECT_FALSE(view_->NeedsRender());
    // A hidden element takes the text but asks for no repaint.
    ASSERT_TRUE(dialog_.ShowElement(2, false));
    // Hiding marks the old area dirty, so that has to be rendered away before the next text change
    // can be judged.
    RenderView(*view_);
    ASSERT_TRUE(dialog_.SetElementText(2, L"hidden"));
    EXPECT_FALSE(view_->NeedsRender());
    EXPECT_EQ(text->GetInnerText(), L"hidden");
}

TEST_F(ItemApi, ShowCheckEnableAndAttributes) {
    ASSERT_TRUE(dialog_.ShowElement(3, false));
    EXPECT_FALSE(dialog_.IsElementVisible(3));
    // The second argument asks for the containers to be counted too. Element 31 itself was not
    // hidden, so its own state is still visible when they are left out.
    EXPECT_FALSE(dialog_.IsElementVisible(31, true)) << "hidden with its container";
    EXPECT_TRUE(dialog_.IsElementVisible(31, false));
    EXPECT_TRUE(view_->NeedsRender()) << "a hidden element's area is repainted";
    ASSERT_TRUE(dialog_.ShowElement(3, true));
    EXPECT_TRUE(dialog_.IsElementVisible(31, true));

    EXPECT_FALSE(dialog_.IsElementChecked(5));
    ASSERT_TRUE(dialog_.SetElementChecked(5, true));
    EXPECT_TRUE(dialog_.IsElementChecked(5));
    ASSERT_TRUE(dialog_.SetElementChecked(5, false));
    EXPECT_FALSE(dialog_.IsElementChecked(5));

    CUxWindow* check = dialog_.FindElement(5);
    // Sets the hover bit by hand, as no mouse takes part in the test.
    check->ModifyState(UX_STATE_HOVER, 0);
    ASSERT_TRUE(dialog_.EnableElement(5, false));
    // Masks both bits but expects only the disabled one, so a hover left behind fails the check.
    EXPECT_EQ(check->GetState() & (UX_STATE_DISABLED | UX_STATE_HOVER), UX_STATE_DISABLED)
        << "disabling also clears the hover";
    ASSERT_TRUE(dialog_.EnableElement(5, true));
    EXPECT_EQ(check->GetState() & UX_STATE_DISABLED, 0u);

    ASSERT_TRUE(dialog_.SetElementIntAttribute(6, "value", 42));
    // The cast is unchecked and relies on id 6 being a "progress" in the fixture's layer.
    EXPECT_EQ(static_cast<CUxProgress*>(dialog_.FindElement(6))->GetValue(), 42u);
    ASSERT_TRUE(dialog_.SetElementAttribute(2, "pos", "30,45"));
    // Read without a render in between, so the layout must happen within the call itself.
    EXPECT_EQ(dialog_.FindElement(2)->GetRect().left, 30) << "a new position is laid out at once";
}

TEST_F(ItemApi, ReplacingChildrenAndRichText) {
    // Hidden first, to check further down that replacing the children does not show the container
    // again.
    ASSERT_TRUE(dialog_.ShowElement(3, false));
    ASSERT_TRUE(dialog_.ReplaceElementChildren(
        3, "<text id=\"41\" pos=\"5,6\">one</text><text id=\"42\" pos=\"5,26\">two</text>"));
    EXPECT_EQ(dialog_.FindElement(31), nullptr);
    // Element 33 sat one level deeper, inside 32, so the whole subtree must go and not just the
    // direct children.
    EXPECT_EQ(dialog_.FindElement(33), nullptr);
    CUxWindow* one = dialog_.FindElement(41);
    CUxWindow* two = dialog_.FindElement(42);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    const RECT area = dialog_.FindElement(3)->GetRect();
    // Children are placed from their container's corner, so the item 5 is added to the container's
    // left edge.
    EXPECT_EQ(one->GetRect().left, area.left + 5) << "the new children are laid out";
    EXPECT_EQ(two->GetRect().top, area.top + 26);
    // New children must be given the view's window as their container just like those from the
    // first load.
    EXPECT_EQ(one->GetContainer(), view_->GetHwnd());
    EXPECT_FALSE(dialog_.IsElementVisible(3)) << "a hidden container stays hidden";

    // The pointer is taken before the rich text is replaced and used after it, so the call has to
    // change the element in place.
    auto* rich = static_cast<CUxRichText*>(dialog_.FindElement(4));
    ASSERT_TRUE(dialog_.SetElementRichText(4, L"<b>bold</b> and <a id=\"9\">link</a>"));
    RenderView(*view_);
    // Stops here on a wrong count, as the next line reads the first entry without a check of its
    // own.
    ASSERT_EQ(rich->GetLinks().size(), 1u);
    EXPECT_EQ(rich->GetLinks()[0].id, 9);
}

}  // namespace
