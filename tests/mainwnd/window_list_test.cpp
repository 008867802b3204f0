// The "Opened Windows" list with real windows of other processes: a row with its program's
// friendly name, the close-window flow (a window that closes, one that refuses, a frozen one), the
// window menu on its stored copy, a program that has ended, and the page without windows.
#include <gtest/gtest.h>

#include <unordered_set>

#include "common/process_runner.h"
#include "main_dlg_test_support.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/outside_text.h"

namespace {

using namespace mainwnd_test;

// A window of another process (tests/helpers/close_probe_window.cpp) and the events it sets.
class ProbeWindow {
public:
    ProbeWindow(const std::wstring& mode, const std::wstring& title) : title_(title) {
        events_ = UniqueName(L"probe");
        ready_.Reset(::CreateEventW(nullptr, TRUE, FALSE, (events_ + L"-ready").c_str()));
        close_.Reset(::CreateEventW(nullptr, TRUE, FALSE, (events_ + L"-close").c_str()));
        app_.Reset(::CreateEventW(nullptr, TRUE, FALSE, (events_ + L"-app").c_str()));
        child_ =
            StartProgram(TestProgramFolder() + L"\\close_probe_window.exe", mode + L" \"" + title + L"\" " + events_);
    }
    ~ProbeWindow() {
        if (child_.process && ::WaitForSingleObject(child_.process.Get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(child_.process.Get(), 0);
            ::WaitForSingleObject(child_.process.Get(), 30000);
        }
    }
    bool WaitReady() {
        if (!child_.process || ::WaitForSingleObject(ready_.Get(), 60000) != WAIT_OBJECT_0) return false;
        window_ = ::FindWindowW(L"QmoCloseProbeWindow", title_.c_str());
        return window_ != nullptr;
    }
    // Every message posted to the window before now has been handled once this returns true.
    bool Drain() {
        ::ResetEvent(app_.Get());
        return ::PostMessageW(window_, WM_APP, 0, 0) && ::WaitForSingleObject(app_.Get(), 30000) == WAIT_OBJECT_0;
    }
    bool GotClose() const { return ::WaitForSingleObject(close_.Get(), 0) == WAIT_OBJECT_0; }
    bool Ended() const { return ::WaitForSingleObject(child_.process.Get(), 0) == WAIT_OBJECT_0; }
    void End() {
        ::PostMessageW(window_, WM_DESTROY, 0, 0);
        ::TerminateProcess(child_.process.Get(), 0);
        ::WaitForSingleObject(child_.process.Get(), 30000);
    }
    HWND Window() const { return window_; }
    DWORD ProcessId() const { return child_.id; }
    const std::wstring& Title() const { return title_; }

private:
    std::wstring title_;
    std::wstring events_;
    base::UniqueHandle ready_, close_, app_;
    ChildProcess child_;
    HWND window_ = nullptr;
};

class WindowRows : public MainDlgFixture {
protected:
    void SetUp() override {
        MainDlgFixture::SetUp();
        // The system's processes (the probes' included), and the test provider for friendly names.
        services.perfSource = nullptr;
        ASSERT_TRUE(
            ::CopyFileW((TestProgramFolder() + L"\\procLib.dll").c_str(), folder.File(L"procLib.dll").c_str(), FALSE));
        context = std::make_unique<CAppContext>(folder.Path());
        services.context = context.get();
    }

    ZWindowListView& Windows() { return dialog->GetWindowView(); }
    HWND List() { return Windows().List().GetHwnd(); }

