// The window catalogue: which real windows count as application windows, their small icons, the
// download titles, the record rules (main window, dwm.exe, unknown processes, usage seconds, frozen
// windows) as a table, and whole builds over windows of child processes with a usage table written
// by a stand-in for the host suite.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <set>

#include "helpers/host_table_writer.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/perf/collector.h"
#include "monitor/windows/window_catalogue.h"
#include "monitor/process_test_support.h"

namespace {

using namespace process_test;

// The first class is registered by this program for its own windows. The second has to match the
// class of the windows made by window_child.exe, because the lookups search by class and title
// together.
constexpr wchar_t kTestClass[] = L"QmoCatalogueTestWindow";
constexpr wchar_t kChildClass[] = L"QmoTestWindowChild";

// LoadIconW hands out a shared system icon, so the handle stays the same for every comparison and
// must not be destroyed.
HICON TestClassSmallIcon() {
    static HICON icon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));
    return icon;
}

void RegisterTestClass() {
    // The static initialiser runs the registration once per process. A second RegisterClassExW
    // with the same name would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        // The default procedure is enough: it stores an icon given by WM_SETICON and returns it
        // for WM_GETICON, which the icon test relies on.
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIconSm = TestClassSmallIcon();
        windowClass.lpszClassName = kTestClass;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    // ASSERT_TRUE leaves only this function. MakeWindow carries on after a failure, and its
    // callers then find the returned window empty.
    ASSERT_TRUE(registered);
}

// Creates a top-level window of the test class, owned by the returned wrapper. The wrapper is
// empty when creation failed, so callers check it before use.
base::UniqueWindow MakeWindow(const wchar_t* title, DWORD style, DWORD exStyle = 0, int width = 200,
                              bool visible = true) {
    RegisterTestClass();
    base::UniqueWindow window(::CreateWindowExW(exStyle, kTestClass, title, style, 10, 10, width, 120, nullptr, nullptr,
                                                ::GetModuleHandleW(nullptr), nullptr));
    // Shown without activation, so a test run does not take the focus from other windows.
    if (window && visible) ::ShowWindow(window.Get(), SW_SHOWNOACTIVATE);
    return window;
}

HWND FakeWindow(uintptr_t value) { return reinterpret_cast<HWND>(value); }
HICON FakeIcon(uintptr_t value) { return reinterpret_cast<HICON>(value); }

// The usage table stores handles in 32 bits. Windows keeps window handles significant in their low
// 32 bits even in a 64-bit process, so the cut loses nothing.
uint32_t HandleBits(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

// Waits for a child's window to appear, pumping this thread's messages meanwhile.
HWND WaitForChildWindow(const std::wstring& title, DWORD timeoutMs = 60000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        HWND window = ::FindWindowW(kChildClass, title.c_str());
        // A window can be found before it is shown, and a hidden one does not count as an
        // application window, so visibility is awaited as well.
        if (window && ::IsWindowVisible(window)) return window;
        // The unsigned difference stays right when the tick count wraps around. A time-out gives
        // null, which the callers assert on.
        if (::GetTickCount() - start > timeoutMs) return nullptr;
        PumpMessagesFor(50);
    }
}

// The result points into the vector passed in. Any later build that refills the catalogue's
// records makes it invalid, so tests look the record up again afterwards.
const CWindowRecord* FindRecord(const std::vector<CWindowRecord>& records, HWND window) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [window](const CWindowRecord& record) { return record.window == window; });
    return found == records.end() ? nullptr : &*found;
}

// The raw entries are what was collected, before the record rules filter them. Together with
// FindRecord this tells a window that was seen and left out from one that was never seen.
bool HasRawEntry(const CWindowCatalogue& catalogue, HWND window) {
    const auto& entries = catalogue.GetRawEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [window](const RawWindowEntry& e) { return e.window == window; });
}

// Folds ASCII letters only, which is enough for the file names compared here.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = base::AsciiLower(c);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Application windows and their icons

// A child process showing one window of each kind (titled "QmoKinds:<kind>"). Windows of other
// processes are used because the platform here takes seconds to destroy a shown captioned window
// of the test's own, while ending a process is immediate.
class WindowKinds : public ::testing::Test {
protected:
    // One child serves all tests of the suite, so they only look at its windows and leave them
    // unchanged.
    static void SetUpTestSuite() {
        child_ = std::make_unique<RunningChild>(HelperPath(L"window_child.exe"), L"kinds QmoKinds 120000");
    }
    static void TearDownTestSuite() { child_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(child_->Started());
        // The windows are made in order; the last titled one tells that all exist.
        ASSERT_TRUE(WaitForChildWindow(L"QmoKinds:no-width"));
    }

