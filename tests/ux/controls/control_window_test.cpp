// Tags and repaint rules of every leaf control; icons and file icons; in-memory images and where
// their address may come from; placeholders that move and show the host's native child window.
#include <gtest/gtest.h>
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "ux/control_test_helpers.h"
#include "ux/skin_test_images.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"

namespace {

using namespace control_test;

// Each row owns a fresh element without any style and lists its tag and whether a state change
// repaints it by default. Only the buttons, the check box and the radio box do so by themselves.
TEST(LeafControls, TagsAndRepaintOnStateChange) {
    const struct {
        std::unique_ptr<CUxWindow> element;
        const char* tag;
        bool redraw;
    } cases[] = {
        {std::make_unique<CUxStatic>(), "text", false},
        {std::make_unique<CUxLink>(), "link", false},
        {std::make_unique<CUxButton>(), "button", true},
        {std::make_unique<CUxImageWnd>(), "img", false},
        {std::make_unique<CUxImageBtnWnd>(), "imgbtn", true},
        {std::make_unique<CUxProgress>(), "progress", false},
        {std::make_unique<CUxLine>(), "hr", false},
        {std::make_unique<CUxCheckBox>(), "check", true},
        {std::make_unique<CUxRadioBox>(), "radio", true},
        {std::make_unique<CUxIconWnd>(), "icon", false},
        {std::make_unique<CUxDrawFileIcon>(), "iconfrommodule", false},
        {std::make_unique<CUxImageListHWnd>(), "imglisth", false},
        {std::make_unique<CUxRichText>(), "richtext", false},
        {std::make_unique<CUxMemoryImage>(), "memimage", false},
        {std::make_unique<CUxRealWnd>(), "realwnd", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.element->GetClassName(), c.tag);
        EXPECT_TRUE(c.element->IsClass(c.tag));
        // An element answers to its own tag only; the tag of a plain window does not match,
        // although these elements are handled as CUxWindow.
        EXPECT_FALSE(c.element->IsClass("window")) << c.tag;
        EXPECT_FALSE(c.element->IsContainer()) << c.tag;
        EXPECT_EQ(c.element->NeedRedrawOnStateChange(), c.redraw) << c.tag;
    }
    // Without a style the text kinds follow the style rule; a hover colour makes them repaint, but
    // a native child placeholder never does.
    CUxLink link;
    // A text colour alone gives hovering nothing to change, so the link still need not repaint.
    LoadXml(link, "<link crtext=\"0000FF\">x</link>");
    EXPECT_FALSE(link.NeedRedrawOnStateChange());
    CUxRealWnd real;
    EXPECT_LT(real.SetAttribute("ctrlid", "5", true), 0) << "not read";
}

// --- icons ---

TEST(IconControl, SystemIconAtItsSizeReloadedWhenTheSourceChanges) {
    CUxIconWnd icon;
    LoadXml(icon, "<icon src=\"32516\" oem=\"1\" size=\"32\" pos=\"4,4\"/>");
    Place(icon, 0, 0, 100, 100);
    // The size attribute supplies the missing edges: 4 + 32 = 36.
    const RECT expected{4, 4, 36, 36};
    EXPECT_TRUE(::EqualRect(&icon.GetRect(), &expected));
    ASSERT_NE(icon.GetIcon(), nullptr);

    base::MemoryCanvas canvas = WhiteCanvas(40, 40);
    icon.RedrawRegion(canvas.Dc(), nullptr);
    // The icon's artwork differs between Windows versions, so only a modest amount of ink out of
    // 32 x 32 pixels is required.
    EXPECT_GT(Count(canvas, RECT{4, 4, 36, 36}, NotWhite), 50);
    EXPECT_EQ(Count(canvas, RECT{36, 0, 40, 40}, NotWhite), 0) << "stretched to the rectangle, no further";

    // Kept only to compare handle values. Setting the source leaves the old icon in place, and the
    // paint that follows replaces it; the old handle should not be used after that.
    const HICON before = icon.GetIcon();
    EXPECT_GE(icon.SetAttribute("src", "32513", false), 0);  // IDI_HAND
    EXPECT_EQ(icon.GetIcon(), before) << "loaded on the next paint";
    icon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_NE(icon.GetIcon(), nullptr);
    EXPECT_NE(icon.GetIcon(), before);

    CUxIconWnd missing;
    // A number without an icon leaves a null handle, and painting then does nothing.
    LoadXml(missing, "<icon src=\"31999\" size=\"16\"/>");
    EXPECT_EQ(missing.GetIcon(), nullptr);
    base::MemoryCanvas empty = WhiteCanvas(20, 20);
    missing.RedrawRegion(empty.Dc(), nullptr);
    EXPECT_EQ(Count(empty, RECT{0, 0, 20, 20}, NotWhite), 0);
}

TEST(IconControl, ProgramIconFromTheResourceModule) {
    HMODULE shell = ::LoadLibraryW(L"shell32.dll");
    ASSERT_NE(shell, nullptr);
    // The numbers of the icons in the library differ between systems, so the first one found is
    // used. A result of 0 means there is none, and the test is skipped, not failed.
    const unsigned id = skin_test::FirstResourceId(shell, RT_GROUP_ICON);
    if (id == 0) GTEST_SKIP() << "no numbered icon in shell32 here";
    // The module is a global setting and is put back right after loading. The icon must therefore
    // be loaded by LoadXml itself; a load delayed until the first paint would look in the wrong
    // module.
    UxResLoader::SetModule(shell);
    CUxIconWnd icon;
    const std::string xml = "<icon src=\"" + std::to_string(id) + "\" size=\"24\"/>";
    LoadXml(icon, xml.c_str());
    UxResLoader::SetModule(nullptr);
    ASSERT_NE(icon.GetIcon(), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon.GetIcon(), &info));
    // A monochrome icon has no colour bitmap, so the mask stands in for it. Such a mask is twice
    // the icon's height, which is why only the width is checked.
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 24) << "loaded at size x size";
    // GetIconInfo creates copies of both bitmaps, and the caller has to delete them.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    EXPECT_EQ(icon.GetRect().right - icon.GetRect().left, 24);
}

