// One panel that uses every element kind a layout can name, laid out from XML with the program's
// own skins, styles and pictures and rendered into a bitmap: every element lands inside the panel
// and paints something, and the picture is saved for people to look at
// (screenshots\all_controls.bmp beside the test program).
#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "common/bitmap_file.h"
#include "common/temp_folder.h"
#include "ux/container_test_support.h"
#include "uxframework/controls/controls.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/containers/tab.h"

namespace {

using container_test::LoadRoot;
using container_test::Place;

constexpr int kWidth = 480;
constexpr int kHeight = 400;

// Ids 1-99 are elements that must paint something inside their rectangle; 900 paints nothing.
const char kLayout[] =
    "<dlg class=\"whitebg\">"
    // A title bar as the program's dialogs have it.
    "<dlg id=\"1\" class=\"msgboxhead\" pos=\"0,0,-0,32\">"
    "<icon id=\"2\" src=\"32512\" oem=\"1\" size=\"16\" pos=\"10,8\"/>"
    "<text id=\"3\" class=\"dlgtitle\" pos=\"34,9\">Every element kind</text>"
    "<imgbtn id=\"4\" skin=\"minbtn\" pos=\"-86,0\"/>"
    "<imgbtn id=\"5\" skin=\"closebtn\" pos=\"-43,0\"/>"
    "</dlg>"
    "<dlg id=\"6\" class=\"msgboxfoot\" pos=\"0,32,-0,-0\">"
    // Left column: texts, buttons, choices, progress, rich text.
    "<text id=\"10\" class=\"grouptitle\" pos=\"16,10\">Texts and buttons</text>"
    "<hr id=\"11\" crbg=\"E5E5E5\" pos=\"16,30,230,30\"/>"
    "<text id=\"12\" class=\"msgtext\" pos=\"16,40\">Plain text (text)</text>"
    "<link id=\"13\" class=\"linktext\" pos=\"16,60\">A link (link)</link>"
    "<button id=\"14\" class=\"normalbtn\" pos=\"16,84,106,112\">Button</button>"
    "<button id=\"15\" class=\"normalbtn\" pos=\"116,84,206,112\">Disabled</button>"
    "<check id=\"16\" pos=\"16,124\">Check box, checked</check>"
    "<check id=\"17\" pos=\"16,144\">Check box</check>"
    "<radio id=\"18\" group=\"allcontrols\" pos=\"16,168\">Radio button, chosen</radio>"
    "<radio id=\"19\" group=\"allcontrols\" pos=\"16,188\">Radio button</radio>"
    "<progress id=\"20\" bgskin=\"progressbg\" posskin=\"progresspos\" min=\"0\" max=\"100\" value=\"37\" "
    "showpercent=\"1\" pos=\"16,214,216,226\"/>"
    "<richtext id=\"21\" class=\"richtext\" linkclass=\"linktext\" pos=\"16,236,230,296\">"
    "Freed <b><c color=\"EC3535\">123 MB</c></b> of memory.<br/>See the <a id=\"5\">details</a> of the run.</richtext>"
    "<hr id=\"22\" crbg=\"E5E5E5\" pos=\"240,10,240,300\"/>"
    // Right column: pictures, icons, strips, the tab control.
    "<img id=\"30\" skin=\"examstatus48\" sub=\"0\" pos=\"256,10\"/>"
    "<img id=\"31\" skin=\"status40\" sub=\"1\" pos=\"312,14\"/>"
    "<icon id=\"32\" src=\"32516\" oem=\"1\" size=\"32\" pos=\"360,18\"/>"
    "<iconfrommodule id=\"33\" srcfile=\"0\" pos=\"404,18,436,50\"/>"
    "<imgbtn id=\"34\" skin=\"btn_onekey_speedup\" pos=\"256,66\"/>"
    "<imglisth id=\"35\" skin=\"listcheck\" imagecount=\"4\" "
    "skinlist=\"skin0=listcheck,skin1=listcheck,skin2=listcheck,skin3=listsort\" "
    "sublist=\"sub0=0,sub1=1,sub2=2,sub3=0\" pos=\"256,120,320,136\"/>"
    "<memimage id=\"36\" autosize=\"1\" pos=\"336,116,360,140\"/>"
    "<realwnd id=\"900\" pos=\"376,116,460,140\"/>"
    "<tabctrl id=\"37\" class=\"colheader\" tabskin=\"normalbtn\" frameskin=\"panel\" tabwidth=\"70\" "
    "tabheight=\"24\" tabspacing=\"2\" framepos=\"-1\" pos=\"256,150,-16,300\">"
    "<tab title=\"General\"><text id=\"38\" class=\"secondary\" pos=\"10,10\">First page (tab)</text></tab>"
    "<tab title=\"Hidden\" hide=\"1\"/>"
    "<tab title=\"Details\"><text class=\"secondary\" pos=\"10,10\">Second page</text></tab>"
    "</tabctrl>"
    // A framed panel from another XML file.
    "<dlgfile id=\"39\" src=\"7100\" pos=\"16,-54,-16,-12\"/>"
    "</dlg>"
    "</dlg>";

const char kPanelFile[] =
    "<dlg class=\"panel\" pos=\"0,0,-0,-0\">"
    "<text id=\"40\" class=\"secondary\" pos=\"8,|-7\">Loaded from another file (dlgfile)</text>"
    "</dlg>";

class AllControlsRender : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own tables, whatever earlier tests loaded.
        UxResLoader::SetModule(nullptr);
        UxResLoader::SetSkinFolder(L"");
        UxFontPool::SetDefaultFont(L"Tahoma", -12);
        UxString::Clear();
        ASSERT_TRUE(UxSkinPool::Load(100));
        ASSERT_TRUE(UxStylePool::Load(101));
        ASSERT_TRUE(UxString::Load(102));
        // The file dialog reads its layout from the skin folder; nothing else is there.
        TempFolder::WriteBytes(folder_.File(L"7100.xml"), kPanelFile);
        UxResLoader::SetSkinFolder(folder_.Path());
    }
    void TearDown() override { UxResLoader::SetSkinFolder(L""); }

    TempFolder folder_;
};

