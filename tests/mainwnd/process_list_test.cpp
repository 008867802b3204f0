// The "All Programs" list: rows filled from their processes (expanded and collapsed, the path line,
// the idle process, the selected row), the row clicks, the process menu acting on its stored copy,
// processes that end under the user's hand, and notifications for rows that do not exist.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>

#include "common/temp_folder.h"
#include "main_dlg_test_support.h"
#include "mainwnd/process_row_facts.h"
#include "common/bitmap_file.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/outside_text.h"

namespace {

using namespace mainwnd_test;

class ProcessRows : public MainDlgFixture {
protected:
    HWND List() { return dialog->GetProcessView().List().GetHwnd(); }

    RECT RowRect(int row) {
        RECT rect{};
        EXPECT_NE(LB_ERR, ::SendMessageW(List(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect))) << row;
        return rect;
    }
    int RowHeight(int row) { return static_cast<int>(::SendMessageW(List(), LB_GETITEMHEIGHT, row, 0)); }

    // Real mouse messages at a point of a row (row-relative x and y).
    void ClickRow(int row, int x, int y, bool right = false) {
        const RECT rect = RowRect(row);
        const int ly = rect.top + y;
        dialog_test::Mouse(List(), WM_MOUSEMOVE, x, ly);
        dialog_test::Mouse(List(), right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, ly, right ? MK_RBUTTON : MK_LBUTTON);
        dialog_test::Mouse(List(), right ? WM_RBUTTONUP : WM_LBUTTONUP, x, ly, 0);
        Pump(30);
    }
    void ClickName(int row) { ClickRow(row, 100, 18); }
    void MoveMouseAway() {
        dialog_test::Mouse(View(), WM_MOUSEMOVE, 400, 100);
        ::SendMessageW(List(), WM_MOUSELEAVE, 0, 0);
        Pump(20);
    }

