// ZMainDlg as a real window: its size and processes, the first sort and the header clicks, "Hide
// System Programs", the tabs and their timers, the summary, the buttons and links, a second
// start's requests, the quit event (also while a menu or a question is open) and the system
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <atomic>
#include <thread>

#include "app/single_instance.h"
#include "main_dlg_test_support.h"
#include "mainwnd/product_page.h"
#include "mainwnd/sort_rules.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin_pool.h"

namespace {

using namespace mainwnd_test;

class MainDlg : public MainDlgFixture {
protected:
    CUxImageWnd* Arrow() { return dynamic_cast<CUxImageWnd*>(dialog->FindElement(ZMainDlg::kSortArrow)); }

    // The arrow's left and right in its band, as the layout's "pos" put them.
    std::pair<int, int> ArrowSpan() {
        CUxImageWnd* arrow = Arrow();
        const RECT band = arrow->GetParent()->GetRect();
        return {arrow->GetRect().left - band.left, arrow->GetRect().left - band.left + 12};
    }

    // The shown ids as the fake system's CPU figures order them, largest first (the idle process
    // has the rest of the processors' time and comes first).
    static std::vector<int32_t> CpuDescending() { return {0, 1001, 1017, 1009, 1005, 1013, 4}; }
    static std::vector<int32_t> Reversed(std::vector<int32_t> ids) {
        std::reverse(ids.begin(), ids.end());
        return ids;
    }

    // The steps of a modal run: the actions, then idle ticks for a generous bound, then a last step
    // that ends the run with 99 (the test then fails instead of hanging).
    std::vector<std::function<void()>> Steps(std::vector<std::function<void()>> actions, int idleTicks = 60) {
        for (int i = 0; i < idleTicks; ++i) actions.push_back([] {});
        actions.push_back([this] {
            ::EndMenu();
            dialog->EndModal(99);
        });
        return actions;
    }