// A small caller-owned GDI+ picture for the in-memory image: a blue-to-green square.
class SamplePicture {
public:
    SamplePicture() : pixels_(kSide * kSide) {
        UxPngPool::Instance();  // starts GDI+
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const auto g = static_cast<std::uint32_t>(x * 255 / (kSide - 1));
                pixels_[static_cast<std::size_t>(y * kSide + x)] = 0xFF000000u | (g << 8) | (255u - g);
            }
        }
        Gdiplus::DllExports::GdipCreateBitmapFromScan0(kSide, kSide, kSide * 4, PixelFormat32bppARGB,
                                                       reinterpret_cast<BYTE*>(pixels_.data()), &bitmap_);
    }
    ~SamplePicture() {
        if (bitmap_) Gdiplus::DllExports::GdipDisposeImage(bitmap_);
    }
    SamplePicture(const SamplePicture&) = delete;
    SamplePicture& operator=(const SamplePicture&) = delete;
    Gdiplus::GpImage* Image() const { return bitmap_; }

private:
    static constexpr int kSide = 8;
    std::vector<std::uint32_t> pixels_;
    Gdiplus::GpBitmap* bitmap_ = nullptr;
};

int ChangedPixels(const base::MemoryCanvas& canvas, const base::MemoryCanvas& before, RECT r) {
    ::GdiFlush();
    const RECT all{0, 0, canvas.Width(), canvas.Height()};
    ::IntersectRect(&r, &r, &all);
    int changed = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) changed += PixelAt(canvas, x, y) != PixelAt(before, x, y) ? 1 : 0;
    }
    return changed;
}