    // Fills the row template with `row` (as drawing the row does) and gives an element of it.
    CUxWindow* FilledElement(int row, int id) {
        ::SendMessageW(List(), UXLB_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
        dialog->GetProcessView().List().RedrawRow(row, true);
        EXPECT_EQ(row, dialog->GetProcessView().List().GetTemplateRow());
        return dialog->GetProcessView().List().GetTemplate().FindChildById(id);
    }
    RECT FilledRect(int row, int id) {
        CUxWindow* element = FilledElement(row, id);
        return element ? element->GetRect() : RECT{-1, -1, -1, -1};
    }
    std::wstring FilledText(int row, int id) {
        CUxWindow* element = FilledElement(row, id);
        return element ? element->GetInnerText() : L"(none)";
    }

    LRESULT Notify(UINT code, int row, int elementId = 205) {
        UxNmListClick click{};
        click.hdr.hwndFrom = List();
        click.hdr.idFrom = ZProcessListView::kControlId;
        click.hdr.code = code;
        click.row = row;
        click.elementId = elementId;
        return ::SendMessageW(dialog->GetHwnd(), WM_NOTIFY, ZProcessListView::kControlId,
                              reinterpret_cast<LPARAM>(&click));
    }
};

TEST_F(ProcessRows, ClickingARowExpandsItAndClickingAgainCollapsesIt) {
    Open();
    ASSERT_GE(ProcessList().GetItemCount(), 4);
    EXPECT_EQ(55, RowHeight(0));

    ClickName(0);
    EXPECT_EQ(0, Processes().GetExpandedRow());
    EXPECT_EQ(100, RowHeight(0));
    EXPECT_TRUE(FilledElement(0, ZProcessListView::kExpandedPart)->IsVisible(false));

    ClickName(0);
    EXPECT_EQ(-1, Processes().GetExpandedRow());
    EXPECT_EQ(55, RowHeight(0));
    EXPECT_FALSE(FilledElement(0, ZProcessListView::kExpandedPart)->IsVisible(false));
}

TEST_F(ProcessRows, ExpandingRowThreeCollapsesRowOne) {
    Open();
    ClickName(1);
    ASSERT_EQ(1, Processes().GetExpandedRow());
    ClickName(3);
    EXPECT_EQ(3, Processes().GetExpandedRow());
    EXPECT_EQ(55, RowHeight(1));
    EXPECT_EQ(100, RowHeight(3));
}

TEST_F(ProcessRows, RowsOfEitherStateFilledInTurnEachGetTheirOwnLayout) {
    Open();
    ClickName(1);
    ASSERT_EQ(1, Processes().GetExpandedRow());
    const int32_t expandedId = Processes().ShownRows()[1].GetProcessId();
    // The one template goes from row to row: expanded, collapsed, collapsed, expanded, ...
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(10, FilledRect(1, ZProcessListView::kCpu).top) << "beside the name";
        EXPECT_EQ(10, FilledRect(1, ZProcessListView::kMenuButton).top);
        EXPECT_EQ(L"Process ID: " + std::to_wstring(expandedId), FilledText(1, ZProcessListView::kProcessIdText));
        for (int row : {2, 3}) {
            EXPECT_EQ(22, FilledRect(row, ZProcessListView::kCpu).top);
            EXPECT_EQ(22, FilledRect(row, ZProcessListView::kDiskIo).top);
            EXPECT_EQ(22, FilledRect(row, ZProcessListView::kCloseLink).top);
            EXPECT_EQ(370, FilledRect(row, ZProcessListView::kDescription).right);
            EXPECT_EQ(RGB(0x80, 0x80, 0x80), FilledElement(row, ZProcessListView::kDescription)->GetStyle().text)
                << "the file-name look";
            EXPECT_FALSE(FilledElement(row, ZProcessListView::kExpandedPart)->IsVisible(false));
        }
    }
}

TEST_F(ProcessRows, ExpandedRowShowsItsPathCutAt636WithTheLinkBehindIt) {
    // A program file whose path is far wider than the line.
    std::wstring deep = folder.Path();
    for (int i = 0; i < 4; ++i) {
        deep += L"\\a-rather-long-folder-name-for-the-path-line-" + std::to_wstring(i);
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    }
    const std::wstring longProgram = deep + L"\\alpha.exe";
    TempFolder::WriteBytes(longProgram, "MZ");
    system->processes[2].path = longProgram;
    WriteHostTable();
    Open();
    const int row = ShownIndexOf(1001);
    ASSERT_GE(row, 0);
    ClickName(row);
    ASSERT_EQ(row, Processes().GetExpandedRow());

    CUxWindow* path = FilledElement(row, ZProcessListView::kPathText);
    ASSERT_NE(nullptr, path);
    EXPECT_TRUE(path->IsVisible(true));
    EXPECT_EQ(FormatTableString(508, {UxOutsideText(longProgram)}), path->GetInnerText());
    EXPECT_EQ(50, path->GetRect().left);
    EXPECT_EQ(636, path->GetRect().right);
    EXPECT_EQ(55, path->GetRect().top);
    const RECT link = FilledRect(row, ZProcessListView::kOpenDirectoryLink);
    EXPECT_EQ(656, link.left);
    EXPECT_EQ(746, link.right);
    EXPECT_EQ(L"Open Directory", FilledText(row, ZProcessListView::kOpenDirectoryLink));
    EXPECT_EQ(77, FilledRect(row, ZProcessListView::kProcessIdText).top) << "below the path line";
    EXPECT_EQ(L"Process ID: 1001", FilledText(row, ZProcessListView::kProcessIdText));
    // The figures move up beside the name.
    EXPECT_EQ(10, FilledRect(row, ZProcessListView::kCpu).top);

    // "Open Directory" opens the folder with the file selected.
    ClickRow(row, 690, 62);
    ASSERT_EQ(1u, shell.calls.size());
    EXPECT_NE(std::wstring::npos, shell.calls[0].parameters.find(longProgram));
}

TEST_F(ProcessRows, NamesAndPathsFromOutsideShowAsTheyStand) {
    // A program file whose name holds a mnemonic, a string marker and a right-to-left override.
    const std::wstring fileName = L"A&B %str7% \u202Egnp.exe";
    const std::wstring odd = folder.File(fileName);
    TempFolder::WriteBytes(odd, "MZ");
    system->processes[3].path = odd;  // bravo
    WriteHostTable();
    Open();
    const int row = ShownIndexOf(1005);
    ASSERT_GE(row, 0);
    ClickName(row);
    ASSERT_EQ(row, Processes().GetExpandedRow());

    const UINT noPrefix = DT_NOPREFIX;
    const std::wstring shownName = L"\u2068A&B %str7% \uFFFDgnp.exe\u2069";
    CUxWindow* name = FilledElement(row, ZProcessListView::kName);
    EXPECT_EQ(shownName, name->GetInnerText());
    EXPECT_EQ(noPrefix, name->GetTextFormat() & noPrefix);
    EXPECT_EQ(shownName, name->GetTip());
    CUxWindow* description = FilledElement(row, ZProcessListView::kDescription);
    EXPECT_EQ(noPrefix, description->GetTextFormat() & noPrefix);
    EXPECT_EQ(description->GetInnerText(), description->GetTip());
    CUxWindow* path = FilledElement(row, ZProcessListView::kPathText);
    const std::wstring shownPath =
        FormatTableString(508, {L"\u2068" + folder.Path() + L"\\A&B %str7% \uFFFDgnp.exe\u2069"});
    EXPECT_EQ(shownPath, path->GetInnerText());
    EXPECT_EQ(noPrefix, path->GetTextFormat() & noPrefix);
    EXPECT_EQ(shownPath, path->GetTip());

    // The row as it is drawn, for people to look at.
    const RECT rect = RowRect(row);
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(rect.right - rect.left, rect.bottom - rect.top);
    ASSERT_TRUE(canvas);
    {
        base::WindowDc list(List());
        ::BitBlt(canvas.Dc(), 0, 0, canvas.Width(), canvas.Height(), list.Get(), rect.left, rect.top, SRCCOPY);
    }
    SaveCanvasForReview(canvas, L"process_row_outside_name");

    // The question names the program as it stands too.
    ClickRow(row, 120, 18, true);
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kCloseProgramCommand, 0);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(12, {L"\u2068A&B %str7% \uFFFDgnp.exe\u2069"}), prompt.questions[0].text);
}