// Follows one element from no icon at all, through a path set at run time, to the small icon, and
// then checks an element that is given a ready handle. The cache is shared by the process, so each
// count is compared with its value just before the step.
TEST(FileIconControl, ShellIconFromTheCacheOrTheSuppliedHandle) {
    TempFolder folder;
    // A name outside any ANSI code page: the path must reach the shell intact.
    const std::wstring path = folder.File(L"\u6587\u4EF6-\u0444\u0430\u0439\u043B.txt");
    TempFolder::WriteBytes(path, "text");
    const std::string utf8 = base::WideToUtf8(path);

    CUxDrawFileIcon fileIcon;
    LoadXml(fileIcon, "<iconfrommodule srcfile=\"0\" pos=\"0,0,32,32\"/>");
    Place(fileIcon, 0, 0, 100, 100);
    base::MemoryCanvas canvas = WhiteCanvas(40, 40);
    fileIcon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(Count(canvas, RECT{0, 0, 40, 40}, NotWhite), 0) << "a path that does not exist draws nothing";

    const size_t cachedBefore = UxFileIconCache::CachedCount(false);
    EXPECT_GE(fileIcon.SetAttribute("srcfile", utf8, false), 0);
    // An empty value reports success but keeps the earlier path, so it cannot be used to clear the
    // element.
    EXPECT_GE(fileIcon.SetAttribute("srcfile", "", false), 0);
    EXPECT_EQ(fileIcon.GetPath(), utf8) << "an empty value is ignored";
    fileIcon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_GT(Count(canvas, RECT{0, 0, 32, 32}, NotWhite), 20);
    EXPECT_EQ(UxFileIconCache::CachedCount(false), cachedBefore + 1);
    fileIcon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(UxFileIconCache::CachedCount(false), cachedBefore + 1) << "the second paint uses the cache";
    EXPECT_EQ(UxFileIconCache::Get(utf8, false), UxFileIconCache::Get(utf8, false));

    const size_t smallBefore = UxFileIconCache::CachedCount(true);
    // Small and normal icons are cached separately, so the same path adds an entry to the small
    // cache as well.
    EXPECT_GE(fileIcon.SetAttribute("issmall", "1", false), 0);
    fileIcon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_TRUE(fileIcon.IsSmall());
    EXPECT_EQ(UxFileIconCache::CachedCount(true), smallBefore + 1);

    // A supplied handle wins over the file.
    HICON supplied = ::LoadIconW(nullptr, IDI_ERROR);
    ASSERT_NE(supplied, nullptr);
    // Handles travel through attributes as decimal text. Going through INT_PTR and a 64-bit
    // integer keeps the full value in both 32-bit and 64-bit builds.
    const std::string handleText = std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(supplied)));
    CUxDrawFileIcon handleIcon;
    LoadXml(handleIcon, ("<iconfrommodule iconhandle=\"" + handleText + "\" pos=\"0,0,32,32\"/>").c_str());
    EXPECT_EQ(handleIcon.GetSuppliedIcon(), supplied);
    Place(handleIcon, 0, 0, 100, 100);
    base::MemoryCanvas own = WhiteCanvas(40, 40);
    handleIcon.RedrawRegion(own.Dc(), nullptr);
    EXPECT_GT(Count(own, RECT{0, 0, 32, 32}, NotWhite), 20);
}