    // A real click on the "Close" link of a row of the process list.
    void ClickCloseLinkOfRow(int row) {
        RECT rect{};
        ASSERT_NE(LB_ERR,
                  ::SendMessageW(ProcessList().GetHwnd(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
        const int x = 715;
        const int y = rect.top + 29;
        HWND list = ProcessList().GetHwnd();
        dialog_test::Mouse(list, WM_MOUSEMOVE, x, y, 0, false);
        dialog_test::Mouse(list, WM_LBUTTONDOWN, x, y, MK_LBUTTON, false);
        dialog_test::Mouse(list, WM_LBUTTONUP, x, y, 0, false);
        Pump(30);
    }

    void SetQuitEvent() {
        base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, services.quitEventName.c_str()));
        ASSERT_TRUE(event.IsValid());
        ::SetEvent(event.Get());
    }
};

TEST_F(MainDlg, OpensAt800By570WithTheRunningProcesses) {
    services.perfSource = nullptr;  // the system's own processes
    Open();
    const SIZE client = dialog_test::ClientSize(dialog->GetHwnd());
    EXPECT_EQ(800, client.cx);
    EXPECT_EQ(570, client.cy);
    wchar_t title[64] = {};
    ::GetWindowTextW(dialog->GetHwnd(), title, 64);
    EXPECT_STREQ(L"Quillon Memory Optimizer", title);

    ASSERT_TRUE(WaitUntil([&] { return ShownIndexOf(static_cast<int32_t>(::GetCurrentProcessId())) >= 0; }))
        << "this test program is among the rows";
    EXPECT_EQ(static_cast<int>(Processes().ShownRows().size()), ProcessList().GetItemCount());
    EXPECT_TRUE(::IsWindowVisible(ProcessList().GetHwnd()));
    RECT list{};
    ::GetWindowRect(ProcessList().GetHwnd(), &list);
    EXPECT_GT(list.bottom - list.top, 250) << "the list fills the page";
}

TEST_F(MainDlg, DataSourceWithoutRecordsGivesAnEmptyListAndKeepsTheFigures) {
    // Every query fails, as when the performance data cannot be read at all.
    services.perfSource = [] { return std::make_unique<CPerfRecordedSource>(); };
    Open();
    ASSERT_TRUE(
        WaitUntil([&] { return dialog->GetCollector().GetLastSample().result != PerfSampleResult::kNotTaken; }));
    EXPECT_TRUE(dialog->GetProcessRecords().empty());
    EXPECT_EQ(0, ProcessList().GetItemCount());
    EXPECT_TRUE(dialog->FindElement(ZMainDlg::kProgramCountText)->GetInnerText().empty()) << "left as it was";
    EXPECT_EQ(L"Disk I/O: 0/s", dialog->FindElement(ZMainDlg::kDiskIoText)->GetInnerText());
    // Clicks on the empty list and its headers are harmless.
    ClickElement(ZMainDlg::kCpuHeader);
    ClickElement(ZMainDlg::kHideSystemCheck);
    EXPECT_EQ(0, ProcessList().GetItemCount());
}

TEST_F(MainDlg, RunModeCpuStartsDescendingWithTheArrowAtTheCpuColumn) {
    Open(2);
    EXPECT_EQ(2, dialog->GetSortColumn());
    EXPECT_EQ((SortDirections{kSortNone, kSortNone, kSortDescending, kSortNone, kSortNone}),
              dialog->GetSortDirections());
    ASSERT_NE(nullptr, Arrow());
    EXPECT_TRUE(Arrow()->IsVisible(true));
    EXPECT_EQ(std::make_pair(458, 470), ArrowSpan());
    EXPECT_EQ(1, Arrow()->GetSubImage());
    // Figures need two samples: the list shows the CPU order from its first rebuild with rates.
    EXPECT_TRUE(WaitUntil([&] { return ShownIds() == CpuDescending(); }));
}

TEST_F(MainDlg, HeaderClicksCycleTheDirectionAndANewColumnStartsAscending) {
    Open(2);
    ASSERT_TRUE(WaitUntil([&] { return ShownIds() == CpuDescending(); }));

    ClickElement(ZMainDlg::kCpuHeader);
    EXPECT_EQ(kSortAscending, dialog->GetSortDirections()[2]);
    EXPECT_EQ(0, Arrow()->GetSubImage());
    EXPECT_EQ(Reversed(CpuDescending()), ShownIds()) << "the list shows the new order at once";

    ClickElement(ZMainDlg::kCpuHeader);
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[2]);
    EXPECT_EQ(1, Arrow()->GetSubImage());
    EXPECT_EQ(CpuDescending(), ShownIds());

    ClickElement(ZMainDlg::kMemoryHeader);
    EXPECT_EQ(3, dialog->GetSortColumn());
    EXPECT_EQ((SortDirections{kSortNone, kSortNone, kSortNone, kSortAscending, kSortNone}),
              dialog->GetSortDirections());
    EXPECT_EQ(std::make_pair(558, 570), ArrowSpan());
    EXPECT_EQ(0, Arrow()->GetSubImage());
    EXPECT_EQ((std::vector<int32_t>{0, 4, 1009, 1001, 1013, 1017, 1005}), ShownIds());

    // The arrow reverses the current column.
    ClickElement(ZMainDlg::kSortArrow);
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[3]);
    EXPECT_EQ((std::vector<int32_t>{1005, 1017, 1013, 1001, 1009, 4, 0}), ShownIds());

    ClickElement(ZMainDlg::kNameHeader);
    EXPECT_EQ(std::make_pair(258, 270), ArrowSpan());
    // By the names the rows show, without regard to case: 1001's existing file is "program.exe",
    // id 0 shows "System Idle".
    EXPECT_EQ((std::vector<int32_t>{1005, 1009, 1013, 1017, 1001, 4, 0}), ShownIds())
        << "bravo ... echo, program.exe, System, System Idle";
}