    static HWND Kind(const wchar_t* kind) {
        // Gives null when the child has no window of that kind, which the caller checks before
        // using it.
        return ::FindWindowW(kChildClass, (std::wstring(L"QmoKinds:") + kind).c_str());
    }

    static std::unique_ptr<RunningChild> child_;
};

std::unique_ptr<RunningChild> WindowKinds::child_;

TEST_F(WindowKinds, IsAppWindowRules) {
    struct Case {
        const wchar_t* kind;
        bool expected;
    };
    // A caption is enough, but a popup needs the system menu or the application style. The tool
    // style excludes a window even together with the application style, and so does being hidden
    // or having no width.
    const Case cases[] = {
        {L"captioned", true}, {L"caption-only", true}, {L"hidden", false},
        {L"tool", false},     {L"tool-app", false},    {L"popup-sysmenu", true},
        {L"popup", false},    {L"popup-app", true},    {L"no-width", false},
    };
    for (const Case& c : cases) {
        HWND window = Kind(c.kind);
        ASSERT_NE(nullptr, window) << c.kind;
        EXPECT_EQ(c.expected, IsAppWindow(window)) << c.kind;
    }
}

TEST_F(WindowKinds, CollectedWindowsHaveTitlesAndPassTheRules) {
    // This walks the real desktop, so windows of other programs turn up too. The loop keeps only
    // those owned by the child.
    const std::vector<RawWindowEntry> entries = CollectAppWindows();
    std::vector<std::wstring> titles;
    for (const RawWindowEntry& entry : entries) {
        if (entry.processId != static_cast<int32_t>(child_->Id())) continue;
        titles.push_back(entry.title);
        EXPECT_FALSE(entry.hung) << entry.title;
        // Looking the title up again shows that the handle and the title in one entry belong to
        // the same window.
        EXPECT_EQ(::FindWindowW(kChildClass, entry.title.c_str()), entry.window) << entry.title;
    }
    // The order of enumeration follows the stacking of the windows and is not fixed, so both lists
    // are compared sorted.
    std::sort(titles.begin(), titles.end());
    const std::vector<std::wstring> expected = {L"QmoKinds:caption-only", L"QmoKinds:captioned", L"QmoKinds:popup-app",
                                                L"QmoKinds:popup-sysmenu"};
    EXPECT_EQ(expected, titles);  // the untitled window is not among them
}

TEST(GetWindowSmallIcon, OwnIconBeforeClassIcon) {
    // Left hidden, since icon messages work without showing the window and a hidden popup avoids
    // the slow destruction of a shown captioned one.
    base::UniqueWindow window = MakeWindow(L"QmoIcon", WS_POPUP, 0, 200, false);
    ASSERT_TRUE(window);
    // The window has no icon of its own yet, so the answer comes from its class.
    EXPECT_EQ(TestClassSmallIcon(), GetWindowSmallIcon(window.Get()));
    // A different system icon from the one of the class, so the two sources can be told apart by
    // handle.
    HICON own = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING));
    ::SendMessageW(window.Get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(own));
    EXPECT_EQ(own, GetWindowSmallIcon(window.Get()));
}

// ---------------------------------------------------------------------------------------------
// Pure rules

TEST(IsDownloadWindow, Titles) {
    struct Case {
        const wchar_t* title;
        bool expected;
    };
    // The plain words count only at the start of the title, and the English one in any letter
    // case. The phrase with "files are downloading" counts anywhere, as in the browser title, but
    // not without its "files" part.
    const Case cases[] = {
        {L"\u4E0B\u8F7D", true},  // "download"
        {L"\u4E0B\u8F7D setup.exe", true},
        {L"\u5B89\u5168\u4E0B\u8F7D - 3%", true},  // "safe download"
        {L"\u5DF2\u5B8C\u6210 100%", true},        // "completed"
        {L"Download", true},
        {L"DOWNLOADING file.zip", true},
        {L"downloads", true},
        {L"12\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D", true},  // "12 files are downloading"
        {L"Browser - 3\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D ...", true},
        {L"My downloads", false},  // not at the start
        {L"Downloa", false},
        {L"\u6B63\u5728\u4E0B\u8F7D", false},  // "downloading" alone
        {L" \u4E0B\u8F7D", false},
        {L"\u5B89\u5168", false},
        {L"", false},
        {L"Notepad", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].expected, IsDownloadWindow(cases[i].title)) << i;
}