TEST(FileIconControl, ALayoutFileCannotNameTheFile) {
    // A skin folder's layout could name a share on another machine ("\\host\share\x.exe"),
    // which the elevated program would ask the shell about: only the program names files.
    TempFolder folder;
    const std::wstring path = folder.File(L"named-by-a-layout.txt");
    TempFolder::WriteBytes(path, "text");
    const std::string utf8 = base::WideToUtf8(path);

    CUxDrawFileIcon fileIcon;
    LoadXml(fileIcon, ("<iconfrommodule srcfile=\"" + utf8 + "\" pos=\"0,0,32,32\"/>").c_str());
    EXPECT_EQ(fileIcon.GetPath(), "");
    Place(fileIcon, 0, 0, 100, 100);
    base::MemoryCanvas canvas = WhiteCanvas(40, 40);
    fileIcon.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(Count(canvas, RECT{0, 0, 40, 40}, NotWhite), 0);
    // IsCached only looks and does not load anything, so asking does not change the answer.
    EXPECT_FALSE(UxFileIconCache::IsCached(utf8, false)) << "the shell was not asked";

    // The last argument tells where a value comes from: true stands for a layout being loaded,
    // false for the program at run time. The same path fails with the first and is taken with the
    // second.
    EXPECT_EQ(fileIcon.SetAttribute("srcfile", utf8, true), E_FAIL);
    EXPECT_GE(fileIcon.SetAttribute("srcfile", utf8, false), 0) << "the program sets it at run time";
    EXPECT_EQ(fileIcon.GetPath(), utf8);
}

TEST(FileIconControl, TheShellIconCachesAreBoundedAndLetTheOldestIconGo) {
    // Thousands of programs run from temporary folders must not use up the USER objects: the
    // cache keeps a bounded number of icons (here 3, to need only a few files) and destroys the one
    // used longest ago. Icons are only drawn under the cache's lock, so none goes while drawn.
    TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        const std::wstring path = folder.File(L"program" + std::to_wstring(i) + L".txt");
        ASSERT_TRUE(TempFolder::WriteBytes(path, "text"));
        paths.push_back(base::WideToUtf8(path));
    }
    // The capacity belongs to the whole process, so it is set back at the end of the test.
    UxFileIconCache::SetCapacityForTesting(3);
    base::MemoryCanvas canvas = WhiteCanvas(40, 40);
    const RECT area{0, 0, 32, 32};
    ASSERT_TRUE(UxFileIconCache::Draw(paths[0], false, canvas.Dc(), area));
    // The handle is kept so that its destruction can be checked later. GetIconInfo works on it now
    // and must fail once the entry has been dropped.
    HICON first = UxFileIconCache::Get(paths[0], false);
    ASSERT_NE(first, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(first, &info));
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);

    // With files 0, 1 and 2 cached, drawing 0 again leaves 1 as the oldest. File 3 then pushes out
    // 1, file 4 pushes out 2 and file 5 pushes out 0, so 3, 4 and 5 remain. The IsCached call at i
    // = 3 does not count as a use, or 0 would have stayed longer.
    for (int i = 1; i < 6; ++i) {
        EXPECT_TRUE(UxFileIconCache::Draw(paths[static_cast<size_t>(i)], false, canvas.Dc(), area)) << i;
        EXPECT_LE(UxFileIconCache::CachedCount(false), 3u);
        // Drawing the first again keeps it for a while: it is no longer the one used longest ago.
        if (i == 2) {
            EXPECT_TRUE(UxFileIconCache::Draw(paths[0], false, canvas.Dc(), area));
        }
        if (i == 3) {
            EXPECT_TRUE(UxFileIconCache::IsCached(paths[0], false));
        }
    }
    EXPECT_EQ(UxFileIconCache::CachedCount(false), 3u);
    EXPECT_FALSE(UxFileIconCache::IsCached(paths[1], false)) << "the one used longest ago went";
    EXPECT_TRUE(UxFileIconCache::IsCached(paths[5], false));
    EXPECT_FALSE(UxFileIconCache::IsCached(paths[0], false)) << "in the end the first went too";
    EXPECT_FALSE(::GetIconInfo(first, &info)) << "and its icon was destroyed, not leaked";

    UxFileIconCache::SetCapacityForTesting(UxFileIconCache::kCapacity);
    EXPECT_TRUE(UxFileIconCache::Draw(paths[1], false, canvas.Dc(), area)) << "a dropped path is asked for again";
}

