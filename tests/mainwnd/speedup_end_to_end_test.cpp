// The one-click speed-up with the real QuillonMemOpt.exe, started as a user would from a folder of
// its own (so "vellum.ini" starts absent): "-ONEKEYSPEEDUP" opens the progress dialog over the
// main window, trims and records the run; with a frozen window open it opens the checklist, which
// lists it as "Frozen" and ends its program; the speed-up button clicked with the real mouse; a
// second start's speed-up while a dialog is open; the main window repainting behind a dialog; the
// "Opened Windows" tab with real windows in their states.
//
// The dialogs are found among the program's windows by their size (440 x 160 and 500 x 480) and
// read from the screen: a few decisive colours in the place a panel or a row's text occupies.
// Screenshots of each state go to "<test folder>\screenshots".
#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "common/bitmap_file.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "helpers/host_table_writer.h"
#include "end_to_end_support.h"
#include "monitor/host_suite/contacts.h"

namespace {

using end_to_end::CaptureWindow;
using end_to_end::CountPixels;
using end_to_end::DialogWindowsOf;
using end_to_end::IsMainWindow;
using end_to_end::kBound;
using end_to_end::RealClick;
using end_to_end::ScreenPoint;
using end_to_end::WaitFor;

constexpr SIZE kProgressSize{440, 160};
constexpr SIZE kChecklistSize{500, 480};

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK VisitChildWindow(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (::GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}

// The program's native child window with this control id (the lists 113, 809 and 231).
HWND ChildWithId(HWND window, int id) {
    ChildSearch search{id, nullptr};
    ::EnumChildWindows(window, &VisitChildWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool HasClientSize(HWND window, SIZE size) {
    RECT client{};
    return ::GetClientRect(window, &client) && client.right == size.cx && client.bottom == size.cy;
}

bool IsRed(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
bool IsGreen(int r, int g, int b) { return g > 150 && r < 120 && b < 120; }
bool IsMagenta(int r, int g, int b) { return r > 240 && g < 16 && b > 240; }

// The main window with whatever lies over it, saved for people to look at.
void SaveScreenshot(HWND window, const std::wstring& name) {
    PumpMessagesFor(300);
    SaveCanvasForReview(CaptureWindow(window), name);
}

std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[64] = {};
    ::GetPrivateProfileStringW(section, key, L"", buffer, 64, ini.c_str());
    return buffer;
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// A window of window_child (tests/helpers/window_child.cpp) in another process.
class ChildWindow {
public:
    ChildWindow(const wchar_t* mode, const std::wstring& title) : title_(title) {
        child_ = StartProgram(TestProgramFolder() + L"\\window_child.exe",
                              std::wstring(mode) + L" \"" + title + L"\" 300000");
    }
    ~ChildWindow() {
        if (child_.process && !Ended()) {
            ::TerminateProcess(child_.process.Get(), 0);
            ::WaitForSingleObject(child_.process.Get(), 30000);
        }
    }
    bool WaitShown() {
        return child_.process && WaitFor([&] {
                   window_ = ::FindWindowW(L"QmoTestWindowChild", title_.c_str());
                   return window_ && ::IsWindowVisible(window_);
               });
    }
    bool Ended() const { return ::WaitForSingleObject(child_.process.Get(), 0) == WAIT_OBJECT_0; }
    HWND Window() const { return window_; }

private:
    std::wstring title_;
    ChildProcess child_;
    HWND window_ = nullptr;
};

class SpeedUpProgram : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = folder_.File(L"QuillonMemOpt.exe");
        ASSERT_TRUE(::CopyFileW(ProgramUnderTest().c_str(), exe_.c_str(), FALSE));
        ini_ = folder_.File(L"vellum.ini");
        ASSERT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(ini_.c_str()));
    }

    void TearDown() override { end_to_end::EndIfRunning(program_); }

    // Starts the copy and waits for its main window; `dialogAtFirstSight` tells whether a speed-up
    // dialog was already there when the main window was first seen.
    void Start(const std::wstring& arguments, bool* dialogAtFirstSight = nullptr) {
        program_ = StartProgram(exe_, arguments);
        ASSERT_TRUE(program_.process) << "cannot start the program";
        bool dialogSeen = false;
        ASSERT_TRUE(WaitFor([&] {
            for (HWND window : DialogWindowsOf(program_.id)) {
                if (IsMainWindow(window)) {
                    main_ = window;
                } else {
                    dialogSeen = true;
                }
            }
            return main_ != nullptr;
        })) << "the main window did not appear";
        if (dialogAtFirstSight) *dialogAtFirstSight = dialogSeen;
        // The pointer rests on the title bar's text, where nothing shows a hover look (a hovered
        // row or check box would change the pixels the tests read).
        ::SetCursorPos(ScreenPoint(main_, 300, 18).x, ScreenPoint(main_, 300, 18).y);
    }

    // The program's shown dialogs of one size.
    std::vector<HWND> Dialogs(SIZE size) {
        std::vector<HWND> dialogs;
        for (HWND window : DialogWindowsOf(program_.id)) {
            if (window != main_ && HasClientSize(window, size)) dialogs.push_back(window);
        }
        return dialogs;
    }
    std::vector<HWND> SpeedUpDialogs() {
        std::vector<HWND> dialogs = Dialogs(kProgressSize);
        for (HWND window : Dialogs(kChecklistSize)) dialogs.push_back(window);
        return dialogs;
    }
    HWND WaitForDialog(SIZE size) {
        HWND found = nullptr;
        WaitFor([&] {
            const std::vector<HWND> dialogs = Dialogs(size);
            found = dialogs.empty() ? nullptr : dialogs.front();
            return found != nullptr;
        });
        return found;
    }

    // Ends the program as the host suite does, and expects exit code 0.
    void Quit() {
        EXPECT_EQ(0u, end_to_end::SetQuitEvent());
        EXPECT_EQ(0u, WaitPumping(program_, kBound));
    }

    DWORD SecondStart(const std::wstring& arguments) {
        ChildProcess second = StartProgram(exe_, arguments);
        EXPECT_TRUE(second.process);
        return second.process ? WaitPumping(second, kBound) : 1;
    }

    TempFolder folder_;
    std::wstring exe_;
    std::wstring ini_;
    ChildProcess program_;
    HWND main_ = nullptr;
};

// Panel 2 of the progress dialog: the green tick of status40 at (30, 20) of the body, which starts
// under the 32-pixel title bar.
bool ShowsResultPanel(HWND dialog) {
    const base::MemoryCanvas canvas = CaptureWindow(dialog);
    return CountPixels(canvas, RECT{30, 52, 70, 92}, IsGreen) > 100;
}

// Places in the checklist (client coordinates of the dialog, layouts 203 and 204).
constexpr POINT kChecklistButton{415, 67};             // 229: "Optimize Now", "Continue Optimize", "Exit"
constexpr RECT kChecklistStatusImage{15, 40, 63, 88};  // 235: examstatus48, frame 0 a green tick
constexpr int kChecklistRowHeight = 27;
constexpr int kRowStateLeft = 268, kRowStateRight = 384;  // text 6: "Frozen" / "30 Minutes Unused"
constexpr int kRowStatusLeft = 388;                       // text 7: "Ready to Close", "Closed", ...
constexpr int kFirstWindowRow = 3;                        // after the group title, the memory row and the second title

// The pixels of one column of a checklist row that pass a colour test.
int RowPixels(HWND list, int row, int left, int right, bool (*test)(int, int, int)) {
    const base::MemoryCanvas canvas = CaptureWindow(list);
    const int top = row * kChecklistRowHeight;
    return CountPixels(canvas, RECT{left, top + 4, right, top + kChecklistRowHeight - 4},
                       [test](int r, int g, int b) { return test(r, g, b); });
}

uint32_t HandleBits(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

TEST_F(SpeedUpProgram, StartUpSpeedUpOpensTheProgressDialogOverTheMainWindowAndRecordsTheTrim) {
    const int64_t started = Now();
    bool dialogAtFirstSight = true;
    Start(L"-ONEKEYSPEEDUP", &dialogAtFirstSight);
    const DWORD mainSeen = ::GetTickCount();

    HWND dialog = WaitForDialog(kProgressSize);
    ASSERT_NE(nullptr, dialog) << "the progress dialog did not open";
    // Order, not timing: the dialog came once the main window was up, and belongs to it.
    RecordProperty("dialog_after_main_ms", static_cast<int>(::GetTickCount() - mainSeen));
    RecordProperty("dialog_at_first_sight", dialogAtFirstSight ? 1 : 0);
    EXPECT_EQ(main_, ::GetWindow(dialog, GW_OWNER)) << "the dialog belongs to the main window";
    EXPECT_TRUE(::IsWindowVisible(main_));
    EXPECT_FALSE(::IsWindowEnabled(main_)) << "the main window waits for the dialog";
    EXPECT_EQ(1u, SpeedUpDialogs().size());

    // The trim completes: "vellum.ini" appears with the time of this run, and the result shows.
    ASSERT_TRUE(WaitFor([&] { return !IniValue(ini_, L"FreeMem", L"FreeTime").empty(); }));
    const int64_t freeTime = _wtoi64(IniValue(ini_, L"FreeMem", L"FreeTime").c_str());
    EXPECT_LE(started, freeTime);
    EXPECT_GE(Now(), freeTime);
    EXPECT_FALSE(IniValue(ini_, L"FreeMem", L"FreeSize").empty());
    EXPECT_TRUE(WaitFor([&] { return ShowsResultPanel(dialog); })) << "the result panel shows";
    SaveScreenshot(main_, L"e2e_progress_result");

    // Its OK button gives the main window back.
    RealClick(ScreenPoint(dialog, 380, 125));
    EXPECT_TRUE(WaitFor([&] { return SpeedUpDialogs().empty(); }));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowEnabled(main_) != FALSE; }));
    Quit();
}