TEST_F(ProcessRows, IdleProcessShowsSystemIdleTheDefaultIconAndNoPathLine) {
    Open();
    const int row = ShownIndexOf(0);
    ASSERT_GE(row, 0);
    ClickName(row);
    ASSERT_EQ(row, Processes().GetExpandedRow());
    EXPECT_EQ(UxOutsideText(L"System Idle"), FilledText(row, ZProcessListView::kName));
    auto* icon = dynamic_cast<CUxDrawFileIcon*>(FilledElement(row, ZProcessListView::kIcon));
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(dialog->DefaultRowIcon(), icon->GetSuppliedIcon());
    EXPECT_FALSE(FilledElement(row, ZProcessListView::kPathText)->IsVisible(false));
    EXPECT_FALSE(FilledElement(row, ZProcessListView::kOpenDirectoryLink)->IsVisible(false));
    EXPECT_EQ(55, FilledRect(row, ZProcessListView::kProcessIdText).top) << "the process id line at 50,0";
    EXPECT_EQ(L"Process ID: 0", FilledText(row, ZProcessListView::kProcessIdText));

    // A program with its file: its own icon and name.
    const int alpha = ShownIndexOf(1001);
    EXPECT_EQ(UxOutsideText(L"program.exe"), FilledText(alpha, ZProcessListView::kName));
    auto* alphaIcon = dynamic_cast<CUxDrawFileIcon*>(FilledElement(alpha, ZProcessListView::kIcon));
    EXPECT_NE(nullptr, alphaIcon->GetSuppliedIcon());
}

