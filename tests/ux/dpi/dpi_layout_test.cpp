// The display scale end to end in the dialog host: the program's own layers (main window, both
// speed-up dialogs, message box) shown at 96, 120, 144 and 192 DPI. A window is told its DPI the way
// the system tells it when it moves to another monitor (WM_DPICHANGED), so every scale runs in one
// prefix; DpiSystem checks the DPI the system itself gives (scripts/test runs these tests again in
// prefixes set to 120, 144 and 192 DPI).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../dialog_test_support.h"
#include "uxframework/containers/panel.h"
#include "uxframework/msgbox/vireo_msgbox.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/text_mode.h"
#include "uxframework/resources/ui_scale.h"

namespace {

using dialog_test::ClientSize;
using dialog_test::Pump;
using dialog_test::RecordingDialog;

constexpr int kDpis[] = {96, 120, 144, 192};

struct LayerCase {
    int layoutId;
    const char* what;
};

// The program's layers: the main window and the two speed-up dialogs.
constexpr LayerCase kLayers[] = {{103, "main window"}, {202, "progress dialog"}, {203, "checklist"}};

// Tells a window that its DPI is now `dpi`, with the rectangle the system would suggest (the
// window's corner; the size scaled from the DPI it had).
void AnnounceDpi(HWND window, int dpi) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const int old = UxDpiForWindow(window);
    const RECT suggested{rect.left, rect.top, rect.left + MulDiv(rect.right - rect.left, dpi, old),
                         rect.top + MulDiv(rect.bottom - rect.top, dpi, old)};
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump(5);
}

// Every element of a tree that shows, with its parent (null for the tree's root).
void ForEachShown(CUxWindow& element, CUxWindow* parent,
                  const std::function<void(CUxWindow&, CUxWindow*)>& visit) {
    if (!element.IsVisible(false)) return;
    visit(element, parent);
    if (!element.IsContainer()) return;
    auto& panel = static_cast<CUxPanel&>(element);
    for (std::size_t i = 0; i < panel.GetChildCount(); ++i) {
        if (CUxWindow* child = panel.GetChild(i)) ForEachShown(*child, &element, visit);
    }
}

void ForEachShownInView(CUxDialogView& view, const std::function<void(CUxWindow&, CUxWindow*)>& visit) {
    if (view.HasHeader()) ForEachShown(view.GetHeader(), nullptr, visit);
    if (view.HasBody()) ForEachShown(view.GetBody(), nullptr, visit);
    if (view.HasFooter()) ForEachShown(view.GetFooter(), nullptr, visit);
}