TEST_F(AllControlsRender, EveryElementKindIsLaidOutAndPaintsInsideThePanel) {
    auto root = std::make_unique<CUxDialog>();
    LoadRoot(*root, kLayout);

    // What the program sets at run time: states, a file path, an in-memory picture.
    SamplePicture picture;
    ASSERT_NE(picture.Image(), nullptr);
    static_cast<CUxMemoryImage*>(root->FindChildById(36))->SetImage(picture.Image());
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    root->FindChildById(33)->SetAttribute("srcfile", base::WideToUtf8(std::wstring(windows) + L"\\notepad.exe"), false);
    root->FindChildById(5)->ModifyState(UX_STATE_HOVER, 0);
    root->FindChildById(15)->ModifyState(UX_STATE_DISABLED, 0);
    root->FindChildById(16)->ModifyState(UX_STATE_CHECKED, 0);
    root->FindChildById(18)->ModifyState(UX_STATE_CHECKED, 0);

    Place(*root, 0, 0, kWidth, kHeight);

    // Every kind is in the tree (the realwnd and the tab page are checked by id below).
    for (const char* tag : {"dlg", "dlgfile", "text", "button", "img", "progress", "imgbtn", "realwnd", "hr", "check",
                            "icon", "tabctrl", "radio", "richtext", "link", "memimage", "imglisth", "iconfrommodule"}) {
        bool found = false;
        for (int id : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 16, 18, 20, 21, 30, 32, 33, 35, 36, 37, 39, 900}) {
            CUxWindow* element = root->FindChildById(id);
            if (element && element->IsClass(tag)) found = true;
        }
        EXPECT_TRUE(found) << "no \"" << tag << "\" in the layout";
    }
    ASSERT_NE(root->FindChildById(900), nullptr);

    // Renders the tree as the view does: a white bitmap, the default font selected, a transparent
    // background mode.
    auto render = [&root](base::MemoryCanvas& canvas) {
        RECT all{0, 0, kWidth, kHeight};
        ::FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        base::SelectGuard font(canvas.Dc(), UxFontPool::GetFont(0));
        ::SetBkMode(canvas.Dc(), TRANSPARENT);
        return root->RedrawRegion(canvas.Dc(), nullptr);
    };
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(kWidth, kHeight);
    base::MemoryCanvas without = base::MemoryCanvas::CreateDib(kWidth, kHeight);
    ASSERT_TRUE(canvas && without);
    EXPECT_TRUE(render(canvas));
    EXPECT_FALSE(SaveCanvasForReview(canvas, L"all_controls").empty());

    // Every element lies inside the panel, and leaving it out changes the picture inside its
    // rectangle (so it drew something that shows).
    const RECT panel{0, 0, kWidth, kHeight};
    int checked = 0;
    for (int id = 1; id < 100; ++id) {
        CUxWindow* element = root->FindChildById(id);
        if (!element) continue;
        ++checked;
        RECT r = element->GetRect();
        const bool inside = r.left >= panel.left && r.top >= panel.top && r.right <= panel.right &&
                            r.bottom <= panel.bottom && r.left <= r.right && r.top <= r.bottom;
        EXPECT_TRUE(inside) << "element " << id << " (" << element->GetClassName() << ") lies outside the panel";
        // Lines have no width or no height: their pixels lie just right of or below the rectangle.
        if (r.left == r.right) ++r.right;
        if (r.top == r.bottom) ++r.bottom;
        element->ModifyState(UX_STATE_HIDDEN, 0);
        render(without);
        element->ModifyState(0, UX_STATE_HIDDEN);
        EXPECT_GT(ChangedPixels(canvas, without, r), 0)
            << "element " << id << " (" << element->GetClassName() << ") painted nothing";
    }
    EXPECT_EQ(checked, 30) << "every id of the layout and of the file it loads";
}

}  // namespace
