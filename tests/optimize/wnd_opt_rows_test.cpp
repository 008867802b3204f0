// The checklist's rows made from window records: group titles, the memory row, unused windows
// before frozen ones in the list's order, download titles left out, and what each row starts as.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/windows/file_icon.h"
#include "optimize/wnd_opt_item.h"
#include "speedup_test_support.h"

namespace {

using namespace speedup_test;

CWindowRecord Record(uintptr_t window, WindowState state, const wchar_t* title, int32_t processId = 10) {
    CWindowRecord record;
    record.window = reinterpret_cast<HWND>(window);
    record.state = state;
    record.title = title;
    record.processId = processId;
    record.ownerPath = L"C:\\apps\\p" + std::to_wstring(processId) + L".exe";
    return record;
}

using WndOptRowsTest = RealTablesTest;

// The pixels of an icon drawn at the rows' 16 x 16 on white.
std::vector<unsigned> IconPixels(HICON icon) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(16, 16);
    std::vector<unsigned> pixels;
    if (!canvas) return pixels;
    RECT all{0, 0, 16, 16};
    ::FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(canvas.Dc(), 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) pixels.push_back(PixelAt(canvas, x, y));
    }
    return pixels;
}

TEST_F(WndOptRowsTest, GroupsMemoryRowThenUnusedThenFrozenWindows) {
    const std::vector<CWindowRecord> records = {
        Record(0x10, WindowState::Frozen, L"frozen A", 11),
        Record(0x14, WindowState::Normal, L"busy editor", 12),
        Record(0x18, WindowState::Unused, L"idle viewer", 13),
        Record(0x1C, WindowState::Unused, L"3\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D", 14),  // a download
        Record(0x20, WindowState::Unused, L"Download setup.exe", 15),
        Record(0x24, WindowState::Frozen, L"Download frozen", 16),  // frozen: offered whatever its title
        Record(0x28, WindowState::Unused, L"idle mail", 17),
    };
    int iconsAsked = 0;
    const WndOptRows made = BuildWndOptRows(records, [&](const CWindowRecord& record) {
        ++iconsAsked;
        return reinterpret_cast<HICON>(0x9000 + reinterpret_cast<uintptr_t>(record.window));
    });

    EXPECT_EQ(2, made.frozenCount);
    EXPECT_EQ(4, made.offeredCount);
    struct Expected {
        int32_t kind;
        const wchar_t* text;
        uintptr_t window;
        int32_t check;
        uint32_t status;
        uint32_t windowState;
    };
    const Expected expected[] = {
        {kItemGroupTitle, L"Optimize System Memory (1)", 0, kCheckOff, 0, 0},
        {kItemMemory, L"Free idle memory for the programs that need it", 0, kCheckOn, kStatusReadyToRelease, 0},
        {kItemGroupTitle, L"Suggested Windows to Close (4)", 0, kCheckOff, 0, 0},
        {kItemWindow, L"idle viewer", 0x18, kCheckOn, kStatusReadyToClose, 3},
        {kItemWindow, L"idle mail", 0x28, kCheckOn, kStatusReadyToClose, 3},
        {kItemWindow, L"frozen A", 0x10, kCheckOn, kStatusReadyToClose, 1},
        {kItemWindow, L"Download frozen", 0x24, kCheckOn, kStatusReadyToClose, 1},
    };
    ASSERT_EQ(std::size(expected), made.rows.size());
    for (size_t i = 0; i < made.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const CWndOptItem& row = made.rows[i];
        EXPECT_EQ(expected[i].kind, row.kind);
        EXPECT_EQ(expected[i].text, row.text);
        EXPECT_EQ(reinterpret_cast<HWND>(expected[i].window), row.window);
        EXPECT_EQ(expected[i].check, row.checkState);
        EXPECT_EQ(expected[i].status, row.rowStatus);
        EXPECT_EQ(expected[i].windowState, row.windowState);
        EXPECT_EQ(expected[i].kind != kItemGroupTitle, row.IsSelectable());
        if (row.kind == kItemWindow) {
            EXPECT_EQ(reinterpret_cast<HICON>(0x9000 + expected[i].window), row.icon);
            const CWindowRecord& source = *std::find_if(records.begin(), records.end(),
                                                        [&](const CWindowRecord& r) { return r.window == row.window; });
            EXPECT_EQ(source.ownerPath, row.path);
            EXPECT_EQ(static_cast<uint32_t>(source.processId), row.processId);
        } else {
            EXPECT_EQ(nullptr, row.icon);
        }
    }
    EXPECT_EQ(4, iconsAsked);
}

