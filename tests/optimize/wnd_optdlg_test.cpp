// The one-click checklist with real windows of other processes: frozen ones (a child that stops
// reading its messages), unused ones (named in a window-usage table written as the host suite
// would), one that ignores WM_CLOSE and one that takes its time to close. Runs through the real
// dialog, list and mouse; the trim goes through a fake system that can hold it in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/strings.h"
#include "helpers/host_table_writer.h"
#include "monitor/format/quantity_format.h"
#include "monitor/process_test_support.h"
#include "monitor/processes/process_actions.h"
#include "monitor/windows/window_catalogue.h"
#include "optimize/vireo_wnd_optdlg.h"
#include "speedup_test_support.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/controls/controls.h"
#include "uxframework/skins/skin_pool.h"

namespace {

using namespace speedup_test;
using namespace wndopt;
using process_test::HelperPath;
using process_test::RunningChild;

constexpr wchar_t kChildClass[] = L"QmoTestWindowChild";
constexpr wchar_t kSlowClass[] = L"QmoSlowCloseWindow";

uint32_t HandleBits(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

// A window shown by a child process for one test (or one suite).
struct ChildWindow {
    std::unique_ptr<RunningChild> child;
    HWND window = nullptr;
    DWORD Id() const { return child ? child->Id() : 0; }
};

HWND WaitForWindow(const wchar_t* className, const std::wstring& title) {
    HWND found = nullptr;
    WaitUntil([&] {
        found = ::FindWindowW(className, title.c_str());
        return found && ::IsWindowVisible(found);
    });
    return found;
}

// window_child MODE ("normal", "hang", "noclose") with a unique title.
ChildWindow StartChild(const wchar_t* mode, const std::wstring& title) {
    ChildWindow made;
    made.child = std::make_unique<RunningChild>(HelperPath(L"window_child.exe"),
                                                std::wstring(mode) + L" \"" + title + L"\" 120000");
    if (made.child->Started()) made.window = WaitForWindow(kChildClass, title);
    return made;
}

bool WaitUntilHung(HWND window) {
    return WaitUntil([&] { return ::IsHungAppWindow(window) != FALSE; });
}

// The window records the main window would have for these children: the real catalogue over the
// real windows, with `unused` named in a usage table at 4000 s, kept to the children's windows.
std::vector<CWindowRecord> RecordsFor(const std::vector<const ChildWindow*>& children,
                                      const std::vector<HWND>& unused) {
    static int tableNumber = 0;
    const std::wstring tableName =
        base::FormatW(L"Local\\QmoSpeedUpUsage-%lu-%d", ::GetCurrentProcessId(), ++tableNumber);
    test_host::SharedTable table;
    EXPECT_TRUE(table.Create(tableName, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    for (size_t i = 0; i < unused.size(); ++i)
        table.WriteUsageEntry(static_cast<uint32_t>(i), HandleBits(unused[i]), 4000);
    table.WriteUsageHeader(static_cast<uint32_t>(unused.size()), test_host::kStandardCapacity);

    std::set<int32_t> ids;
    for (const ChildWindow* child : children) ids.insert(static_cast<int32_t>(child->Id()));
    const std::wstring childPath = HelperPath(L"window_child.exe");
    CWindowCatalogue catalogue(tableName);
    const OwnerPathLookup lookup = [&](int32_t processId, std::wstring& path) {
        path = ids.count(processId) ? childPath : std::wstring();
        return true;
    };
    catalogue.BuildWindowList(lookup, nullptr);
    std::vector<CWindowRecord> records;
    for (const CWindowRecord& record : catalogue.GetWindowRecords()) {
        if (ids.count(record.processId)) records.push_back(record);
    }
    return records;
}

int RowOf(const CVireoWndOptdlg& dialog, HWND window) {
    const auto& rows = dialog.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == kItemWindow && rows[i].window == window) return static_cast<int>(i);
    }
    return -1;
}

int RowOfMemory(const CVireoWndOptdlg& dialog) {
    const auto& rows = dialog.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == kItemMemory) return static_cast<int>(i);
    }
    return -1;
}

class WndOptDlgTest : public RealTablesTest {
protected:
    void SetUp() override { ASSERT_EQ(0, RunningSpeedUpWorkers()); }
    void TearDown() override {
        services_.trim->Release();
        EXPECT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
    }

    std::unique_ptr<CVireoWndOptdlg> MakeDialog(const std::vector<CWindowRecord>& records) {
        auto dialog = std::make_unique<CVireoWndOptdlg>(ini_, services_.Make());
        dialog->BuildRows(records);
        EXPECT_TRUE(dialog->LoadLayerResource(kLayoutId));
        return dialog;
    }

    // Clicks in the list at a row's check image or its title.
    static void ClickCheckImage(CVireoWndOptdlg& dialog, int row) {
        ClickAt(dialog.List().GetHwnd(), 13, row * kRowHeight + 13);
    }
    static void ClickTitle(CVireoWndOptdlg& dialog, int row) {
        ClickAt(dialog.List().GetHwnd(), 150, row * kRowHeight + 13);
    }
    static bool WaitForRunEnd(CVireoWndOptdlg& dialog) {
        return WaitUntil([&] { return !dialog.IsWorking(); });
    }

    TempFolder folder_;
    std::wstring ini_ = folder_.File(L"vellum.ini");
    TestServices services_;
};

// ---------------------------------------------------------------------------------------------
// Choosing: two frozen windows and one unused window (and a download and a busy window that are
// not offered), shared by the tests that only look and click.