TEST_F(ProcessRows, SelectedRowHasItsOwnBackground) {
    Open();
    ClickName(2);
    ClickName(2);  // selected, and collapsed again
    MoveMouseAway();
    ASSERT_EQ(2, ProcessList().GetSelectedIndex());
    const auto background = [&](int row) {
        return FilledElement(row, ZProcessListView::kRowBackground)->GetStyle().background;
    };
    EXPECT_EQ(RGB(0xCF, 0xE5, 0xFA), background(2));
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), background(1));
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), background(3));
    // The row under the mouse has the hover colour.
    dialog_test::Mouse(List(), WM_MOUSEMOVE, 300, RowRect(1).top + 20);
    Pump(20);
    EXPECT_EQ(RGB(0xEA, 0xF3, 0xFC), background(1));
}

TEST_F(ProcessRows, GearAndRightClickOpenTheMenuThatActsOnItsStoredCopy) {
    Open();
    const int alpha = ShownIndexOf(1001);
    ASSERT_GE(alpha, 0);
    ClickRow(alpha, 743, 29);  // the gear
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ(Processes().GetMenu(), menus[0]);
    EXPECT_EQ(1001, Processes().GetMenuProcess().GetProcessId());

    const int other = alpha == 0 ? 1 : 0;
    const int32_t otherId = Processes().ShownRows()[static_cast<size_t>(other)].GetProcessId();
    ClickRow(other, 300, 40, true);  // a right click anywhere in a row
    ASSERT_EQ(2u, menus.size());
    EXPECT_EQ(otherId, Processes().GetMenuProcess().GetProcessId());

    ClickRow(alpha, 120, 18, true);
    ASSERT_EQ(1001, Processes().GetMenuProcess().GetProcessId());
    // The rows change places before the command arrives: it still acts on alpha.
    ClickElement(ZMainDlg::kNameHeader);
    ASSERT_NE(alpha, ShownIndexOf(1001));
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kOpenDirectoryCommand, 0);
    ASSERT_EQ(1u, shell.calls.size());
    EXPECT_NE(std::wstring::npos, shell.calls[0].parameters.find(program));
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kPropertiesCommand, 0);
    ASSERT_EQ(1u, shell.properties.size());
    EXPECT_EQ(program, shell.properties[0]);

    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kCloseProgramCommand, 0);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(12, {UxOutsideText(L"program.exe")}), prompt.questions[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), prompt.questions[0].style);
}