TEST(BuildWindowRecords, RulesAsATable) {
    const HWND mainWindow = FakeWindow(0x100);
    // The fields are window, title, icon, hung flag and process id. Process 11 is the program
    // itself and owns both the main window and the message box.
    const std::vector<RawWindowEntry> raw = {
        {FakeWindow(0x104), L"editor", FakeIcon(0x900), false, 10},
        {mainWindow, L"Quillon Memory Optimizer", nullptr, false, 11},
        {FakeWindow(0x108), L"compositor", nullptr, false, 12},
        {FakeWindow(0x10C), L"idle 1799", nullptr, false, 10},
        {FakeWindow(0x110), L"idle 1800", nullptr, false, 13},
        {FakeWindow(0x114), L"frozen and idle", nullptr, true, 13},
        {FakeWindow(0x118), L"frozen", nullptr, true, 14},
        {FakeWindow(0x11C), L"program's own message box", nullptr, false, 11},
    };
    const std::vector<WindowUsageEntry> usage = {
        {0x10C, 1799}, {0x110, 1800}, {0x114, 4000}, {0x10C, 9999},  // the first match counts
    };
    // The upper-case DWM.EXE shows that the file name is compared without regard to case. Process
    // 14 is known but has an empty path, which does not keep its window out.
    const std::map<int32_t, std::wstring> paths = {
        {10, L"C:\\apps\\editor.exe"},
        {11, L"C:\\apps\\QuillonMemOpt.exe"},
        {12, L"C:\\Windows\\System32\\DWM.EXE"},
        {13, L"C:\\apps\\viewer.exe"},
        {14, L""},
    };
    // False means the process has no record and stops the build. True with an empty path is an
    // ordinary answer.
    const OwnerPathLookup lookup = [&](int32_t processId, std::wstring& path) {
        const auto found = paths.find(processId);
        if (found == paths.end()) return false;
        path = found->second;
        return true;
    };
    std::vector<CWindowRecord> records;
    std::map<HWND, uint32_t> seconds;
    // The return value counts the raw entries, not the records: of the 8, the main window, the
    // compositor and the program's message box are dropped, which leaves 5 records.
    ASSERT_EQ(8, BuildWindowRecords(raw, usage, mainWindow, 11, lookup, records, seconds));

    struct Expected {
        uintptr_t window;
        WindowState state;
        uint32_t unusedSeconds;
        const wchar_t* ownerPath;
    };
    // The records keep the raw order. 1799 seconds is still normal and 1800 is unused, while a
    // hung window is frozen even with 4000 seconds. A window without a usage entry gets 0.
    const Expected expected[] = {
        {0x104, WindowState::Normal, 0, L"C:\\apps\\editor.exe"},
        {0x10C, WindowState::Normal, 1799, L"C:\\apps\\editor.exe"},
        {0x110, WindowState::Unused, 1800, L"C:\\apps\\viewer.exe"},
        {0x114, WindowState::Frozen, 4000, L"C:\\apps\\viewer.exe"},
        {0x118, WindowState::Frozen, 0, L""},
    };
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(std::size(expected), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(FakeWindow(expected[i].window), records[i].window) << i;
        EXPECT_EQ(expected[i].state, records[i].state) << i;
        EXPECT_EQ(expected[i].unusedSeconds, records[i].unusedSeconds) << i;
        EXPECT_EQ(expected[i].ownerPath, records[i].ownerPath) << i;
        EXPECT_EQ(expected[i].unusedSeconds, seconds[records[i].window]) << i;
    }
    EXPECT_EQ(FakeIcon(0x900), records[0].icon);
    EXPECT_EQ(L"editor", records[0].title);
    EXPECT_EQ(10, records[0].processId);
    // Checked with count, because operator[] would add the very entry whose absence is tested.
    EXPECT_EQ(0u, seconds.count(mainWindow));

    // A window of a process without a record stops the build; the records before it stay.
    std::vector<RawWindowEntry> withUnknown = raw;
    // The unknown window goes in at index 4, after 0x104, the main window, 0x108 and 0x10C.
    // Iterators are taken afresh for the second insertion, since the first may have moved the
    // elements.
    withUnknown.insert(withUnknown.begin() + 4, RawWindowEntry{FakeWindow(0x200), L"new", nullptr, false, 99});
    withUnknown.insert(withUnknown.begin() + 5, RawWindowEntry{FakeWindow(0x204), L"unknown", nullptr, false, -1});
    EXPECT_EQ(-1, BuildWindowRecords(withUnknown, usage, mainWindow, 11, lookup, records, seconds));
    // Of the four entries before the unknown one, two are filtered out, which leaves 0x104 and
    // 0x10C. The five records of the earlier build are gone, so each build starts from empty
    // output.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(FakeWindow(0x10C), records[1].window);

    // Without usage entries nothing is unused.
    ASSERT_EQ(8, BuildWindowRecords(raw, {}, mainWindow, 11, lookup, records, seconds));
    // Window 0x110 was unused at 1800 seconds and is normal now. The hung windows stay frozen, as
    // that state does not depend on usage.
    for (const CWindowRecord& record : records) EXPECT_NE(WindowState::Unused, record.state);
}