// --- in-memory images ---

class MemoryImageTest : public ::testing::Test {
protected:
    // Builds a small red GDI+ bitmap through the flat interface, which gives the raw pointer the
    // control expects, and keeps its address as decimal text. GDI+ has to be running before the
    // bitmap is created.
    void SetUp() override {
        UxPngPool::Instance();  // starts GDI+
        // Sixteen opaque red pixels of four bytes each; the stride of 16 passed below is 4 pixels
        // times 4 bytes.
        pixels_.assign(4 * 4, 0xFFFF0000u);
        ASSERT_EQ(Gdiplus::DllExports::GdipCreateBitmapFromScan0(4, 4, 16, PixelFormat32bppARGB,
                                                                 reinterpret_cast<BYTE*>(pixels_.data()), &bitmap_),
                  Gdiplus::Ok);
        address_ = std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bitmap_)));
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no bitmap.
        if (bitmap_) Gdiplus::DllExports::GdipDisposeImage(bitmap_);
    }

    // GDI+ does not copy this buffer but reads from it for as long as the bitmap exists. It must
    // not be resized or freed before TearDown has disposed of the bitmap.
    std::vector<std::uint32_t> pixels_;
    Gdiplus::GpBitmap* bitmap_ = nullptr;
    std::string address_;
};

TEST_F(MemoryImageTest, AddressIsTakenOnlyFromTheProgramAtRunTime) {
    CUxMemoryImage image;
    LoadXml(image, ("<memimage mempointer=\"" + address_ + "\" pos=\"0,0,20,20\"/>").c_str());
    EXPECT_EQ(image.GetImage(), nullptr) << "a layout file cannot point the element at memory";

    // Only plain decimal digits that fit are accepted. Empty text, trailing letters, a sign, a
    // leading blank, a number too large and hexadecimal notation each fail and leave the image
    // null.
    for (const char* bad : {"", "12abc", "-5", " 12", "99999999999999999999999", "0x10"}) {
        EXPECT_LT(image.SetAttribute("mempointer", bad, false), 0) << bad;
        EXPECT_EQ(image.GetImage(), nullptr) << bad;
    }
    EXPECT_GE(image.SetAttribute("mempointer", address_, false), 0);
    EXPECT_EQ(image.GetImage(), static_cast<Gdiplus::GpImage*>(bitmap_));
    // Zero is a valid value and detaches the image.
    EXPECT_GE(image.SetAttribute("mempointer", "0", false), 0);
    EXPECT_EQ(image.GetImage(), nullptr);
}