class WndOptChoosing : public WndOptDlgTest {
protected:
    static void SetUpTestSuite() {
        RealTablesTest::SetUpTestSuite();
        frozenA_ = new ChildWindow(StartChild(L"hang", L"QmoSpeedUp frozen A"));
        frozenB_ = new ChildWindow(StartChild(L"hang", L"QmoSpeedUp frozen B"));
        // A title with a mnemonic, a string marker and a right-to-left override.
        unused_ = new ChildWindow(StartChild(L"normal", L"QmoSpeedUp idle A&B %str7% \u202Egnp.exe"));
        download_ = new ChildWindow(StartChild(L"normal", L"QmoSpeedUp 3\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D"));
        busy_ = new ChildWindow(StartChild(L"normal", L"QmoSpeedUp busy"));
    }
    static void TearDownTestSuite() {
        for (ChildWindow* child : {frozenA_, frozenB_, unused_, download_, busy_}) delete child;
    }

    void SetUp() override {
        WndOptDlgTest::SetUp();
        for (const ChildWindow* child : {frozenA_, frozenB_, unused_, download_, busy_}) ASSERT_TRUE(child->window);
        ASSERT_TRUE(WaitUntilHung(frozenA_->window));
        ASSERT_TRUE(WaitUntilHung(frozenB_->window));
        records_ = RecordsFor({frozenA_, frozenB_, unused_, download_, busy_}, {unused_->window, download_->window});
        ASSERT_EQ(5u, records_.size());
    }

    static ChildWindow* frozenA_;
    static ChildWindow* frozenB_;
    static ChildWindow* unused_;
    static ChildWindow* download_;
    static ChildWindow* busy_;
    std::vector<CWindowRecord> records_;
};

ChildWindow* WndOptChoosing::frozenA_ = nullptr;
ChildWindow* WndOptChoosing::frozenB_ = nullptr;
ChildWindow* WndOptChoosing::unused_ = nullptr;
ChildWindow* WndOptChoosing::download_ = nullptr;
ChildWindow* WndOptChoosing::busy_ = nullptr;

TEST_F(WndOptChoosing, TwoFrozenAndOneUnusedWindow) {
    auto dialog = MakeDialog(records_);
    EXPECT_EQ(2, dialog->FrozenCount());
    EXPECT_EQ(3, dialog->OfferedCount());
    const auto& rows = dialog->Rows();
    ASSERT_EQ(6u, rows.size());
    EXPECT_EQ(L"Suggested Windows to Close (3)", rows[2].text);  // window group (3)
    EXPECT_EQ(unused_->window, rows[3].window);
    EXPECT_EQ(static_cast<uint32_t>(WindowState::Unused), rows[3].windowState);
    const std::set<HWND> frozen = {rows[4].window, rows[5].window};
    EXPECT_EQ((std::set<HWND>{frozenA_->window, frozenB_->window}), frozen);
    std::vector<HICON> icons;
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_NE(nullptr, rows[i].icon) << i;
        icons.push_back(rows[i].icon);
    }

    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        EXPECT_EQ(FormatTableString(60, {L"3", L"2"}), d.SummaryMarkup());
        EXPECT_EQ(L"Found <b><c color=\"EC3535\">3</c></b> windows to close: <b><c color=\"EC3535\">2</c></b> frozen",
                  d.SummaryMarkup());
        EXPECT_TRUE(d.IsElementChecked(kCheckAll));
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        EXPECT_TRUE(d.IsElementVisible(kSummaryPanel, false));
        EXPECT_FALSE(d.IsElementVisible(kProcessingPanel, false));
        EXPECT_EQ(L"Optimize Now", d.MainButtonCaption());
        EXPECT_EQ(6, static_cast<int>(::SendMessageW(d.List().GetHwnd(), LB_GETCOUNT, 0, 0)));

        // What the rows show: fill each kind and read the template.
        CUxListBox& list = d.List();
        CUxDialog& row = list.GetTemplate();
        const auto text = [&](int id) { return row.FindChildById(id) ? row.FindChildById(id)->GetInnerText() : L"?"; };
        const auto sub = [&](int id) {
            auto* image = dynamic_cast<CUxImageWnd*>(row.FindChildById(id));
            return image ? image->GetSubImage() : -100;
        };
        const auto shown = [&](int id) { return row.FindChildById(id) && row.FindChildById(id)->IsVisible(false); };
        list.RedrawRow(4, true);
        ASSERT_EQ(4, list.GetTemplateRow());
        EXPECT_TRUE(shown(kRowWindowPanel));
        EXPECT_FALSE(shown(kRowMemoryPanel));
        EXPECT_FALSE(shown(kRowTitlePanel));
        EXPECT_EQ(L"Frozen", text(kRowWindowState));
        EXPECT_EQ(L"Ready to Close", text(kRowWindowStatus));
        EXPECT_EQ(0, sub(kRowWindowCheck));  // ticked box
        list.RedrawRow(3, true);
        EXPECT_EQ(L"30 Minutes Unused", text(kRowWindowState));
        // Shown as it stands: isolated, the override made harmless, no mnemonic.
        EXPECT_EQ(L"\u2068QmoSpeedUp idle A&B %str7% \uFFFDgnp.exe\u2069", text(kRowWindowTitle));
        EXPECT_EQ(static_cast<UINT>(DT_NOPREFIX), row.FindChildById(kRowWindowTitle)->GetTextFormat() & DT_NOPREFIX);
        list.RedrawRow(1, true);
        EXPECT_TRUE(shown(kRowMemoryPanel));
        EXPECT_FALSE(shown(kRowWindowPanel));
        EXPECT_EQ(L"Ready to Release", text(kRowMemoryStatus));
        list.RedrawRow(0, true);
        EXPECT_TRUE(shown(kRowTitlePanel));
        EXPECT_EQ(rows[0].text, text(kRowTitleText));
        list.RedrawAll();

        SaveScreenshot(d.GetHwnd(), L"checklist_choosing");
        ClickElement(d, kCloseButton);
    });
    EXPECT_EQ(0, dialog->GetEndValue());
    // The rows' icons were the dialog's own copies and went with its window.
    for (HICON icon : icons) {
        ICONINFO info{};
        EXPECT_FALSE(::GetIconInfo(icon, &info));
    }
}