    // The row of the window once the catalogue lists it, or -1.
    int RowOf(HWND window) {
        const auto& records = dialog->OpenedWindows();
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].window == window) return static_cast<int>(i);
        }
        return -1;
    }
    int WaitForRow(HWND window) {
        int row = -1;
        WaitUntil([&] { return (row = RowOf(window)) >= 0 && row < Windows().List().GetItemCount(); });
        return row;
    }
    void ShowWindowsTab() {
        ClickElement(ZMainDlg::kWindowsTabLink);
        ASSERT_EQ(1, dialog->GetShownTab());
    }
    void ClickRow(int row, int x, int y, bool right = false) {
        RECT rect{};
        ASSERT_NE(LB_ERR, ::SendMessageW(List(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
        const int ly = rect.top + y;
        dialog_test::Mouse(List(), WM_MOUSEMOVE, x, ly);
        dialog_test::Mouse(List(), right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, ly, right ? MK_RBUTTON : MK_LBUTTON);
        dialog_test::Mouse(List(), right ? WM_RBUTTONUP : WM_LBUTTONUP, x, ly, 0);
        Pump(30);
    }
    void ClickCloseLink(int row) { ClickRow(row, 715, 16); }
    CUxWindow* Filled(int row, int id) {
        Windows().List().RedrawRow(row, true);
        EXPECT_EQ(row, Windows().List().GetTemplateRow());
        return Windows().List().GetTemplate().FindChildById(id);
    }
};

TEST_F(WindowRows, RowShowsTheWindowAndItsProgramWithTheFriendlyName) {
    // A title with a mnemonic, a string marker and a right-to-left override: shown as it stands,
    // isolated, with the override made harmless, in the row and its tip.
    const std::wstring unique = UniqueName(L"window");
    const std::wstring title = unique + L" A&B %str7% \u202Egnp.exe";
    ProbeWindow probe(L"closes", title);
    ASSERT_TRUE(probe.WaitReady());
    Open();
    const int row = WaitForRow(probe.Window());
    ASSERT_GE(row, 0);
    ShowWindowsTab();
    EXPECT_TRUE(::IsWindowVisible(List()));
    const std::wstring shown = L"\u2068" + unique + L" A&B %str7% \uFFFDgnp.exe\u2069";
    CUxWindow* titleText = Filled(row, ZWindowListView::kTitle);
    EXPECT_EQ(shown, titleText->GetInnerText());
    EXPECT_EQ(static_cast<UINT>(DT_NOPREFIX), titleText->GetTextFormat() & DT_NOPREFIX);
    EXPECT_EQ(shown, titleText->GetTip());
    CUxWindow* owner = Filled(row, ZWindowListView::kOwnerName);
    EXPECT_EQ(L"\u2068CLOSE_PROBE_WINDOW.EXE\uFF08close_probe_window.exe\uFF09\u2069", owner->GetInnerText());
    EXPECT_EQ(static_cast<UINT>(DT_NOPREFIX), owner->GetTextFormat() & DT_NOPREFIX);
    EXPECT_EQ(L"Active", Filled(row, ZWindowListView::kStatus)->GetInnerText());
    auto* icon = dynamic_cast<CUxDrawFileIcon*>(Filled(row, ZWindowListView::kWindowIcon));
    ASSERT_NE(nullptr, icon);
    EXPECT_NE(nullptr, icon->GetSuppliedIcon());
    auto* ownerIcon = dynamic_cast<CUxDrawFileIcon*>(Filled(row, ZWindowListView::kOwnerIcon));
    EXPECT_NE(nullptr, ownerIcon->GetSuppliedIcon());

    EXPECT_TRUE(dialog->IsElementVisible(ZWindowListView::kControlId));
    EXPECT_FALSE(dialog->FindElement(ZMainDlg::kWindowsTabLink)->IsDisabled(false));

    // A click on the row's background only remembers the row.
    ClickRow(row, 600, 4);
    EXPECT_EQ(probe.Window(), Windows().GetCurrentWindow().window);
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(prompt.questions.empty());
}

// The owner texts go with their programs' last windows: a machine where many programs come and go
// does not grow the cache without end.
TEST_F(WindowRows, OwnerTextsGoWithTheirPrograms) {
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Open();
    ASSERT_GE(WaitForRow(probe.Window()), 0);
    // Texts of programs that have no listed window (any more).
    for (int i = 0; i < 200; ++i) Windows().OwnerText(L"C:\\Gone\\program" + std::to_wstring(i) + L".exe");
    EXPECT_GE(Windows().OwnerTextCount(), 200u);
    dialog->RefreshOpenedWindows();
    std::unordered_set<std::wstring> owners;
    for (const CWindowRecord& record : dialog->OpenedWindows()) owners.insert(record.ownerPath);
    EXPECT_LE(Windows().OwnerTextCount(), owners.size());
    const int row = RowOf(probe.Window());
    ASSERT_GE(row, 0);
    ShowWindowsTab();
    EXPECT_EQ(UxOutsideText(L"CLOSE_PROBE_WINDOW.EXE\uFF08close_probe_window.exe\uFF09"),
              Filled(row, ZWindowListView::kOwnerName)->GetInnerText());
}

TEST_F(WindowRows, WindowThatClosesWithinASecondLeavesWithoutAMessage) {
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Open();
    const int row = WaitForRow(probe.Window());
    ASSERT_GE(row, 0);
    ShowWindowsTab();
    ClickCloseLink(row);
    EXPECT_TRUE(probe.GotClose());
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(WaitUntil([&] { return probe.Ended(); }));
    EXPECT_TRUE(WaitUntil([&] { return RowOf(probe.Window()) == -1; })) << "the next build drops the row";
}

TEST_F(WindowRows, WindowThatRefusesToCloseOffersToCloseItsProgram) {
    ProbeWindow probe(L"refuses", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Open();
    const int row = WaitForRow(probe.Window());
    ASSERT_GE(row, 0);
    ShowWindowsTab();
    prompt.answer = IDNO;
    ClickCloseLink(row);
    EXPECT_TRUE(probe.GotClose());
    ASSERT_EQ(1u, prompt.questions.size());
    // The window, the program file and the process id: with two copies running, the file alone
    // would not tell which one ends.
    EXPECT_EQ(FormatTableString(kCloseFailedQuestion,
                                {UxOutsideText(probe.Title()), UxOutsideText(L"close_probe_window.exe"),
                                 std::to_wstring(probe.ProcessId())}),
              prompt.questions[0].text);
    EXPECT_NE(std::wstring::npos, prompt.questions[0].text.find(probe.Title()));
    EXPECT_NE(std::wstring::npos, prompt.questions[0].text.find(L" " + std::to_wstring(probe.ProcessId()) + L")"));
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), prompt.questions[0].style);
    EXPECT_EQ(ConfirmationCaption(), prompt.questions[0].caption);
    EXPECT_FALSE(probe.Ended()) << "No ends nothing";
    EXPECT_TRUE(::IsWindow(probe.Window()));

    // Yes ends the program.
    prompt.answer = IDYES;
    ClickCloseLink(WaitForRow(probe.Window()));
    EXPECT_EQ(2u, prompt.questions.size());
    EXPECT_TRUE(WaitUntil([&] { return probe.Ended(); }));
}

// The "Notepad" case: the window answers WM_CLOSE with its own modal "save changes?" question.
// That is no failure: the question is brought to the front, the user is told to answer it there,
// and ending the program is not offered.
TEST_F(WindowRows, WindowThatAsksBeforeClosingGetsItsQuestionInFrontAndItsProgramKept) {
    const std::wstring title = UniqueName(L"editor");
    const std::wstring events = UniqueName(L"ask");
    base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, (events + L"-ready").c_str()));
    base::UniqueHandle closeAsked(::CreateEventW(nullptr, TRUE, FALSE, (events + L"-close").c_str()));
    ChildProcess editor =
        StartProgram(TestProgramFolder() + L"\\ask_on_close_window.exe", L"\"" + title + L"\" " + events);
    ASSERT_TRUE(editor.process);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.Get(), 60000));
    HWND window = ::FindWindowW(L"QmoAskOnCloseWindow", title.c_str());
    ASSERT_NE(nullptr, window);
    Open();
    const int row = WaitForRow(window);
    ASSERT_GE(row, 0);
    ShowWindowsTab();
    // An editor has usually sat idle a while before it is closed; the system then counts its
    // thread as not having looked at its messages for some seconds, which must not pass for a hang
    // while the thread is busy putting up its question.
    Pump(6000);

    prompt.answer = IDOK;
    ClickCloseLink(WaitForRow(window));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(closeAsked.Get(), 0));
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(kWaitingForAnswerMessage, {UxOutsideText(L"ask_on_close_window.exe"), UxOutsideText(title)}),
              prompt.questions[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), prompt.questions[0].style);
    // The program's own question, owned by its window, is in front.
    HWND question = ::FindWindowW(nullptr, (title + L" - save changes?").c_str());
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(window, ::GetWindow(question, GW_OWNER));
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == question; }));
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(editor.process.Get(), 0)) << "the program was not ended";
    EXPECT_TRUE(::IsWindow(window));

    // Asked again while the question is open: the same answer, and WM_CLOSE is not sent again.
    ::ResetEvent(closeAsked.Get());
    ClickCloseLink(WaitForRow(window));
    ASSERT_EQ(2u, prompt.questions.size());
    EXPECT_EQ(prompt.questions[0].text, prompt.questions[1].text);
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(closeAsked.Get(), 0));
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(editor.process.Get(), 0));

    ::TerminateProcess(editor.process.Get(), 0);
    ::WaitForSingleObject(editor.process.Get(), 30000);
}