// The 4 x 4 bitmap goes into a 20 x 20 element. Mode 1 stretches it, so all three points are red.
// Mode 0 keeps its size, so only (1, 1) is covered, and with mode 2 nothing is drawn.
TEST_F(MemoryImageTest, StretchedNaturalOrNotAtAll) {
    const struct {
        const char* autosize;
        unsigned at1, at10, at19;
    } cases[] = {
        {"1", 0xFF0000, 0xFF0000, 0xFF0000},
        {"0", 0xFF0000, 0xFFFFFF, 0xFFFFFF},
        {"2", 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        CUxMemoryImage image;
        LoadXml(image, "<memimage pos=\"0,0,20,20\"/>");
        Place(image, 0, 0, 100, 100);
        EXPECT_GE(image.SetAttribute("autosize", c.autosize, false), 0);
        // The address has to be set after loading, because the layout text is not allowed to carry
        // it.
        EXPECT_GE(image.SetAttribute("mempointer", address_, false), 0);
        base::MemoryCanvas canvas = WhiteCanvas(24, 24);
        image.RedrawRegion(canvas.Dc(), nullptr);
        EXPECT_EQ(PixelAt(canvas, 1, 1), c.at1) << c.autosize;
        EXPECT_EQ(PixelAt(canvas, 10, 10), c.at10) << c.autosize;
        EXPECT_EQ(PixelAt(canvas, 19, 19), c.at19) << c.autosize;
        EXPECT_EQ(PixelAt(canvas, 21, 21), 0xFFFFFFu) << c.autosize;
    }
}

// --- native child placeholders ---

bool Shown(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Follows a real child window through placing, painting, hiding, an ancestor's hidden state and
// the end of the element. The windows and the parent element are declared before the placeholder,
// so they outlive it.
TEST(RealWindow, FollowsTheElementAndItsVisibility) {
    HostWindows windows;
    HWND native = ::CreateWindowExW(0, L"STATIC", L"native", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, windows.Host(),
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(113)), nullptr, nullptr);
    ASSERT_NE(native, nullptr);

    CUxStatic parent;
    CUxRealWnd real;
    real.SetParentHandle(parent.GetHandle());
    real.SetContainer(windows.Host());
    // The element finds its child window in the container by id, 113; ctrlid plays no part.
    // Negative numbers count back from the far edges, so in 200 x 150 the right edge is 200 - 10 =
    // 190 and the bottom 150 - 30 = 120.
    LoadXml(real, "<realwnd id=\"113\" ctrlid=\"9\" pos=\"10,20,-10,-30\"/>");
    ASSERT_EQ(real.GetNativeWindow(), native);

    Place(real, 0, 0, 200, 150);
    // GetWindowRect reports screen coordinates. They are converted to the host's client area, as
    // two points, before they are compared.
    RECT placed{};
    ::GetWindowRect(native, &placed);
    ::MapWindowPoints(nullptr, windows.Host(), reinterpret_cast<POINT*>(&placed), 2);
    const RECT expected{10, 20, 190, 120};
    EXPECT_TRUE(::EqualRect(&placed, &expected));
    auto moved = HostWindows::Of(windows.Host(), UXN_REALWND_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].itemId, 113);
    EXPECT_TRUE(::EqualRect(&moved[0].rect, &expected));
    EXPECT_EQ(moved[0].from, windows.Host());
    EXPECT_EQ(moved[0].idFrom, 77u);

    Place(real, 0, 0, 200, 150);
    EXPECT_EQ(HostWindows::Of(windows.Host(), UXN_REALWND_MOVED).size(), 1u) << "no move, no notification";

    // It paints nothing of its own, whatever its style says.
    LoadXml(real, "<realwnd id=\"113\" crbg=\"FF0000\" pos=\"10,20,-10,-30\"/>");
    Place(real, 0, 0, 200, 150);
    base::MemoryCanvas canvas = WhiteCanvas(200, 150);
    real.RedrawRegion(canvas.Dc(), nullptr);
    EXPECT_EQ(Count(canvas, RECT{0, 0, 200, 150}, NotWhite), 0);

    CUxWindow::SendElementMessage(&real, WM_SHOWWINDOW, 0, 0);
    // Shown reads the window's own style bit. IsWindowVisible would also depend on whether the
    // host window is visible.
    EXPECT_FALSE(Shown(native));
    parent.ModifyState(UX_STATE_HIDDEN, 0);
    CUxWindow::SendElementMessage(&real, WM_SHOWWINDOW, 1, 0);
    EXPECT_FALSE(Shown(native)) << "an ancestor is hidden";
    // The element's own state is still visible; only the answer that includes its ancestors would
    // differ.
    EXPECT_TRUE(real.IsVisible(false));
    // Showing the parent again does not reach the child window by itself in this test, so the show
    // message is sent once more.
    parent.ModifyState(0, UX_STATE_HIDDEN);
    CUxWindow::SendElementMessage(&real, WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(Shown(native));

    CUxWindow::SendElementMessage(&real, WM_DESTROY, 0, 0);
    EXPECT_FALSE(Shown(native));
    // Showing the window again after WM_DESTROY proves that the element only hid it. A destroyed
    // window would also have read as not shown.
    real.ShowNativeWindow(true);
    EXPECT_TRUE(Shown(native));
}

}  // namespace