// The request's rows get their icons once the window is up: none while it is being built, each
// window row its icon as soon as the loop runs.
TEST_F(WndOptChoosing, IconsOnceOpenComeWhenTheWindowIsUp) {
    auto dialog = std::make_unique<CVireoWndOptdlg>(ini_, services_.Make());
    dialog->BuildRows(records_, CVireoWndOptdlg::RowIcons::kOnceOpen);
    ASSERT_TRUE(dialog->LoadLayerResource(kLayoutId));
    const auto& rows = dialog->Rows();
    ASSERT_EQ(6u, rows.size());
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(nullptr, rows[i].icon) << i;
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        for (size_t i = 3; i < 6; ++i) EXPECT_NE(nullptr, d.Rows()[i].icon) << i;
        EXPECT_EQ(nullptr, d.Rows()[1].icon) << "the memory row has no icon";
    });
}

TEST_F(WndOptChoosing, TitleClickKeepsTheCheckImageClickFlipsIt) {
    auto dialog = MakeDialog(records_);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        const int row = RowOf(d, unused_->window);
        ASSERT_GT(row, 0);
        ClickTitle(d, row);
        EXPECT_EQ(kCheckOn, d.Rows()[row].checkState);
        ClickCheckImage(d, row);
        EXPECT_EQ(kCheckOff, d.Rows()[row].checkState);
        EXPECT_FALSE(d.IsElementChecked(kCheckAll));
        EXPECT_FALSE(IsDisabled(d, kMainButton));  // other rows are still checked
        ClickCheckImage(d, row);
        EXPECT_EQ(kCheckOn, d.Rows()[row].checkState);
        EXPECT_TRUE(d.IsElementChecked(kCheckAll));
        // Group titles have nothing to flip.
        ClickCheckImage(d, 0);
        EXPECT_EQ(kCheckOff, d.Rows()[0].checkState);
        EXPECT_TRUE(d.IsElementChecked(kCheckAll));
        ClickElement(d, kCloseButton);
    });
}

TEST_F(WndOptChoosing, CheckAllUnchecksAndChecksEveryRow) {
    auto dialog = MakeDialog(records_);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        ClickElement(d, kCheckAll);
        EXPECT_FALSE(d.IsElementChecked(kCheckAll));
        for (const CWndOptItem& row : d.Rows()) {
            if (row.IsSelectable()) {
                EXPECT_EQ(kCheckOff, row.checkState) << row.text;
            }
        }
        EXPECT_TRUE(IsDisabled(d, kMainButton));
        ClickElement(d, kMainButton);  // disabled: nothing starts
        EXPECT_FALSE(d.IsWorking());

        ClickCheckImage(d, RowOfMemory(d));
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        EXPECT_FALSE(d.IsElementChecked(kCheckAll));
        ClickElement(d, kCheckAll);
        EXPECT_TRUE(d.IsElementChecked(kCheckAll));
        for (const CWndOptItem& row : d.Rows()) {
            if (row.IsSelectable()) {
                EXPECT_EQ(kCheckOn, row.checkState) << row.text;
            }
        }
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        ClickElement(d, kCloseButton);
    });
}

// "Check All" is drawn with the rows' own check pictures, its box in line with theirs.
TEST_F(WndOptChoosing, CheckAllWearsTheRowsCheckPictures) {
    auto dialog = MakeDialog(records_);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        auto* check = dynamic_cast<CUxCheckBox*>(d.FindElement(kCheckAll));
        ASSERT_NE(nullptr, check);
        EXPECT_EQ(UxSkinPool::Get("listcheck"), check->GetBoxSkin());

        CUxListBox& list = d.List();
        list.RedrawRow(RowOfMemory(d), true);
        const CUxWindow* rowBox = list.GetTemplate().FindChildById(kRowMemoryCheck);
        ASSERT_NE(nullptr, rowBox);
        POINT listOrigin{0, 0};
        ::MapWindowPoints(list.GetHwnd(), d.GetView().GetHwnd(), &listOrigin, 1);
        EXPECT_EQ(listOrigin.x + rowBox->GetRect().left, check->GetRect().left);

        SaveScreenshot(d.GetHwnd(), L"checklist_check_all");
        ClickElement(d, kCloseButton);
    });
}