// A name for an element in messages: its id and place in the walk.
std::string Name(const CUxWindow& element, int index) {
    return std::string(element.GetClassName()) + " #" + std::to_string(index) + " (id " +
           std::to_string(element.GetId()) + ")";
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Empty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The font an element's text is drawn with: its own style's, else the nearest ancestor's (the
// panels prepare the device context for their children), else the default; at the current DPI.
HFONT TextFont(const CUxWindow& element) {
    for (const CUxWindow* at = &element; at != nullptr; at = at->GetParent()) {
        if (HFONT font = at->GetStyle().font) return font;
    }
    return UxFontPool::GetFont(0);
}

// Whether an element's own text does not fit the room its rectangle gives it (the width for a
// single line, the height for broken lines), measured with the font it is drawn with.
bool TextIsCut(const CUxWindow& element) {
    if (element.IsContainer() || element.GetInnerText().empty()) return false;
    RECT room = element.GetRect();
    ::InflateRect(&room, -element.GetStyle().xMargin, -element.GetStyle().yMargin);
    const UINT mode = element.GetTextFormat();
    RECT measured{0, 0, room.right - room.left, 0x7FFF};
    base::WindowDc screen(nullptr);
    base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
    base::SelectGuard font(dc.Get(), TextFont(element));
    ::DrawTextW(dc.Get(), UxDrawableText(element.GetInnerText()).c_str(), -1, &measured,
                (mode & ~static_cast<UINT>(0x0F)) | DT_CALCRECT);
    if (mode & DT_WORDBREAK) return measured.bottom - measured.top > room.bottom - room.top;
    return measured.right - measured.left > room.right - room.left;
}

// What a layout looks like at one DPI, element by element in the order of the walk.
struct Facts {
    SIZE client{0, 0};
    std::vector<RECT> rects;
    std::vector<bool> insideParent;
    std::vector<bool> textCut;
    std::vector<std::string> names;
    std::vector<bool> pictureSized;  // sized by a picture or an icon, not by a text
};

Facts Gather(RecordingDialog& dialog) {
    Facts facts;
    facts.client = ClientSize(dialog.GetHwnd());
    CUxDialogView& view = dialog.GetView();
    UxWindowDpiScope dpi(view.GetHwnd());
    int index = 0;
    ForEachShownInView(view, [&](CUxWindow& element, CUxWindow* parent) {
        const RECT& rect = element.GetRect();
        const RECT client{0, 0, facts.client.cx, facts.client.cy};
        facts.rects.push_back(rect);
        facts.insideParent.push_back(Empty(rect) || Inside(rect, parent ? parent->GetRect() : client));
        facts.textCut.push_back(TextIsCut(element));
        facts.names.push_back(Name(element, index++));
        const std::string_view kind = element.GetClassName();
        facts.pictureSized.push_back(kind == "icon" || kind == "imgbtn");
    });
    return facts;
}

class DpiLayout : public ::testing::TestWithParam<LayerCase> {
protected:
    void SetUp() override { dialog_test::LoadRealTables(); }
};

TEST_P(DpiLayout, ScalesTheWindowKeepsEveryElementInsideAndCutsNoMoreText) {
    const LayerCase layer = GetParam();
    RecordingDialog dialog(layer.layoutId);
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr) << layer.what;
    AnnounceDpi(dialog.GetHwnd(), 96);
    const Facts base = Gather(dialog);
    ASSERT_FALSE(base.rects.empty());
    const SIZE layerSize{dialog.GetView().GetLayerWidth(), dialog.GetView().GetLayerHeight()};

    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::string(layer.what) + " at " + std::to_string(dpi) + " DPI");
        AnnounceDpi(dialog.GetHwnd(), dpi);
        EXPECT_EQ(UxDpiForWindow(dialog.GetView().GetHwnd()), dpi);
        const Facts scaled = Gather(dialog);
        EXPECT_NEAR(scaled.client.cx, layerSize.cx * dpi / 96.0, 1.0);
        EXPECT_NEAR(scaled.client.cy, layerSize.cy * dpi / 96.0, 1.0);
        ASSERT_EQ(scaled.rects.size(), base.rects.size()) << "the same elements show";
        for (std::size_t i = 0; i < base.rects.size(); ++i) {
            if (base.insideParent[i]) {
                EXPECT_TRUE(scaled.insideParent[i]) << scaled.names[i] << " leaves its parent";
            }
            if (!base.textCut[i]) {
                EXPECT_FALSE(scaled.textCut[i]) << scaled.names[i] << "'s text is cut";
            }
            // Every element is where the 96-DPI layout puts it, at the scale (rounding: a few
            // pixels, as each number of a nested layout is rounded on its own).
            const double slack = 1.0 + 3.0 * dpi / 96.0;
            EXPECT_NEAR(scaled.rects[i].left, base.rects[i].left * dpi / 96.0, slack) << scaled.names[i];
            EXPECT_NEAR(scaled.rects[i].top, base.rects[i].top * dpi / 96.0, slack) << scaled.names[i];
            if (base.pictureSized[i]) {
                // Pictures and icons grow with the scale, as the rest of the layout does.
                EXPECT_NEAR(scaled.rects[i].right - scaled.rects[i].left,
                            (base.rects[i].right - base.rects[i].left) * dpi / 96.0, 1.0)
                    << scaled.names[i];
                EXPECT_NEAR(scaled.rects[i].bottom - scaled.rects[i].top,
                            (base.rects[i].bottom - base.rects[i].top) * dpi / 96.0, 1.0)
                    << scaled.names[i];
            }
        }
    }
}