// A row offers only what can be done to its process: "System Idle" and "System" (and the system's
// own programs) are never ended, so their rows show no "Close"; a row whose program file is
// unknown offers no folder or properties; a row with nothing to offer has no menu at all, from the
// gear or a right click.
TEST_F(ProcessRows, RowsOfferOnlyTheActionsTheirProcessCanTake) {
    wchar_t systemFolder[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetSystemDirectoryW(systemFolder, MAX_PATH));
    // A system program that the 32-bit system folder has too: the 32-bit build under Wow64 sees
    // that folder at this path.
    const std::wstring svchost = std::wstring(systemFolder) + L"\\svchost.exe";
    ASSERT_TRUE(::PathFileExistsW(svchost.c_str()));
    system->processes.push_back({1021, L"svchost.exe", 0, 1u << 20, 0, 2, svchost});
    WriteHostTable();
    Open();

    struct Case {
        int32_t id;
        bool closeLink;
        bool menu;
        bool closeEntry;
        bool fileEntries;
    };
    const Case cases[] = {
        {0, false, false, false, false},    // System Idle
        {4, false, false, false, false},    // System
        {1021, false, true, false, true},   // a system program with its file
        {1001, true, true, true, true},     // a program with its file
        {1005, true, true, true, false},    // a program whose file is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int row = ShownIndexOf(c.id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(c.closeLink, FilledElement(row, ZProcessListView::kCloseLink)->IsVisible(false));
        EXPECT_EQ(c.menu, FilledElement(row, ZProcessListView::kMenuButton)->IsVisible(false));

        // Delete asks to end only the rows that show "Close"; the others are refused silently.
        prompt.questions.clear();
        prompt.answer = IDCANCEL;
        UxNmListKey key{};
        key.hdr.hwndFrom = Processes().List().GetHwnd();
        key.hdr.code = ListKeyDown;
        key.row = row;
        key.key = VK_DELETE;
        LRESULT result = 0;
        ASSERT_TRUE(Processes().OnNotify(key.hdr, reinterpret_cast<LPARAM>(&key), result));
        EXPECT_EQ(c.closeLink ? 1u : 0u, prompt.questions.size());

        menus.clear();
        ClickRow(row, 300, 40, true);
        ASSERT_EQ(c.menu ? 1u : 0u, menus.size());
        if (!c.menu) continue;
        EXPECT_EQ(c.id, Processes().GetMenuProcess().GetProcessId());
        const auto enabled = [&](UINT command) {
            return (::GetMenuState(menus[0], command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
        };
        EXPECT_EQ(c.closeEntry, enabled(ZProcessListView::kCloseProgramCommand));
        EXPECT_EQ(c.fileEntries, enabled(ZProcessListView::kOpenDirectoryCommand));
        EXPECT_EQ(c.fileEntries, enabled(ZProcessListView::kPropertiesCommand));
    }
}

// The Wow64 branches on purpose, in either build. Without Wow64 the path cache is never consulted
// and the redirection never switched. Under Wow64 the row actions use the path cache's path, and
// the record's own path where the cache has none (WMI failed or names no path); the redirection is
// off for the file-system work of an action and on again while its question is open (the box's
// message loop runs the timers, which sample and load icons).
TEST_F(ProcessRows, RowActionsWithAndWithoutWow64) {
    const std::wstring cached = folder.File(L"cached.exe");
    const std::wstring bravoFile = folder.File(L"bravo.exe");
    TempFolder::WriteBytes(cached, "MZ");
    TempFolder::WriteBytes(bravoFile, "MZ");
    system->processes[3].path = bravoFile;
    WriteHostTable();
    pathCache[1001] = cached;

    for (const bool wow64 : {false, true}) {
        SCOPED_TRACE(wow64 ? "under Wow64" : "without Wow64");
        Wow64StandIn::Reset(wow64);
        shell.calls.clear();
        prompt.questions.clear();
        pathCacheAsked.clear();
        int redirectionOffDuringQuestion = -1;
        prompt.during = [&] {
            redirectionOffDuringQuestion = Wow64StandIn::redirectionOff;
            Pump(50);  // the timers run while the question is open
        };
        Open();
        ASSERT_EQ(wow64, dialog->IsWow64());

        // Open Directory on alpha: the cache's path under Wow64, the record's without.
        ClickRow(ShownIndexOf(1001), 120, 18, true);
        ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kOpenDirectoryCommand, 0);
        ASSERT_EQ(1u, shell.calls.size());
        EXPECT_NE(std::wstring::npos, shell.calls[0].parameters.find(wow64 ? cached : program));
        EXPECT_EQ(wow64, shell.calls[0].redirectionOff);
        EXPECT_EQ(0, Wow64StandIn::redirectionOff) << "on again after the action";

        // Bravo, which the cache does not know: its record's own path.
        ClickRow(ShownIndexOf(1005), 120, 18, true);
        ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kOpenDirectoryCommand, 0);
        ASSERT_EQ(2u, shell.calls.size()) << "the action did nothing without a cached path";
        EXPECT_NE(std::wstring::npos, shell.calls[1].parameters.find(bravoFile));

        // Close Program: the question names the file the action is about, and is asked with the
        // redirection on.
        ClickRow(ShownIndexOf(1001), 120, 18, true);
        ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZProcessListView::kCloseProgramCommand, 0);
        ASSERT_EQ(1u, prompt.questions.size());
        EXPECT_EQ(FormatTableString(12, {UxOutsideText(wow64 ? L"cached.exe" : L"program.exe")}),
                  prompt.questions[0].text);
        EXPECT_FALSE(prompt.questions[0].redirectionOff);
        EXPECT_EQ(0, redirectionOffDuringQuestion) << "the redirection stayed off across the question's loop";
        EXPECT_EQ(0, Wow64StandIn::redirectionOff);

        if (wow64) {
            EXPECT_FALSE(pathCacheAsked.empty());
        } else {
            EXPECT_TRUE(pathCacheAsked.empty()) << "the path cache serves only under Wow64";
        }
        dialog.reset();
        Pump(20);
    }
}