TEST_F(MainDlg, HideSystemProgramsRemovesTheIdleAndSystemProcessesUntilUnchecked) {
    Open();
    ASSERT_NE(-1, ShownIndexOf(0));
    ASSERT_NE(-1, ShownIndexOf(4));

    ClickElement(ZMainDlg::kHideSystemCheck);
    EXPECT_TRUE(dialog->IsHidingSystemPrograms());
    EXPECT_EQ(-1, ShownIndexOf(0));
    EXPECT_EQ(-1, ShownIndexOf(4));
    EXPECT_EQ(5u, Processes().ShownRows().size());
    ASSERT_TRUE(WaitForSamples(2));
    EXPECT_EQ(-1, ShownIndexOf(4)) << "later refreshes keep them out";

    ClickElement(ZMainDlg::kHideSystemCheck);
    EXPECT_FALSE(dialog->IsHidingSystemPrograms());
    EXPECT_TRUE(WaitUntil([&] { return ShownIndexOf(0) != -1 && ShownIndexOf(4) != -1; }));
}

// The running programs figure counts what the list shows and says how many are hidden; with
// nothing hidden it is the plain count again.
TEST_F(MainDlg, RunningProgramsFigureSaysHowManyAreShownAndHidden) {
    Open();
    const auto figure = [&] { return dialog->FindElement(ZMainDlg::kProgramCountText)->GetInnerText(); };
    const std::wstring all = FormatTableString(512, {L"7"});
    EXPECT_TRUE(WaitUntil([&] { return figure() == all; })) << base::WideToUtf8(figure());

    ClickElement(ZMainDlg::kHideSystemCheck);
    EXPECT_EQ(2, dialog->GetHiddenProcessCount());
    const std::wstring shown = FormatTableString(650, {L"5", L"2"});
    EXPECT_EQ(L"Running Programs: 5 shown, 2 hidden", shown);
    EXPECT_TRUE(WaitUntil([&] { return figure() == shown; })) << base::WideToUtf8(figure());

    ClickElement(ZMainDlg::kHideSystemCheck);
    EXPECT_TRUE(WaitUntil([&] { return figure() == all; })) << base::WideToUtf8(figure());
    EXPECT_EQ(0, dialog->GetHiddenProcessCount());
}

// Without any other window the "Opened Windows" tab still opens: its list is empty and a line says
// there is nothing to close.
TEST_F(MainDlg, OpenedWindowsTabWithoutWindowsShowsThatThereIsNothingToClose) {
    Open();
    ASSERT_TRUE(dialog->OpenedWindows().empty());
    CUxWindow* link = dialog->FindElement(ZMainDlg::kWindowsTabLink);
    ASSERT_NE(nullptr, link);
    EXPECT_FALSE(link->IsDisabled(false));

    ClickElement(ZMainDlg::kWindowsTabLink);
    EXPECT_EQ(1, dialog->GetShownTab());
    EXPECT_TRUE(dialog->IsElementVisible(ZMainDlg::kWindowsList, true));
    EXPECT_TRUE(dialog->IsElementVisible(ZMainDlg::kNoWindowsLine, true));
    EXPECT_EQ(FormatTableString(651), dialog->FindElement(ZMainDlg::kNoWindowsLine)->GetInnerText());
    EXPECT_FALSE(dialog->IsElementVisible(ZWindowListView::kControlId, false));

    // A window appears: the list replaces the line.
    const auto window = ShowOtherWindow(UniqueName(L"opened"));
    ASSERT_TRUE(WaitUntil([&] { return dialog->OpenedWindows().size() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return dialog->IsElementVisible(ZWindowListView::kControlId, true); }));
    EXPECT_FALSE(dialog->IsElementVisible(ZMainDlg::kNoWindowsLine, true));
}