TEST_P(DpiLayout, ClicksAndHoverLandOnTheScaledElements) {
    const LayerCase layer = GetParam();
    RecordingDialog dialog(layer.layoutId);
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr) << layer.what;
    ::SetWindowPos(dialog.GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    for (const int dpi : {144, 192, 120}) {
        SCOPED_TRACE(std::string(layer.what) + " at " + std::to_string(dpi) + " DPI");
        AnnounceDpi(dialog.GetHwnd(), dpi);
        CUxDialogView& view = dialog.GetView();
        int checked = 0;
        ForEachShownInView(view, [&](CUxWindow& element, CUxWindow*) {
            const std::string_view kind = element.GetClassName();
            if (element.GetId() == 0 || (kind != "button" && kind != "imgbtn") || Empty(element.GetRect())) return;
            if (element.IsDisabled(true)) return;
            // The centre and a point one 96-DPI pixel inside the far corner of the scaled rectangle
            // find it. (Neighbours that touch at 96 DPI may share their last pixel at a fractional
            // scale: each one's position and size are rounded on their own.)
            const RECT& rect = element.GetRect();
            const POINT centre = dialog_test::CenterOf(rect);
            UxWindowDpiScope scope(view.GetHwnd());
            const int inside = UxScaleValue(1, dpi);
            CUxWindow* atCentre = view.HitTestElement(centre.x, centre.y);
            CUxWindow* atCorner = view.HitTestElement(rect.right - inside, rect.bottom - inside);
            EXPECT_EQ(atCentre ? atCentre->GetId() : 0, element.GetId()) << Name(element, checked);
            EXPECT_EQ(atCorner ? atCorner->GetId() : 0, element.GetId()) << Name(element, checked);
            ++checked;
        });
        EXPECT_GT(checked, 0) << "the layer has buttons to aim at";

        // A real move and click through the window's messages: hover, then a click reported with
        // the element's id (on a button the screen shows: a window at 192 DPI can be larger than
        // the test display).
        CUxWindow* target = nullptr;
        ForEachShownInView(view, [&](CUxWindow& element, CUxWindow*) {
            const std::string_view kind = element.GetClassName();
            POINT onScreen = dialog_test::CenterOf(element.GetRect());
            ::ClientToScreen(view.GetHwnd(), &onScreen);
            const bool shows = onScreen.x >= 0 && onScreen.y >= 0 && onScreen.x < ::GetSystemMetrics(SM_CXSCREEN) &&
                               onScreen.y < ::GetSystemMetrics(SM_CYSCREEN);
            if (!target && shows && element.GetId() > 2 && (kind == "button" || kind == "imgbtn") &&
                !Empty(element.GetRect()) && !element.IsDisabled(true)) {
                target = &element;
            }
        });
        if (!target) continue;
        dialog.clicks.clear();
        dialog.swallowSysCommands = true;
        dialog_test::ClickElement(view.GetHwnd(), *target);
        ASSERT_FALSE(dialog.clicks.empty()) << "no click from element " << target->GetId();
        EXPECT_EQ(dialog.clicks.back().id, target->GetId());
    }
}

INSTANTIATE_TEST_SUITE_P(DpiLayers, DpiLayout, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<LayerCase>& info) {
                             return "Layout" + std::to_string(info.param.layoutId);
                         });

