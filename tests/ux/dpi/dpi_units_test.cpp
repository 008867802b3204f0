// The pieces of the display scale: lengths and fonts read at the current DPI, the region's stair,
// the list box's rows, the menu's items, the system's DPI services with their fallbacks.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../dialog_test_support.h"
#include "uxframework/host/round_rect_frame.h"
#include "uxframework/host/skinned_menu.h"
#include "uxframework/listbox/listbox.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/ui_scale.h"

namespace {

struct ScaleCase {
    int dpi;
    int pixels96;
    int scaled;
};

TEST(DpiUnits, LengthsAreKeptAt96AndReadAtTheCurrentDpi) {
    // 800 x 570, a 12-pixel font, a 5-pixel padding, a one-pixel step.
    const ScaleCase cases[] = {
        {96, 800, 800},   {120, 800, 1000}, {144, 800, 1200}, {192, 800, 1600}, {96, 570, 570},
        {120, 570, 713},  {144, 570, 855},  {192, 570, 1140}, {120, -12, -15},  {144, -12, -18},
        {192, -12, -24},  {120, 5, 6},      {144, 5, 8},      {120, 1, 1},      {144, 1, 2},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels96) + " at " + std::to_string(c.dpi));
        UxDpiScope scope(c.dpi);
        const UxLength length(c.pixels96);
        EXPECT_EQ(static_cast<int>(length), c.scaled);
        EXPECT_EQ(length.Base(), c.pixels96);
        if (c.pixels96 > 0) {
            // Room measured at the DPI, taken back to 96 and scaled again, is never less.
            EXPECT_GE(UxScaled(UxUnscaledUp(c.scaled)), c.scaled);
            EXPECT_GE(UxScaled(UxUnscaledUp(c.scaled + 1)), c.scaled + 1);
        }
    }
    EXPECT_EQ(UxCurrentDpi(), 96) << "scopes close";
}

TEST(DpiUnits, StylesReadTheirMarginsAtTheCurrentDpi) {
    UxStyle style;
    ASSERT_EQ(style.SetAttribute("x-margin", "10", true), S_OK);
    ASSERT_EQ(style.SetAttribute("y-margin", "3", true), S_OK);
    EXPECT_EQ(static_cast<int>(style.xMargin), 10);
    UxDpiScope scope(144);
    EXPECT_EQ(static_cast<int>(style.xMargin), 15);
    EXPECT_EQ(static_cast<int>(style.yMargin), 5);
}

LOGFONTW Describe(HFONT font) {
    LOGFONTW logFont{};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    return logFont;
}

TEST(DpiUnits, TheFontPoolMakesEachCodeAtEachDpiAndMapsHeldFonts) {
    UxFontPool::SetDefaultFont(L"Tahoma", -12);
    HFONT normal96 = UxFontPool::GetFont(0);
    HFONT bigBold96 = UxFontPool::GetFont(0x0204);  // bold, two pixels taller
    struct FontCase {
        int dpi;
        int normalHeight;
        int bigBoldHeight;
    };
    for (const FontCase& c : {FontCase{96, -12, -14}, FontCase{120, -15, -18}, FontCase{144, -18, -21},
                              FontCase{192, -24, -28}}) {
        SCOPED_TRACE(c.dpi);
        UxDpiScope scope(c.dpi);
        HFONT normal = UxFontPool::GetFont(0);
        HFONT bigBold = UxFontPool::GetFont(0x0204);
        EXPECT_EQ(Describe(normal).lfHeight, c.normalHeight);
        EXPECT_EQ(Describe(bigBold).lfHeight, c.bigBoldHeight);
        EXPECT_EQ(Describe(bigBold).lfWeight, FW_BOLD);
        EXPECT_EQ(UxFontPool::GetFont(0), normal) << "made once a DPI";
        // A handle held from another DPI (a style loaded at 96) is read as the same code here.
        EXPECT_EQ(UxFontPool::AtCurrentDpi(normal96), normal);
        EXPECT_EQ(UxFontPool::AtCurrentDpi(bigBold96), bigBold);
        UxFontRef held;
        held = bigBold96;
        EXPECT_EQ(static_cast<HFONT>(held), bigBold);
        EXPECT_EQ(held.Stored(), bigBold96);
    }
    // At 96 a held font is itself (what painted before the scale existed paints the same).
    EXPECT_EQ(UxFontPool::AtCurrentDpi(normal96), normal96);
    HFONT foreign = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    UxDpiScope scope(192);
    EXPECT_EQ(UxFontPool::AtCurrentDpi(foreign), foreign) << "not the pool's: left alone";
    EXPECT_EQ(UxFontPool::AtCurrentDpi(nullptr), nullptr);
}

TEST(DpiUnits, TheWindowRegionsStairTakesTheScale) {
    const RECT window{0, 0, 100, 50};
    for (const ScaleCase& c : {ScaleCase{96, 1, 1}, ScaleCase{120, 1, 1}, ScaleCase{144, 1, 2}, ScaleCase{192, 1, 2}}) {
        UxDpiScope scope(c.dpi);
        const int step = ClippedCornerStep();
        EXPECT_EQ(step, c.scaled);
        base::UniqueRegion region(CreateClippedCornerRegion(window, step));
        ASSERT_TRUE(region);
        // The corner pixels up to the stair's depth are cut, the one just past them is kept.
        EXPECT_FALSE(::PtInRegion(region.Get(), 0, 0));
        EXPECT_FALSE(::PtInRegion(region.Get(), 2 * step - 1, 0));
        EXPECT_FALSE(::PtInRegion(region.Get(), 0, 2 * step - 1));
        EXPECT_TRUE(::PtInRegion(region.Get(), 2 * step, 0));
        EXPECT_TRUE(::PtInRegion(region.Get(), 0, 2 * step));
        EXPECT_TRUE(::PtInRegion(region.Get(), step, step));
        EXPECT_FALSE(::PtInRegion(region.Get(), 99, 49));
    }
    // At 96 the rows are the two-pixel stair they always were.
    const auto rows = ClippedCornerRows(window);
    EXPECT_TRUE(ux_test::SameRect(rows[0], RECT{0, 2, 100, 48}));
    EXPECT_TRUE(ux_test::SameRect(rows[1], RECT{2, 0, 98, 1}));
    EXPECT_TRUE(ux_test::SameRect(rows[3], RECT{1, 1, 99, 2}));
}