// The keyboard: Up, Down, Home and End move the focus over the rows that can be checked (with the
// skin's mark on the focused row), Space flips its check box, Ctrl+A checks every row, and Esc
// closes the dialog that is not working. Each row shows its program's name and the whole title in
// its tip.
TEST_F(WndOptChoosing, KeysChooseRowsAndEscCloses) {
    auto dialog = MakeDialog(records_);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        HWND window = d.GetHwnd();
        EXPECT_EQ(window, ::GetFocus());
        EXPECT_EQ(1, d.FocusedRow()) << "the memory row";
        const struct {
            WPARAM key;
            int row;
        } moves[] = {{VK_DOWN, 3}, {VK_DOWN, 4}, {VK_DOWN, 5}, {VK_DOWN, 5}, {VK_UP, 4},
                     {VK_HOME, 1}, {VK_UP, 1},   {VK_END, 5},  {VK_UP, 4}};
        for (const auto& move : moves) {
            PressKey(window, move.key);
            EXPECT_EQ(move.row, d.FocusedRow()) << move.key;
        }
        // The mark: on the focused row's panel only.
        CUxListBox& list = d.List();
        CUxDialog& row = list.GetTemplate();
        const auto focused = [&](int id) { return (row.FindChildById(id)->GetState() & UX_STATE_FOCUSED) != 0; };
        list.RedrawRow(4, true);
        EXPECT_TRUE(focused(kRowWindowPanel));
        list.RedrawRow(5, true);
        EXPECT_FALSE(focused(kRowWindowPanel));
        list.RedrawRow(1, true);
        EXPECT_FALSE(focused(kRowMemoryPanel));

        // Space flips the focused row; Ctrl+A checks them all again.
        PressKey(window, VK_SPACE);
        EXPECT_EQ(kCheckOff, d.Rows()[4].checkState);
        EXPECT_FALSE(d.IsElementChecked(kCheckAll));
        PressKey(window, VK_HOME);
        PressKey(window, VK_SPACE);
        EXPECT_EQ(kCheckOff, d.Rows()[1].checkState);
        PressKey(window, 'A', true);
        ReleaseKeys();
        for (const CWndOptItem& item : d.Rows()) {
            if (item.IsSelectable()) {
                EXPECT_EQ(kCheckOn, item.checkState) << item.text;
            }
        }
        EXPECT_TRUE(d.IsElementChecked(kCheckAll));
        PressKey(window, 'A');
        EXPECT_EQ(kCheckOn, d.Rows()[1].checkState) << "A without Ctrl is no command";

        // A click on a row's check box takes the focus there too.
        ClickCheckImage(d, 3);
        EXPECT_EQ(3, d.FocusedRow());
        ClickCheckImage(d, 3);

        // The program's name beside the title, and the whole title as the tip.
        const int unusedRow = RowOf(d, unused_->window);
        list.RedrawRow(unusedRow, true);
        const CWndOptItem& unused = d.Rows()[unusedRow];
        const std::wstring exe = unused.path.substr(unused.path.find_last_of(L"\\/") + 1);
        EXPECT_FALSE(exe.empty());
        EXPECT_EQ(UxOutsideText(exe), row.FindChildById(kRowWindowProgram)->GetInnerText());
        EXPECT_EQ(UxOutsideText(unused.text), row.FindChildById(kRowWindowTitle)->GetTip());
        list.RedrawAll();
        SaveScreenshot(window, L"checklist_keyboard_focus");

        PressKey(window, VK_ESCAPE);
        EXPECT_TRUE(d.IsEnding());
        EXPECT_FALSE(d.IsWorking());
    });
    EXPECT_EQ(0, dialog->GetEndValue());
}

// The dialog is named in the taskbar and in Alt+Tab; Alt+F4 and WM_CLOSE close it as Esc does.
TEST_F(WndOptChoosing, TitleAndAltF4) {
    for (const bool altF4 : {true, false}) {
        auto dialog = MakeDialog(records_);
        std::wstring title;
        RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
            wchar_t text[256] = L"";
            ::GetWindowTextW(d.GetHwnd(), text, 256);
            title = text;
            if (altF4) {
                PressKey(d.GetHwnd(), VK_F4);
            } else {
                ::PostMessageW(d.GetHwnd(), WM_CLOSE, 0, 0);
                dialog_test::Pump(50);
            }
            EXPECT_TRUE(d.IsEnding());
        });
        ASSERT_NE(nullptr, UxString::Get(620));
        EXPECT_EQ(UxString::Get(620), title);
    }
}

// ---------------------------------------------------------------------------------------------
// Runs

// A window that accepts WM_CLOSE is closed, a frozen window's process is ended, and a window that
// refuses is marked after its two seconds; then the dialog is finished and records the run.
TEST_F(WndOptDlgTest, RunClosesTerminatesAndMarksRefusals) {
    ChildWindow closes = StartChild(L"normal", L"QmoSpeedUp run closes");
    ChildWindow refuses = StartChild(L"noclose", L"QmoSpeedUp run refuses");
    ChildWindow frozen = StartChild(L"hang", L"QmoSpeedUp run frozen");
    ASSERT_TRUE(closes.window && refuses.window && frozen.window);
    ASSERT_TRUE(WaitUntilHung(frozen.window));
    const auto records = RecordsFor({&closes, &refuses, &frozen}, {closes.window, refuses.window});
    ASSERT_EQ(3u, records.size());
    services_.trim->processCount = 2;
    services_.trim->freedPerProcess = 10 * kMB;

    auto dialog = MakeDialog(records);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        const int memoryRow = RowOfMemory(d);
        const int closesRow = RowOf(d, closes.window);
        const int refusesRow = RowOf(d, refuses.window);
        const int frozenRow = RowOf(d, frozen.window);
        ASSERT_TRUE(memoryRow > 0 && closesRow > 0 && refusesRow > 0 && frozenRow > 0);
        ClickElement(d, kMainButton);
        EXPECT_TRUE(d.IsWorking());
        EXPECT_TRUE(d.IsElementVisible(kProcessingPanel, false));
        EXPECT_FALSE(d.IsElementVisible(kSummaryPanel, false));
        EXPECT_TRUE(IsDisabled(d, kCheckAll));

        // While the refusing window has its two seconds, the dialog goes on living: the animation
        // moves and the current row shows the spinner.
        ASSERT_TRUE(WaitUntil([&] { return d.Rows()[refusesRow].rowStatus == kStatusClosing || !d.IsWorking(); }));
        if (d.IsWorking()) {
            const int frame = d.AnimationFrame();
            EXPECT_TRUE(WaitUntil([&] { return d.AnimationFrame() != frame || !d.IsWorking(); }));
            EXPECT_EQ(L"\u2068QmoSpeedUp run refuses\u2069", ElementText(d, kCurrentItemText));
            SaveScreenshot(d.GetHwnd(), L"checklist_working");
        }
        ASSERT_TRUE(WaitForRunEnd(d));

        const auto& rows = d.Rows();
        EXPECT_EQ(kStatusReleased, rows[memoryRow].rowStatus);
        EXPECT_EQ(kCheckDone, rows[memoryRow].checkState);
        EXPECT_EQ(kStatusClosed, rows[closesRow].rowStatus);
        EXPECT_EQ(kCheckDone, rows[closesRow].checkState);
        EXPECT_EQ(kStatusClosed, rows[frozenRow].rowStatus);
        EXPECT_EQ(kCheckDone, rows[frozenRow].checkState);
        EXPECT_EQ(kStatusFailedToClose, rows[refusesRow].rowStatus);
        EXPECT_EQ(kCheckFailed, rows[refusesRow].checkState);

        // Finished: nothing left to choose.
        EXPECT_EQ(L"Exit", d.MainButtonCaption());
        EXPECT_EQ(L"Exit", ElementText(d, kMainButton));
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        EXPECT_TRUE(IsDisabled(d, kCheckAll));
        EXPECT_EQ(0, SubImage(d, kStatusImage));
        EXPECT_EQ(100, ProgressValue(d, kProgressBar));
        EXPECT_TRUE(d.IsElementVisible(kSummaryPanel, false));
        EXPECT_EQ(FormatTableString(65, {L"20.00MB"}), d.SummaryMarkup());
        EXPECT_EQ(FormatTableString(64, {L"20.00MB"}), d.TotalMarkup());
        SaveScreenshot(d.GetHwnd(), L"checklist_finished");
        // "Exit" ends the dialog.
        ClickElement(d, kMainButton);
        EXPECT_TRUE(d.IsEnding());
    });
    EXPECT_TRUE(closes.child->WaitForExit(kWaitMs));
    EXPECT_EQ(0u, closes.child->ExitCode());
    EXPECT_TRUE(frozen.child->WaitForExit(kWaitMs));
    EXPECT_EQ(0u, frozen.child->ExitCode());  // TerminateProcess(handle, 0)
    EXPECT_TRUE(refuses.child->Running());
    EXPECT_TRUE(::IsWindow(refuses.window));
    EXPECT_EQ(std::to_wstring(20 * kMB), IniValue(ini_, L"FreeMem", L"FreeSize"));
    EXPECT_EQ(std::to_wstring(20 * kMB), IniValue(ini_, L"FreeMem", L"LastFreeSize"));
    EXPECT_EQ(std::to_wstring(services_.Now()), IniValue(ini_, L"FreeMem", L"FreeTime"));
}