TEST_F(SpeedUpProgram, FrozenWindowOpensTheChecklistWhichListsItAsFrozenAndEndsItsProgram) {
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    ChildWindow frozen(L"hang", L"QMO frozen " + tag);
    ChildWindow unused(L"normal", L"QMO unused " + tag);
    ChildWindow refusing(L"noclose", L"QMO refusing " + tag);
    ASSERT_TRUE(frozen.WaitShown());
    ASSERT_TRUE(unused.WaitShown());
    ASSERT_TRUE(refusing.WaitShown());
    // The host suite's usage table names the two windows as unused for over an hour.
    test_host::SharedTable usage;
    ASSERT_TRUE(
        usage.Create(host_suite::kWindowUsageTableMapping, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    usage.WriteUsageEntry(0, HandleBits(unused.Window()), 4000);
    usage.WriteUsageEntry(1, HandleBits(refusing.Window()), 4000);
    usage.WriteUsageHeader(2, test_host::kStandardCapacity);
    ASSERT_TRUE(WaitFor([&] { return ::IsHungAppWindow(frozen.Window()) != FALSE; }));

    Start(L"-ONEKEYSPEEDUP");
    HWND dialog = WaitForDialog(kChecklistSize);
    ASSERT_NE(nullptr, dialog) << "the checklist did not open";
    EXPECT_EQ(main_, ::GetWindow(dialog, GW_OWNER));
    EXPECT_TRUE(Dialogs(kProgressSize).empty());
    HWND list = ChildWithId(dialog, 231);  // the checklist, a native child of the view
    ASSERT_NE(nullptr, list);

    // Rows 3 and 4: the unused windows, "30 Minutes Unused" in green; row 5: the frozen window,
    // "Frozen" in red. All three "Ready to Close" (orange, neither red nor green).
    SaveScreenshot(main_, L"e2e_checklist_choosing");
    for (int row : {kFirstWindowRow, kFirstWindowRow + 1}) {
        EXPECT_GT(RowPixels(list, row, kRowStateLeft, kRowStateRight, IsGreen), 20) << row;
        EXPECT_EQ(0, RowPixels(list, row, kRowStateLeft, kRowStateRight, IsRed)) << row;
    }
    EXPECT_GT(RowPixels(list, kFirstWindowRow + 2, kRowStateLeft, kRowStateRight, IsRed), 20) << "Frozen";
    EXPECT_EQ(0, RowPixels(list, kFirstWindowRow + 3, 0, 480, IsRed)) << "no further row";

    // Optimize Now: the trim, WM_CLOSE to the unused windows (one refuses and is given two
    // seconds), the frozen window's program ended.
    RealClick(ScreenPoint(dialog, kChecklistButton.x, kChecklistButton.y));
    // Most likely still at work (the refusing window has two seconds); only for people to look at.
    SaveScreenshot(main_, L"e2e_checklist_working");
    EXPECT_TRUE(WaitFor([&] { return unused.Ended(); })) << "the unused window closed";
    EXPECT_TRUE(WaitFor([&] { return frozen.Ended(); })) << "the frozen window's program was ended";
    ASSERT_TRUE(WaitFor([&] { return CountPixels(CaptureWindow(dialog), kChecklistStatusImage, IsGreen) > 100; }))
        << "the run finished";
    EXPECT_FALSE(refusing.Ended());
    SaveScreenshot(main_, L"e2e_checklist_finished");
    EXPECT_FALSE(IniValue(ini_, L"FreeMem", L"FreeTime").empty());
    // The refusing window's row says "Failed to Close" in red, the others not.
    int failedRows = 0;
    for (int row = kFirstWindowRow; row < kFirstWindowRow + 3; ++row) {
        if (RowPixels(list, row, kRowStatusLeft, 480, IsRed) > 20) ++failedRows;
    }
    EXPECT_EQ(1, failedRows);

    // "Exit" ends the dialog; the program runs on.
    RealClick(ScreenPoint(dialog, kChecklistButton.x, kChecklistButton.y));
    EXPECT_TRUE(WaitFor([&] { return SpeedUpDialogs().empty(); }));
    EXPECT_TRUE(::IsWindow(main_));
    Quit();
}

// Whether the sort arrow shows at the right end of the column ending at x (list coordinates).
bool ArrowAt(HWND main, int x) {
    const base::MemoryCanvas canvas = CaptureWindow(main);
    // The list panel's inner left edge is at 9, its column header band at 170.
    const RECT box{9 + x - 12, 175, 9 + x, 187};
    return CountPixels(canvas, box, [](int r, int g, int b) { return r < 0x80 && g < 0x90 && b > 0x90; }) >= 6;
}

TEST_F(SpeedUpProgram, SpeedUpButtonOpensTheProgressDialogAndASecondStartOpensNoOther) {
    Start(L"");
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(main_, 570); })) << "the window is drawn, sorted by memory";
    EXPECT_TRUE(SpeedUpDialogs().empty());

    // The "Speed Up" button of the programs tab (812, under the 37-pixel title bar), with the
    // real mouse.
    RealClick(ScreenPoint(main_, 695, 118));
    HWND dialog = WaitForDialog(kProgressSize);
    ASSERT_NE(nullptr, dialog) << "the button opened the progress dialog";
    EXPECT_EQ(main_, ::GetWindow(dialog, GW_OWNER));

    // While it is open: a second start asks for the speed-up, a third for the CPU sort.
    EXPECT_EQ(0u, SecondStart(L"-ONEKEYSPEEDUP"));
    EXPECT_EQ(0u, SecondStart(L"-cpu"));
    EXPECT_EQ(1u, SpeedUpDialogs().size());
    ASSERT_TRUE(WaitFor([&] { return ShowsResultPanel(dialog); }));
    RealClick(ScreenPoint(dialog, 380, 125));
    ASSERT_TRUE(WaitFor([&] { return SpeedUpDialogs().empty(); }));

    // The sort, held while the dialog was open, comes afterwards; the speed-up does not.
    EXPECT_TRUE(WaitFor([&] { return ArrowAt(main_, 470) || !SpeedUpDialogs().empty(); }));
    EXPECT_TRUE(ArrowAt(main_, 470));
    EXPECT_TRUE(SpeedUpDialogs().empty()) << "no second speed-up after the first";
    Quit();
}

