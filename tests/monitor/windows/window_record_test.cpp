// Window records: the state texts and colours, and the icons of window rows (the shell's small file
// icons with their cache, and the choice between a window's own icon and its program's).
#include <gtest/gtest.h>

#include "monitor/host_suite/app_context.h"
#include "monitor/windows/file_icon.h"
#include "monitor/format/status_color.h"
#include "monitor/windows/window_record.h"
#include "monitor/process_test_support.h"

namespace {

using namespace process_test;

using WindowRecordStatus = StringTableTest;

// Only state 0 depends on the idle time: 1799 seconds still reads as active, while 1800 gives the
// unused text and green. State 1 keeps its text at 4000 seconds and state 3 at 0, and the values 2
// and -1 give an empty text and black.
TEST_F(WindowRecordStatus, TextsAndColours) {
    struct Case {
        // A plain int, cast to the enum in the loop, so that a row can also hold a value such as
        // -1.
        int state;
        uint32_t seconds;
        const wchar_t* text;
        COLORREF color;
        // Red comes first here, although a COLORREF keeps red in its lowest byte: RGB(50, 100,
        // 166) is 0x00A66432 as a number but must be written 3264A6.
        const wchar_t* colorText;
    };
    const Case cases[] = {
        {1, 0, L"Frozen", RGB(200, 0, 0), L"C80000"},
        {1, 4000, L"Frozen", RGB(200, 0, 0), L"C80000"},
        {0, 0, L"Normal Active", RGB(50, 100, 166), L"3264A6"},
        {0, 1799, L"Normal Active", RGB(50, 100, 166), L"3264A6"},
        {0, 1800, L"30 minutes unused", RGB(0, 126, 0), L"007E00"},
        {3, 0, L"30 minutes unused", RGB(0, 126, 0), L"007E00"},
        {3, 1800, L"30 minutes unused", RGB(0, 126, 0), L"007E00"},
        {2, 1800, L"", RGB(0, 0, 0), L"000000"},
        {-1, 0, L"", RGB(0, 0, 0), L"000000"},
    };
    for (const Case& c : cases) {
        CWindowRecord record;
        record.state = static_cast<WindowState>(c.state);
        record.unusedSeconds = c.seconds;
        EXPECT_EQ(c.text, record.GetStatusText()) << c.state << " " << c.seconds;
        EXPECT_EQ(c.color, record.GetStatusColor()) << c.state << " " << c.seconds;
        EXPECT_EQ(c.colorText, ColorToHexText(record.GetStatusColor())) << c.state << " " << c.seconds;
    }
}

TEST(FileSmallIcon, CachedPerPathAndFailuresAskedAgain) {
    TempFolder install;  // an install folder without the host's files
    CAppContext context(install.Path());
    const std::wstring program = HelperPath(L"busy_loop.exe");
    HICON icon = GetFileSmallIcon(program, context);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(icon, GetFileSmallIcon(program, context));
    EXPECT_EQ(icon, context.FindSmallFileIcon(program));
    // Stays 0 if GetIconInfo fails, so the width check below then fails too.
    int width = 0;
    ICONINFO info = {};
    // GetIconInfo hands out new bitmaps that the caller must delete. A monochrome icon has no
    // colour bitmap, so its mask is measured instead.
    if (::GetIconInfo(icon, &info)) {
        BITMAP bitmap = {};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
        width = bitmap.bmWidth;
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(::GetSystemMetrics(SM_CXSMICON), width);

    EXPECT_EQ(nullptr, GetFileSmallIcon(L"", context));
    // Only a path at this point, with no file behind it. If the failed lookup were remembered, the
    // last call would still return null after the copy.
    const std::wstring later = install.File(L"later.exe");
    EXPECT_EQ(nullptr, GetFileSmallIcon(later, context));
    EXPECT_EQ(nullptr, context.FindSmallFileIcon(later));
    ASSERT_TRUE(::CopyFileW(program.c_str(), later.c_str(), FALSE));
    EXPECT_NE(nullptr, GetFileSmallIcon(later, context));
}

TEST(RowIcon, OwnIconUnlessFrozen) {
    TempFolder install;
    CAppContext context(install.Path());
    const std::wstring program = HelperPath(L"busy_loop.exe");
    // Fetched first so that the cache holds this handle; the rows below compare handles, not
    // pictures.
    HICON programIcon = GetFileSmallIcon(program, context);
    ASSERT_NE(nullptr, programIcon);
    // A shared system icon, which must not be destroyed.
    HICON own = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING));

    struct Case {
        WindowState state;
        HICON icon;
        std::wstring ownerPath;
        HICON expected;
    };
    // A frozen window never falls back to its own icon: with an empty owner path the result is
    // null even though `own` is set.
    const Case cases[] = {
        {WindowState::Normal, own, program, own},
        {WindowState::Unused, own, program, own},
        {WindowState::Normal, nullptr, program, programIcon},
        {WindowState::Frozen, own, program, programIcon},
        {WindowState::Frozen, own, L"", nullptr},
        {WindowState::Normal, nullptr, L"C:\\no-such-folder\\x.exe", nullptr},
    };
    for (const Case& c : cases) {
        CWindowRecord record;
        record.state = c.state;
        record.icon = c.icon;
        record.ownerPath = c.ownerPath;
        EXPECT_EQ(c.expected, GetRowIcon(record, context)) << static_cast<int>(c.state) << " " << c.ownerPath;
    }
}

}  // namespace