// Stop during the first of three rows: that row finishes, the rest stay checked, nothing is
// recorded and the summary stays as it was.
TEST_F(WndOptDlgTest, StopDuringTheFirstOfThreeRows) {
    ChildWindow first = StartChild(L"normal", L"QmoSpeedUp stop 1");
    ChildWindow second = StartChild(L"normal", L"QmoSpeedUp stop 2");
    ASSERT_TRUE(first.window && second.window);
    const auto records = RecordsFor({&first, &second}, {first.window, second.window});
    ASSERT_EQ(2u, records.size());
    services_.trim->holdAt = 1;
    services_.trim->freedPerProcess = kMB;

    auto dialog = MakeDialog(records);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        const std::wstring summary = d.SummaryMarkup();
        ClickElement(d, kMainButton);
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        EXPECT_EQ(kStatusClosing, d.Rows()[RowOfMemory(d)].rowStatus);

        // Reports that do not come from this run's worker (any program can send these numbers)
        // change nothing: they must point into the run's own queue and result.
        const int secondRow = RowOf(d, second.window);
        CWndOptItem forged = d.Rows()[secondRow];
        forged.rowIndex = static_cast<uint32_t>(secondRow);
        forged.rowStatus = kStatusClosed;
        forged.checkState = kCheckDone;
        uint64_t forgedFreed = 999 * kMB;
        ::SendMessageW(d.GetHwnd(), WM_WNDOPT_ITEM_DONE, secondRow, reinterpret_cast<LPARAM>(&forged));
        ::SendMessageW(d.GetHwnd(), WM_WNDOPT_ITEM_START, secondRow, 0x1000);
        ::SendMessageW(d.GetHwnd(), WM_WNDOPT_DONE, reinterpret_cast<WPARAM>(&forgedFreed), 0);
        EXPECT_EQ(kStatusReadyToClose, d.Rows()[secondRow].rowStatus);
        EXPECT_EQ(kCheckOn, d.Rows()[secondRow].checkState);
        EXPECT_TRUE(d.IsWorking());
        // Stop answers at once, while the trim is still held.
        ClickElement(d, kStopLink);
        EXPECT_TRUE(d.IsCancelRequested());
        EXPECT_TRUE(services_.trim->Held());
        EXPECT_TRUE(d.IsWorking());
        services_.trim->Release();
        ASSERT_TRUE(WaitForRunEnd(d));

        const auto& rows = d.Rows();
        EXPECT_EQ(kStatusReleased, rows[RowOfMemory(d)].rowStatus);
        EXPECT_EQ(kCheckDone, rows[RowOfMemory(d)].checkState);
        for (HWND window : {first.window, second.window}) {
            const int row = RowOf(d, window);
            EXPECT_EQ(kCheckOn, rows[row].checkState);
            EXPECT_EQ(kStatusReadyToClose, rows[row].rowStatus);
        }
        EXPECT_EQ(L"Continue Optimize", d.MainButtonCaption());
        EXPECT_EQ(1, SubImage(d, kStatusImage));
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        EXPECT_FALSE(IsDisabled(d, kCheckAll));
        EXPECT_EQ(summary, d.SummaryMarkup());
        EXPECT_EQ(FormatTableString(78), d.TotalMarkup()) << "the hint stays";
        SaveScreenshot(d.GetHwnd(), L"checklist_more_to_do");
        ClickElement(d, kCloseButton);
    });
    EXPECT_FALSE(FileExists(ini_));
    EXPECT_TRUE(::IsWindow(first.window));
    EXPECT_TRUE(::IsWindow(second.window));
}