TEST_F(MainDlg, OpenedWindowsTabStopsTheListRebuildWhileSamplingGoesOn) {
    // The "Opened Windows" link works only while there is an opened window: one of another program.
    const auto window = ShowOtherWindow(UniqueName(L"opened"));
    Open();
    ASSERT_TRUE(WaitUntil([&] { return dialog->OpenedWindows().size() == 1; }));
    ClickElement(ZMainDlg::kWindowsTabLink);
    EXPECT_EQ(1, dialog->GetShownTab());
    EXPECT_FALSE(dialog->IsElementVisible(ZMainDlg::kProgramsList));
    EXPECT_TRUE(dialog->IsElementVisible(ZMainDlg::kWindowsList));
    EXPECT_FALSE(::IsWindowVisible(ProcessList().GetHwnd()));

    // A new process: sampled every second, but not shown while the other tab is up (the list
    // would have been rebuilt twice in the time of five samples).
    system->processes.push_back({1020, L"foxtrot.exe", 100000, 1 << 20, 0, 2, L""});
    ASSERT_TRUE(WaitForSamples(5));
    EXPECT_EQ(1u, dialog->GetProcessRecords().count(1020)) << "sampling goes on";
    EXPECT_EQ(-1, ShownIndexOf(1020)) << "the process list is not rebuilt";

    ClickElement(ZMainDlg::kProgramsTabLink);
    EXPECT_EQ(0, dialog->GetShownTab());
    EXPECT_TRUE(::IsWindowVisible(ProcessList().GetHwnd()));
    EXPECT_NE(-1, ShownIndexOf(1020)) << "switching back shows the current processes";
    system->processes.push_back({1024, L"golf.exe", 100000, 1 << 20, 0, 2, L""});
    EXPECT_TRUE(WaitUntil([&] { return ShownIndexOf(1024) != -1; })) << "the three-second rebuild runs again";
}