// At 96 DPI the program paints as it always did: a window taken through other scales and back
// paints the same pixels as one that never left 96 DPI (fonts, lengths and regions all return).
TEST(DpiPixels, BackAt96TheLayersPaintTheSamePixels) {
    dialog_test::LoadRealTables();
    for (const LayerCase& layer : kLayers) {
        SCOPED_TRACE(layer.what);
        RecordingDialog still(layer.layoutId);
        RecordingDialog travelled(layer.layoutId);
        ASSERT_NE(still.Create(nullptr, nullptr), nullptr);
        ASSERT_NE(travelled.Create(nullptr, nullptr), nullptr);
        AnnounceDpi(still.GetHwnd(), 96);
        for (const int dpi : {192, 120, 144, 96}) AnnounceDpi(travelled.GetHwnd(), dpi);
        const base::MemoryCanvas a = dialog_test::RenderView(still.GetView());
        const base::MemoryCanvas b = dialog_test::RenderView(travelled.GetView());
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        int differing = 0;
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                if (dialog_test::Pixel(a, x, y) != dialog_test::Pixel(b, x, y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Painting at a scale really paints bigger: the main window's text at 192 DPI covers about four
// times the pixels it covers at 96 (fonts come from the pool at the window's DPI).
TEST(DpiPixels, TextIsDrawnWithFontsOfTheWindowsDpi) {
    dialog_test::LoadRealTables();
    RecordingDialog dialog(103);
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    const auto inked = [&](int dpi) {
        AnnounceDpi(dialog.GetHwnd(), dpi);
        CUxWindow* element = nullptr;
        ForEachShownInView(dialog.GetView(), [&](CUxWindow& e, CUxWindow*) {
            if (!element && !e.IsContainer() && !e.GetInnerText().empty() && !Empty(e.GetRect())) element = &e;
        });
        EXPECT_NE(element, nullptr);
        if (!element) return 0;
        UxWindowDpiScope scope(dialog.GetView().GetHwnd());
        base::WindowDc screen(nullptr);
        base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
        base::SelectGuard font(dc.Get(), TextFont(*element));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.Get(), &metrics);
        return static_cast<int>(metrics.tmHeight);
    };
    const int at96 = inked(96);
    const int at192 = inked(192);
    EXPECT_GT(at96, 0);
    EXPECT_NEAR(at192, 2 * at96, 2);
}

// The message box opens at the scale of the window that owns it and keeps its buttons and lines
// inside it.
TEST(DpiMessageBox, OpensAtItsOwnersScaleWithEverythingInside) {
    dialog_test::LoadRealTables();
    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        RecordingDialog owner(103);
        ASSERT_NE(owner.Create(nullptr, nullptr), nullptr);
        AnnounceDpi(owner.GetHwnd(), dpi);
        CVireoMsgBox2 box;
        SIZE shown{0, 0};
        int outside = 0;
        int cut = 0;
        dialog_test::ModalWatchdog watchdog([&box] { box.EndModal(dialog_test::kWatchdogAnswer); }, "the box");
        dialog_test::TimedSteps steps(
            30, {[] {},
                 [&] {
                     HWND window = box.GetHwnd();
                     if (window == nullptr) return;
                     // The box is announced no DPI of its own: it has its owner's.
                     shown = ClientSize(window);
                     UxWindowDpiScope scope(window);
                     const RECT client{0, 0, shown.cx, shown.cy};
                     ForEachShownInView(box.GetView(), [&](CUxWindow& element, CUxWindow* parent) {
                         const RECT& rect = element.GetRect();
                         if (!Empty(rect) && !Inside(rect, parent ? parent->GetRect() : client)) ++outside;
                         if (TextIsCut(element)) ++cut;
                     });
                     box.EndModal(IDOK);
                 }});
        box.Show(L"Close the selected program?\\nUnsaved work in it may be lost.", L"", MB_YESNO | MB_ICONQUESTION,
                 owner.GetHwnd());
        EXPECT_FALSE(watchdog.Fired());
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(cut, 0);
        // At least 320 x 160 at 96 DPI, scaled.
        EXPECT_GE(shown.cx, UxScaleValue(320, dpi));
        EXPECT_GE(shown.cy, UxScaleValue(160, dpi));
    }
}

// The DPI the system gives: a window the framework makes takes the system's (the prefix's) DPI,
// and its layer size at that scale. QMO_EXPECT_DPI names the DPI the run's prefix was set to, so a
// run in a prefix that did not take the setting fails instead of passing at 96.
TEST(DpiSystem, WindowsTakeTheSystemsDpiAndTheirSizeAtIt) {
    dialog_test::LoadRealTables();
    const char* expected = std::getenv("QMO_EXPECT_DPI");
    const int systemDpi = UxSystemDpi();
    if (expected != nullptr && *expected != '\0') {
        EXPECT_EQ(systemDpi, std::atoi(expected)) << "the prefix's LogPixels did not take";
    }
    RecordingDialog dialog(103);
    ASSERT_NE(dialog.Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(UxDpiForWindow(dialog.GetHwnd()), systemDpi);
    EXPECT_EQ(UxDpiForWindow(dialog.GetView().GetHwnd()), systemDpi);
    const SIZE client = ClientSize(dialog.GetHwnd());
    // 800 x 570 at 96 DPI: 1000 x 713 at 120, 1200 x 855 at 144, 1600 x 1140 at 192.
    EXPECT_EQ(client.cx, UxScaleValue(800, systemDpi));
    EXPECT_EQ(client.cy, UxScaleValue(570, systemDpi));
    // The system-drawn parts take the metrics for the window's DPI.
    EXPECT_NEAR(UxSystemMetricForDpi(SM_CXVSCROLL, systemDpi), ::GetSystemMetrics(SM_CXVSCROLL), 1);
    EXPECT_NEAR(UxSystemMetricForDpi(SM_CXVSCROLL, 2 * systemDpi), 2 * ::GetSystemMetrics(SM_CXVSCROLL), 2);
}

}  // namespace