TEST(AnyWindowToClose, FrozenOrUnusedApartFromDownloads) {
    // Sets only the state, title and seconds; the cases leave everything else at its default.
    const auto record = [](WindowState state, const wchar_t* title, uint32_t seconds = 0) {
        CWindowRecord r;
        r.state = state;
        r.title = title;
        r.unusedSeconds = seconds;
        return r;
    };
    struct Case {
        std::vector<CWindowRecord> records;
        bool expected;
    };
    // A download title spares an unused window but not a frozen one. One other unused window is
    // enough for true, even beside a spared download.
    const Case cases[] = {
        {{}, false},
        {{record(WindowState::Normal, L"a", 5000)}, false},  // only the state decides
        {{record(WindowState::Unused, L"a", 1800)}, true},
        {{record(WindowState::Unused, L"Download a.zip", 1800)}, false},
        {{record(WindowState::Unused, L"3\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D", 1800)}, false},
        {{record(WindowState::Unused, L"Download a.zip", 1800), record(WindowState::Unused, L"b", 1900)}, true},
        {{record(WindowState::Frozen, L"Download a.zip")}, true},
        {{record(WindowState::Normal, L"a"), record(WindowState::Frozen, L"b")}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].expected, AnyWindowToClose(cases[i].records)) << i;
}

// ---------------------------------------------------------------------------------------------
// Whole builds over windows of child processes

class WindowCatalogueBuild : public ::testing::Test {
protected:
    // The children and the main window are shared by the suite, while the collector and its
    // records belong to the fixture object and are new for each test.
    static void SetUpTestSuite() {
        // The program's own main window, made once: a shown captioned window is slow to destroy here.
        mainWindow_ = MakeWindow(L"Quillon Memory Optimizer", WS_OVERLAPPEDWINDOW);
        active_ = std::make_unique<RunningChild>(HelperPath(L"window_child.exe"), L"normal \"QmoCatalogue A\" 120000");
        download_ = std::make_unique<RunningChild>(HelperPath(L"window_child.exe"),
                                                   L"normal \"Download QmoCatalogue B\" 120000");
    }
    static void TearDownTestSuite() {
        active_.reset();
        download_.reset();
        mainWindow_.Reset();
    }

    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so the tests can use both
        // windows and the main window without checking them again.
        ASSERT_TRUE(active_->Started() && download_->Started());
        windowA_ = WaitForChildWindow(L"QmoCatalogue A");
        windowB_ = WaitForChildWindow(L"Download QmoCatalogue B");
        ASSERT_TRUE(windowA_ && windowB_);
        ASSERT_TRUE(mainWindow_);
        // Taken only after both windows are visible, so the sample includes the processes that own
        // them.
        RefreshRecords();
    }

    // One process refresh as the main window does it: a sample, then the missing paths.
    void RefreshRecords() {
        // Init runs once per fixture object. A test may call this function again to pick up
        // processes started since SetUp.
        if (!collectorReady_) {
            ASSERT_EQ(S_OK, collector_.Init());
            collectorReady_ = true;
        }
        collector_.Refresh();
        records_ = collector_.GetRecordRefs();
        // A build takes the owner path from these records, and the rule for dwm.exe depends on it,
        // so the paths are filled before any list is built.
        FillMissingProcessPaths(records_);
    }

    static std::unique_ptr<RunningChild> active_;
    static std::unique_ptr<RunningChild> download_;
    HWND windowA_ = nullptr;
    HWND windowB_ = nullptr;
    static base::UniqueWindow mainWindow_;
    CPerfDataCollector collector_;
    bool collectorReady_ = false;
    PerfRecordRefMap records_;
};

std::unique_ptr<RunningChild> WindowCatalogueBuild::active_;
std::unique_ptr<RunningChild> WindowCatalogueBuild::download_;
base::UniqueWindow WindowCatalogueBuild::mainWindow_;