// The program's own windows (its message boxes, its speed-up dialogs) are never rows: they come
// and go while the user works in the list.
TEST_F(WindowRows, ProgramsOwnWindowsAreNotListed) {
    Open();
    ShowWindowsTab();
    base::UniqueWindow box(::CreateWindowExW(0, L"STATIC", UniqueName(L"own box").c_str(),
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 160, dialog->GetHwnd(),
                                             nullptr, nullptr, nullptr));
    ASSERT_TRUE(box.IsValid());
    // A window of another program that shows after the box: once it is listed, a build has seen both.
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    ASSERT_GE(WaitForRow(probe.Window()), 0);
    EXPECT_EQ(-1, RowOf(box.Get()));
    for (const CWindowRecord& record : dialog->OpenedWindows()) {
        EXPECT_NE(static_cast<int32_t>(::GetCurrentProcessId()), record.processId) << record.title;
    }
}

TEST_F(WindowRows, FrozenWindowIsAskedAboutAtOnceAndNeverSentWmClose) {
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Open();
    ShowWindowsTab();  // where its rows are made with their programs' files
    const int row = WaitForRow(probe.Window());
    ASSERT_GE(row, 0);
    CWindowRecord frozen = dialog->OpenedWindows()[static_cast<size_t>(row)];
    frozen.state = WindowState::Frozen;
    prompt.answer = IDNO;
    Windows().CloseWindowWithConfirm(frozen);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(kFrozenWindowQuestion,
                                {UxOutsideText(probe.Title()), UxOutsideText(L"close_probe_window.exe"),
                                 std::to_wstring(probe.ProcessId())}),
              prompt.questions[0].text);
    ASSERT_TRUE(probe.Drain());
    EXPECT_FALSE(probe.GotClose());
    EXPECT_FALSE(probe.Ended());
}