TEST(DpiUnits, MenuItemsAreMeasuredAtTheCurrentDpi) {
    dialog_test::LoadRealTables();
    UxMenuEntry entry;
    entry.text = L"&Open Folder\tCtrl+O";
    base::WindowDc screen(nullptr);
    const SIZE at96 = UxMeasureMenuEntry(screen.Get(), entry);
    UxDpiScope scope(192);
    const SIZE at192 = UxMeasureMenuEntry(screen.Get(), entry);
    EXPECT_EQ(at96.cy, 26);
    EXPECT_EQ(at192.cy, 52);
    EXPECT_NEAR(at192.cx, 2 * at96.cx, 8) << "gutter, padding and text all twice as wide";
    UxMenuEntry separator;
    separator.separator = true;
    EXPECT_EQ(UxMeasureMenuEntry(screen.Get(), separator).cy, 18);
}

// A list box inside a dialog: its rows (heights given at 96 DPI by the owner) are laid out,
// hit-tested and scrolled at the dialog's DPI.
TEST(DpiListBox, RowsAreLaidOutAndHitTestedAtTheWindowsDpi) {
    dialog_test::LoadRealTables();
    dialog_test::RecordingDialog dialog(203);
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    ::ShowWindow(dialog.GetHwnd(), SW_SHOWNOACTIVATE);
    CUxListBox list;
    ASSERT_TRUE(list.Create(dialog.GetView().GetHwnd(), 4711));
    ASSERT_TRUE(list.LoadTemplateResource(204));
    list.SetFixedRowHeight(30);
    ::MoveWindow(list.GetHwnd(), 10, 10, 400, 200, TRUE);
    ::ShowWindow(list.GetHwnd(), SW_SHOWNOACTIVATE);
    list.ResetRows(20);
    for (const int dpi : {96, 120, 144, 192, 96}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        RECT rect{};
        ::GetWindowRect(dialog.GetHwnd(), &rect);
        ::SendMessageW(dialog.GetHwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
        dialog_test::Pump(5);
        const int rowHeight = UxScaleValue(30, dpi);
        RECT row{};
        ASSERT_NE(::SendMessageW(list.GetHwnd(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row)), LB_ERR);
        EXPECT_EQ(row.bottom - row.top, rowHeight);
        EXPECT_EQ(row.top, 3 * rowHeight);
        // A point in the middle of row 3 at this scale is row 3.
        const LRESULT hit = ::SendMessageW(list.GetHwnd(), LB_ITEMFROMPOINT, 0,
                                           MAKELPARAM(20, 3 * rowHeight + rowHeight / 2));
        EXPECT_EQ(LOWORD(hit), 3);
        // Painting renders rows of that height.
        ::RedrawWindow(list.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_GE(list.GetRowBitmapSize().cy, rowHeight);
    }
}

TEST(DpiUnits, TheSystemsDpiServicesAnswerEverywhere) {
    // Whatever the system offers, these answer without failing: a null window is 96, a real one
    // the system's (or its announced) DPI.
    EXPECT_EQ(UxDpiForWindow(nullptr), 96);
    dialog_test::RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer("<layer width=200 height=100><body/></layer>"));
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(UxDpiForWindow(dialog.GetHwnd()), UxSystemDpi());
    UxRememberWindowDpi(dialog.GetHwnd(), 144);
    EXPECT_EQ(UxDpiForWindow(dialog.GetView().GetHwnd()), 144) << "children follow their top-level window";
    UxForgetWindowDpi(dialog.GetHwnd());
    EXPECT_EQ(UxDpiForWindow(dialog.GetHwnd()), UxSystemDpi());
    const NONCLIENTMETRICSW metrics = UxNonClientMetricsForDpi(2 * UxSystemDpi());
    const NONCLIENTMETRICSW system = UxNonClientMetricsForDpi(UxSystemDpi());
    EXPECT_NEAR(metrics.iScrollWidth, 2 * system.iScrollWidth, 2);
    EXPECT_NEAR(metrics.lfMenuFont.lfHeight, 2 * system.lfMenuFont.lfHeight, 2);
}

}  // namespace

namespace {

// The styles' fonts keep their weight, slant and underline at every DPI (a bold column header
// stays bold at 150 %).
TEST(DpiUnits, StyleFontsKeepTheirLookAtEveryDpi) {
    dialog_test::LoadRealTables();
    const UxStyle& header = UxStylePool::Get("colheader");
    const UxStyle& link = UxStylePool::Get("linktext");
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        UxDpiScope scope(dpi);
        const LOGFONTW bold = Describe(header.font);
        EXPECT_EQ(bold.lfWeight, FW_BOLD);
        EXPECT_EQ(bold.lfHeight, UxScaleValue(-12, dpi));
        EXPECT_TRUE(Describe(link.hoverFont).lfUnderline);
        base::WindowDc screen(nullptr);
        base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
        base::SelectGuard font(dc.Get(), header.font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.Get(), &metrics);
        EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    }
}

}  // namespace