TEST_F(SpeedUpProgram, OpenedWindowsTabListsTheRealWindowsWithTheirStates) {
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    ChildWindow frozen(L"hang", L"QMO frozen " + tag);
    ChildWindow unused(L"normal", L"QMO unused " + tag);
    ChildWindow normal(L"normal", L"QMO normal " + tag);
    ASSERT_TRUE(frozen.WaitShown());
    ASSERT_TRUE(unused.WaitShown());
    ASSERT_TRUE(normal.WaitShown());
    test_host::SharedTable usage;
    ASSERT_TRUE(
        usage.Create(host_suite::kWindowUsageTableMapping, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    usage.WriteUsageEntry(0, HandleBits(unused.Window()), 4000);
    usage.WriteUsageHeader(1, test_host::kStandardCapacity);
    ASSERT_TRUE(WaitFor([&] { return ::IsHungAppWindow(frozen.Window()) != FALSE; }));

    Start(L"");
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(main_, 570); }));
    SaveScreenshot(main_, L"e2e_programs_tab");

    // The "Opened Windows" tab link (808), with the real mouse.
    HWND list = ChildWithId(main_, 809);
    ASSERT_NE(nullptr, list);
    EXPECT_FALSE(::IsWindowVisible(list));
    RealClick(ScreenPoint(main_, 190, 60));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(list) != FALSE; })) << "the windows tab shows";

    // One row each says "Frozen" (dark red) and "30 minutes unused" (dark green) in the status
    // column (560-670 of the 32-pixel rows).
    const auto rowsWith = [&](bool (*test)(int, int, int)) {
        const base::MemoryCanvas canvas = CaptureWindow(list);
        int rows = 0;
        for (int top = 0; top + 32 <= canvas.Height(); top += 32) {
            if (CountPixels(canvas, RECT{560, top + 6, 670, top + 26},
                            [test](int r, int g, int b) { return test(r, g, b); }) > 15) {
                ++rows;
            }
        }
        return rows;
    };
    const auto frozenRed = [](int r, int g, int b) { return r > 170 && g < 50 && b < 50; };
    const auto unusedGreen = [](int r, int g, int b) { return g > 100 && r < 50 && b < 50; };
    EXPECT_TRUE(WaitFor([&] { return rowsWith(frozenRed) == 1 && rowsWith(unusedGreen) == 1; }));
    SaveScreenshot(main_, L"e2e_windows_tab");
    Quit();
}