// A path lookup that found nothing (WMI answered late, the process was still starting) is made
// again later, less often each time; a found path is kept. Before, the row stayed without path,
// icon and description for the life of the process.
TEST_F(ProcessRows, PathLookupsThatFoundNothingAreMadeAgainLater) {
    system->processes.push_back({1021, L"foxtrot.exe", 100000, 5u << 20, 0, 2, L""});
    Open();
    const auto asks = [&] {
        return std::count_if(pathCacheAsked.begin(), pathCacheAsked.end(),
                             [](const std::pair<uint32_t, bool>& ask) { return ask.first == 1021; });
    };
    const auto shownPath = [&] {
        const int row = ShownIndexOf(1021);
        return row < 0 ? std::wstring(L"(no row)") : Processes().ShownRows()[static_cast<size_t>(row)].GetPath();
    };
    // A refresh, and the lookups it left for after the rows were shown.
    const auto refresh = [&] {
        dialog->RunProcessListRefresh();
        EXPECT_TRUE(WaitForRowFacts());
    };
    ASSERT_EQ(1, asks());
    EXPECT_EQ(L"", shownPath());

    // Not asked again at once, nor before its back-off has passed.
    refresh();
    now += 1;
    refresh();
    EXPECT_EQ(1, asks());

    // The path is known now: the next lookup finds it.
    const std::wstring foxtrot = folder.File(L"foxtrot.exe");
    TempFolder::WriteBytes(foxtrot, "MZ");
    pathCache[1021] = foxtrot;
    now += 1;
    refresh();
    EXPECT_EQ(2, asks());
    EXPECT_EQ(foxtrot, shownPath());

    // Found paths are not looked up again.
    now += 10000;
    refresh();
    EXPECT_EQ(2, asks());
    EXPECT_EQ(foxtrot, shownPath());

    // A process that never answers is asked ever less often: 2, 4, 8, … seconds apart.
    system->processes.push_back({1025, L"golf.exe", 100000, 5u << 20, 0, 2, L""});
    std::vector<int64_t> askedAt;
    const int64_t start = now;
    for (int second = 0; second <= 40; ++second) {
        const size_t before = pathCacheAsked.size();
        refresh();
        for (size_t i = before; i < pathCacheAsked.size(); ++i) {
            if (pathCacheAsked[i].first == 1025) askedAt.push_back(now - start);
        }
        now += 1;
    }
    EXPECT_EQ((std::vector<int64_t>{0, 2, 6, 14, 30}), askedAt);
}

TEST_F(ProcessRows, CloseOnAProcessThatHasEndedAsksNothingAndDropsTheRow) {
    Open();
    const int row = ShownIndexOf(1009);
    ASSERT_GE(row, 0);
    // charlie ends after the list was drawn.
    system->processes.erase(system->processes.begin() + 4);
    ClickRow(row, 715, 29);
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(-1, ShownIndexOf(1009)) << "the list caught up at once";

    // A running program is asked about (and the answer Cancel ends nothing).
    const int bravo = ShownIndexOf(1005);
    ClickRow(bravo, 715, 29);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(12, {UxOutsideText(L"bravo")}), prompt.questions[0].text);

    // The system's own process offers no "Close": a click where it would be asks nothing.
    ClickRow(ShownIndexOf(4), 715, 29);
    EXPECT_EQ(1u, prompt.questions.size());
}