// Enter presses the main button ("Optimize Now"); while the run works Enter does nothing more and
// Esc (or Alt+F4) is Stop; afterwards Enter is "Continue Optimize" and Esc closes.
TEST_F(WndOptDlgTest, EnterRunsEscStopsThenCloses) {
    ChildWindow first = StartChild(L"normal", L"QmoSpeedUp keys 1");
    ASSERT_TRUE(first.window);
    const auto records = RecordsFor({&first}, {first.window});
    ASSERT_EQ(1u, records.size());
    for (const WPARAM stopKey : {WPARAM{VK_ESCAPE}, WPARAM{VK_F4}}) {
        SCOPED_TRACE(stopKey == VK_F4 ? "Alt+F4" : "Esc");
        services_.trim = std::make_shared<FakeTrimSystem>();  // held afresh
        services_.trim->holdAt = 1;
        auto dialog = MakeDialog(records);
        RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
            HWND window = d.GetHwnd();
            PressKey(window, VK_RETURN);
            ASSERT_TRUE(services_.trim->WaitUntilHeld());
            EXPECT_TRUE(d.IsWorking());
            PressKey(window, VK_RETURN);
            PressKey(window, VK_SPACE);
            EXPECT_EQ(kCheckOn, d.Rows()[RowOf(d, first.window)].checkState) << "the list is fixed while it runs";
            PressKey(window, stopKey);
            EXPECT_TRUE(d.IsCancelRequested());
            EXPECT_FALSE(d.IsEnding()) << "Stop, not close";
            services_.trim->Release();
            ASSERT_TRUE(WaitForRunEnd(d));
            EXPECT_EQ(L"Continue Optimize", d.MainButtonCaption());
            PressKey(window, VK_ESCAPE);
            EXPECT_TRUE(d.IsEnding());
        });
        EXPECT_TRUE(::IsWindow(first.window));
    }
}

// Two runs in one dialog freeing 100 MB (the trim) and 50 MB (memory that rose while a window
// closed): 150 MB more in FreeSize, LastFreeSize the dialog's 150 MB.
TEST_F(WndOptDlgTest, TwoRunsAddUp) {
    ChildWindow window = StartChild(L"normal", L"QmoSpeedUp two runs");
    ASSERT_TRUE(window.window);
    const auto records = RecordsFor({&window}, {window.window});
    ASSERT_EQ(1u, records.size());
    TempFolder::WriteBytes(ini_, "[FreeMem]\r\nFreeSize=1000\r\nLastFreeSize=7\r\n");
    services_.trim->processCount = 4;
    services_.trim->freedPerProcess = 25 * kMB;
    // Run 1 reads memory four times (before, the trim's two, after); run 2's second reading is 50 MB up.
    services_.trim->MoveAtReading(6, static_cast<int64_t>(50 * kMB));

    auto dialog = MakeDialog(records);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        const int row = RowOf(d, window.window);
        ClickCheckImage(d, row);
        ASSERT_EQ(kCheckOff, d.Rows()[row].checkState);
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitForRunEnd(d));
        EXPECT_EQ(std::to_wstring(1000 + 100 * kMB), IniValue(ini_, L"FreeMem", L"FreeSize"));
        EXPECT_EQ(std::to_wstring(100 * kMB), IniValue(ini_, L"FreeMem", L"LastFreeSize"));
        // One row left: the text's form for one.
        EXPECT_EQ(L"<b><c color=\"EC3535\">1</c></b> item left, <b><c color=\"2DCA09\">100.00MB</c></b> freed so far",
                  d.SummaryMarkup());
        // A row is left but none is checked: nothing is left to run, and the button leads out.
        EXPECT_EQ(L"Done", d.MainButtonCaption());
        EXPECT_EQ(L"Done", ElementText(d, kMainButton));
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        EXPECT_EQ(1, SubImage(d, kStatusImage));
        SaveScreenshot(d.GetHwnd(), L"checklist_done");

        // Checking the row again makes it a run again.
        ClickCheckImage(d, row);
        ASSERT_EQ(kCheckOn, d.Rows()[row].checkState);
        EXPECT_EQ(L"Continue Optimize", d.MainButtonCaption());
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        ClickCheckImage(d, row);
        EXPECT_EQ(L"Done", d.MainButtonCaption());
        ClickCheckImage(d, row);
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitForRunEnd(d));
        EXPECT_EQ(kStatusClosed, d.Rows()[row].rowStatus);
        EXPECT_EQ(150 * kMB, d.SessionTotal());
        EXPECT_EQ(FormatTableString(65, {L"150.00MB"}), d.SummaryMarkup());
        std::wstring total;
        FormatByteSize(1000 + 150 * kMB, total);
        EXPECT_EQ(FormatTableString(64, {total}), d.TotalMarkup());
        EXPECT_EQ(L"Exit", d.MainButtonCaption());
        ClickElement(d, kCloseButton);
    });
    EXPECT_EQ(1, services_.trim->enumerations.load());
    EXPECT_EQ(std::to_wstring(1000 + 150 * kMB), IniValue(ini_, L"FreeMem", L"FreeSize"));
    EXPECT_EQ(std::to_wstring(150 * kMB), IniValue(ini_, L"FreeMem", L"LastFreeSize"));
}