// A window of this test that covers part of the main window in one loud colour.
class Cover {
public:
    explicit Cover(const RECT& screen) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = brush_.Get();
        windowClass.lpszClassName = kClassName;
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"", WS_POPUP,
                                    screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
        ::UpdateWindow(window_);
    }
    ~Cover() {
        Remove();
        // The class names this object's brush: it goes with it.
        ::UnregisterClassW(kClassName, ::GetModuleHandleW(nullptr));
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;
    void Remove() {
        if (window_) ::DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    static constexpr wchar_t kClassName[] = L"QmoEndToEndCover";
    base::UniqueBrush brush_{::CreateSolidBrush(RGB(0xFF, 0x00, 0xFF))};
    HWND window_ = nullptr;
};

TEST_F(SpeedUpProgram, MainWindowKeepsPaintingBehindAnOpenSpeedUpDialog) {
    Start(L"-ONEKEYSPEEDUP");
    HWND dialog = WaitForDialog(kProgressSize);
    ASSERT_NE(nullptr, dialog);

    // The banner's program count ("Running Programs: N"), beside the dialog: it changes when
    // programs start. What the window showed before it was covered cannot pass for new painting.
    const RECT figure{90, 85, 330, 108};
    const auto figurePixels = [&] {
        const base::MemoryCanvas canvas = CaptureWindow(main_);
        std::vector<unsigned> pixels;
        for (int y = figure.top; y < figure.bottom; ++y) {
            for (int x = figure.left; x < figure.right; ++x) pixels.push_back(PixelAt(canvas, x, y));
        }
        return pixels;
    };
    std::vector<unsigned> before;
    ASSERT_TRUE(WaitFor([&] {
        before = figurePixels();
        PumpMessagesFor(1500);
        return before == figurePixels();
    })) << "the count settles";
    RECT screen = figure;
    ::MapWindowPoints(main_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    Cover cover(screen);
    ASSERT_TRUE(WaitFor([&] { return CountPixels(CaptureWindow(main_), figure, IsMagenta) > 3000; }));

    // Programs start while the dialog is open and the figure is covered; only the main window's own
    // painting can show their count once the cover goes.
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    ChildWindow first(L"normal", L"QMO painting 1 " + tag);
    ChildWindow second(L"normal", L"QMO painting 2 " + tag);
    ASSERT_TRUE(first.WaitShown());
    ASSERT_TRUE(second.WaitShown());
    cover.Remove();
    EXPECT_TRUE(WaitFor([&] {
        return CountPixels(CaptureWindow(main_), figure, IsMagenta) == 0 && figurePixels() != before;
    })) << "the main window painted the new count";
    SaveScreenshot(main_, L"e2e_painting_behind_dialog");
    EXPECT_EQ(1u, SpeedUpDialogs().size());
    // The host suite's quit event ends the program with the dialog still open.
    Quit();
}

}  // namespace