TEST_F(WindowCatalogueBuild, ListsChildWindowsWithoutTheProgramsOwnWindows) {
    // Another window of the program's process, as its message boxes and dialogs are.
    const base::UniqueWindow ownBox = MakeWindow(L"QmoCatalogue own message box", WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(ownBox);
    // No table exists under this name, so the catalogue works without usage data and no window can
    // become unused.
    CWindowCatalogue catalogue(L"Local\\QmoNoUsageTable");
    const int count = catalogue.BuildWindowList(records_, mainWindow_.Get());
    // At least the main window, the extra box and the two child windows. Other windows on the
    // desktop may add to that, so the count has only a lower bound.
    ASSERT_GE(count, 4);
    EXPECT_EQ(static_cast<size_t>(count), catalogue.GetRawEntries().size());
    // Each window of the program is looked up twice: present among the raw entries, absent from
    // the records. This shows the record rules left it out, not the enumeration.
    EXPECT_TRUE(HasRawEntry(catalogue, mainWindow_.Get()));
    EXPECT_EQ(nullptr, FindRecord(catalogue.GetWindowRecords(), mainWindow_.Get()));
    EXPECT_TRUE(HasRawEntry(catalogue, ownBox.Get()));
    EXPECT_EQ(nullptr, FindRecord(catalogue.GetWindowRecords(), ownBox.Get()));
    for (const CWindowRecord& record : catalogue.GetWindowRecords()) {
        EXPECT_NE(static_cast<int32_t>(::GetCurrentProcessId()), record.processId) << record.title;
    }

    const CWindowRecord* a = FindRecord(catalogue.GetWindowRecords(), windowA_);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(L"QmoCatalogue A", a->title);
    EXPECT_EQ(static_cast<int32_t>(active_->Id()), a->processId);
    // PathFindFileNameW returns a pointer into the owner path itself, and Lower copies the text
    // before changing it.
    EXPECT_EQ(L"window_child.exe", Lower(::PathFindFileNameW(a->ownerPath.c_str())));
    EXPECT_EQ(WindowState::Normal, a->state);
    EXPECT_EQ(0u, a->unusedSeconds);
    EXPECT_TRUE(catalogue.GetUsageEntries().empty());
    // Kept for the end, because this call builds the list again and the record pointer above must
    // not be used afterwards.
    EXPECT_FALSE(catalogue.HasWindowsToClose(records_, mainWindow_.Get()));
}

TEST_F(WindowCatalogueBuild, WindowOfAnUnknownProcessStopsTheBuild) {
    // The record is removed from a copy, so the full map is still there for the second build.
    PerfRecordRefMap withoutA = records_;
    withoutA.erase(static_cast<int32_t>(active_->Id()));
    CWindowCatalogue catalogue(L"Local\\QmoNoUsageTable");
    EXPECT_EQ(-1, catalogue.BuildWindowList(withoutA, mainWindow_.Get()));
    // The raw list is complete even though the build stopped, so A is in it without having a
    // record.
    EXPECT_TRUE(HasRawEntry(catalogue, windowA_));
    EXPECT_EQ(nullptr, FindRecord(catalogue.GetWindowRecords(), windowA_));
    // The records stop at A: whatever was listed came before it in the enumeration.
    const auto& raw = catalogue.GetRawEntries();
    // Each record comes from a separate raw entry ahead of A, so their number cannot exceed the
    // index of A. With A at index 3 there are at most 3 records, and fewer if the main window is
    // among those entries.
    const size_t positionOfA = static_cast<size_t>(
        std::find_if(raw.begin(), raw.end(), [&](const RawWindowEntry& e) { return e.window == windowA_; }) -
        raw.begin());
    EXPECT_LE(catalogue.GetWindowRecords().size(), positionOfA);

    // The next refresh knows the process again.
    EXPECT_GE(catalogue.BuildWindowList(records_, mainWindow_.Get()), 3);
    EXPECT_NE(nullptr, FindRecord(catalogue.GetWindowRecords(), windowA_));
}

TEST_F(WindowCatalogueBuild, WindowsOfDwmAreNeverListed) {
    TempFolder folder;
    // The ordinary helper under another file name, in a temporary folder: the rule goes by the
    // name of the file and not by where it lies. The copy is declared before the child, so it
    // outlives the process running from it.
    ProgramCopy dwm(L"window_child.exe", folder.File(L"DWM.exe"));
    ASSERT_TRUE(dwm.Copied());
    RunningChild compositor(dwm.Path(), L"normal QmoCatalogueDwm 60000");
    HWND window = WaitForChildWindow(L"QmoCatalogueDwm");
    ASSERT_TRUE(window);
    // The sample from SetUp is older than this process. Without a new one its window would belong
    // to an unknown process and the build would return -1.
    RefreshRecords();
    CWindowCatalogue catalogue(L"Local\\QmoNoUsageTable");
    // The count includes the filtered window: the main window, A, B and this one.
    EXPECT_GE(catalogue.BuildWindowList(records_, mainWindow_.Get()), 4);
    EXPECT_TRUE(HasRawEntry(catalogue, window));
    EXPECT_EQ(nullptr, FindRecord(catalogue.GetWindowRecords(), window));
    EXPECT_NE(nullptr, FindRecord(catalogue.GetWindowRecords(), windowA_));
    // The process is ended before the cleanup of the copy, as Windows does not delete the file of
    // a running program.
    compositor.Kill();
}

TEST_F(WindowCatalogueBuild, UsageTableMakesWindowsUnused) {
    // The process id in the name keeps test runs at the same time from sharing one table.
    const std::wstring tableName = base::FormatW(L"Local\\QmoUsage-%lu", ::GetCurrentProcessId());
    test_host::SharedTable table;
    ASSERT_TRUE(table.Create(tableName, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    // The two entries sit on either side of the limit of 1800 seconds. The header with the entry
    // count is written after them.
    table.WriteUsageEntry(0, HandleBits(windowA_), 1799);
    table.WriteUsageEntry(1, HandleBits(windowB_), 1800);
    table.WriteUsageHeader(2, test_host::kStandardCapacity);

    CWindowCatalogue catalogue(tableName);
    // B is unused but its title is a download's; A has one second to go.
    EXPECT_FALSE(catalogue.HasWindowsToClose(records_, mainWindow_.Get()));
    ASSERT_EQ(2u, catalogue.GetUsageEntries().size());
    const CWindowRecord* a = FindRecord(catalogue.GetWindowRecords(), windowA_);
    const CWindowRecord* b = FindRecord(catalogue.GetWindowRecords(), windowB_);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(WindowState::Normal, a->state);
    EXPECT_EQ(1799u, a->unusedSeconds);
    // The text follows the state: 50 for normal here, 56 for unused below, and 51 for frozen in
    // HungWindowIsFrozen.
    EXPECT_EQ(50, a->GetStatusStringId());
    EXPECT_EQ(WindowState::Unused, b->state);
    EXPECT_EQ(1800u, b->unusedSeconds);
    EXPECT_EQ(56, b->GetStatusStringId());
    EXPECT_EQ(1799u, catalogue.GetUnusedSecondsByWindow().at(windowA_));

    // Changed in place while the catalogue exists. The next call sees the new value, so the table
    // is read at each build and not only once.
    table.WriteUsageEntry(0, HandleBits(windowA_), 1800);
    EXPECT_TRUE(catalogue.HasWindowsToClose(records_, mainWindow_.Get()));
    // Looked up again, because the rebuild has replaced the records the old pointer led into.
    a = FindRecord(catalogue.GetWindowRecords(), windowA_);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(WindowState::Unused, a->state);
}

// A stand-in for the platform that says whether the window hangs and records every message the
// catalogue would send it.
struct RecordingProbe {
    // The probe's functions capture nothing, so their state is static. It carries over from case
    // to case, and the test sets each value before use.
    static inline bool hung = false;
    static inline std::vector<UINT> sent;
    static inline HICON answers[2] = {nullptr, nullptr};  // WM_GETICON, WM_QUERYDRAGICON
    static inline HICON classIcon = nullptr;

    // Supplies three functions: the hung test, the sending of a message and the class icon.
    // Reading the class icon is no message, so it leaves no trace in the sent list.
    static WindowProbe Probe() {
        return {[](HWND) { return hung; },
                [](HWND, UINT message, WPARAM) {
                    sent.push_back(message);
                    return message == WM_GETICON ? answers[0] : answers[1];
                },
                [](HWND) { return classIcon; }};
    }
};

// A window the platform reports hung is asked nothing: each icon message would wait out its
// time-out, at every refresh. Others are asked in the usual order.
TEST(WindowCatalogue, IconMessagesGoOnlyToWindowsThatAreNotHung) {
    const HICON own = FakeIcon(0x10), drag = FakeIcon(0x20), ofClass = FakeIcon(0x30);
    struct Case {
        const char* what;
        bool hung;
        HICON getIcon, dragIcon, classIcon;
        std::vector<UINT> sent;
        HICON icon;
    };
    // The order is WM_GETICON, the class icon, WM_QUERYDRAGICON and a second WM_GETICON, ending at
    // the first answer that is not null. A hung window goes straight to the class icon, although
    // the probe has other icons ready.
    const Case cases[] = {
        {"hung", true, own, drag, ofClass, {}, ofClass},
        {"hung, without a class icon", true, own, drag, nullptr, {}, nullptr},
        {"own icon", false, own, drag, ofClass, {WM_GETICON}, own},
        {"class icon", false, nullptr, drag, ofClass, {WM_GETICON}, ofClass},
        {"drag icon", false, nullptr, drag, nullptr, {WM_GETICON, WM_QUERYDRAGICON}, drag},
        {"none", false, nullptr, nullptr, nullptr, {WM_GETICON, WM_QUERYDRAGICON, WM_GETICON}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProbe::hung = c.hung;
        RecordingProbe::answers[0] = c.getIcon;
        RecordingProbe::answers[1] = c.dragIcon;
        RecordingProbe::classIcon = c.classIcon;
        RecordingProbe::sent.clear();
        // Both outputs start with values the call must replace, so an output left untouched fails
        // the checks.
        bool hung = !c.hung;
        HICON icon = FakeIcon(0x99);
        ReadHungAndIcon(FakeWindow(0x1234), RecordingProbe::Probe(), hung, icon);
        EXPECT_EQ(c.hung, hung);
        EXPECT_EQ(c.icon, icon);
        EXPECT_EQ(c.sent, RecordingProbe::sent);

        // The list is cleared so that it holds only the messages of GetWindowSmallIcon, which has
        // to ask in the same order.
        RecordingProbe::sent.clear();
        EXPECT_EQ(c.icon, GetWindowSmallIcon(FakeWindow(0x1234), RecordingProbe::Probe()));
        EXPECT_EQ(c.sent, RecordingProbe::sent);
    }
}

// Windows that answer icon messages slowly (each answer takes 100 ms, not hung): each refresh of
// the list spends at most the budget on asking, every window is asked once and its icon kept, and
// asked again only after a minute, or when its handle names another process's window.
struct SlowProbe {
    // A hand-driven clock in milliseconds. It moves only when a message is answered or the test
    // adds to it, so the timing is exact and nothing really waits.
    static inline uint64_t now = 0;
    static inline std::vector<HWND> asked;
    static inline std::set<HWND> hungWindows;
    static WindowProbe Probe() {
        return {[](HWND window) { return hungWindows.count(window) != 0; },
                [](HWND window, UINT message, WPARAM) {
                    now += 100;
                    // Every message gets an answer, so one WM_GETICON means one window asked and
                    // this list can be counted in windows.
                    if (message == WM_GETICON) asked.push_back(window);
                    // The icon is derived from the handle, 0x200 giving 0x1200, so a kept icon can
                    // be traced to its window. The class icon 0x77 marks windows not asked yet.
                    return FakeIcon(0x1000 + reinterpret_cast<uintptr_t>(window));
                },
                [](HWND) { return FakeIcon(0x77); }};
    }
};

TEST(WindowIconCache, SlowWindowsAreAskedOnceWithinABudgetPerRefresh) {
    // The probe's state is static, so it is set here and does not depend on what ran before.
    SlowProbe::now = 5000;
    SlowProbe::asked.clear();
    SlowProbe::hungWindows = {FakeWindow(0x208)};
    std::vector<RawWindowEntry> listed;
    // Ten windows 0x200 to 0x209 owned by processes 100 to 109. Only 0x208 is hung, which leaves
    // nine to ask.
    for (uintptr_t i = 0; i < 10; ++i) {
        RawWindowEntry entry;
        entry.window = FakeWindow(0x200 + i);
        entry.processId = static_cast<int32_t>(100 + i);
        entry.hung = SlowProbe::hungWindows.count(entry.window) != 0;
        listed.push_back(entry);
    }
    CWindowIconCache cache;
    const auto clock = [] { return SlowProbe::now; };
    const auto refresh = [&] {
        // Each refresh starts from entries without icons, as a new enumeration would, so any kept
        // icon must come from the cache.
        std::vector<RawWindowEntry> entries = listed;
        const size_t askedBefore = SlowProbe::asked.size();
        const uint64_t start = SlowProbe::now;
        cache.Fill(entries, SlowProbe::Probe(), clock);
        // The extra 100 ms is one answer: a message sent just inside the budget is still waited
        // for.
        EXPECT_LE(SlowProbe::now - start, CWindowIconCache::kBudgetMs + 100) << "one refresh waited too long";
        SlowProbe::now += 1000;  // the next refresh, a second later
        return std::make_pair(entries, SlowProbe::asked.size() - askedBefore);
    };

    // Two windows asked per refresh; the others show their class icon meanwhile.
    auto [first, askedFirst] = refresh();
    // At 100 ms an answer, two windows use up the budget. They are the first two of the list, and
    // the third still has its class icon.
    EXPECT_EQ(2u, askedFirst);
    EXPECT_EQ(FakeIcon(0x1200), first[0].icon);
    EXPECT_EQ(FakeIcon(0x1201), first[1].icon);
    EXPECT_EQ(FakeIcon(0x77), first[2].icon);
    // Until every window that is not hung was asked once; then nobody is asked.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(2u, refresh().second) << i;
    // The first refresh and the three in the loop asked 2 each, 8 of the 9 windows that are not
    // hung, so one is left.
    EXPECT_EQ(1u, refresh().second) << "the last one (the hung window costs nothing)";
    auto [settled, askedSettled] = refresh();
    EXPECT_EQ(0u, askedSettled);
    for (const RawWindowEntry& entry : settled) {
        const HICON expected = entry.hung ? FakeIcon(0x77) : FakeIcon(0x1000 + reinterpret_cast<uintptr_t>(entry.window));
        EXPECT_EQ(expected, entry.icon) << entry.window;
    }
    EXPECT_EQ(std::count(SlowProbe::asked.begin(), SlowProbe::asked.end(), FakeWindow(0x208)), 0)
        << "a hung window is asked nothing";
    // Ten windows less the hung one, which was never asked and has no entry.
    EXPECT_EQ(9u, cache.Size());

    // A handle now naming another process's window is asked again; a window gone is forgotten.
    listed[3].processId = 999;
    // The last window, 0x209, leaves the list, so the cache goes from 9 entries to 8. Window 0x203
    // keeps its entry but is asked again, since its handle now comes with process 999 instead of
    // 103.
    listed.pop_back();
    auto [changed, askedChanged] = refresh();
    EXPECT_EQ(1u, askedChanged);
    EXPECT_EQ(FakeWindow(0x203), SlowProbe::asked.back());
    EXPECT_EQ(8u, cache.Size());

    // A minute later every window is asked again, two per refresh.
    SlowProbe::now += CWindowIconCache::kAskAgainMs;
    // All eight kept icons are due again, yet the budget still limits this refresh to two.
    EXPECT_EQ(2u, refresh().second);
}

TEST_F(WindowCatalogueBuild, HungWindowIsFrozen) {
    RunningChild hanging(HelperPath(L"window_child.exe"), L"hang QmoCatalogueHung 60000");
    HWND window = WaitForChildWindow(L"QmoCatalogueHung");
    ASSERT_TRUE(window);
    // The system reports a window hung some seconds after its thread stopped reading messages.
    const DWORD start = ::GetTickCount();
    while (!::IsHungAppWindow(window) && ::GetTickCount() - start < 60000) PumpMessagesFor(200);
    // The waiting loop also ends after a minute without success, so the state is confirmed before
    // anything depends on it.
    ASSERT_TRUE(::IsHungAppWindow(window));

    // Icon messages give up; the class icon still answers.
    EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM)), GetWindowSmallIcon(window));

    // A different prefix from the one in UsageTableMakesWindowsUnused, so the two tests cannot
    // open each other's table.
    const std::wstring tableName = base::FormatW(L"Local\\QmoUsageHung-%lu", ::GetCurrentProcessId());
    test_host::SharedTable table;
    ASSERT_TRUE(table.Create(tableName, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    table.WriteUsageEntry(0, HandleBits(window), 4000);
    table.WriteUsageHeader(1, test_host::kStandardCapacity);

    // The child started after SetUp, so the records need another sample to know its process.
    RefreshRecords();
    CWindowCatalogue catalogue(tableName);
    EXPECT_TRUE(catalogue.HasWindowsToClose(records_, mainWindow_.Get()));
    const CWindowRecord* record = FindRecord(catalogue.GetWindowRecords(), window);
    ASSERT_NE(nullptr, record);
    // With 4000 seconds the window would count as unused too, but being hung takes precedence. The
    // seconds are still reported.
    EXPECT_EQ(WindowState::Frozen, record->state);
    EXPECT_EQ(4000u, record->unusedSeconds);
    EXPECT_EQ(51, record->GetStatusStringId());
    hanging.Kill();
}

}  // namespace
