// Icons at display scales: the "icon" element and the shell icon cache load icons at the size the
// current DPI asks for, not the 96-DPI size stretched.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "ux/control_test_helpers.h"
#include "ux/skin_test_images.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"

namespace {

using namespace control_test;

// Yields 0 for a null icon or a failed query, so an icon that did not load shows up as a wrong
// width in the caller's expectation.
int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return 0;
    // A monochrome icon has no colour bitmap, so its mask is measured instead; such a mask is
    // double only in height, so the width still holds.
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    // GetIconInfo hands out new bitmaps that the caller must delete; without this each measurement
    // would leak GDI objects. The icon itself stays intact.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

TEST(IconsAtScale, IconElementLoadsAtTheScaledSize) {
    HMODULE shell = ::LoadLibraryW(L"shell32.dll");
    ASSERT_NE(shell, nullptr);
    const unsigned id = skin_test::FirstResourceId(shell, RT_GROUP_ICON);
    if (id == 0) GTEST_SKIP() << "no numbered icon in shell32 here";
    // The id is a resource number in shell32, so that module has to be current while the element
    // loads its icon.
    UxResLoader::SetModule(shell);
    CUxIconWnd icon;
    LoadXml(icon, ("<icon src=\"" + std::to_string(id) + "\" size=\"24\"/>").c_str());
    UxResLoader::SetModule(nullptr);
    EXPECT_EQ(IconWidth(icon.GetIcon()), 24);
    // Expected widths are 30, 36, 48 and then 24: ending on 96 also checks that the icon shrinks
    // back.
    for (int dpi : {120, 144, 192, 96}) {
        UxDpiScope scope(dpi);
        UxResLoader::SetModule(shell);
        base::MemoryCanvas canvas = WhiteCanvas(60, 60);
        icon.RedrawRegion(canvas.Dc(), nullptr);  // a paint at another DPI loads the icon again
        UxResLoader::SetModule(nullptr);
        EXPECT_EQ(IconWidth(icon.GetIcon()), UxScaleValue(24, dpi)) << dpi;
    }
    ::FreeLibrary(shell);
}

TEST(IconsAtScale, FileIconCacheKeepsOneIconPerDpi) {
    TempFolder folder;
    const std::wstring path = folder.File(L"notes.txt");
    TempFolder::WriteBytes(path, "text");
    const std::string utf8 = base::WideToUtf8(path);
    HICON at96 = UxFileIconCache::Get(utf8, false);
    if (!at96) GTEST_SKIP() << "the shell gives no icon for text files here";
    EXPECT_EQ(IconWidth(at96), ::GetSystemMetrics(SM_CXICON));
    UxDpiScope scope(192);
    // Has to be asked before the Get below, which would fill the entry for 192 DPI.
    EXPECT_FALSE(UxFileIconCache::IsCached(utf8, false));
    HICON at192 = UxFileIconCache::Get(utf8, false);
    ASSERT_NE(at192, nullptr);
    EXPECT_NE(at192, at96);
    EXPECT_EQ(IconWidth(at192), UxSystemMetricForDpi(SM_CXICON, 192));
    // The same handle again shows that the second request is served from the cache.
    EXPECT_EQ(UxFileIconCache::Get(utf8, false), at192);
    // The flag selects the small icon, measured against SM_CXSMICON instead of SM_CXICON.
    HICON small192 = UxFileIconCache::Get(utf8, true);
    ASSERT_NE(small192, nullptr);
    EXPECT_EQ(IconWidth(small192), UxSystemMetricForDpi(SM_CXSMICON, 192));
}

}  // namespace