// The opened windows' list is made once the first paint is over (it is on the other tab), after
// the layout: it then sits in its element's place, hidden until its tab shows, and shows the
// windows there are.
TEST_F(MainDlg, TheWindowListMadeAfterTheFirstPaintTakesItsElementsPlace) {
    const auto window = ShowOtherWindow(UniqueName(L"opened"));
    Open();
    HWND list = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        list = dialog->GetWindowView().List().GetHwnd();
        return list != nullptr;
    }));
    ASSERT_TRUE(WaitUntil([&] { return dialog->OpenedWindows().size() == 1; }));
    EXPECT_FALSE(::IsWindowVisible(list));
    const CUxWindow* place = dialog->FindElement(ZWindowListView::kControlId);
    ASSERT_NE(nullptr, place);
    const auto listPlace = [&] {
        RECT rect{};
        ::GetWindowRect(list, &rect);
        ::MapWindowPoints(nullptr, View(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    RECT rect = listPlace();
    EXPECT_TRUE(::EqualRect(&place->GetRect(), &rect))
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    EXPECT_GT(rect.bottom - rect.top, 0);

    ClickElement(ZMainDlg::kWindowsTabLink);
    EXPECT_TRUE(::IsWindowVisible(list));
    EXPECT_EQ(1, dialog->GetWindowView().List().GetItemCount());
    rect = listPlace();
    EXPECT_TRUE(::EqualRect(&place->GetRect(), &rect));
}

TEST_F(MainDlg, SummaryTellsHowLongAgoTheLastSpeedUpRan) {
    const std::wstring ini = services.settingsPath;
    Open();
    EXPECT_EQ(UxString::Get(518), dialog->GetSummaryText()) << "no speed-up recorded";

    const int64_t freeTime = now;
    ASSERT_TRUE(::WritePrivateProfileStringW(L"FreeMem", L"LastFreeSize", L"1572864", ini.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"FreeMem", L"FreeTime", std::to_wstring(freeTime).c_str(), ini.c_str()));
    const struct {
        int64_t elapsed;
        std::wstring expected;
    } cases[] = {
        {600, FormatTableString(522, {L"1.5MB"})},
        {45 * 60, FormatTableCountString(521, 45, {L"45", L"1.5MB"})},
        {26 * 3600, FormatTableCountString(519, 1, {L"1", L"1.5MB"})},
    };
    for (const auto& c : cases) {
        now = freeTime + c.elapsed;
        dialog->UpdateOptimizeSummary();
        EXPECT_EQ(c.expected, dialog->GetSummaryText()) << c.elapsed;
    }
}

TEST_F(MainDlg, HeaderFiguresShowTheSamples) {
    Open();
    ASSERT_TRUE(WaitForSamples(2));
    const CUxWindow* count = dialog->FindElement(ZMainDlg::kProgramCountText);
    ASSERT_NE(nullptr, count);
    EXPECT_TRUE(WaitUntil([&] { return count->GetInnerText() == L"Running Programs: 7"; }))
        << base::WideToUtf8(count->GetInnerText());
    const CUxWindow* disk = dialog->FindElement(ZMainDlg::kDiskIoText);
    EXPECT_TRUE(WaitUntil([&] { return disk->GetInnerText() == L"Disk I/O: 22/s"; }))
        << base::WideToUtf8(disk->GetInnerText());
}

TEST_F(MainDlg, ButtonsAndLinksDoWhatTheySay) {
    Open();
    EXPECT_EQ(L"Minimize", dialog->FindElement(ZMainDlg::kMinimizeButton)->GetTip());
    EXPECT_EQ(UxString::Get(544), dialog->FindElement(ZMainDlg::kProgramsSpeedUpButton)->GetTip());
    ClickElement(ZMainDlg::kProgramsSpeedUpButton);
    EXPECT_EQ(1, speedUps);
    ClickElement(ZMainDlg::kWindowsTabLink);
    ClickElement(ZMainDlg::kWindowsSpeedUpButton);
    EXPECT_EQ(2, speedUps);
    ClickElement(ZMainDlg::kProgramsTabLink);

    ClickElement(ZMainDlg::kProductLink);
    ASSERT_EQ(1u, openedLinks.size());
    EXPECT_EQ(kProductPageAddress, openedLinks[0]);

    ClickElement(ZMainDlg::kMinimizeButton);
    EXPECT_TRUE(WaitUntil([&] { return ::IsIconic(dialog->GetHwnd()) != FALSE; }));
}

TEST_F(MainDlg, CloseButtonEndsTheRunWithZero) {
    dialog = std::make_unique<ZMainDlg>(3, services);
    dialog_test::TimedSteps steps(300,
                                  {[this] { ClickElement(ZMainDlg::kCloseButton); }, [this] { dialog->EndModal(99); }});
    EXPECT_EQ(0, dialog->RunModal());
}

TEST_F(MainDlg, SystemCloseEndsTheRunAndMaximiseIsIgnored) {
    dialog = std::make_unique<ZMainDlg>(3, services);
    SIZE afterMaximise{};
    dialog_test::TimedSteps steps(300, Steps({[&] {
                                                  ::SendMessageW(dialog->GetHwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                                                  afterMaximise = dialog_test::ClientSize(dialog->GetHwnd());
                                              },
                                              [&] { ::PostMessageW(dialog->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }}));
    EXPECT_EQ(0, dialog->RunModal());
    EXPECT_EQ(800, afterMaximise.cx);
    EXPECT_EQ(570, afterMaximise.cy);
}

TEST_F(MainDlg, QuitEventEndsTheRunWithZeroOnlyWhileTheWindowShows) {
    dialog = std::make_unique<ZMainDlg>(3, services);
    bool stillRunningWhileHidden = false;
    dialog_test::TimedSteps steps(700, Steps({[&] {
                                                  ::ShowWindow(dialog->GetHwnd(), SW_HIDE);
                                                  SetQuitEvent();
                                              },
                                              [] {}, [] {},  // half-second ticks pass while hidden
                                              [&] {
                                                  stillRunningWhileHidden = !dialog->IsEnding();
                                                  ::ShowWindow(dialog->GetHwnd(), SW_SHOWNOACTIVATE);
                                              }}));
    EXPECT_EQ(0, dialog->RunModal());
    EXPECT_TRUE(stillRunningWhileHidden);
}

TEST_F(MainDlg, QuitEventClosesAnOpenMenuAndEndsTheRun) {
    services.trackMenu = nullptr;  // the real TrackPopupMenu
    dialog = std::make_unique<ZMainDlg>(3, services);
    bool menuWasOpen = false;
    dialog_test::TimedSteps steps(
        500, Steps({[&] {
                        RECT row{};
                        ASSERT_NE(LB_ERR, ::SendMessageW(ProcessList().GetHwnd(), LB_GETITEMRECT, 1,
                                                         reinterpret_cast<LPARAM>(&row)));
                        const POINT p{200, (row.top + row.bottom) / 2};
                        dialog_test::Mouse(ProcessList().GetHwnd(), WM_MOUSEMOVE, p.x, p.y, 0, false);
                        dialog_test::Mouse(ProcessList().GetHwnd(), WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON, false);
                        dialog_test::Mouse(ProcessList().GetHwnd(), WM_RBUTTONUP, p.x, p.y, 0, false);
                    },
                    [&] {
                        menuWasOpen = dialog->InModalRun();
                        SetQuitEvent();
                    }}));
    EXPECT_EQ(0, dialog->RunModal());
    EXPECT_TRUE(menuWasOpen) << "the right click opened the process menu";
    EXPECT_FALSE(dialog->InModalRun());
}

// The row's menu is the skinned one (every item drawn by the skin, the entries a row cannot take
// greyed), chosen from the keyboard, and its command reaches the window as from a plain menu.
TEST_F(MainDlg, ProcessMenuIsSkinnedAndItsCommandArrives) {
    services.trackMenu = nullptr;  // the real menu
    Open();
    const int row = ShownIndexOf(1005);  // bravo: its file is not there
    ASSERT_GE(row, 0);
    RECT rect{};
    ASSERT_NE(LB_ERR,
              ::SendMessageW(ProcessList().GetHwnd(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
    int ownerDrawn = -1;
    std::vector<bool> greyed;
    const auto key = [](WPARAM vk) {
        return [vk] {
            if (HWND menu = ::FindWindowW(L"#32768", nullptr)) ::PostMessageW(menu, WM_KEYDOWN, vk, 1);
        };
    };
    dialog_test::TimedSteps steps(
        150, Steps({[&] {
                        HWND window = ::FindWindowW(L"#32768", nullptr);
                        if (window == nullptr) return;
                        HMENU shown = reinterpret_cast<HMENU>(::SendMessageW(window, 0x01E1 /* MN_GETHMENU */, 0, 0));
                        ownerDrawn = 0;
                        for (int i = 0; shown && i < ::GetMenuItemCount(shown); ++i) {
                            MENUITEMINFOW info{};
                            info.cbSize = sizeof(info);
                            info.fMask = MIIM_FTYPE | MIIM_STATE;
                            ::GetMenuItemInfoW(shown, static_cast<UINT>(i), TRUE, &info);
                            if (info.fType & MFT_OWNERDRAW) ++ownerDrawn;
                            greyed.push_back((info.fState & MFS_GRAYED) != 0);
                        }
                    },
                    key(VK_DOWN), key(VK_RETURN), [] { ::EndMenu(); }, [] { ::EndMenu(); }}));
    const POINT p{300, (rect.top + rect.bottom) / 2};
    dialog_test::Mouse(ProcessList().GetHwnd(), WM_MOUSEMOVE, p.x, p.y);
    dialog_test::Mouse(ProcessList().GetHwnd(), WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    dialog_test::Mouse(ProcessList().GetHwnd(), WM_RBUTTONUP, p.x, p.y);
    EXPECT_TRUE(WaitUntil([&] { return !prompt.questions.empty(); })) << "Close Program was chosen";
    EXPECT_EQ(3, ownerDrawn);
    EXPECT_EQ((std::vector<bool>{false, true, true}), greyed) << "no folder or properties without a file";
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(12, {UxOutsideText(L"bravo")}), prompt.questions[0].text);
    EXPECT_FALSE(dialog->InModalRun());
}

TEST_F(MainDlg, QuitEventDuringAQuestionEndsTheRunWhenItIsAnswered) {
    dialog = std::make_unique<ZMainDlg>(3, services);
    bool endedDuringQuestion = false;
    bool runHeldDuringQuestion = false;
    prompt.during = [&] {
        SetQuitEvent();
        endedDuringQuestion = WaitUntil([&] { return dialog->IsEnding(); });
        runHeldDuringQuestion = ::IsWindow(dialog->GetHwnd()) && ::IsWindowVisible(dialog->GetHwnd());
    };
    dialog_test::TimedSteps steps(500, Steps({[&] { ClickCloseLinkOfRow(0); }}, 120));
    EXPECT_EQ(0, dialog->RunModal());
    EXPECT_EQ(1u, prompt.questions.size());
    EXPECT_TRUE(endedDuringQuestion) << "the quit event was taken while the question was open";
    EXPECT_TRUE(runHeldDuringQuestion) << "and the window stayed until the answer";
}

TEST_F(MainDlg, SecondStartRequestDuringAQuestionRunsWhenItIsAnswered) {
    Open(3);
    int columnDuringQuestion = -1;
    prompt.during = [&] {
        ::PostMessageW(dialog->GetHwnd(), kMsgActivate, kForwardSortByCpu, 0);
        Pump(300);
        columnDuringQuestion = dialog->GetSortColumn();
    };
    ClickCloseLinkOfRow(0);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(3, columnDuringQuestion) << "nothing changes under an open question";
    EXPECT_TRUE(WaitUntil([&] { return dialog->GetSortColumn() == 2; })) << "the request runs once it is answered";
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[2]);
}

TEST_F(MainDlg, SecondStartRequestsSortOrStartTheSpeedUp) {
    Open(3);
    ::ShowWindow(dialog->GetHwnd(), SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(dialog->GetHwnd()));
    ::SendMessageW(dialog->GetHwnd(), kMsgActivate, 0, 0);
    EXPECT_FALSE(::IsIconic(dialog->GetHwnd())) << "restored";
    EXPECT_EQ(3, dialog->GetSortColumn());
    EXPECT_EQ(0, speedUps);

    ::SendMessageW(dialog->GetHwnd(), kMsgActivate, kForwardSortByCpu, 0);
    EXPECT_EQ(2, dialog->GetSortColumn());
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[2]);
    EXPECT_EQ(std::make_pair(458, 470), ArrowSpan());
    // Once more: still descending (the request does not toggle).
    ::SendMessageW(dialog->GetHwnd(), kMsgActivate, kForwardSortByCpu, 0);
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[2]);

    ::SendMessageW(dialog->GetHwnd(), kMsgActivate, kForwardSortByMemory, 0);
    EXPECT_EQ(3, dialog->GetSortColumn());
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[3]);

    ::SendMessageW(dialog->GetHwnd(), kMsgActivate, kForwardSpeedUp, 0);
    EXPECT_EQ(1, speedUps);
}

TEST_F(MainDlg, RunModeTenRunsTheSpeedUpOnceAfterTheWindowShows) {
    Open(10);
    EXPECT_EQ(3, dialog->GetSortColumn());
    EXPECT_EQ(kSortDescending, dialog->GetSortDirections()[3]);
    ASSERT_TRUE(WaitUntil([&] { return speedUps == 1; }));
    EXPECT_FALSE(dialog->IsStartSpeedUpPending());
    ASSERT_TRUE(WaitForSamples(4));  // the 2.5-second timer would have come again
    EXPECT_EQ(1, speedUps);
}

TEST_F(MainDlg, WheelOverTheProcessListScrollsIt) {
    Open();
    HWND list = ProcessList().GetHwnd();
    ASSERT_EQ(0, ProcessList().GetScrollOffset());
    RECT rect{};
    ::GetWindowRect(list, &rect);
    // Outside the list: nothing moves.
    ::SendMessageW(dialog->GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
                   MAKELPARAM(rect.left + 5, rect.top - 60));
    EXPECT_EQ(0, ProcessList().GetScrollOffset());
    ::SendMessageW(dialog->GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
                   MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    EXPECT_LT(ProcessList().GetScrollOffset(), 0) << "seven rows of 55 pixels overflow the list";
}

// Requests anybody may post while a menu, question or speed-up dialog of the window is open: the
// queue keeps only the last of each kind, in the order they last came, and they run once it closes.
TEST_F(MainDlg, RequestsDuringAModalRunKeepTheLastOfEachKind) {
    Open(3);
    {
        ZMainDlg::ModalScope modal(*dialog);
        const WPARAM kinds[] = {0, kForwardSortByCpu, kForwardSortByMemory, kForwardSpeedUp, 12345};
        for (int i = 0; i < 1000; ++i) ::SendMessageW(dialog->GetHwnd(), kMsgActivate, kinds[i % 5], 0);
        // Any other wParam is a plain request to come to the front.
        EXPECT_EQ((std::vector<WPARAM>{kForwardSortByCpu, kForwardSortByMemory, kForwardSpeedUp, 0}),
                  dialog->PendingRequests());
        EXPECT_EQ(0, speedUps);
    }
    EXPECT_TRUE(WaitUntil([&] { return speedUps == 1 && dialog->GetSortColumn() == 3; }));
    EXPECT_TRUE(dialog->PendingRequests().empty());
}

// WM_NOTIFY of another thread or program carries a pointer that means nothing here: it is not read.
TEST_F(MainDlg, NotificationsOfOtherThreadsAreNotRead) {
    Open(3);
    HWND window = dialog->GetHwnd();
    std::atomic<bool> sent{false};
    std::thread other([&] {
        for (const WPARAM id :
             {static_cast<WPARAM>(ZProcessListView::kControlId), static_cast<WPARAM>(ZWindowListView::kControlId),
              static_cast<WPARAM>(CUxDialogView::kControlId)}) {
            ::SendMessageW(window, WM_NOTIFY, id, 0x10);
        }
        sent = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return sent.load(); }));
    other.join();
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(0, speedUps);
}

// The start-up thread reads the pictures of the main window's first paint while the window is
// built. Every "png" skin the main window's layout and its process rows name is among them: one
// left out would be read on the UI thread while the window is laid out.
TEST(MainDlgStart, EveryPictureOfTheFirstPaintIsReadAhead) {
    dialog_test::LoadRealTables();
    const std::vector<unsigned> readAhead = UxSkinPool::PictureIds(ZMainDlg::FirstPaintSkins());
    ASSERT_FALSE(readAhead.empty());
    const std::regex skinAttribute("(?:skin|boxskin)=\"([^\"]+)\"");
    int pictures = 0;
    for (const unsigned layout : {103u, 200u}) {
        std::vector<char> data;
        ASSERT_TRUE(UxResLoader::LoadData(layout, L"xml", data)) << layout;
        const std::string text(data.begin(), data.end());
        for (std::sregex_iterator it(text.begin(), text.end(), skinAttribute), end; it != end; ++it) {
            const std::string name = (*it)[1];
            for (const unsigned id : UxSkinPool::PictureIds({name})) {
                ++pictures;
                EXPECT_NE(std::find(readAhead.begin(), readAhead.end(), id), readAhead.end())
                    << "layout " << layout << ": skin " << name;
            }
        }
    }
    EXPECT_GT(pictures, 0) << "the layouts name no png skin: the test reads them wrongly";
}

}  // namespace