TEST_F(WndOptRowsTest, NothingOfferedLeavesOnlyTheMemoryGroup) {
    const std::vector<CWindowRecord> records = {
        Record(0x10, WindowState::Normal, L"editor"),
        Record(0x14, WindowState::Unused, L"Download a.zip"),
    };
    const WndOptRows made = BuildWndOptRows(records, nullptr);
    EXPECT_EQ(0, made.offeredCount);
    EXPECT_EQ(0, made.frozenCount);
    ASSERT_EQ(2u, made.rows.size());
    EXPECT_EQ(kItemGroupTitle, made.rows[0].kind);
    EXPECT_EQ(kItemMemory, made.rows[1].kind);
}

// A window's own icon, else its program's, else the host suite's default icon: the row owns a copy.
TEST_F(WndOptRowsTest, RowIconsAreCopiesWithFallbacks) {
    HICON own = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING));
    CWindowRecord withIcon = Record(0x10, WindowState::Unused, L"a");
    withIcon.icon = own;
    CWindowRecord frozenWithIcon = Record(0x14, WindowState::Frozen, L"b");
    frozenWithIcon.icon = own;  // a frozen window is not asked: its program's icon or the default
    frozenWithIcon.ownerPath = TestProgramFolder() + L"\\window_child.exe";
    CWindowRecord withNothing = Record(0x18, WindowState::Unused, L"c");
    withNothing.ownerPath = L"C:\\Nowhere\\missing.exe";

    // Each row's copy shows what its source shows: the window's own icon, the program file's icon,
    // the default icon. The sources look different, so a copy of the wrong one is seen.
    const HICON programIcon = GetFileSmallIcon(frozenWithIcon.ownerPath);
    ASSERT_NE(nullptr, programIcon);
    ASSERT_NE(IconPixels(own), IconPixels(programIcon)) << "the test needs sources that look different";
    const struct {
        const CWindowRecord* record;
        HICON expected;
    } cases[] = {
        {&withIcon, own},
        {&frozenWithIcon, programIcon},
        {&withNothing, CAppContext::GetInstance().DefaultIcon()},
    };
    for (const auto& c : cases) {
        const CWindowRecord* record = c.record;
        SCOPED_TRACE(record->title);
        base::UniqueIcon copy(CopyWindowRowIcon(*record));
        if (record == &withNothing && !CAppContext::GetInstance().DefaultIcon()) {
            EXPECT_FALSE(copy);  // without the host suite's default icon there is none
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_NE(own, copy.Get());
        EXPECT_EQ(IconPixels(c.expected), IconPixels(copy.Get())) << "a copy of its source";
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(copy.Get(), &info));
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
}

// Up and Down go over the rows that can be checked (group titles are passed over) and stop at
// either end; Home and End are the first and last of them.
TEST(WndOptRows, KeyboardStepsOverSelectableRows) {
    std::vector<CWndOptItem> rows(6);
    for (const int selectable : {1, 3, 4, 5}) rows[static_cast<size_t>(selectable)].kind = kItemWindow;
    const struct {
        int current, step, expected;
    } cases[] = {
        {1, 1, 3}, {3, 1, 4}, {5, 1, 5}, {3, -1, 1}, {1, -1, 1}, {-1, 1, 1},
        {-1, -1, 5}, {9, 1, 1}, {1, 2, 4}, {5, -3, 1}, {5, -9, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(StepSelectableRow(rows, c.current, c.step), c.expected) << c.current << " by " << c.step;
    EXPECT_EQ(StepSelectableRow(std::vector<CWndOptItem>(2), -1, 1), -1) << "only group titles";
    EXPECT_EQ(StepSelectableRow({}, 0, 1), -1);
}

TEST(WndOptRows, ProgramNameIsTheExecutablesFileName) {
    EXPECT_EQ(ProgramNameOfPath(L"C:\\Program Files\\Editor\\editor.exe"), L"editor.exe");
    EXPECT_EQ(ProgramNameOfPath(L"/opt/x/tool.exe"), L"tool.exe");
    EXPECT_EQ(ProgramNameOfPath(L"bare.exe"), L"bare.exe");
    EXPECT_EQ(ProgramNameOfPath(L""), L"");
}

}  // namespace