TEST_F(WindowRows, RealFrozenWindowShowsFrozenAndItsCloseAsksAtOnce) {
    const std::wstring title = UniqueName(L"hung");
    ChildProcess hung = StartProgram(TestProgramFolder() + L"\\window_child.exe", L"hang \"" + title + L"\" 60000");
    ASSERT_TRUE(hung.process);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = ::FindWindowW(nullptr, title.c_str())) != nullptr; }));
    Open();
    ShowWindowsTab();
    // The system reports a window hung some seconds after its thread stopped looking at messages.
    int row = -1;
    ASSERT_TRUE(WaitUntil([&] {
        row = RowOf(window);
        return row >= 0 && dialog->OpenedWindows()[static_cast<size_t>(row)].state == WindowState::Frozen;
    }));
    row = WaitForRow(window);
    EXPECT_EQ(L"Frozen", Filled(row, ZWindowListView::kStatus)->GetInnerText());
    EXPECT_EQ(dialog->OpenedWindows()[static_cast<size_t>(row)].GetStatusColor(),
              Filled(row, ZWindowListView::kStatus)->GetStyle().text);
    prompt.answer = IDNO;
    ClickCloseLink(row);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(kFrozenWindowQuestion,
                                {UxOutsideText(title), UxOutsideText(L"window_child.exe"), std::to_wstring(hung.id)}),
              prompt.questions[0].text);
    ::TerminateProcess(hung.process.Get(), 0);
    ::WaitForSingleObject(hung.process.Get(), 30000);
}