// Without the memory row no trim runs; what is recorded is the rise of available memory over the
// run, or nothing when it fell (and then LastFreeSize stays as it was).
TEST_F(WndOptDlgTest, UncheckedMemoryRowRecordsOnlyTheRise) {
    const struct {
        int64_t move;
        uint64_t recorded;
        const wchar_t* lastFreeSize;
    } cases[] = {
        {static_cast<int64_t>(7 * kMB), 7 * kMB, L"7340032"},
        {-static_cast<int64_t>(5 * kMB), 0, L"33"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        ChildWindow window = StartChild(L"normal", L"QmoSpeedUp rise " + std::to_wstring(++number));
        ASSERT_TRUE(window.window);
        const auto records = RecordsFor({&window}, {window.window});
        ASSERT_EQ(1u, records.size());
        TempFolder::WriteBytes(ini_, "[FreeMem]\r\nFreeSize=1000\r\nLastFreeSize=33\r\n");
        services_.trim = std::make_shared<FakeTrimSystem>();
        services_.trim->freedPerProcess = 100 * kMB;
        services_.trim->MoveAtReading(2, c.move);

        auto dialog = MakeDialog(records);
        RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
            ClickCheckImage(d, RowOfMemory(d));
            ClickElement(d, kMainButton);
            ASSERT_TRUE(WaitForRunEnd(d));
            EXPECT_EQ(kStatusClosed, d.Rows()[RowOf(d, window.window)].rowStatus);
            ClickElement(d, kCloseButton);
        });
        EXPECT_EQ(0, services_.trim->enumerations.load());
        EXPECT_EQ(std::to_wstring(1000 + c.recorded), IniValue(ini_, L"FreeMem", L"FreeSize"));
        EXPECT_EQ(c.lastFreeSize, IniValue(ini_, L"FreeMem", L"LastFreeSize"));
        EXPECT_TRUE(window.child->WaitForExit(kWaitMs));
    }
}

// ---------------------------------------------------------------------------------------------
// Closing while the worker runs

// Closed while the trim is held: the dialog goes at once; its object waits for the worker, which
// stops the trim after the process it is at, closes no window and records nothing.
TEST_F(WndOptDlgTest, ClosingDuringASlowTrim) {
    ChildWindow window = StartChild(L"normal", L"QmoSpeedUp close during trim");
    ASSERT_TRUE(window.window);
    const auto records = RecordsFor({&window}, {window.window});
    ASSERT_EQ(1u, records.size());
    services_.trim->holdAt = 2;
    services_.trim->processCount = 50;

    auto dialog = MakeDialog(records);
    HWND dialogWindow = nullptr;
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        dialogWindow = d.GetHwnd();
        ClickElement(d, kMainButton);
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        // The worker is held; the dialog repaints and its animation goes on.
        const int frame = d.AnimationFrame();
        EXPECT_TRUE(WaitUntil([&] { return d.AnimationFrame() != frame; }));
        ClickElement(d, kCloseButton);
        EXPECT_TRUE(d.IsEnding());
        EXPECT_TRUE(d.IsCancelRequested());
    });
    EXPECT_FALSE(::IsWindow(dialogWindow));
    EXPECT_EQ(1, RunningSpeedUpWorkers());

    // The object waits for its worker, handling messages meanwhile: the release comes from a
    // timer of this thread, which only fires because the wait keeps the messages flowing.
    static FakeTrimSystem* toRelease = nullptr;
    struct Releaser {
        static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(nullptr, id);
            if (toRelease) toRelease->Release();
        }
    };
    toRelease = services_.trim.get();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &Releaser::Fire);
    dialog.reset();
    ::KillTimer(nullptr, timer);
    toRelease = nullptr;
    EXPECT_EQ(0, RunningSpeedUpWorkers());
    // The trim stopped after the process it was at: a closed dialog does not wait for the rest.
    EXPECT_EQ(2, services_.trim->emptied.load());
    EXPECT_FALSE(FileExists(ini_));
    EXPECT_TRUE(::IsWindow(window.window));
    EXPECT_TRUE(window.child->Running());
}

// Closed while a window takes its time to close: the worker leaves its wait, the next window is
// never asked to close, and nothing is recorded. The wait is made long enough (and the window
// slow enough) that the close surely comes during it.
TEST_F(WndOptDlgTest, ClosingWhileAWindowTakesItsTimeToClose) {
    const std::wstring eventName = base::FormatW(L"Local\\QmoSlowCloseAsked-%lu", ::GetCurrentProcessId());
    base::UniqueHandle asked(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(asked);
    ChildWindow slow;
    slow.child = std::make_unique<RunningChild>(HelperPath(L"slow_close_window.exe"),
                                                L"\"QmoSpeedUp slow\" 100000 120000 " + eventName);
    slow.window = WaitForWindow(kSlowClass, L"QmoSpeedUp slow");
    ChildWindow next = StartChild(L"normal", L"QmoSpeedUp after slow");
    ASSERT_TRUE(slow.window && next.window);

    // The slow window is listed first: its process is first in the lookup, its window unused.
    std::vector<CWindowRecord> records = RecordsFor({&next}, {next.window});
    ASSERT_EQ(1u, records.size());
    CWindowRecord slowRecord = records[0];
    slowRecord.window = slow.window;
    slowRecord.title = L"QmoSpeedUp slow";
    slowRecord.processId = static_cast<int32_t>(slow.Id());
    records.insert(records.begin(), slowRecord);

    auto dialog = std::make_unique<CVireoWndOptdlg>(ini_, [&] {
        SpeedUpServices services = services_.Make();
        services.closeWaitSteps = static_cast<int>(kWaitMs / kCloseWaitStepMs);
        return services;
    }());
    dialog->BuildRows(records);
    ASSERT_TRUE(dialog->LoadLayerResource(kLayoutId));
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        ASSERT_EQ(RowOf(d, slow.window) + 1, RowOf(d, next.window));
        ClickCheckImage(d, RowOfMemory(d));
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitUntil([&] { return ::WaitForSingleObject(asked.Get(), 0) == WAIT_OBJECT_0; }));
        EXPECT_TRUE(d.IsWorking());
        ClickElement(d, kCloseButton);
        EXPECT_TRUE(d.IsEnding());
    });
    dialog.reset();
    EXPECT_EQ(0, RunningSpeedUpWorkers());
    EXPECT_FALSE(FileExists(ini_));
    EXPECT_TRUE(::IsWindow(next.window));
    EXPECT_TRUE(next.child->Running());
    // The slow window was asked once and is still taking its time.
    EXPECT_TRUE(::IsWindow(slow.window));
}