TEST_F(ProcessRows, NotificationsForRowsThatDoNotExistChangeNothing) {
    Open();
    const int count = ProcessList().GetItemCount();
    ClickName(1);
    const std::vector<int32_t> shown = ShownIds();
    EXPECT_EQ(E_FAIL, Notify(ListClick, count));
    EXPECT_EQ(E_FAIL, Notify(ListClick, -1));
    EXPECT_EQ(E_FAIL, Notify(ListRightClick, count + 5));
    EXPECT_EQ(E_FAIL, Notify(ListClick, count, ZProcessListView::kCloseLink));

    UxNmListRow fill{};
    fill.hdr.hwndFrom = List();
    fill.hdr.idFrom = ZProcessListView::kControlId;
    fill.hdr.code = ListFillRow;
    fill.row = count;
    EXPECT_EQ(E_FAIL, ::SendMessageW(dialog->GetHwnd(), WM_NOTIFY, ZProcessListView::kControlId,
                                     reinterpret_cast<LPARAM>(&fill)));

    EXPECT_EQ(1, Processes().GetExpandedRow());
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(shown, ShownIds());
}

TEST_F(ProcessRows, RowsTouchTheFileSystemOnlyForProcessesNotSeenBefore) {
    Open();
    ASSERT_TRUE(WaitForSamples(2));
    for (int row = 0; row < ProcessList().GetItemCount(); ++row) FilledElement(row, ZProcessListView::kName);
    const int made = Processes().Cache().MakeCount();
    EXPECT_EQ(7, made) << "one set of facts per process";

    // Further rebuilds and redraws of the same processes make none.
    ClickElement(ZMainDlg::kCpuHeader);
    ASSERT_TRUE(WaitForSamples(4));
    for (int row = 0; row < ProcessList().GetItemCount(); ++row) FilledElement(row, ZProcessListView::kName);
    EXPECT_EQ(made, Processes().Cache().MakeCount());

    // A new process is looked up once.
    system->processes.push_back({1020, L"foxtrot.exe", 100000, 1 << 20, 0, 2, L""});
    ASSERT_TRUE(WaitUntil([&] { return ShownIndexOf(1020) != -1; }));
    FilledElement(ShownIndexOf(1020), ZProcessListView::kName);
    FilledElement(ShownIndexOf(1020), ZProcessListView::kName);
    EXPECT_EQ(made + 1, Processes().Cache().MakeCount());
}

}  // namespace

namespace {

// The large-icon cache of the process rows: one icon per file, dropped with the processes that
// used it, and never more than its bound however many distinct programs come and go.
TEST(ZFileIconCacheTest, IconsGoWithTheirPathsAndStayWithinTheBound) {
    TempFolder folder;
    std::vector<std::wstring> files;
    for (size_t i = 0; i <= ZFileIconCache::kMaxIcons; ++i) {
        files.push_back(folder.File(L"program" + std::to_wstring(i) + L".txt"));
        TempFolder::WriteBytes(files.back(), "x");
    }
    ZFileIconCache cache;
    EXPECT_EQ(nullptr, cache.GetFileIcon(folder.File(L"missing.txt")));
    HICON first = cache.GetFileIcon(files[0]);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.GetFileIcon(files[0])) << "asked twice, made once";
    for (size_t i = 1; i < ZFileIconCache::kMaxIcons; ++i) ASSERT_NE(nullptr, cache.GetFileIcon(files[i])) << i;
    EXPECT_EQ(ZFileIconCache::kMaxIcons, cache.Size());
    EXPECT_EQ(nullptr, cache.GetFileIcon(files.back())) << "a full cache makes no more icons";
    EXPECT_EQ(first, cache.GetFileIcon(files[0])) << "but still answers what it holds";

    cache.Retain({files[0], files[1]});
    EXPECT_EQ(2u, cache.Size());
    EXPECT_EQ(first, cache.GetFileIcon(files[0]));
    EXPECT_NE(nullptr, cache.GetFileIcon(files.back())) << "room again after the drop";
}

}  // namespace