TEST_F(WindowRows, MenuCommandsActOnTheStoredRowAndSkipAProgramThatEnded) {
    ProbeWindow probe(L"refuses", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Open();
    int row = WaitForRow(probe.Window());
    ASSERT_GE(row, 0);
    ShowWindowsTab();

    ClickRow(row, 743, 16);  // the gear
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ(Windows().GetMenu(), menus[0]);
    EXPECT_EQ(probe.Window(), Windows().GetCurrentWindow().window);

    ClickRow(row, 200, 16, true);
    ASSERT_EQ(2u, menus.size());
    // "Close Program of Window" asks about the window's program.
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZWindowListView::kCloseProgramCommand, 0);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_EQ(FormatTableString(12, {UxOutsideText(L"close_probe_window.exe")}), prompt.questions[0].text);

    // "Open Window" brings it to the front.
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZWindowListView::kOpenWindowCommand, 0);
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == probe.Window(); }));

    // Once the program has ended, the stored row's commands do nothing.
    probe.End();
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZWindowListView::kCloseProgramCommand, 0);
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZWindowListView::kCloseWindowCommand, 0);
    ::SendMessageW(dialog->GetHwnd(), WM_COMMAND, ZWindowListView::kOpenWindowCommand, 0);
    EXPECT_EQ(1u, prompt.questions.size());
}

// The opened windows are rebuilt every second only while their tab shows; a switch to it catches up
// at once, without waiting for the timer.
TEST_F(WindowRows, TheWindowListFollowsTheDesktopOnlyOnItsTabAndCatchesUpOnTheSwitch) {
    Open();
    ASSERT_EQ(0, dialog->GetShownTab());
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    Pump(2500);  // two ticks of the one-second timer and more
    EXPECT_EQ(-1, RowOf(probe.Window()));
    ShowWindowsTab();
    const int row = RowOf(probe.Window());
    EXPECT_GE(row, 0);
    EXPECT_LT(row, Windows().List().GetItemCount());
}

TEST_F(WindowRows, WithoutOpenedWindowsTheListGivesWayToTheNothingToCloseLine) {
    Open();
    ShowWindowsTab();
    ProbeWindow probe(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(probe.WaitReady());
    ASSERT_GE(WaitForRow(probe.Window()), 0);
    CUxWindow* link = dialog->FindElement(ZMainDlg::kWindowsTabLink);
    EXPECT_FALSE(link->IsDisabled(false));
    probe.End();
    // Only when the desktop has no other opened window can the page be empty.
    ASSERT_TRUE(WaitUntil([&] { return RowOf(probe.Window()) == -1; }));
    if (!dialog->OpenedWindows().empty()) GTEST_SKIP() << "other windows are open on this desktop";
    EXPECT_FALSE(link->IsDisabled(false)) << "the tab still opens";
    EXPECT_FALSE(dialog->IsElementVisible(ZWindowListView::kControlId, false));
    EXPECT_TRUE(dialog->IsElementVisible(ZMainDlg::kNoWindowsLine, false));
}

TEST_F(WindowRows, SelectionStaysWithItsWindowWhenTheRowsChangeOrder) {
    ProbeWindow first(L"closes", UniqueName(L"window"));
    ProbeWindow second(L"closes", UniqueName(L"window"));
    ASSERT_TRUE(first.WaitReady());
    ASSERT_TRUE(second.WaitReady());
    Open();
    ASSERT_GE(WaitForRow(first.Window()), 0);
    ASSERT_GE(WaitForRow(second.Window()), 0);
    ShowWindowsTab();
    // The rows follow the windows' stacking: the window brought to the front moves to the top row.
    const HWND chosen = RowOf(first.Window()) > RowOf(second.Window()) ? first.Window() : second.Window();
    const HWND other = chosen == first.Window() ? second.Window() : first.Window();
    ClickRow(RowOf(chosen), 200, 16);
    ASSERT_EQ(RowOf(chosen), Windows().List().GetSelectedIndex());
    for (HWND front : {chosen, other}) {
        const HWND behind = front == chosen ? other : chosen;
        ActivateWindow(front);
        ASSERT_TRUE(WaitUntil([&] { return RowOf(front) < RowOf(behind); })) << "the rows change places";
        EXPECT_EQ(RowOf(chosen), Windows().List().GetSelectedIndex()) << "the selection goes with its window";
    }
}

}  // namespace