// Stop during a window's wait: nothing failed, so the row is ready to be run again (checked, "Ready
// to Close"), and the dialog offers to continue.
TEST_F(WndOptDlgTest, StopDuringAWindowsWaitLeavesItsRowReady) {
    const std::wstring eventName = base::FormatW(L"Local\\QmoSlowCloseStop-%lu", ::GetCurrentProcessId());
    base::UniqueHandle asked(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(asked);
    ChildWindow slow;
    slow.child = std::make_unique<RunningChild>(HelperPath(L"slow_close_window.exe"),
                                                L"\"QmoSpeedUp slow stop\" 100000 120000 " + eventName);
    slow.window = WaitForWindow(kSlowClass, L"QmoSpeedUp slow stop");
    ChildWindow anchor = StartChild(L"normal", L"QmoSpeedUp slow stop anchor");
    ASSERT_TRUE(slow.window && anchor.window);
    std::vector<CWindowRecord> records = RecordsFor({&anchor}, {anchor.window});
    ASSERT_EQ(1u, records.size());
    CWindowRecord slowRecord = records[0];
    slowRecord.window = slow.window;
    slowRecord.title = L"QmoSpeedUp slow stop";
    slowRecord.processId = static_cast<int32_t>(slow.Id());
    records = {slowRecord};

    auto dialog = std::make_unique<CVireoWndOptdlg>(ini_, [&] {
        SpeedUpServices services = services_.Make();
        services.closeWaitSteps = static_cast<int>(kWaitMs / kCloseWaitStepMs);
        return services;
    }());
    dialog->BuildRows(records);
    ASSERT_TRUE(dialog->LoadLayerResource(kLayoutId));
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        const int row = RowOf(d, slow.window);
        ASSERT_GT(row, 0);
        ClickCheckImage(d, RowOfMemory(d));
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitUntil([&] { return ::WaitForSingleObject(asked.Get(), 0) == WAIT_OBJECT_0; }));
        ClickElement(d, kStopLink);
        ASSERT_TRUE(WaitForRunEnd(d));
        EXPECT_EQ(kStatusReadyToClose, d.Rows()[row].rowStatus);
        EXPECT_EQ(kCheckOn, d.Rows()[row].checkState);
        EXPECT_EQ(L"Continue Optimize", d.MainButtonCaption());
        EXPECT_FALSE(IsDisabled(d, kMainButton));
        ClickElement(d, kCloseButton);
    });
    dialog.reset();
    EXPECT_TRUE(::IsWindow(slow.window));
}

// The handle and the id of a row were taken when the checklist was made. A row whose window has
// gone, or whose window now belongs to another process than the row names, is marked gone (not
// failed) and nothing is done to it: no WM_CLOSE, no process ended.
TEST_F(WndOptDlgTest, RowsWhoseWindowOrProcessChangedAreGoneAndActOnNothing) {
    ChildWindow leaves = StartChild(L"normal", L"QmoSpeedUp leaves");
    ChildWindow shown = StartChild(L"noclose", L"QmoSpeedUp other window");
    ChildWindow bystander = StartChild(L"normal", L"QmoSpeedUp bystander");
    ASSERT_TRUE(leaves.window && shown.window && bystander.window);
    std::vector<CWindowRecord> records = RecordsFor({&leaves, &shown, &bystander}, {leaves.window});
    ASSERT_EQ(3u, records.size());
    std::vector<CWindowRecord> offered;
    for (CWindowRecord record : records) {
        if (record.window == leaves.window) offered.push_back(record);
        if (record.window == shown.window) {
            // A frozen row whose id now names the bystander's process.
            record.state = WindowState::Frozen;
            record.processId = static_cast<int32_t>(bystander.Id());
            offered.push_back(record);
        }
    }
    ASSERT_EQ(2u, offered.size());

    auto dialog = MakeDialog(offered);
    leaves.child->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(leaves.window); }));
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        ClickCheckImage(d, RowOfMemory(d));
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitForRunEnd(d));
        for (HWND window : {leaves.window, shown.window}) {
            const int row = RowOf(d, window);
            ASSERT_GT(row, 0);
            EXPECT_EQ(kStatusGone, d.Rows()[row].rowStatus);
            EXPECT_EQ(kCheckDone, d.Rows()[row].checkState);
        }
        d.List().RedrawRow(RowOf(d, shown.window), true);
        const CUxWindow* status = d.List().GetTemplate().FindChildById(kRowWindowStatus);
        ASSERT_NE(nullptr, status);
        EXPECT_EQ(L"Already Closed", status->GetInnerText());
        EXPECT_EQ(L"Done", d.MainButtonCaption()) << "only the unchecked memory row is left";
        ClickElement(d, kCloseButton);
    });
    EXPECT_TRUE(bystander.child->Running()) << "the process the id now names was not ended";
    EXPECT_TRUE(shown.child->Running());
    EXPECT_TRUE(::IsWindow(shown.window));
}

// "Done" ends the dialog.
TEST_F(WndOptDlgTest, DoneEndsTheDialog) {
    ChildWindow window = StartChild(L"normal", L"QmoSpeedUp done");
    ASSERT_TRUE(window.window);
    const auto records = RecordsFor({&window}, {window.window});
    ASSERT_EQ(1u, records.size());
    auto dialog = MakeDialog(records);
    RunModalWith<CVireoWndOptdlg>(*dialog, [&](CVireoWndOptdlg& d) {
        ClickCheckImage(d, RowOf(d, window.window));
        ClickElement(d, kMainButton);
        ASSERT_TRUE(WaitForRunEnd(d));
        ASSERT_EQ(L"Done", d.MainButtonCaption());
        ClickElement(d, kMainButton);
        EXPECT_TRUE(d.IsEnding());
        EXPECT_FALSE(d.IsWorking());
    });
    EXPECT_TRUE(::IsWindow(window.window));
}

}  // namespace