namespace {

using namespace mainwnd_test;

// The first rows show before anything is read from the disk for them; the facts follow.
class FirstRows : public MainDlgFixture {
protected:
    // The window made but not shown: nothing has been pumped, no timer has run.
    void Create() {
        dialog = std::make_unique<ZMainDlg>(0, services);
        ASSERT_NE(nullptr, dialog->Create(nullptr, nullptr));
    }
    void Show() {
        ::SetWindowPos(dialog->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    ZProcessRowCache& Cache() { return dialog->GetProcessView().Cache(); }
    int RowOf(int32_t processId) {
        const auto& rows = dialog->GetProcessView().ShownRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].GetProcessId() == processId) return static_cast<int>(i);
        }
        return -1;
    }
    LRESULT Notify(UINT code, int row, int elementId) {
        UxNmListClick click{};
        click.hdr.hwndFrom = dialog->GetProcessView().List().GetHwnd();
        click.hdr.idFrom = ZProcessListView::kControlId;
        click.hdr.code = code;
        click.row = row;
        click.elementId = elementId;
        return ::SendMessageW(dialog->GetHwnd(), WM_NOTIFY, ZProcessListView::kControlId,
                              reinterpret_cast<LPARAM>(&click));
    }
};

TEST_F(FirstRows, TheFirstRefreshMakesNoFactsAndTheRowsAreFilledInAfterwards) {
    Create();
    EXPECT_EQ(0, Cache().MakeCount()) << "no row facts during the first refresh";
    EXPECT_TRUE(dialog->HasWaitingRowFacts());
    const std::vector<CProcessItem> first = dialog->GetProcessView().ShownRows();
    ASSERT_EQ(7u, first.size()) << "every process shows at once";
    for (const CProcessItem& item : first) {
        const ProcessRowFacts& facts = Cache().Facts(item);
        EXPECT_FALSE(facts.made);
        EXPECT_EQ(item.GetName(), facts.displayName) << "the record's name stands in";
        EXPECT_TRUE(facts.description.empty());
        EXPECT_FALSE(facts.mayEnd) << "nothing is offered on facts not made";
    }
    EXPECT_EQ(0, Cache().MakeCount());

    Show();
    ASSERT_TRUE(WaitForRowFacts());
    EXPECT_EQ(7, Cache().MakeCount()) << "one set of facts per process, made by the timer";
    // The rows now show their facts, sorted by them: the same order a fresh sort of these names gives.
    std::vector<ProcessRow> rows;
    std::vector<std::wstring> names;
    for (const CProcessItem& item : dialog->GetProcessView().ShownRows()) {
        const ProcessRowFacts& facts = Cache().Facts(item);
        EXPECT_TRUE(facts.made) << item.GetName();
        names.push_back(facts.displayName);
    }
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::wstring& a, const std::wstring& b) { return CompareRowNames(a, b) > 0; });
    if (dialog->GetSortDirections()[0] == kSortAscending) std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names) << "the name order follows the made names";
    const int alpha = RowOf(1001);
    ASSERT_GE(alpha, 0);
    EXPECT_TRUE(Cache().Facts(dialog->GetProcessView().ShownRows()[static_cast<size_t>(alpha)]).mayEnd);
}

TEST_F(FirstRows, AnActionOnARowWhoseFactsAreNotMadeMakesThemFirst) {
    Create();
    const int alpha = RowOf(1001);
    ASSERT_GE(alpha, 0);
    ASSERT_FALSE(Cache().IsCurrent(dialog->GetProcessView().ShownRows()[static_cast<size_t>(alpha)]));
    // The menu button's right click, before any timer ran: the menu offers what the made facts allow.
    EXPECT_EQ(0, Notify(ListRightClick, alpha, ZProcessListView::kMenuButton));
    ASSERT_EQ(1u, menus.size()) << "the menu opens on facts made at once";
    EXPECT_EQ(1, Cache().MakeCount()) << "only the row acted on";
    const HMENU popup = dialog->GetProcessView().GetMenu();
    EXPECT_EQ(0u, ::GetMenuState(popup, ZProcessListView::kCloseProgramCommand, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, ::GetMenuState(popup, ZProcessListView::kOpenDirectoryCommand, MF_BYCOMMAND) & MF_GRAYED);

    // "Close" (Delete) on another row that waits: asked about, as with made facts.
    const int echo = RowOf(1017);
    ASSERT_GE(echo, 0);
    EXPECT_EQ(0, Notify(ListClick, echo, ZProcessListView::kCloseLink));
    EXPECT_EQ(1u, prompt.questions.size()) << "the close question comes on facts made at once";
}

}  // namespace
